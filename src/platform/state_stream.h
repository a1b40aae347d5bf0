#pragma once
// Byte-level writing and reading of the program state file. The reader never runs past its
// data: a read beyond the end raises platform::Exception("Stream read error"), so a short or
// cut file fails cleanly instead of yielding garbage.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// A text field may take at most this many bytes, its ending NUL included (PATH_MAX on Linux).
constexpr qsizetype kMaxStateTextBytes = 4096;

class StateWriter {
public:
    void WriteStateByte(quint8 value);
    void WriteInt32LE(qint32 value);
    void WriteUInt16BE(quint16 value);
    // UTF-8 bytes and one NUL; a text is cut at its first NUL character. A text too long for the
    // reader's cap in UTF-8 that came from an 8-bit file goes back as it came, in Latin-1, when
    // that fits and reads back as the same text. Otherwise it is written empty rather than cut
    // into a different text, and the result is false.
    bool WriteStateText(const QString& text);

    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

class StateReader {
public:
    explicit StateReader(QByteArray data) : data_(std::move(data)) {}

    quint8 ReadStateByte();
    qint32 ReadInt32LE();
    quint16 ReadUInt16BE();
    // Bytes up to the first NUL: valid UTF-8 as such, anything else as Latin-1 (files of
    // other programs). No NUL within kMaxStateTextBytes fails the read.
    QString ReadStateText();

    qsizetype position() const { return pos_; }

private:
    const uchar* take(qsizetype count);

    QByteArray data_;
    qsizetype pos_ = 0;
};

/*
 * Encodes and decodes the fields of a state file in sequence; nothing in the bytes names a field
 * or its type, so reads must follow the order of the writes. Every read first checks the remaining
 * length, and a failed one throws without moving the position. Writer and reader share
 * decodeText(), which lets the writer test how a text will be read back.
 */
#include "platform/state_stream.h"

#include "platform/errors.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

[[noreturn]] void readError()
{
    throw platform::Exception(QStringLiteral("Stream read error"));
}

// How the reader takes a text: as UTF-8 when the bytes are that, else as Latin-1.
QString decodeText(const QByteArray& bytes, bool* utf8 = nullptr)
{
    // ConvertInitialBom keeps a leading byte order mark as a character, so a text that begins with
    // one is not shortened.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (utf8)
        *utf8 = !decoder.hasError();
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

bool readsAsUtf8(const QByteArray& bytes)
{
    bool utf8 = false;
    decodeText(bytes, &utf8);
    return utf8;
}

}  // namespace

void StateWriter::WriteStateByte(quint8 value)
{
    bytes_.append(static_cast<char>(value));
}

void StateWriter::WriteInt32LE(qint32 value)
{
    // Lowest byte first: 258 is stored as 02 01 00 00.
    const auto u = static_cast<quint32>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes_.append(static_cast<char>((u >> shift) & 0xFF));
}

void StateWriter::WriteUInt16BE(quint16 value)
{
    bytes_.append(static_cast<char>(value >> 8));
    bytes_.append(static_cast<char>(value & 0xFF));
}

bool StateWriter::WriteStateText(const QString& text)
{
    // Without a NUL indexOf() gives -1, and left(-1) returns the whole text.
    const QString cut = text.left(text.indexOf(QChar(0)));
    QByteArray stored = cut.toUtf8();
    bool kept = stored.size() < kMaxStateTextBytes;
    if (!kept && std::all_of(cut.cbegin(), cut.cend(), [](QChar c) { return c.unicode() <= 0xFF; })) {
        const QByteArray latin1 = cut.toLatin1();
        // 3000 times U+00E9 takes 6000 bytes in UTF-8 but 3000 in Latin-1, and a run of E9 is not
        // valid UTF-8, so it reads back unchanged.
        kept = latin1.size() < kMaxStateTextBytes && !readsAsUtf8(latin1);
        stored = latin1;
    }
    if (kept)
        bytes_.append(stored);
    // Written even for a refused text, so the reader finds an empty field and the fields after it
    // stay aligned.
    bytes_.append('\0');
    return kept;
}

const uchar* StateReader::take(qsizetype count)
{
    if (data_.size() - pos_ < count)
        readError();
    // Points into data_, so it is valid only as long as the reader's data.
    const auto* p = reinterpret_cast<const uchar*>(data_.constData()) + pos_;
    pos_ += count;
    return p;
}

quint8 StateReader::ReadStateByte()
{
    return *take(1);
}

qint32 StateReader::ReadInt32LE()
{
    const uchar* p = take(4);
    const quint32 u = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    return static_cast<qint32>(u);
}

quint16 StateReader::ReadUInt16BE()
{
    const uchar* p = take(2);
    return static_cast<quint16>(p[0] << 8 | p[1]);
}

QString StateReader::ReadStateText()
{
    const qsizetype window = qMin(kMaxStateTextBytes, data_.size() - pos_);
    const qsizetype end = QByteArrayView(data_).sliced(pos_, window).indexOf('\0');
    if (end < 0)
        readError();
    const QByteArray bytes = data_.sliced(pos_, end);
    pos_ += end + 1;
    return decodeText(bytes);
}

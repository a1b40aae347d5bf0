#pragma once
// The firmware file (.enc) and the image it holds: hexadecimal text read as bytes, checked as a
// chain of blocks before anything goes to the converter, and the block exchange as rules fed
// with the converter's answers (no I/O here).
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

class QIODevice;

namespace firmware {

// The converter takes at most this many bytes of image.
inline constexpr qsizetype kMaxImageBytes = 262144;
// A block refused this many times in a row ends the update.
inline constexpr int kMaxSends = 4;

// Reads the text as repeated "%2X" conversions: white space is skipped, then one or two
// hexadecimal digits make a byte ("0002ABCD" and "00 02 AB CD" are the same four bytes; "A "
// is 0x0A). Reading stops at the end, at the first other character, or after `limit` bytes.
QByteArray parseEnc(QIODevice& text, qsizetype limit = kMaxImageBytes + 1);
QByteArray parseEncText(const QByteArray& text, qsizetype limit = kMaxImageBytes + 1);

// Why the image cannot be sent (the user's message), or an empty text when it can: it is not
// empty, not larger than kMaxImageBytes, and its blocks (a 16-bit length, high byte first, then
// that many bytes) end exactly at its end.
QString imageProblem(const QByteArray& image);

// `done` of `total` as a whole percentage, halves to the even neighbour (2 of 16 gives 12).
int percent(qint64 done, qint64 total);

// The block exchange of one update over a sound image: send the current block, feed the one
// byte that answered it (or none), do what the outcome says.
class FirmwareBlocks {
public:
    enum class Outcome {
        Next,      // accepted; send the next block
        Resend,    // refused; send the same block again
        Done,      // the last block was accepted
        Refused,   // the block was refused kMaxSends times in a row
        NoAnswer,  // nothing came
    };

    explicit FirmwareBlocks(QByteArray image);

    bool Finished() const { return Position >= ImageLength(); }
    // The current block, its two length bytes included.
    QByteArray CurrentBlock() const { return Image.mid(Position, BlockLength()); }
    // The converter's answer to the current block.
    Outcome Answer(std::optional<quint8> Reply);
    // What the progress label shows before the current block goes out.
    int Percent() const { return percent(Acknowledged, ImageLength()); }

    qint32 ImageLength() const { return static_cast<qint32>(Image.size()); }
    qint32 BlockLength() const;

    qint32 Position = 0;
    qint32 Acknowledged = 0;
    qint32 Retries = 0;  // refusals of the current block in a row

private:
    QByteArray Image;
};

}  // namespace firmware

/*
 * Turns firmware text into bytes, checks that they form a complete chain of length-prefixed
 * blocks, and steps through that chain as the converter answers. The expected order is parseEnc,
 * then imageProblem, and FirmwareBlocks once that returns an empty text. The check and the
 * exchange share blockLengthAt, so both cut the image at the same places.
 */
#include "converter/firmware_image.h"

#include "link/protocol.h"
#include "platform/number_format.h"

#include <QBuffer>
#include <QIODevice>

namespace firmware {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The white space a formatted-input conversion skips.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the block at `position`, its two length bytes included; -1 when only one
// length byte is left.
qint32 blockLengthAt(const QByteArray& image, qsizetype position)
{
    if (position + 2 > image.size())
        return -1;
    // The bytes 00 02 give 4: two of data plus the two length bytes. The casts to quint8 keep
    // bytes above 7F from turning negative.
    return (static_cast<quint8>(image[position]) << 8 | static_cast<quint8>(image[position + 1])) + 2;
}

}  // namespace

QByteArray parseEnc(QIODevice& text, qsizetype limit)
{
    QByteArray image;
    // Kept outside the read loop, so a byte whose digits fall into two chunks is still joined.
    int digits = 0;  // 0 between bytes, 1 after a byte's first digit
    int value = 0;
    const auto push = [&] {
        image.append(static_cast<char>(value));
        digits = 0;
    };
    QByteArray chunk;
    while (image.size() < limit && !(chunk = text.read(64 * 1024)).isEmpty()) {
        for (char c : chunk) {
            const int h = hexValue(c);
            if (digits == 1) {
                if (h >= 0) {
                    value = value * 16 + h;
                    push();
                    if (image.size() >= limit)
                        return image;
                    continue;
                }
                // For "1 23" the blank stores 01 here, then falls through to the tests below and
                // is skipped; 2 and 3 then make 23. In "1x" the 01 is stored before x ends the
                // reading.
                push();  // a lone digit is a byte of its own
                if (image.size() >= limit)
                    return image;
            }
            if (h >= 0) {
                value = h;
                digits = 1;
            } else if (!isBlank(c)) {
                return image;
            }
        }
    }
    if (digits == 1 && image.size() < limit)
        push();
    return image;
}

QByteArray parseEncText(const QByteArray& text, qsizetype limit)
{
    QByteArray copy(text);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return parseEnc(buffer, limit);
}

QString imageProblem(const QByteArray& image)
{
    if (image.isEmpty())
        return QString::fromUtf8("Error: the firmware file holds no data.\n\n"
                                 "Ошибка: файл прошивки не содержит данных.");
    // The default limit of parseEnc is one byte above the maximum, so an oversized file still
    // arrives here too long instead of being cut to a size that passes.
    if (image.size() > kMaxImageBytes)
        return QString::fromUtf8("Error: the firmware image is larger than %1 bytes.\n\n"
                                 "Ошибка: образ прошивки больше %1 байт.")
            .arg(kMaxImageBytes);
    for (qsizetype position = 0; position < image.size();) {
        const qint32 length = blockLengthAt(image, position);
        // 00 02 AB CD ends exactly at 4 and passes; 00 03 AB CD would need 5 bytes and fails. A
        // length is at least 2, so the loop always advances.
        if (length < 0 || position + length > image.size())
            return QString::fromUtf8("Error: the firmware file is damaged, its last block is incomplete.\n\n"
                                     "Ошибка: файл прошивки поврежден, последний блок неполный.");
        position += length;
    }
    return QString();
}

int percent(qint64 done, qint64 total)
{
    if (total <= 0)
        return 0;
    return static_cast<int>(platform::roundHalfEven(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
}

FirmwareBlocks::FirmwareBlocks(QByteArray image) : Image(std::move(image)) {}

qint32 FirmwareBlocks::BlockLength() const
{
    const qint32 length = blockLengthAt(Image, Position);
    // With fewer than two bytes left the block is whatever remains, which is 0 at the end of the
    // image.
    return length < 0 ? ImageLength() - Position : length;
}

FirmwareBlocks::Outcome FirmwareBlocks::Answer(std::optional<quint8> Reply)
{
    if (!Reply)
        return Outcome::NoAnswer;
    if (*Reply == protocol::kFirmwareBlockAccepted) {
        // Taken before Position moves, because BlockLength depends on it.
        const qint32 length = BlockLength();
        Acknowledged += length;
        Position += length;
        Retries = 0;
        return Finished() ? Outcome::Done : Outcome::Next;
    }
    // Any other byte counts as a refusal. The first three in a row give Resend with Position
    // unchanged, the fourth gives Refused.
    return ++Retries >= kMaxSends ? Outcome::Refused : Outcome::Resend;
}

}  // namespace firmware

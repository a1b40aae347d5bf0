// The firmware file read as the converter's image, the checks before anything is sent, and the
// rules of the block exchange.
#include "converter/firmware_image.h"
#include "test_support.h"

#include <QBuffer>
#include <gtest/gtest.h>

using firmware::FirmwareBlocks;
using Outcome = firmware::FirmwareBlocks::Outcome;

namespace {

using testsupport::bytes;

// Two hex digits in a row make one byte, and white space or the end of the text closes a lone
// digit as a byte of its own: "ABC D" gives AB, then 0C, then 0D. The first character that is
// neither a hex digit nor white space ends the reading, and the bytes before it are kept, so bad
// text shows as a short or empty image and not as an error.
TEST(EncText, ReadsAsTwoDigitHexConversions)
{
    const struct {
        const char* text;
        QByteArray image;
    } cases[] = {
        {"00 02 AB CD", bytes({0x00, 0x02, 0xAB, 0xCD})},
        {"0002ABCD", bytes({0x00, 0x02, 0xAB, 0xCD})},
        {"00\r\n02\tab\n\n  cd\n", bytes({0x00, 0x02, 0xAB, 0xCD})},
        {"A ", bytes({0x0A})},
        {"A B", bytes({0x0A, 0x0B})},
        {"ABC", bytes({0xAB, 0x0C})},
        {"ABC D", bytes({0xAB, 0x0C, 0x0D})},
        {"00 02 AB CD xyz 11", bytes({0x00, 0x02, 0xAB, 0xCD})},
        {"00 02 ABxCD", bytes({0x00, 0x02, 0xAB})},
        {"0x12", bytes({0x00})},  // no prefixes: the "x" ends the text
        {"-1 02", QByteArray()},  // nor signs
        {"", QByteArray()},
        {"  \n", QByteArray()},
        {"garbage 00 01", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(firmware::parseEncText(c.text), c.image);
    }
}

TEST(EncText, StopsAtTheLimitWithoutReadingTheRest)
{
    // The limit counts bytes of the image, not characters of the text.
    EXPECT_EQ(firmware::parseEncText("01 02 03 04", 2), bytes({0x01, 0x02}));
    EXPECT_EQ(firmware::parseEncText("010203", 3), bytes({0x01, 0x02, 0x03}));
    // A text far longer than any image gives the limit and no more.
    QByteArray huge;
    for (int i = 0; i < 300000; ++i)
        huge += "5A ";
    QBuffer file(&huge);
    file.open(QIODevice::ReadOnly);
    // The one byte past the limit matters: cut to the limit exactly, an oversized file could pass
    // imageProblem as a full image.
    EXPECT_EQ(firmware::parseEnc(file).size(), firmware::kMaxImageBytes + 1);
}

// An image is a chain of blocks, each with a two-byte length, high byte first, and then that many
// data bytes. An empty string from imageProblem means the whole chain adds up.
TEST(FirmwareImage, IsCheckedBeforeAnythingIsSent)
{
    EXPECT_EQ(firmware::imageProblem(bytes({0x00, 0x02, 0xAB, 0xCD})), QString());
    EXPECT_EQ(firmware::imageProblem(bytes({0x00, 0x00})), QString());  // an empty block is a block
    EXPECT_EQ(firmware::imageProblem(bytes({0x00, 0x01, 0x11, 0x00, 0x02, 0x22, 0x33})), QString());
    // The largest image: whole blocks up to the limit.
    QByteArray full;
    // Each pass adds 1002 bytes, since 03 E8 is a length of 1000. With a limit of 262144 bytes,
    // 261 passes make 261522.
    while (full.size() + 2 + 1000 <= firmware::kMaxImageBytes)
        full += bytes({0x03, 0xE8}) + QByteArray(1000, '\x01');
    // What is left for the last block's data once its two length bytes are taken off: 262144 -
    // 261522 - 2 = 620, written as 02 6C.
    const qsizetype rest = firmware::kMaxImageBytes - full.size() - 2;
    full += bytes({static_cast<int>(rest >> 8), static_cast<int>(rest & 0xFF)}) + QByteArray(rest, '\x02');
    ASSERT_EQ(full.size(), firmware::kMaxImageBytes);
    EXPECT_EQ(firmware::imageProblem(full), QString());

    const QString empty = QString::fromUtf8("Error: the firmware file holds no data.\n\n"
                                            "Ошибка: файл прошивки не содержит данных.");
    const QString damaged = QString::fromUtf8("Error: the firmware file is damaged, its last block is incomplete.\n\n"
                                              "Ошибка: файл прошивки поврежден, последний блок неполный.");
    const QString tooLarge = QString::fromUtf8("Error: the firmware image is larger than 262144 bytes.\n\n"
                                               "Ошибка: образ прошивки больше 262144 байт.");
    EXPECT_EQ(firmware::imageProblem(QByteArray()), empty);
    // The length promises three bytes and only two follow.
    EXPECT_EQ(firmware::imageProblem(bytes({0x00, 0x03, 0xAB, 0xCD})), damaged);
    EXPECT_EQ(firmware::imageProblem(bytes({0x00, 0x02, 0xAB, 0xCD, 0x00})), damaged);  // a lone length byte
    EXPECT_EQ(firmware::imageProblem(bytes({0x00})), damaged);
    // The two zero bytes would be a valid empty block, so the size is the one thing wrong here.
    EXPECT_EQ(firmware::imageProblem(full + bytes({0x00, 0x00})), tooLarge);
}

TEST(FirmwarePercent, RoundsHalvesToEven)
{
    // 2 of 16 is 12.5 and goes down to 12, while 6 of 16 is 37.5 and goes up to 38.
    const struct {
        qint64 done, total;
        int percent;
    } cases[] = {{0, 250, 0}, {100, 250, 40}, {200, 250, 80}, {250, 250, 100},
                 {2, 16, 12},  {6, 16, 38},    {1, 8, 12},     {3, 8, 38}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.total);
        EXPECT_EQ(firmware::percent(c.done, c.total), c.percent);
    }
}

// Blocks of 100, 100 and 50 bytes: 98, 98 and 48 bytes behind their lengths.
QByteArray threeBlocks()
{
    return bytes({0x00, 98}) + QByteArray(98, '\x01') + bytes({0x00, 98}) + QByteArray(98, '\x02')
        + bytes({0x00, 48}) + QByteArray(48, '\x03');
}

TEST(FirmwareBlocks, AnAcceptedBlockMovesOnAndTheProgressFollows)
{
    const QByteArray image = threeBlocks();
    FirmwareBlocks blocks(image);
    QList<int> shown;
    QList<QByteArray> sent;
    Outcome outcome = Outcome::Next;
    // Percent and CurrentBlock are read before Answer, because an accepting answer moves on to the
    // next block. The shown values are therefore 0/250, 100/250 and 200/250, and 100 is reached
    // only after the loop.
    while (outcome == Outcome::Next) {
        shown << blocks.Percent();
        sent << blocks.CurrentBlock();
        outcome = blocks.Answer(0x11);
    }
    EXPECT_EQ(outcome, Outcome::Done);
    EXPECT_EQ(shown, (QList<int>{0, 40, 80}));
    EXPECT_EQ(blocks.Percent(), 100);
    EXPECT_EQ(sent, (QList<QByteArray>{image.mid(0, 100), image.mid(100, 100), image.mid(200, 50)}));
    EXPECT_TRUE(blocks.Finished());
    // The two length bytes of each block count as well, so the total is the image size and not the
    // 244 data bytes.
    EXPECT_EQ(blocks.Acknowledged, 250);
}

TEST(FirmwareBlocks, ThreeRefusalsResendTheFourthFails)
{
    // A refusal raises Retries and leaves Position where it is, so CurrentBlock stays the same
    // block. An accepting 0x11 clears Retries and moves Position past the whole block.
    FirmwareBlocks blocks(threeBlocks());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(blocks.Answer(0x00), Outcome::Resend);
    EXPECT_EQ(blocks.Retries, 3);
    EXPECT_EQ(blocks.Position, 0);
    EXPECT_EQ(blocks.Answer(0x11), Outcome::Next);  // the fourth send got through
    EXPECT_EQ(blocks.Retries, 0);
    EXPECT_EQ(blocks.Position, 100);

    // Any byte but 0x11 refuses; the count starts afresh for each block.
    for (quint8 refusal : {0x12, 0xFF, 0x10})
        EXPECT_EQ(blocks.Answer(refusal), Outcome::Resend);
    // The fourth refusal in a row gives up on the block without moving, so Position and
    // Acknowledged still tell how far the exchange got.
    EXPECT_EQ(blocks.Answer(0x00), Outcome::Refused);
    EXPECT_EQ(blocks.Position, 100);
    EXPECT_EQ(blocks.Acknowledged, 100);
}

TEST(FirmwareBlocks, SilenceFails)
{
    FirmwareBlocks blocks(threeBlocks());
    EXPECT_EQ(blocks.Answer(0x11), Outcome::Next);
    // No byte at all ends the exchange at once, without the three resends that a refusal gets.
    EXPECT_EQ(blocks.Answer(std::nullopt), Outcome::NoAnswer);
    EXPECT_FALSE(blocks.Finished());
}

}  // namespace

/*
 * Checks the grid's word layout, its exact bytes in a stream, and the conversion between cell text
 * and 16-bit words. Blocks made by filled() go through StateWriter and StateReader, whole and cut
 * short. The last test exercises the stream primitives on their own.
 */
#include "log/o2_grid_block.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

namespace {

TEST(O2GridBlock, StartUpFillHasWholeStepLabels)
{
    // The steps are whole numbers: 6500 / 14 gives 464, so index 14 ends at 14 * 464 = 6496.
    const O2GridBlock g = O2GridBlock::filled(25, 6500, 100);
    EXPECT_EQ(g.Words.size(), 1499u);
    EXPECT_EQ(g.word(0, 0), 100);
    EXPECT_EQ(g.word(0, 1), 99);
    EXPECT_EQ(g.word(0, 98), 2);  // not down to 0 or 1
    EXPECT_EQ(g.word(7, 40), 25);
    EXPECT_EQ(g.word(1, 99), 464);
    EXPECT_EQ(g.word(14, 99), 6496);  // not 6500
    EXPECT_EQ(g.wordIndex(0, 99), -1);  // the corner is not stored
    // Fifteen words a row, less the missing corner: 99 * 15 + 1 - 1 = 1485.
    EXPECT_EQ(g.wordIndex(1, 99), 1485);
}

TEST(O2GridBlock, BlockBytesAndOffsets)
{
    O2GridBlock g = O2GridBlock::filled(25, 6500, 100);
    g.TpsMin = 0;
    g.TpsMax = 255;
    StateWriter w;
    g.SaveToStream(w);
    const QByteArray b = w.bytes();
    ASSERT_EQ(b.size(), 3006);
    EXPECT_EQ(b.left(12).toHex(' '), "00 00 00 00 ff 00 00 00 00 64 00 19");
    // Word 1485 starts at 8 + 2 * 1485 = 2978, behind the two little-endian limits. The words are
    // big-endian, so 464 reads 01d0.
    EXPECT_EQ(b.mid(2978, 2).toHex(), "01d0");
    EXPECT_EQ(b.mid(3004, 2).toHex(), "1960");

    StateReader r(b);
    O2GridBlock back;
    back.LoadFromStream(r);
    EXPECT_EQ(back, g);
    EXPECT_EQ(r.position(), 3006);
}

TEST(O2GridBlock, ShortStreamChangesNothing)
{
    O2GridBlock g = O2GridBlock::filled(147, 6500, 100);
    StateWriter w;
    O2GridBlock::filled(1, 2, 3).SaveToStream(w);
    // 100 bytes hold both limits and 46 words, so a load that stored values while still reading
    // would leave g changed.
    StateReader r(w.bytes().left(100));
    const O2GridBlock before = g;
    EXPECT_THROW(g.LoadFromStream(r), platform::Exception);
    EXPECT_EQ(g, before);
}

TEST(O2GridBlock, CellTextsAndTheirWords)
{
    struct Case {
        const char* text;
        quint16 word;
        const char* readBack;
    };
    const Case cases[] = {
        {"", 0, "0"},          {"25", 25, "25"},        {"25 abc", 25, "25"},
        {" 25", 0, "0"},       {"2 5", 2, "2"},         {"12 5", 12, "12"},
        {"+7", 7, "7"},        {"abc", 0, "0"},         {"1e3", 1, "1"},
        {"12345", 12345, "12345"}, {"70000", 4464, "4464"}, {"-1", 0xFFFF, "65535"},
        {"12345 6", 12345, "12345"},  // no blank among the first four characters
        {"4294967297", 1, "1"},       // wraps in 32 bits, then the low 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 70000 keeps its low 16 bits, 70000 - 65536 = 4464; -1 reads back as 65535 because the
        // word is unsigned.
        const quint16 w = gridCellWord(QString::fromLatin1(c.text));
        EXPECT_EQ(w, c.word);
        EXPECT_EQ(gridCellText(w), QString::fromLatin1(c.readBack));
    }
}

TEST(StateStream, ByteOrders)
{
    StateWriter w;
    w.WriteInt32LE(-2);
    w.WriteUInt16BE(0x1234);
    w.WriteStateByte(0xAB);
    w.WriteStateText(QString());
    EXPECT_EQ(w.bytes().toHex(' '), "fe ff ff ff 12 34 ab 00");
    StateReader r(w.bytes());
    EXPECT_EQ(r.ReadInt32LE(), -2);
    EXPECT_EQ(r.ReadUInt16BE(), 0x1234);
    EXPECT_EQ(r.ReadStateByte(), 0xAB);
    EXPECT_EQ(r.ReadStateText(), QString());
    EXPECT_THROW(r.ReadStateByte(), platform::Exception);
}

}  // namespace

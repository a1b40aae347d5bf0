/*
 * Covers .tab files from the byte layout up to saving and loading through a Table. The codec tests
 * work on byte arrays in memory, and the disk tests go through real files and collect the messages
 * that would be shown. The length of a file alone decides how it is read: 34 bytes hold two bytes
 * per value, other lengths one byte per value, and the length also tells whether settings and
 * corrections are reset. Loaded values are then brought within their limits before the table keeps
 * them.
 */
#include "converter/tab_file.h"
#include "converter_test_support.h"
#include "converter/widgets/table.h"
#include "platform/dialogs.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace convertertest;

TEST(TabFileCodec, Names)
{
    EXPECT_EQ(tabFileName("a.tab"), "a.tab");
    // The suffix is compared with its case, so ".TAB" does not count and gets another one.
    EXPECT_EQ(tabFileName("a.TAB"), "a.TAB.tab");
    EXPECT_EQ(tabFileName("a"), "a.tab");
    EXPECT_EQ(tabFileName("/x/D2026.tab"), "/x/D2026.tab");
}

TEST(TabFileCodec, NewFormIsTheLowBytesThenTheHighBytes)
{
    TpsSet set = standard();
    // A negative value shows that the sign survives: -10 is FF F6, with F6 as the last low byte
    // and FF as the last high byte.
    set[16] = -10;
    const QByteArray bytes = encodeTabFile(set);
    ASSERT_EQ(bytes.size(), 34);
    EXPECT_EQ(bytes.left(17).toHex(' '), "00 e8 00 fa e8 00 84 96 83 84 84 14 e0 00 52 ff f6")
        << "the low bytes: what a one-byte-per-value file of this set holds";
    EXPECT_EQ(bytes.mid(17).toHex(' '), "00 03 00 00 03 00 03 00 03 03 03 00 00 00 03 03 ff");
    const TabFileContents back = decodeTabFile(bytes);
    EXPECT_EQ(join(back.values), join(set));
    EXPECT_FALSE(back.clearCorrections);
    EXPECT_TRUE(back.resetSettings);
    // A reader of the one-byte form sees in the first 17 bytes what it would see in its own file.
    EXPECT_EQ(join(decodeTabFile(bytes.left(17)).values), "0 232 0 250 232 0 132 150 131 132 132 20 224 0 82 255 246");
}

TEST(TabFileCodec, LegacyOneBytePerValue)
{
    // The bytes are read as unsigned, so FF is 255, and the E8 of a former 1000 is just 232.
    const QByteArray legacy = QByteArray::fromHex("00E800FAE8008496838484 14E00052FF00");
    ASSERT_EQ(legacy.size(), 17);
    const TabFileContents c = decodeTabFile(legacy);
    EXPECT_EQ(join(c.values), "0 232 0 250 232 0 132 150 131 132 132 20 224 0 82 255 0");
    EXPECT_FALSE(c.clearCorrections);
    EXPECT_TRUE(c.resetSettings);
}

TEST(TabFileCodec, EffectsByLength)
{
    // Below 17 bytes the values are incomplete, and both effects apply. From 17 to 256 bytes only
    // the settings are reset, and above that neither happens, except at exactly 512, which clears
    // the corrections. Sizes 33 and 35 stand next to the two-byte form and must not be taken for
    // it.
    const struct {
        int size;
        bool clear;
        bool reset;
    } cases[] = {
        {0, true, true},     {5, true, true},      {16, true, true},   {17, false, true},  {33, false, true},
        {35, false, true},   {256, false, true},   {257, false, false}, {511, false, false}, {512, true, false},
        {513, false, false}, {600, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const TabFileContents contents = decodeTabFile(QByteArray(c.size, '\x07'));
        EXPECT_EQ(contents.clearCorrections, c.clear);
        EXPECT_EQ(contents.resetSettings, c.reset);
        // Values past the end of a short file are 0, and bytes after the seventeenth do not reach
        // the values.
        for (int i = 0; i < kTpsCount; ++i)
            EXPECT_EQ(contents.values[i], i < c.size ? 7 : 0) << i;
    }
}

class TabFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::testOutputDir(QStringLiteral("tab_file"));
        // Removes what an earlier run left, so a file found by a test was written by that test.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
    }
    QString path(const QString& name) const { return dir + "/" + name; }
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        // A failed assertion leaves only this helper, and the test itself goes on. The file is
        // closed when the helper returns, so the bytes are on disk before a load.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString dir;
    // Declared before `scoped`, which refers to it, so it is created first and destroyed last.
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scoped{dialogs};
    Table table;
};

TEST_F(TabFileOnDisk, SaveAndLoadWithoutLoss)
{
    // Both sets need two bytes per value: one has a negative angle, the other has values above
    // 255.
    TpsSet offset = standard();
    offset[16] = -10;
    // One step with "Fiat Stilo" selected ties [8] and [9] to [3]: both 875.
    TpsSet fiatStepped = *presetValues(static_cast<int>(Preset::FiatStilo));
    stepTpsParam(fiatStepped, TpsControl::RbAlpha, true);
    // Must follow the step, because the coupling copies the value that the step has just changed.
    applyPresetCouplings(fiatStepped, presetText(static_cast<int>(Preset::FiatStilo)));
    ASSERT_EQ(fiatStepped[8], 875);
    ASSERT_EQ(fiatStepped[9], 875);
    for (const TpsSet& set : {offset, fiatStepped}) {
        SCOPED_TRACE(join(set).toStdString());
        table.TpsParams = set;
        table.SaveTabFile(path("a"));
        EXPECT_EQ(readFile("a.tab").size(), 34);
        // Puts other values into the table, so that an equal set afterwards can only come from the
        // file.
        table.LoadPresetBmw4PinOld();
        table.LoadTabFile(path("a.tab"));
        EXPECT_EQ(join(table.TpsParams), join(set));
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
}

TEST_F(TabFileOnDisk, LoadingResetsSettingsAndClearsCorrectionsByLength)
{
    const struct {
        int size;
        bool corrections_cleared;
        bool settings_reset;
    } cases[] = {{5, true, true}, {17, false, true}, {34, false, true}, {512, true, false}, {511, false, false},
                 {1000, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Fills the settings, 256 to 263, and the corrections, 264 to 391, with a value that
        // neither reset produces.
        for (int cell = 256; cell < 392; ++cell)
            table.SetCell(cell, 9);
        writeFile("f.tab", QByteArray(c.size, '\x01'));
        table.LoadTabFile(path("f.tab"));
        EXPECT_EQ(table.GetCell(264), c.corrections_cleared ? 0 : 9);
        EXPECT_EQ(table.GetCell(391), c.corrections_cleared ? 0 : 9);
        EXPECT_EQ(table.GetCell(256), c.settings_reset ? 4 : 9);
        EXPECT_EQ(table.GetCell(263), c.settings_reset ? 255 : 9);
        // At 34 bytes the low and high byte are both 1, which makes 257. The other lengths give
        // the single byte 1.
        EXPECT_EQ(table.GetCell(4), c.size == 34 ? 257 : (c.size > 4 ? 1 : 0));
    }
}

TEST_F(TabFileOnDisk, OneBytePerValueFilesLoadAsTheyAreWithZerosPastTheirEnd)
{
    const struct {
        const char* name;
        const char* hex;
        const char* values;
    } cases[] = {
        {"empty", "", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"five bytes", "0102030405", "1 2 3 4 5 0 0 0 0 0 0 0 0 0 0 0 0"},
        // The standard preset saved one byte per value: its OUT2 start angle lies past the
        // wide-open angle's low byte.
        {"the standard preset's low bytes", "00 E8 00 FA E8 00 84 96 83 84 84 14 E0 00 52 FF 00",
         "0 232 0 250 232 0 132 150 131 132 132 20 224 0 82 255 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Fills the table first, so the zeros past the end of a short file are seen to be written
        // and not left over.
        table.LoadPresetNewStandard();
        writeFile("short.tab", QByteArray::fromHex(c.hex));
        table.LoadTabFile(path("short.tab"));
        EXPECT_EQ(join(table.TpsParams).toStdString(), c.values);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << "nothing was brought to a limit";
    }
}

TEST_F(TabFileOnDisk, ValuesOutsideTheirLimitsAreBroughtToTheNearestAndListed)
{
    TpsSet inFile = standard();
    // In volts 30699 is 30699 × 5 / 1024 = 149.897, and the limit 1023 is 4.995. The angle is in
    // tenths of a degree, so -3751 is -375.1 and its limit -125 is -12.5.
    inFile[1] = 30699;
    inFile[16] = -3751;
    inFile[12] = -1;
    inFile[15] = 30000;  // no limit of its own
    writeFile("wild.tab", encodeTabFile(inFile));
    table.LoadTabFile(path("wild.tab"));

    TpsSet expected = inFile;
    expected[1] = 1023;
    expected[16] = -125;
    expected[12] = 0;
    EXPECT_EQ(join(table.TpsParams), join(expected));
    // All changes come in one message, in the order of the values and not in the order they were
    // set above. Value 15 is not listed, since it was kept.
    EXPECT_EQ(dialogs.messages(),
              QStringList{QString::fromUtf8("Значения вне допустимых пределов приведены к ближайшему пределу/"
                                            "Values outside their limits were brought to the nearest limit:\n"
                                            "OUT1: hyst=149.897V → hyst=4.995V\n"
                                            "AT: max=-0.02V → max=0V\n"
                                            "TPS: α=-375.1° → α=-12.5°")});

    dialogs.clear();
    writeFile("fine.tab", encodeTabFile(standard()));
    table.LoadTabFile(path("fine.tab"));
    EXPECT_EQ(join(table.TpsParams), join(standard()));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "a set within its limits loads without a word";
}

TEST_F(TabFileOnDisk, MissingFileChangesNothingAndSaysWhy)
{
    table.LoadPresetNewStandard();
    table.LoadTabFile(path("missing.tab"));
    // The preset loaded before must survive, so the file has to be opened before the table is
    // changed.
    EXPECT_EQ(join(table.TpsParams), join(standard()));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Cannot open file"));
}

TEST_F(TabFileOnDisk, SaveThatCannotCreateItsFileSaysSo)
{
    table.LoadPresetNewStandard();
    // Saving does not create missing folders, and this failure is reported with the same text as a
    // lack of permission.
    table.SaveTabFile(path("no/such/folder/a"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0], "Error: You don't have permissions to write files in this directory.");
}

TEST_F(TabFileOnDisk, SaveOverAFolderKeepsItAndSaysSo)
{
    QDir().mkpath(path("busy.tab"));
    // The name already ends in ".tab", so the save meets the folder itself and not a new file
    // beside it.
    table.SaveTabFile(path("busy.tab"));
    EXPECT_TRUE(QFileInfo(path("busy.tab")).isDir());
    EXPECT_EQ(dialogs.messages().size(), 1);
}

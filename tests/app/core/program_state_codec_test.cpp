/*
 * Checks the program state's file format in both directions and the functions that put it on disk.
 * The codec tests build files byte by byte with the helpers below and compare them with
 * encodeProgramState, or feed them to decodeProgramState. Decoding runs front to back and stops at
 * the first field it cannot read whole, so FieldsRead tells how far it came and the rest keeps its
 * defaults. The file tests then go through saveProgramStateFile and readProgramStateFile in a
 * scratch folder, where success is an empty error text.
 */
#include "app/core/program_state_codec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Lowest byte first: 1500 is 0x05DC and goes out as dc 05 00 00. The cast to unsigned comes before
// the shift so that negative values such as -3 give their two's complement bytes.
void appendLE(QByteArray& b, qint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((static_cast<quint32>(v) >> (8 * i)) & 0xFF));
}

// Highest byte first, unlike the 32-bit numbers: 464 is 0x01D0 and goes out as 01 d0.
void appendBE16(QByteArray& b, quint16 v)
{
    b.append(static_cast<char>(v >> 8));
    b.append(static_cast<char>(v & 0xFF));
}

// The start-up grid written out by hand: row labels 100 down to 2, data 25, column labels
// 464 × c, corner left out.
QByteArray defaultGridBytes()
{
    // Two 4-byte bounds, 99 rows of 15 words and a last row of 14 words make 8 + 2970 + 28 = 3006
    // bytes.
    QByteArray b;
    appendLE(b, 0);
    appendLE(b, 255);
    for (int r = 0; r < 99; ++r) {
        appendBE16(b, static_cast<quint16>(100 - r));
        for (int c = 1; c < 15; ++c)
            appendBE16(b, 25);
    }
    for (int c = 1; c < 15; ++c)
        appendBE16(b, static_cast<quint16>(464 * c));
    return b;
}

// Six single-byte flags and eight 4-byte numbers come to 38 bytes, and the grid's 3006 bring the
// first text to offset 3044, where the tests below cut and splice. Both texts end in a NUL, which
// the reader needs to find their end; four single bytes close the file.
QByteArray defaultFileBytes(const QByteArray& folderUtf8)
{
    QByteArray b(6, '\0');
    for (qint32 v : {10, 2, 4, 1500, 2, 25, 0, 0})
        appendLE(b, v);
    b += defaultGridBytes();
    b += QByteArray("UNKNOWN_ADDRESS") + '\0';
    b += folderUtf8 + '\0';
    b += QByteArray::fromHex("00ffff01");
    return b;
}

QByteArray at(const QByteArray& b, qsizetype offset, qsizetype count)
{
    return b.mid(offset, count).toHex(' ');
}

TEST(ProgramStateCodec, DefaultFileHasTheDocumentedBytes)
{
    ProgramState state;
    state.WorkFolder = QStringLiteral("/home/u");
    const QByteArray bytes = encodeProgramState(state);

    // 16 is the 15 characters of UNKNOWN_ADDRESS and its NUL, 8 is /home/u with its NUL, and 4 is
    // the closing single bytes.
    ASSERT_EQ(bytes.size(), 3044 + 16 + 8 + 4);
    EXPECT_EQ(bytes, defaultFileBytes("/home/u"));
    EXPECT_EQ(at(bytes, 0, 6), "00 00 00 00 00 00");
    EXPECT_EQ(at(bytes, 6, 4), "0a 00 00 00");     // MAF pulsations
    EXPECT_EQ(at(bytes, 10, 4), "02 00 00 00");    // fast step
    EXPECT_EQ(at(bytes, 14, 4), "04 00 00 00");    // fine step
    EXPECT_EQ(at(bytes, 18, 4), "dc 05 00 00");    // forced-idle RPM 1500
    EXPECT_EQ(at(bytes, 22, 4), "02 00 00 00");    // forced-idle TPS
    EXPECT_EQ(at(bytes, 26, 4), "19 00 00 00");    // O2 reference 25
    EXPECT_EQ(at(bytes, 30, 4), "00 00 00 00");    // O2 offset
    EXPECT_EQ(at(bytes, 34, 4), "00 00 00 00");    // dashboard chart hidden
    // Grid block: bounds, first row label 100, first data cell 25.
    EXPECT_EQ(at(bytes, 38, 12), "00 00 00 00 ff 00 00 00 00 64 00 19");
    // The grid's words start at 46, after 38 bytes of fields and 8 of bounds. The column labels
    // follow 99 rows of 30 bytes, at 2970, and the last of the 14 labels lies 13 words further, at
    // 2996.
    EXPECT_EQ(at(bytes, 46 + 2970, 2), "01 d0");   // first column label 464
    EXPECT_EQ(at(bytes, 46 + 2996, 2), "19 60");   // last column label 6496
    EXPECT_EQ(bytes.mid(3044, 16), QByteArray("UNKNOWN_ADDRESS") + '\0');
    EXPECT_EQ(bytes.mid(3060, 8), QByteArray("/home/u") + '\0');
    EXPECT_EQ(at(bytes, 3068, 4), "00 ff ff 01");  // cell A, cell B, kick-down, multimeter
}

TEST(ProgramStateCodec, HandMadeFileDecodesFieldByField)
{
    QByteArray b = QByteArray::fromHex("01 02 01 03 01 01");
    for (qint32 v : {7, -3, 9, 2200, 5, 147, -12, 1})
        appendLE(b, v);
    appendLE(b, 17);
    appendLE(b, 230);
    // Apart from the first, each word holds its own index, which makes a misplaced cell visible:
    // row r, column c must read 15 × r + c. The first word is 0xFFFF to show that words are
    // unsigned.
    for (int i = 0; i < 1499; ++i)
        appendBE16(b, static_cast<quint16>(i == 0 ? 0xFFFF : i));
    b += QByteArray("00:11:22:33:44:55") + '\0';
    b += QByteArray("/data/logs") + '\0';
    b += QByteArray::fromHex("05 06 07 04");

    const DecodedProgramState d = decodeProgramState(b);
    ASSERT_TRUE(d.complete()) << d.Error.toStdString();
    const ProgramState& s = d.State;
    EXPECT_EQ(s.LanguageFlag, 1);
    EXPECT_EQ(s.O2SensorType, 2);
    EXPECT_EQ(s.O2Output, 1);
    EXPECT_EQ(s.AutoCorrType, 3);
    EXPECT_EQ(s.TpsSetup, 1);
    EXPECT_EQ(s.VFall, 1);
    EXPECT_EQ(s.MafPulsations, 7);
    EXPECT_EQ(s.FastStep, -3);
    EXPECT_EQ(s.FineStep, 9);
    EXPECT_EQ(s.ForcedIdleRpm, 2200);
    EXPECT_EQ(s.ForcedIdleTps, 5);
    EXPECT_EQ(s.O2Ref, 147);
    EXPECT_EQ(s.O2Offset, -12);
    EXPECT_EQ(s.DashChartShown, 1);
    EXPECT_EQ(s.Grid.TpsMin, 17);
    EXPECT_EQ(s.Grid.TpsMax, 230);
    EXPECT_EQ(s.Grid.word(0, 0), 0xFFFF);
    EXPECT_EQ(s.Grid.word(1, 0), 1);
    EXPECT_EQ(s.Grid.word(14, 98), 98 * 15 + 14);
    // The last row has no corner word, so its column 1 takes index 99 × 15 = 1485 and column 14
    // takes 1498, the last of the 1499 words.
    EXPECT_EQ(s.Grid.word(1, 99), 1485);
    EXPECT_EQ(s.Grid.word(14, 99), 1498);
    EXPECT_EQ(s.RememberedAddress, QStringLiteral("00:11:22:33:44:55"));
    EXPECT_EQ(s.WorkFolder, QStringLiteral("/data/logs"));
    EXPECT_EQ(s.CellIndexA, 5);
    EXPECT_EQ(s.CellIndexB, 6);
    EXPECT_EQ(s.KickDownCell, 7);
    EXPECT_EQ(s.MultimeterChannel, 4);
    // And back to the same bytes.
    EXPECT_EQ(encodeProgramState(s), b);
}

TEST(ProgramStateCodec, ShortFilesKeepOnlyTheFieldsReadWhole)
{
    ProgramState written;
    written.LanguageFlag = 1;
    written.MafPulsations = 33;
    // Differs from the default grid, so a grid cut off after its bounds would show if the decoder
    // let part of it through.
    written.Grid.TpsMin = 9;
    written.RememberedAddress = QStringLiteral("AA:BB");
    written.WorkFolder = QStringLiteral("/w");
    const QByteArray full = encodeProgramState(written);
    const qsizetype addressAt = 3044;

    struct Case {
        const char* name;
        QByteArray bytes;
        int fieldsRead;
    };
    // The counts add up field by field: 6 flags and 8 numbers make 14, the grid 15, the address
    // 16, the folder 17 and the four closing bytes 21. A cut at 8 leaves two bytes of the first
    // number, which count for nothing.
    const Case cases[] = {
        {"empty", {}, 0},
        {"inside the numbers", full.left(8), 6},
        {"after the chart flag", full.left(38), 14},
        {"inside the grid", full.left(1000), 14},
        {"address without its end byte", full.left(addressAt + 5), 15},
        {"folder without its end byte", full.left(addressAt + 6 + 2), 16},
        {"last byte missing", full.chopped(1), 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedProgramState d = decodeProgramState(c.bytes);
        EXPECT_EQ(d.FieldsRead, c.fieldsRead);
        EXPECT_FALSE(d.complete());
        EXPECT_EQ(d.Error, QStringLiteral("Stream read error"));
        // Fields not read whole keep their defaults.
        if (!d.has(StateField::Grid)) {
            EXPECT_EQ(d.State.Grid, ProgramState::defaultGrid());
            EXPECT_EQ(d.State.RememberedAddress, QStringLiteral("UNKNOWN_ADDRESS"));
        }
        EXPECT_EQ(d.State.MafPulsations, d.has(StateField::MafPulsations) ? 33 : 10);
    }
    EXPECT_TRUE(decodeProgramState(full).complete());
}

TEST(ProgramStateCodec, TextsAreUtf8WithLatin1FallbackAndCapped)
{
    ProgramState s;
    s.WorkFolder = QStringLiteral("/home/Пётр/Логи ü");
    const QByteArray bytes = encodeProgramState(s);
    EXPECT_TRUE(bytes.contains(s.WorkFolder.toUtf8() + '\0'));
    EXPECT_EQ(decodeProgramState(bytes).State.WorkFolder, s.WorkFolder);

    // Bytes that are not UTF-8 come from an 8-bit code page: read as Latin-1.
    QByteArray latin = bytes.left(3044) + QByteArray("C:\\Donn\xe9" "es") + '\0' + QByteArray("x") + '\0'
        + QByteArray(4, '\0');
    // 0xE9 opens a three-byte UTF-8 sequence, and the e after it is no continuation byte, so the
    // text is read as Latin-1, where 0xE9 is é. The literal above is split before "es" because the
    // hex escape would otherwise take the e as one more digit.
    EXPECT_EQ(decodeProgramState(latin).State.RememberedAddress, QStringLiteral("C:\\Données"));

    // 4095 bytes and the NUL fit; one more byte without a NUL in reach fails.
    const QByteArray longest(4095, 'a');
    EXPECT_TRUE(decodeProgramState(bytes.left(3044) + longest + '\0' + "x" + '\0' + QByteArray(4, '\0')).complete());
    const DecodedProgramState tooLong =
        decodeProgramState(bytes.left(3044) + longest + 'a' + '\0' + "x" + '\0' + QByteArray(4, '\0'));
    EXPECT_EQ(tooLong.FieldsRead, 15);

    // A text the reader could not take back is written empty, not cut into another text.
    s.WorkFolder = QString(4096, QLatin1Char('b'));
    EXPECT_EQ(decodeProgramState(encodeProgramState(s)).State.WorkFolder, QString());
    s.WorkFolder = QString(4095, QLatin1Char('b'));
    EXPECT_EQ(decodeProgramState(encodeProgramState(s)).State.WorkFolder, s.WorkFolder);
}

TEST(ProgramStateCodec, ALongTextFromAnEightBitFileGoesBackAsItCame)
{
    // A working folder of an 8-bit file: 3000 bytes as read, 6000 and more once in UTF-8.
    const QByteArray folderBytes = "/d/" + QByteArray(3000, '\xe9');
    ProgramState read;
    const QByteArray file = encodeProgramState(read).left(3044) + "UNKNOWN_ADDRESS" + '\0' + folderBytes + '\0'
        + QByteArray::fromHex("00ffff01");
    const DecodedProgramState d = decodeProgramState(file);
    ASSERT_TRUE(d.complete());
    // In memory the folder is 3003 characters; as UTF-8 it would take 3 + 2 × 3000 = 6003 bytes,
    // over the limit of 4095. Only the one-byte form it was read from still fits, so the encoder
    // has to fall back to it.
    ASSERT_EQ(d.State.WorkFolder, QString::fromLatin1(folderBytes));

    QStringList notKept;
    EXPECT_EQ(encodeProgramState(d.State, &notKept), file) << "written byte for byte as read";
    EXPECT_TRUE(notKept.isEmpty());

    // A text that has no such form is not cut into another one, and the save says so.
    const struct {
        const char* name;
        QString folder;
    } lost[] = {
        {"letters beyond Latin-1", QString(3000, QChar(0x0416))},
        {"Latin-1 bytes that would read back as UTF-8", QString::fromUtf8("Ã©").repeated(2100)},
        {"too long in Latin-1 too", QString(4096, QLatin1Char('b'))},
    };
    for (const auto& c : lost) {
        SCOPED_TRACE(c.name);
        ProgramState s = d.State;
        s.WorkFolder = c.folder;
        // Collects the captions of fields the encoder had to write empty; the argument is
        // optional, as the calls without it show.
        QStringList names;
        EXPECT_EQ(decodeProgramState(encodeProgramState(s, &names)).State.WorkFolder, QString());
        EXPECT_EQ(names, QStringList{QString::fromUtf8("рабочая папка/working folder")});
    }
    QTemporaryDir dir;
    ProgramState s = d.State;
    s.WorkFolder = lost[0].folder;
    EXPECT_EQ(saveProgramStateFile(dir.filePath("config.cfg"), s),
              QString::fromUtf8("Слишком длинно, не сохранено/Too long, not saved: рабочая папка/working folder"));
    // The same path again, now with the folder that fits: an empty result means that nothing was
    // lost.
    EXPECT_EQ(saveProgramStateFile(dir.filePath("config.cfg"), d.State), QString());
}

// Gives each test its own scratch folder, removed together with the fixture. path only joins a
// name to that folder and creates nothing, so a test can ask for a file that is missing.
class ProgramStateFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir dir(scratch.path());
        folder = dir.absolutePath();
    }
    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }
    QTemporaryDir scratch;
    QString folder;
};

TEST_F(ProgramStateFile, MissingFileGivesTheMissingTextAndNothingRead)
{
    const DecodedProgramState d = readProgramStateFile(path(QStringLiteral("config.cfg")));
    EXPECT_EQ(d.FieldsRead, 0);
    EXPECT_EQ(d.Error, QStringLiteral("SaveLoadProgramState_SaveError_1:\nФайл конфигурации отсутствует\n"
                                      "Config file does'n exist\n"));
}

TEST_F(ProgramStateFile, SaveThenReadRoundTripsANonAsciiFolder)
{
    ProgramState s;
    s.LanguageFlag = 1;
    s.WorkFolder = QStringLiteral("/srv/Данные/日本");
    s.RememberedAddress = QStringLiteral("98:D3:31:F5:12:AB");
    const QString file = path(QStringLiteral("config.cfg"));
    EXPECT_EQ(saveProgramStateFile(file, s), QString());
    const DecodedProgramState d = readProgramStateFile(file);
    ASSERT_TRUE(d.complete()) << d.Error.toStdString();
    EXPECT_EQ(d.Error, QString());
    EXPECT_EQ(d.State.WorkFolder, s.WorkFolder);
    EXPECT_EQ(d.State.RememberedAddress, s.RememberedAddress);
    EXPECT_EQ(d.State.LanguageFlag, 1);
}

TEST_F(ProgramStateFile, ShortFileGivesTheLoadError)
{
    const QString file = path(QStringLiteral("config.cfg"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("01020304"));
    // Closed before reading, since QFile buffers its writes and the bytes might not be on disk
    // yet.
    f.close();
    const DecodedProgramState d = readProgramStateFile(file);
    // The four bytes fill four of the single-byte flags; the file layer puts its own heading
    // before the codec's message.
    EXPECT_EQ(d.FieldsRead, 4);
    EXPECT_EQ(d.Error, QStringLiteral("SaveLoadProgramState_LoadError_2:\nStream read error"));
}

TEST_F(ProgramStateFile, FailedSaveKeepsTheOldFileWhole)
{
    // A name at the file-system limit leaves no room for the temporary name beside it, so the
    // new contents never replace the old file.
    const QString file = path(QString(255, QLatin1Char('c')));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    const QString text = saveProgramStateFile(file, ProgramState{});
    EXPECT_TRUE(text.startsWith(QStringLiteral("SaveLoadProgramState_Save_Error_2:\n"))) << text.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old contents"));
}

TEST_F(ProgramStateFile, SaveIntoAMissingFolderReportsTheWriteError)
{
    const QString text = saveProgramStateFile(path(QStringLiteral("no/such/config.cfg")), ProgramState{});
    EXPECT_TRUE(text.startsWith(QStringLiteral("SaveLoadProgramState_Save_Error_2:\n"))) << text.toStdString();
    EXPECT_GT(text.size(), QStringLiteral("SaveLoadProgramState_Save_Error_2:\n").size());
}

}  // namespace

// The firmware update against the simulated converter on a virtual clock: the bytes it sends,
// the progress it shows, and how each refusal and failure ends.
#include "converter/update_thread.h"
#include "platform/dialogs.h"
#include "sim/sim_link.h"
#include "test_support.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testsupport::bytes;

// Blocks of 100, 100 and 50 bytes.
const QByteArray kBlocks[] = {
    bytes({0x00, 98}) + QByteArray(98, '\x01'),
    bytes({0x00, 98}) + QByteArray(98, '\x02'),
    bytes({0x00, 48}) + QByteArray(48, '\x03'),
};

// Has to stay above the two texts below: namespace-scope objects are initialised in the order they
// are defined, and both append this one while they are being built.
const QString kRussianAdvice = QString::fromUtf8("Ошибка обновления. Конвертер не отвечает.\n"
                                                 "Пожалуйста проверьте питающее напряжение");
const QString kNoAnswer = QStringLiteral("\nFailed: Converter doesn't respond.\nPlease check the supply voltage, "
                                         "COM port and firmware update jumper\n\n") + kRussianAdvice;
// Shown when the converter answers but refuses a block too often. It differs from kNoAnswer only
// in its opening words, so comparing whole texts tells a refusal from silence.
const QString kRefused = QStringLiteral("CRC error.  Converter doesn't respond.\nPlease check the supply voltage, "
                                        "COM port and firmware update jumper\n\n") + kRussianAdvice;
const QString kSuccess = QString::fromUtf8("Firmware updated successfully.\n\nПрошивка успешно обновлена");

// Holds one simulated link for the whole test, so a test may run several updates in a row. Members
// are destroyed in reverse order: `update` goes first, while the link, the dialogs and the `calls`
// list that its callbacks use still exist.
class FirmwareUpdate : public ::testing::Test {
protected:
    // The message box takes its place among the window's calls, as "message".
    FirmwareUpdate()
    {
        dialogs.onShow = [this](const QString&) { calls << QStringLiteral("message"); };
    }
    // Writes the .enc text and runs the update to its end; the window's calls are recorded as
    // "controls 0", "busy 1", "40%", "stop stream".
    void run(const QByteArray& encText, const QString& name = QStringLiteral("fw.enc"))
    {
        // An ASSERT in this helper leaves only the helper, not the test that called it. The file
        // is closed before the update starts, so all the text is on disk when it is read.
        const QString path = dir.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encText);
        file.close();
        runFile(path);
    }
    void runFile(const QString& path)
    {
        // Only the write record is reset here, so writes() covers just the latest run. `calls` and
        // the dialogs keep growing; a test that runs twice clears them itself if it compares them
        // whole.
        sim.converter->clearWrites();
        update = std::make_unique<UpdateThread>(&sim.rxtx, path, window());
        update->Start();
        // `calls` has no lock, so tests read it only after the update has stopped running.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !update->Running(); }, 20000));
    }
    UpdateThread::Window window()
    {
        return {
            .SetUpdateControlsEnabled = [this](bool on) { calls << QStringLiteral("controls %1").arg(on); },
            .SetBusyIndicator = [this](bool on) { calls << QStringLiteral("busy %1").arg(on); },
            .ShowProgress = [this](const QString& text) {
                // The text is recorded before the hook runs, so a hook that stops the update still
                // leaves its trigger in the list. The hook is empty in most tests, and calling an
                // empty std::function would throw.
                calls << text;
                if (onProgress)
                    onProgress(text);
            },
            .StopStream = [this] { calls << QStringLiteral("stop stream"); },
        };
    }
    QList<QByteArray> writes() const
    {
        // Kept in a local so that both iterators below come from the same container.
        const auto all = sim.writes();
        return QList<QByteArray>(all.begin(), all.end());
    }
    // Writes the upper-case form with spaces and one line per block: the bytes 00 02 AB CD become
    // "00 02 AB CD" and a line end.
    static QByteArray encOf(const QList<QByteArray>& blocks)
    {
        QByteArray text;
        for (const QByteArray& b : blocks)
            text += b.toHex(' ').toUpper() + "\r\n";
        return text;
    }

    QTemporaryDir dir;
    sim::SimLink sim;
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scopedDialogs{dialogs};
    QStringList calls;
    std::function<void(const QString&)> onProgress;
    std::unique_ptr<UpdateThread> update;
};

TEST_F(FirmwareUpdate, SendsEveryBlockWholeAndShowsTheProgress)
{
    // The purge before "fiud" already moves the clock, so the first gap is measured from here.
    const qint64 started = sim.clock.nowMs();
    run(encOf({kBlocks[0], kBlocks[1], kBlocks[2]}));
    EXPECT_EQ(writes(), (QList<QByteArray>{"fiud", kBlocks[0], kBlocks[1], kBlocks[2]}));
    // The percentages count bytes, not blocks: of 250 bytes, 100 are done after the first block
    // (40%), 200 after the second (80%). The stream is stopped before the first "0%", and the
    // controls come back only after the message.
    EXPECT_EQ(calls, (QStringList{"controls 0", "stop stream", "0%", "busy 1", "0%", "40%", "80%", "100%", "busy 0",
                                  "message", "controls 1"}));
    EXPECT_EQ(dialogs.messages(), QStringList{kSuccess});
    EXPECT_EQ(sim.converter->acceptedFirmwareBlocks(), (std::vector<QByteArray>{kBlocks[0], kBlocks[1], kBlocks[2]}));
    EXPECT_TRUE(sim.link.Connected);
    // "fiud" is followed by 300 ms, every block by 5 ms (the 500 ms waits are the purges').
    const std::vector<qint64> sleeps = sim.clock.sleeps();
    // Three blocks give three pauses of 5 ms, so the last block is followed by one too.
    EXPECT_EQ(sleeps, (std::vector<qint64>{300, 5, 5, 5}));
    // The converter hears "fiud" and every block only after a purge's 500 ms of silence.
    std::vector<qint64> gaps;
    qint64 previous = started;
    for (qint64 at : sim.converter->writeTimes()) {
        gaps.push_back(at - previous);
        previous = at;
    }
    EXPECT_EQ(gaps, (std::vector<qint64>{500, 300 + 500, 5 + 500, 5 + 500}));
}

TEST_F(FirmwareUpdate, TheTwoTextFormsGiveTheSameImage)
{
    // Spaces between the digits are optional, and reading ends at the first character that is
    // neither. If the "11" after "xyz" were read, it would be a lone length byte and the file
    // would be refused.
    for (const char* text : {"00 02 AB CD", "0002ABCD\n", "00 02 AB CD xyz 11"}) {
        SCOPED_TRACE(text);
        dialogs.clear();
        run(text);
        EXPECT_EQ(writes(), (QList<QByteArray>{"fiud", bytes({0x00, 0x02, 0xAB, 0xCD})}));
        EXPECT_EQ(dialogs.messages(), QStringList{kSuccess});
    }
}

TEST_F(FirmwareUpdate, ThreeRefusalsResendTheBlockAFourthFails)
{
    // The list is indexed by block, counting from 0. Block 1 is refused three times and accepted
    // on the fourth sending, so it appears four times below and the update goes on.
    sim.faults().naksPerBlock = {0, 3};
    run(encOf({kBlocks[0], kBlocks[1], kBlocks[2]}));
    EXPECT_EQ(writes(), (QList<QByteArray>{"fiud", kBlocks[0], kBlocks[1], kBlocks[1], kBlocks[1], kBlocks[1],
                                           kBlocks[2]}));
    EXPECT_EQ(dialogs.messages(), QStringList{kSuccess});

    sim.converter->changeFaults([](sim::FaultScript& f) { f.naksPerBlock = {0, 4}; });
    dialogs.clear();
    calls.clear();
    sim.connect();  // a new session: the converter starts counting blocks afresh
    run(encOf({kBlocks[0], kBlocks[1], kBlocks[2]}));
    // The fourth refusal is final: block 1 is not sent a fifth time and block 2 is never sent.
    EXPECT_EQ(writes(), (QList<QByteArray>{"fiud", kBlocks[0], kBlocks[1], kBlocks[1], kBlocks[1], kBlocks[1]}));
    EXPECT_EQ(dialogs.messages(), QStringList{kRefused});
    EXPECT_FALSE(sim.link.Connected);
    EXPECT_EQ(calls.mid(calls.size() - 3), (QStringList{"busy 0", "message", "controls 1"}));
}

TEST_F(FirmwareUpdate, SilenceFailsWithTheNoAnswerText)
{
    // Block 0 is answered, block 1 is not. Unlike a refused block, an unanswered one is sent once
    // only, and the update ends there.
    sim.faults().silentFromBlock = 1;
    run(encOf({kBlocks[0], kBlocks[1], kBlocks[2]}));
    EXPECT_EQ(writes(), (QList<QByteArray>{"fiud", kBlocks[0], kBlocks[1]}));
    EXPECT_EQ(dialogs.messages(), QStringList{kNoAnswer});
    EXPECT_FALSE(sim.link.Connected);
    EXPECT_EQ(calls.mid(calls.size() - 3), (QStringList{"busy 0", "message", "controls 1"}));
}

TEST_F(FirmwareUpdate, RefusedFilesSendNothing)
{
    // Each piece is 2 length bytes (0x03E8 = 1000) and 1000 data bytes. 261 pieces make 261522
    // bytes, still within the limit, and the 262nd makes 262524. All blocks are complete, so size
    // is the only ground for refusal.
    QByteArray oversize;
    while (oversize.size() <= 262144)
        oversize += bytes({0x03, 0xE8}) + QByteArray(1000, '\x01');
    // The first two bytes of a block give its data length, high byte first. "00 03 AB CD" promises
    // three bytes and holds two; "00 02 AB CD 00" is one full block and half of the next length.
    const struct {
        const char* name;
        QByteArray text;
        QString message;
    } cases[] = {
        {"empty", "", QString::fromUtf8("Error: the firmware file holds no data.\n\nОшибка: файл прошивки не содержит данных.")},
        {"no hexadecimal text", "xyz 00 02 AB CD", QString::fromUtf8("Error: the firmware file holds no data.\n\nОшибка: файл прошивки не содержит данных.")},
        {"block past the end", "00 03 AB CD",
         QString::fromUtf8("Error: the firmware file is damaged, its last block is incomplete.\n\n"
                           "Ошибка: файл прошивки поврежден, последний блок неполный.")},
        {"lone length byte", "00 02 AB CD 00",
         QString::fromUtf8("Error: the firmware file is damaged, its last block is incomplete.\n\n"
                           "Ошибка: файл прошивки поврежден, последний блок неполный.")},
        {"too large", oversize.toHex(),
         QString::fromUtf8("Error: the firmware image is larger than 262144 bytes.\n\n"
                           "Ошибка: образ прошивки больше 262144 байт.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        calls.clear();
        run(c.text);
        EXPECT_TRUE(writes().isEmpty());
        EXPECT_EQ(dialogs.messages(), QStringList{c.message});
        // Neither "stop stream" nor any percentage appears: the file is judged before the link is
        // touched, so a bad file does not interrupt a running stream.
        EXPECT_EQ(calls, (QStringList{"controls 0", "busy 0", "message", "controls 1"}));
    }
}

TEST_F(FirmwareUpdate, NoFileOrNoConverterSendsNothing)
{
    runFile(dir.filePath("missing.enc"));
    EXPECT_EQ(dialogs.messages(), QStringList{"Error: File  not found.\n"});
    EXPECT_TRUE(writes().isEmpty());

    dialogs.clear();
    // The file is good this time, so the missing converter alone ends the update. `calls` still
    // holds the first run, which is why only its last three entries are compared.
    sim.rxtx.ConverterConnected = false;
    run("00 02 AB CD");
    EXPECT_EQ(dialogs.messages(), QStringList{"Converter is not connected"});
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(calls.mid(calls.size() - 3), (QStringList{"busy 0", "message", "controls 1"}));
}

TEST_F(FirmwareUpdate, ANameOutsideAsciiOpens)
{
    // Mixes Cyrillic with an umlaut, so a name squeezed through an encoding for one alphabet would
    // lose letters and the file would not be found.
    run("00 02 AB CD", QString::fromUtf8("прошивка ü.enc"));
    EXPECT_EQ(writes(), (QList<QByteArray>{"fiud", bytes({0x00, 0x02, 0xAB, 0xCD})}));
}

// A broken link ends the update with a word on what it means for the converter, in both
// languages, and the link's own reason after it.
TEST_F(FirmwareUpdate, ALinkErrorIsShownAndTheControlsComeBack)
{
    // The 4 bytes are "fiud"; the link breaks after 50 of the first block's 100 bytes.
    sim.faults().dropLinkAfterBytes = 4 + 50;  // in the middle of the first block
    run(encOf({kBlocks[0], kBlocks[1]}));
    // An ASSERT, because first() must not be called on an empty list.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().toStdString(),
              "Firmware update failed. The converter may need the update again.\n\n"
              "Ошибка обновления прошивки. Возможно, конвертер нужно обновить еще раз.\n\n"
              "Connection reset by peer");
    EXPECT_EQ(calls.mid(calls.size() - 3), (QStringList{"busy 0", "message", "controls 1"}));
}

TEST_F(FirmwareUpdate, AStopBetweenBlocksEndsWithoutAWord)
{
    // The request comes from inside the progress callback, after block 0. Block 1 still goes out
    // whole and the update ends before block 2, so a stop does not cut a block in half.
    onProgress = [this](const QString& text) {
        if (text == "40%")
            update->RequestStop();
    };
    run(encOf({kBlocks[0], kBlocks[1], kBlocks[2]}));
    EXPECT_EQ(writes(), (QList<QByteArray>{"fiud", kBlocks[0], kBlocks[1]}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Nothing follows the text that triggered the stop: no "80%", no "busy 0" and no "controls 1".
    // Whoever stops the update cannot count on these calls to restore the window.
    EXPECT_EQ(calls.last(), "40%");
}

}  // namespace

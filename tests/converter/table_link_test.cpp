/*
 * Drives a Table against a simulated converter and checks the bytes it sends, the progress and
 * done texts it reports and the dialogs it raises. The fixture joins the table to the simulator's
 * link and clears the recorded writes, so a test sees just its own traffic. Tests set faults or
 * values on the simulator first, then run a read, a write or a live command. A read returns its
 * result directly, while a write runs on after WriteToConverter returns, so finishWrite must come
 * before its results are checked. Expected progress lists are built once and shared by the write
 * tests.
 */
#include "converter/widgets/table.h"
#include "converter_test_support.h"
#include "link/rxtx.h"
#include "platform/dialogs.h"
#include "platform/ui_dispatch.h"
#include "sim/sim_link.h"
#include "test_support.h"

#include <QDoubleSpinBox>
#include <QStringList>
#include <climits>
#include <gtest/gtest.h>
#include <mutex>

using namespace convertertest;

namespace {

// The toasts a table reports, from any thread.
class Toasts {
public:
    // The callback captures this, so the Toasts object must outlive every call the table may still
    // make through it. That is why the fixture declares toasts before table: members are destroyed
    // in reverse order, so the table goes first.
    Table::TextCallback progress()
    {
        return [this](const QString& t) { add(progress_, t); };
    }
    Table::TextCallback done()
    {
        return [this](const QString& t) { add(done_, t); };
    }
    QStringList progressTexts() const { return get(progress_); }
    QStringList doneTexts() const { return get(done_); }

private:
    void add(QStringList& list, const QString& t)
    {
        std::lock_guard lock(mutex_);
        list << t;
    }
    QStringList get(const QStringList& list) const
    {
        // The list is copied while the lock is held, so a test compares a stable snapshot even if
        // a callback appends at the same moment. The mutex is mutable because this getter is
        // const.
        std::lock_guard lock(mutex_);
        return list;
    }
    mutable std::mutex mutex_;
    QStringList progress_, done_;
};

class TableOnSimulatedConverter : public ::testing::Test {
public:
    void SetUp() override
    {
        table.Init(nullptr, "Tab1", 0xFFFF0000, {}, toasts.progress(), toasts.done());
        table.SetRxTx(&sim.rxtx);
        // Drops whatever was recorded during setup, so tests can compare writes() with exact lists
        // and counts.
        sim.converter->clearWrites();
    }
    // Waits for a write still running before the members it uses are destroyed, and fails the test
    // if it does not end in time.
    void TearDown() override { EXPECT_TRUE(finishWrite()); }
    bool finishWrite()
    {
        // Polls WriteRunning through waitUntil up to a limit and returns whether the write ended,
        // so a stuck write becomes a failed assertion instead of a hang.
        return testsupport::waitUntil([this] { return !table.WriteRunning(); }, 20000);
    }
    QList<QByteArray> writes() const
    {
        const auto all = sim.writes();
        return QList<QByteArray>(all.begin(), all.end());
    }

    sim::SimLink sim;
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs scopedDialogs{dialogs};
    Toasts toasts;
    Table table;
};

const QString kReading = QString::fromUtf8("Считываю/Reading...");
const QString kUpdateFirmware = QString::fromUtf8("Обновите прошивку!/Please update firmware!");

}  // namespace

TEST_F(TableOnSimulatedConverter, ReadTakesAllSeventeenValues)
{
    protocol::Parameters values = *presetValues(static_cast<int>(Preset::OldStandard));
    // The values need both bytes and a sign: 1000 does not fit in one byte, -200 is negative and
    // -32768 is the lowest 16-bit value. A read that dropped the high byte or the sign would fail
    // here.
    values[0] = 1000;
    values[1] = -200;
    values[16] = -32768;
    sim.converter->setParameters(values);
    EXPECT_TRUE(table.ReadFromConverter());
    EXPECT_EQ(join(table.TpsParams), join(values));
    EXPECT_EQ(writes(), QList<QByteArray>{"fiusfiur"});
    EXPECT_EQ(toasts.progressTexts(), QStringList{kReading});
    EXPECT_EQ(toasts.doneTexts(), QStringList{"OK"});
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(TableOnSimulatedConverter, ShortReplyKeepsTheValuesAndEndsInError)
{
    // A full reply is 34 bytes, 17 values of two bytes, so 33 stops one byte short of the last
    // value. The 16 values that did arrive must not reach the table: a read is taken as a whole or
    // not at all.
    sim.faults().parameterReplyBytes = 33;
    sim.converter->setParameters(*presetValues(static_cast<int>(Preset::FiatStilo)));
    const TpsSet before = table.TpsParams;
    EXPECT_FALSE(table.ReadFromConverter());
    EXPECT_EQ(join(table.TpsParams), join(before));
    EXPECT_EQ(dialogs.messages(), QStringList{kUpdateFirmware});
    EXPECT_EQ(toasts.doneTexts(), QStringList{"Error"});
}

TEST_F(TableOnSimulatedConverter, AReadKeepsServingTheWindowWhileItWaitsForTheConverter)
{
    sim.faults().replyDelayMs = 1500;
    bool reading = false;
    bool servedDuringTheRead = false;
    // Posted before the flag is raised, so it records true only if the queue is served between the
    // two assignments to reading, that is, inside ReadFromConverter.
    platform::post([&] { servedDuringTheRead = reading; });  // a timer, a toast, a worker's call ...
    reading = true;
    EXPECT_TRUE(table.ReadFromConverter());
    reading = false;
    // The condition never holds, so this just lets pending posted calls run for a short while. The
    // posted lambda refers to locals of this test and has to run before they go out of scope.
    testsupport::waitUntil([] { return false; }, 20);
    EXPECT_TRUE(servedDuringTheRead);
    EXPECT_TRUE(sim.rxtx.LinkFree());
}

TEST_F(TableOnSimulatedConverter, AReadOfAConverterThatNeverFallsSilentEndsWithAMessage)
{
    sim.rxtx.Write(QByteArrayLiteral("fiusfiul"));  // streaming, with nobody reading
    // Forgets the command that started the stream, so the later check for no writes covers the
    // read alone.
    sim.converter->clearWrites();
    EXPECT_FALSE(table.ReadFromConverter());
    EXPECT_EQ(dialogs.messages(), QStringList{EConverterNotSilent().message()});
    EXPECT_EQ(toasts.doneTexts(), QStringList{"Error"});
    EXPECT_TRUE(writes().isEmpty()) << "no command goes to a converter that is still talking";
    EXPECT_TRUE(sim.rxtx.LinkFree());
}

TEST_F(TableOnSimulatedConverter, ReadRefusals)
{
    const QString streaming = QStringLiteral("Waiting  for a dataloger's stop.\nPlease try again.\n\n") +
                              QString::fromUtf8("Ждем остановки даталогера\n Пожалуйста попробуйте еще раз");
    // Declared outside the cases so that the lease taken by the last arrange function lives on
    // through the read. A lease local to the lambda would be released before ReadFromConverter
    // ran.
    TLinkLease held;
    const struct {
        const char* name;
        std::function<void(TableOnSimulatedConverter&)> arrange;
        QString message;
    } cases[] = {
        {"no link", [](TableOnSimulatedConverter& t) { t.table.SetRxTx(nullptr); }, "Converter is not connected"},
        {"not connected", [](TableOnSimulatedConverter& t) { t.sim.rxtx.ConverterConnected = false; },
         "Converter is not connected"},
        {"the live stream holds the link", [&](TableOnSimulatedConverter& t) { held = t.sim.rxtx.TryAcquire(streaming); },
         streaming},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Undoes what the previous case arranged, so each refusal has a single cause. The toasts
        // are not cleared: the checks below require that no case so far has reported any, as a
        // refused read ends before its first progress text.
        held.Release();
        sim.rxtx.ConverterConnected = true;
        table.SetRxTx(&sim.rxtx);
        c.arrange(*this);
        EXPECT_FALSE(table.ReadFromConverter());
        EXPECT_EQ(dialogs.messages(), QStringList{c.message});
        EXPECT_TRUE(writes().isEmpty());
        EXPECT_TRUE(toasts.progressTexts().isEmpty());
        EXPECT_TRUE(toasts.doneTexts().isEmpty());
    }
}

namespace {

QStringList percentTexts(const QString& prefix, std::initializer_list<int> percents)
{
    QStringList texts;
    for (int p : percents)
        texts << prefix + QString::number(p) + "%";
    return texts;
}

// Step k of 17 values gives k * 100 / 17, cut to a whole number: k = 1 gives 5, k = 9 gives 52 and
// k = 17 gives 100. With the start at 0 that makes 18 texts.
const QStringList kRamProgress =
    percentTexts("RAM ", {0, 5, 11, 17, 23, 29, 35, 41, 47, 52, 58, 64, 70, 76, 82, 88, 94, 100});
// These are twice the cut percentage for k = 1 to 17, so they run to 200: k = 8 gives 2 * 47 = 94
// and k = 9 gives 2 * 52 = 104. Doubling after the cut explains the single step of 10 among steps
// of 12.
const QStringList kReadBackProgress =
    percentTexts("EEPROM ", {10, 22, 34, 46, 58, 70, 82, 94, 104, 116, 128, 140, 152, 164, 176, 188, 200});
const QStringList kVerifyProgress = percentTexts(QString::fromUtf8("Верификация/Verifying "),
                                                 {0, 5, 11, 17, 23, 29, 35, 41, 47, 52, 58, 64, 70, 76, 82, 88, 94, 100});

}  // namespace

TEST_F(TableOnSimulatedConverter, WriteEchoesStoresAndVerifies)
{
    table.LoadPresetOldStandard();
    // Negative values at both ends of the set let the payload check below prove the byte order,
    // high byte first: -1 goes out as ff ff and -200 as ff 38.
    table.TpsParams[16] = -200;
    table.TpsParams[0] = -1;
    const TpsSet written = table.TpsParams;
    table.WriteToConverter();
    table.LoadPresetFiatStilo();  // the write works on its snapshot
    ASSERT_TRUE(finishWrite());

    EXPECT_EQ(join(sim.converter->parameters()), join(written));
    EXPECT_EQ(toasts.doneTexts(), QStringList{"OK"});
    EXPECT_TRUE(dialogs.messages().isEmpty());
    const QStringList expected = kRamProgress + percentTexts("EEPROM ", {0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62,
                                                                          68, 75, 81, 87, 93, 100, 106}) +
                                 kReadBackProgress + kVerifyProgress;
    EXPECT_EQ(toasts.progressTexts().join('|').toStdString(), expected.join('|').toStdString());

    const QList<QByteArray> w = writes();
    // One write command, 34 single data bytes, then the read command for verification. The data
    // bytes go out one per write because each is checked against its echo before the next is sent.
    ASSERT_EQ(w.size(), 1 + 34 + 1);
    EXPECT_EQ(w.front(), "fiusfiuw");
    QByteArray payload;
    for (int i = 1; i <= 34; ++i) {
        EXPECT_EQ(w[i].size(), 1) << i;
        payload += w[i];
    }
    EXPECT_EQ(payload.left(2).toHex(' '), "ff ff");
    EXPECT_EQ(payload.right(2).toHex(' '), "ff 38");
    EXPECT_EQ(w.back(), "fiusfiur");
}

// The stored percentage is k * 100 / 16, so 16 acknowledgements reach 100 and a seventeenth gives
// 106. When fewer than 17 arrive, the last percentage is reported once more: none gives 0, 0 and
// 16 end in 100, 100. The count does not decide the outcome, since the read-back still verifies
// the values and the write ends in OK.
TEST_F(TableOnSimulatedConverter, AcknowledgementCounts)
{
    const struct {
        int acks;
        std::initializer_list<int> percents;
    } cases[] = {
        {0, {0, 0}},
        {16, {0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100, 100}},
        {17, {0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100, 106}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.acks);
        // Fresh texts for each case, since the fixture's own toasts would add up over the loop.
        // finishWrite has to return before local goes out of scope, because the callbacks point
        // into it.
        Toasts local;
        table.OnProgressText = local.progress();
        table.OnDoneText = local.done();
        sim.faults().acknowledgements = c.acks;
        table.WriteToConverter();
        ASSERT_TRUE(finishWrite());
        const QStringList expected = kRamProgress + percentTexts("EEPROM ", c.percents) + kReadBackProgress + kVerifyProgress;
        EXPECT_EQ(local.progressTexts().join('|').toStdString(), expected.join('|').toStdString());
        EXPECT_EQ(local.doneTexts(), QStringList{"OK"});
    }
}

TEST_F(TableOnSimulatedConverter, WrongEchoStopsAfterThatByte)
{
    // First byte, a low byte in the middle, and last byte. The message names the value, not the
    // byte, so i is k / 2: byte 5 belongs to value 2 and byte 33 to value 16.
    for (int k : {0, 5, 33}) {
        SCOPED_TRACE(k);
        Toasts local;
        table.OnProgressText = local.progress();
        table.OnDoneText = local.done();
        dialogs.clear();
        sim.converter->clearWrites();
        sim.faults().echoFaultAt = k;
        sim.faults().echoFault = sim::EchoFault::Wrong;
        table.LoadPresetNewStandard();
        table.WriteToConverter();
        ASSERT_TRUE(finishWrite());
        const QByteArray sent = protocol::encodeParameters(table.TpsParams);
        const auto tx = static_cast<quint8>(sent[k]);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Error! Coverter doesen't respond i=%1 tx=%2 rx=%3")
                                                      .arg(k / 2)
                                                      .arg(tx)
                                                      .arg(tx ^ 0xFF)});
        EXPECT_EQ(local.doneTexts(), QStringList{"Error"});
        // The command, the k good bytes and the bad one: k = 5 gives 7 writes.
        EXPECT_EQ(writes().size(), 1 + k + 1);  // no acknowledgements awaited, no read-back
    }
}

TEST_F(TableOnSimulatedConverter, MissingFirstEchoShowsTheInitialReceiveByte)
{
    sim.faults().echoFaultAt = 0;
    sim.faults().echoFault = sim::EchoFault::Missing;
    table.WriteToConverter();
    ASSERT_TRUE(finishWrite());
    // The standard set starts with 0, so tx is 0, and rx still holds its starting 0. The two are
    // equal and the write fails all the same, so an echo that never came is not taken for a match.
    EXPECT_EQ(dialogs.messages(), QStringList{"Error! Coverter doesen't respond i=0 tx=0 rx=0"});
    EXPECT_EQ(toasts.doneTexts(), QStringList{"Error"});
}

TEST_F(TableOnSimulatedConverter, ReadBackThatDiffersFailsVerification)
{
    sim.faults().wrongStoredIndex = 3;
    table.LoadPresetNewStandard();
    table.WriteToConverter();
    ASSERT_TRUE(finishWrite());
    // Value 3 was sent as 250 and came back as 251. Verification reports 0, 5, 11 and 17 percent,
    // the last for index 3, and stops there. The done text is empty rather than "Error", and the
    // link stays connected because the converter did answer.
    EXPECT_EQ(dialogs.messages(), (QStringList{"Error i=3 Tab=250 buf=251", "VerificationError",
                                               "Verification error.\n\nОшибка верификации.\n\n\n"}));
    EXPECT_EQ(toasts.doneTexts(), QStringList{""});
    EXPECT_EQ(toasts.progressTexts().mid(toasts.progressTexts().size() - 4),
              kVerifyProgress.mid(0, 4));  // stops at the first difference
    EXPECT_TRUE(sim.link.Connected);
}

TEST_F(TableOnSimulatedConverter, ReadBackThatStopsReportsTheLinkDown)
{
    sim.faults().parameterReplyBytes = 0;
    table.WriteToConverter();
    ASSERT_TRUE(finishWrite());
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"0", "ErrorConnect=",
                           QString::fromUtf8("Converter doesn't respond. Please check supply voltage,COM port cable, "
                                             "Bluetooth adapter.\n\nКонвертер не отвечает. Проверьте наличие питания, "
                                             "кабель COM порта, адаптер Bluetooth\n\n\n0 of/из 17 Recieved/Получено")}));
    EXPECT_EQ(toasts.doneTexts(), QStringList{""});
    // Unlike a failed comparison, a read-back with no answer marks the link as down.
    EXPECT_FALSE(sim.link.Connected);
}

TEST_F(TableOnSimulatedConverter, OtherCommandsWaitForTheWrite)
{
    table.WriteToConverter();
    ASSERT_TRUE(table.WriteRunning());
    table.TpsParams[16] = 7;
    // An update asked for during a write is kept until the write ends, and one slot is enough: the
    // newer request takes the place of the older. A read or a second write is refused with a
    // message instead, which makes the two dialogs counted below.
    table.SendTpsParamsUpdate();  // held back
    table.TpsParams[16] = 8;
    table.SendTpsParamsUpdate();  // replaces the one held back
    EXPECT_FALSE(table.ReadFromConverter());
    table.WriteToConverter();
    EXPECT_EQ(dialogs.messages().size(), 2);
    ASSERT_TRUE(finishWrite());
    EXPECT_EQ(toasts.doneTexts(), QStringList{"OK"});
    const QList<QByteArray> w = writes();
    ASSERT_GE(w.size(), 2);
    // The update must follow the read-back. Sent earlier, its bytes would mix with the write's own
    // exchange. Its last value is 8, so the 7 never went out.
    EXPECT_EQ(w[w.size() - 3], "fiusfiur");  // the write's read-back, then the update
    EXPECT_EQ(w[w.size() - 2], "fiub");
    EXPECT_EQ(w.back().right(2).toHex(' '), "00 08");
    EXPECT_EQ(std::count(w.begin(), w.end(), QByteArray("fiub")), 1);
}

// SendTpsParamsUpdate sends even with ConverterConnected false, unlike a read or a write. Value 15
// lies at bytes 30 and 31, so 1023 shows there as 03 ff.
TEST_F(TableOnSimulatedConverter, UpdateSendsTheWholeSetWithoutTheConnectedTest)
{
    sim.rxtx.ConverterConnected = false;
    table.TpsParams[0] = -1;
    table.TpsParams[15] = 1023;
    table.SendTpsParamsUpdate();
    const QList<QByteArray> w = writes();
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w[0], "fiub");
    EXPECT_EQ(w[1], protocol::encodeParameters(table.TpsParams));
    EXPECT_EQ(w[1].left(2).toHex(' '), "ff ff");
    EXPECT_EQ(w[1].mid(30, 2).toHex(' '), "03 ff");
}

TEST_F(TableOnSimulatedConverter, WriteRefusedWhenNotConnected)
{
    sim.rxtx.ConverterConnected = false;
    table.WriteToConverter();
    EXPECT_FALSE(table.WriteRunning());
    EXPECT_EQ(dialogs.messages(), QStringList{"Converter is not connected"});
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(TableOnSimulatedConverter, BrokenLinkDuringAReadIsShownAndEndsInError)
{
    sim.faults().dropLinkAtCommand = "fiur";
    const TpsSet before = table.TpsParams;
    EXPECT_FALSE(table.ReadFromConverter());
    EXPECT_EQ(join(table.TpsParams), join(before));
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(toasts.doneTexts(), QStringList{"Error"});
}

TEST_F(TableOnSimulatedConverter, BrokenLinkDuringAWriteIsReportedAsAPortError)
{
    // Eight bytes of the write command plus ten data bytes, so the link breaks after five whole
    // values have gone out.
    sim.faults().dropLinkAfterBytes = 8 + 10;
    table.WriteToConverter();
    ASSERT_TRUE(finishWrite());
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(toasts.doneTexts(), QStringList{""});
}

// A correction is sent as the low byte of its magnitude and then a sign byte, 1 for negative: -300
// has magnitude 0x12C and gives 2c 01. INT_MIN is listed because its magnitude does not fit in an
// int. The live table keeps just the low byte of each value, so 1000, or 0x3E8, becomes e8.
TEST(LiveCommandBytes, PayloadsOfTheLiveTableCommands)
{
    const struct {
        qint32 correction;
        const char* bytes;
    } corrections[] = {{5, "05 00"}, {-5, "05 01"}, {-300, "2c 01"}, {0, "00 00"}, {300, "2c 00"}, {INT_MIN, "00 01"}};
    for (const auto& c : corrections)
        EXPECT_EQ(protocol::encodeCorrection(c.correction).toHex(' '), c.bytes) << c.correction;
    EXPECT_EQ(protocol::encodeCorrectionMode2().toHex(' '), "00 ff");
    EXPECT_EQ(protocol::encodeByteCommand(300).toHex(), "2c");
    EXPECT_EQ(protocol::encodeByteCommand(-1).toHex(), "ff");
    protocol::Parameters values{};
    values[0] = -1;
    values[1] = 1000;
    EXPECT_EQ(protocol::encodeLiveTable(values).left(3).toHex(' '), "ff e8 00");
}

TEST_F(TableOnSimulatedConverter, LiveCommandsReachTheConverterWithTheirPayloads)
{
    table.SetCorrection(5, 10, 20, 1);
    table.SetCorrection(-300, 10, 20, 1);
    // Mode 2 sends the fixed bytes 00 ff, so the 7 does not appear in the payload.
    table.SetCorrection(7, 30, 40, 2);
    table.SetCorrection(7, 50, 60, 3);  // stores the window, sends nothing
    table.SendByteCommand(300);
    table.SendLiveTable();
    EXPECT_EQ(table.WindowBegin, 50);
    EXPECT_EQ(table.WindowEnd, 60);
    const QList<QByteArray> w = writes();
    // Lengths are given explicitly because the payloads contain zero bytes, at which a plain C
    // string would end.
    const QList<QByteArray> expected = {"fiuc", QByteArray("\x05\x00", 2), "fiuc", QByteArray("\x2C\x01", 2),
                                        "fiug", QByteArray("\x00\xFF", 2), "fiub", QByteArray("\x2C", 1),
                                        "fiut", protocol::encodeLiveTable(standard())};
    EXPECT_EQ(w, expected);
    // The standard set as the converter takes it: 1000 -> E8, 900 -> 84, 1023 -> FF ...
    const std::vector<QByteArray> taken = sim.converter->payloadCommands();
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[0], QByteArray("fiuc\x05\x00", 6));
    EXPECT_EQ(taken[2], QByteArray("fiug\x00\xFF", 6));
    EXPECT_EQ(taken[3], QByteArray("fiub\x2C", 5));
    EXPECT_EQ(taken[4].mid(4).toHex(' '), "00 e8 00 fa e8 00 84 96 83 84 84 14 e0 00 52 ff 00");
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Live commands asked for while the link cannot be used are dropped, not kept for later as
// SendTpsParamsUpdate is: none turns up even after the write has finished. SetCorrection still
// stores its window, which the last check shows.
TEST_F(TableOnSimulatedConverter, LiveCommandsWaitForAUsableLink)
{
    const auto sendAll = [this] {
        table.SetCorrection(5, 10, 20, 1);
        table.SetCorrection(5, 10, 20, 2);
        table.SendByteCommand(1);
        table.SendLiveTable();
    };
    sim.rxtx.ConverterConnected = false;
    sendAll();
    sim.rxtx.ConverterConnected = true;
    table.LinkBusy = [] { return true; };  // a firmware update owns the link
    sendAll();
    table.LinkBusy = {};
    table.WriteToConverter();
    ASSERT_TRUE(table.WriteRunning());
    sendAll();
    ASSERT_TRUE(finishWrite());
    for (const QByteArray& w : writes())
        EXPECT_FALSE(w == "fiuc" || w == "fiug" || w == "fiut" || w == "fiub") << w.constData();
    table.SetRxTx(nullptr);
    sim.converter->clearWrites();
    sendAll();
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(table.WindowEnd, 20);
}

TEST_F(TableOnSimulatedConverter, LiveTableWithABadBoxSendsNothing)
{
    QDoubleSpinBox smoothTps;  // a text of the smoothing box that is no number
    smoothTps.setRange(-100000, 100000);
    smoothTps.setGroupSeparatorShown(true);
    std::array<QDoubleSpinBox*, 8> boxes{};
    boxes[1] = &smoothTps;
    Table boxed;
    boxed.Init(nullptr, "Tab1", 0xFFFF0000, boxes, {}, {});
    // Set after Init, which fills the boxes with the defaults and would overwrite it. The group
    // separator makes the text fail to parse as a number, and SendLiveTable must then give up
    // before sending even its command.
    smoothTps.setValue(1000);  // shown as "1,000"
    boxed.SetRxTx(&sim.rxtx);
    boxed.SendLiveTable();
    EXPECT_TRUE(writes().isEmpty());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().contains("is not a valid floating point value"));
}

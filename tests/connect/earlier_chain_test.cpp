// The earlier connection chain: the connection task with its watchdogs and the connection thread,
// over simulated paired devices; how they report, how they end, and that only one procedure has
// the link at a time.
#include "connect_support.h"

#include "link/an_thread.h"
#include "link/connect_task.h"
#include "test_support.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <pthread.h>
#include <algorithm>

namespace {

// Runs the connection procedures against simulated converters and compares the texts, flags and
// pauses they leave behind. The work goes on in other threads, so a test starts a task or thread,
// waits until Procedures is free or the thread is joined, and then reads the results. The later
// tests swap in a socket or clock that holds a procedure in place, so that a second start or a
// stop meets it midway. The constants are pieces of the log, which the tests join in the order an
// attempt writes them.
const QString kFound = QStringLiteral("\n DEVICE FOUND: ");
const QString kNoPaired = QStringLiteral("Не найдено спаренных блютуз устройств!\n Not found paired bluetooth devices!");
const QString kSecondAddress = QStringLiteral("00:00:00:00:00:02");

// The query texts of a device whose serial port answers 03 00 12.
QString answered(const QString& name)
{
    // The reply bytes are logged in decimal, so 03 00 12 appears as 3, 0 and 18, and the version
    // line gives the last one as 1.8. BR is 3 because three bytes arrived.
    return '\n' + name +
           QStringLiteral("\nSerial Port\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n\nBNTR: 3\nBR: 3\nOK!"
                          "\nReaded[0]=3\nReaded[1]=0\nReaded[2]=18\nПрошивка/Firmvare V:1.8");
}

// ... and of one that stays silent.
QString silent(const QString& name)
{
    // Without a reply BR is 0, the error words take the place of OK, and neither byte lines nor a
    // version follow.
    return '\n' + name +
           QStringLiteral("\nSerial Port\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n\nBNTR: 3\nBR: 0\nОШИБКА/FALSE!");
}

// Joins the simulated link with the settings of the earlier chain. The code under test is 3, the
// first byte of the converter's 03 00 12, while ConnectSim has already set the expected reply
// length to 3. Tests that need another answer change the converter or the record before they start
// a procedure.
class EarlierChain : public ::testing::Test, protected ConnectSim {
protected:
    EarlierChain() { sim.link.DeviceTest.SetTestDeviceCode(3); }

    void useLabel()
    {
        // Both settings matter for the task: without broadcast mode its text goes to the label,
        // and no connection log is sent over the bus.
        sim.link.BroadcastMode = false;
        sim.link.StatusLabel = &label;
    }

    // Waits until no connection procedure has the link any more.
    bool waitForTheEnd() { return testsupport::waitUntil([&] { return !sim.link.Procedures.Taken(); }, 30000); }

    QLabel label;
};

TEST_F(EarlierChain, TaskFindsTheRememberedDevice)
{
    // The address leads straight to the device, so the expected log has the line of the found
    // device and no autosearch.
    sim.link.SetRememberedAddress(sim::SimLink::kAddress);
    ASSERT_TRUE(sim.link.ConnectToBtThroughTask());
    ASSERT_TRUE(waitForTheEnd());

    EXPECT_TRUE(sim.link.Connected);
    EXPECT_EQ(recorder.ConnectedMessages, 1);
    EXPECT_EQ(sim.link.SelectedDevice, 0);
    EXPECT_EQ(sim.link.ConnectTask()->Status(), TTaskStatus::Completed);
    // Messages are cumulative: the last one holds the whole attempt, from its header to the
    // success text.
    EXPECT_EQ(recorder.Last(), kHeader + "1" + kTarget + sim::SimLink::kAddress + kFound + "TPS converter " +
                                   sim::SimLink::kAddress + answered(QStringLiteral("TPS converter")) + kFirstSuccess);
    for (const QString& log : recorder.Logs)
        EXPECT_TRUE(log.startsWith(kHeader + "1")) << "every message carries the attempt's log from its header on";
}

TEST_F(EarlierChain, TaskInLabelModeTriesTheRememberedDeviceTwiceThenFindsAnother)
{
    useLabel();
    label.setText(QStringLiteral("replaced by the attempt"));
    // The converter stays paired but answers nothing, so finding its address is not enough for a
    // connection.
    sim.converter->faults().silent = true;
    sim.link.SetRememberedAddress(sim::SimLink::kAddress);
    sim.bluetooth->addDevice(QStringLiteral("Second"), kSecondAddress, std::make_shared<sim::SimConverter>());
    ASSERT_TRUE(sim.link.ConnectToBtThroughTask());
    ASSERT_TRUE(waitForTheEnd());

    EXPECT_TRUE(sim.link.Connected);
    // The device that answered replaces the remembered one, and the selection moves from index 0
    // to index 1.
    EXPECT_EQ(sim.link.RememberedAddress(), kSecondAddress);
    EXPECT_EQ(sim.link.SelectedDevice, 1);
    // The converter's silent block appears twice: once for the remembered address, and once
    // because the autosearch goes through the paired list from its beginning. The second device
    // follows, and success after an autosearch has its own text.
    EXPECT_EQ(label.text(), kHeader + "1" + kTarget + sim::SimLink::kAddress + kFound + "TPS converter " +
                                sim::SimLink::kAddress + silent(QStringLiteral("TPS converter")) + kAutosearch +
                                silent(QStringLiteral("TPS converter")) + answered(QStringLiteral("Second")) +
                                kSecondSuccess);
    EXPECT_TRUE(recorder.Logs.isEmpty()) << "label mode sends no connection log";
    EXPECT_EQ(recorder.ConnectedMessages, 1);
}

TEST_F(EarlierChain, NoPairedDevicesRestartsTheTaskEveryFiveSeconds)
{
    sim.bluetooth->giveNoList = true;  // the link has never had a list: none counts as empty
    ASSERT_TRUE(sim.link.ConnectToBtThroughTask());
    // Six messages are three attempts, as an attempt without devices sends its header and then the
    // header with the explanation.
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.Logs.size() >= 6; }, 30000));
    sim.link.StopTasks();
    EXPECT_FALSE(sim.link.Procedures.Taken());

    const QStringList logs = recorder.Logs;
    // Steps over the messages in pairs: i = 0, 2 and 4 belong to attempts 1, 2 and 3.
    for (int i = 0; i + 1 < 6; i += 2) {
        const QString header = kHeader + QString::number(i / 2 + 1);
        EXPECT_EQ(logs[i], header);
        EXPECT_EQ(logs[i + 1], header + '\n' + kNoPaired);
    }
    const auto sleeps = sim.clock.sleeps();
    // A lower bound, since the task may begin further rounds between the sixth message and the
    // stop.
    EXPECT_GE(std::count(sleeps.begin(), sleeps.end(), 5000), 3);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 2000), 0) << "the 5 s pause already spaces the restarts";
    const auto logged = recorder.Logs.size();
    // The condition is never met, so this just lets 100 ms pass in which a surviving task could
    // still log.
    testsupport::waitUntil([] { return false; }, 100);
    EXPECT_EQ(recorder.Logs.size(), logged) << "nothing runs after the stop";
}

TEST_F(EarlierChain, NoPairedDevicesInLabelMode)
{
    useLabel();
    // The adapter now gives an empty list, where the previous test had it give none.
    sim.bluetooth->removeDevices();
    {
        SCOPED_TRACE("the task adds the text to its attempt's header");
        sim.connect();  // a link that is up is closed first, with no device left to try as well
        // Started this way the task is not restarted: it makes one attempt, pauses for 5 s once
        // and completes.
        ASSERT_TRUE(sim.link.CreateTaskConnectAndStart());
        ASSERT_TRUE(waitForTheEnd());
        EXPECT_FALSE(socketOpen());
        EXPECT_EQ(label.text(), kHeader + "1\n" + kNoPaired);
        EXPECT_EQ(sim.link.ConnectTask()->Status(), TTaskStatus::Completed);
        EXPECT_EQ(sim.clock.sleeps(), std::vector<qint64>{5000});
    }
    {
        SCOPED_TRACE("the thread replaces the label's text and ends at once");
        // Drops the task's 5 s pause from the record, so that the check for no sleeps concerns the
        // thread alone.
        sim.clock.clearSleeps();
        sim.connect();
        TAnThread thread(&sim.link, sim::SimLink::kAddress);
        ASSERT_TRUE(thread.Start());
        thread.Join();
        EXPECT_TRUE(thread.Finished());
        EXPECT_FALSE(socketOpen());
        EXPECT_EQ(label.text(), kNoPaired);
        // The attempt number is counted by the link and not by the procedure, so the thread
        // continues with 2 after the task's 1. Its own log still holds the header that the label
        // has lost.
        EXPECT_EQ(thread.LabelLog, kHeader + "2");
        EXPECT_TRUE(sim.clock.sleeps().empty());
    }
    EXPECT_FALSE(sim.link.Connected);
    EXPECT_TRUE(recorder.Logs.isEmpty());
}

TEST_F(EarlierChain, WatchdogStartsANewTaskAfterOneFailed)
{
    int failures = 1;
    recorder.OnMessage = [&](TBroadcastMessage& m) {
        // Only log messages use up the failure: the first finds 1 and throws, the next finds 0 and
        // passes. The type is tested first, so other messages leave the count alone.
        if (m.Msg == MSG_CONNECTION_LOG && failures-- > 0)
            throw platform::Exception(QStringLiteral("memo gone"));
    };
    sim.link.SetRememberedAddress(sim::SimLink::kAddress);
    ASSERT_TRUE(sim.link.ConnectToBtThroughTask());
    ASSERT_TRUE(waitForTheEnd());
    EXPECT_TRUE(sim.link.Connected);
    EXPECT_EQ(recorder.Logs.first(), kHeader + "1") << "the failure ended the first task at its header";
    // The second task shows number 1 again, because the first one failed before its attempt was
    // counted.
    EXPECT_TRUE(recorder.Last().startsWith(kHeader + "1" + kTarget)) << "counted only once shown";
    const auto sleeps = sim.clock.sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 2000), 1) << "a task that failed at once is restarted after 2 s";
}

TEST_F(EarlierChain, ConnectToAddressTakesTheDeviceCodeUnderTest)
{
    // The converter now reports 5, which is neither the fixture's code 3 nor one of the start-up's
    // accepted codes 0, 3 and 4. The record handed over below has to bring the matching code.
    sim.converter->setVersionReply(bytes({0x05, 0x00, 0x12}));
    TBtTestDeviceIDAndConnectionStruct test;
    test.SetTestDeviceCode(5);
    test.SetVersionReplyExpected(3);
    ASSERT_TRUE(sim.link.ConnectToAddressThroughTask(test));
    ASSERT_TRUE(waitForTheEnd());
    EXPECT_TRUE(sim.link.Connected);
    EXPECT_EQ(sim.link.DeviceTest.TestDeviceCode, 5);
    // No address was remembered before the start, so this one was stored by the successful search.
    EXPECT_EQ(sim.link.RememberedAddress(), sim::SimLink::kAddress);
    EXPECT_TRUE(recorder.Last().endsWith(kSecondSuccess)) << "found by the autosearch";
}

TEST_F(EarlierChain, ThreadFindsItsTargetDevice)
{
    sim.link.StatusLabel = &label;  // the thread uses the label whatever the link's mode
    sim.connect();                  // a link that is up is closed first
    TAnThread thread(&sim.link, sim::SimLink::kAddress);
    ASSERT_TRUE(thread.Start());
    thread.Join();

    EXPECT_TRUE(thread.Finished());
    // An exception that escaped the thread's work would leave its text here.
    EXPECT_EQ(thread.FatalException(), QString());
    EXPECT_TRUE(sim.link.Connected);
    EXPECT_EQ(sim.link.RememberedAddress(), sim::SimLink::kAddress);
    EXPECT_EQ(label.text(), kHeader + "1" + kTarget + sim::SimLink::kAddress + kFound + "TPS converter " +
                                sim::SimLink::kAddress + answered(QStringLiteral("TPS converter")) + kFirstSuccess);
    // The thread keeps its own copy of the log, and after a success both must agree.
    EXPECT_EQ(thread.LabelLog, label.text());
    EXPECT_TRUE(recorder.Logs.isEmpty());
    EXPECT_EQ(recorder.ConnectedMessages, 1);
    EXPECT_FALSE(thread.Start()) << "a thread runs once";
}

TEST_F(EarlierChain, ThreadWithoutItsTargetSearchesAllDevices)
{
    sim.link.StatusLabel = &label;
    sim.link.SetRememberedAddress(sim::SimLink::kAddress);  // the thread looks for its own target
    // The target is not among the paired devices, while the remembered address is. The log must
    // therefore name the target, skip the line of the found device and reach the converter through
    // the autosearch.
    TAnThread thread(&sim.link, kSecondAddress);
    ASSERT_TRUE(thread.Start());
    thread.Join();
    EXPECT_TRUE(sim.link.Connected);
    EXPECT_EQ(label.text(), kHeader + "1" + kTarget + kSecondAddress + kAutosearch +
                                answered(QStringLiteral("TPS converter")) + kSecondSuccess);
}

// A substitute adapter that notes the name of the thread that asks it for the paired devices.
class NamingBluetooth : public sim::SimBluetooth {
public:
    std::shared_ptr<platform::TBluetoothDeviceList> PairedDevices() override
    {
        // Linux limits a thread name to 16 bytes with its terminating zero, so a name cannot be
        // cut off here.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        // The call comes from the connection thread while the test owns the object, so the name is
        // written and read under the mutex.
        std::lock_guard lock(mutex);
        threadName = name;
        return SimBluetooth::PairedDevices();
    }
    std::mutex mutex;
    std::string threadName;
};

TEST(EarlierChainThread, RunsOnAThreadNamedBtThread)
{
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    TTovixBroadcaster bus;
    auto adapter = std::make_unique<NamingBluetooth>();
    // The link takes ownership of the adapter in the next step; this pointer stays usable for as
    // long as the link lives.
    NamingBluetooth* naming = adapter.get();
    TBTMethod link(&bus, std::move(adapter));
    TAnThread thread(&link, QString());
    ASSERT_TRUE(thread.Start());
    thread.Join();
    std::lock_guard lock(naming->mutex);
    EXPECT_EQ(naming->threadName, "BT_THREAD");
}

// Every form of procedure that holds the link while it waits on a socket that answers nothing.
enum class Holder { ConnectionLoop, ChainTask, ConnectionThread };

// Starts the chosen procedure on a link whose only device never answers, which keeps the procedure
// in its receive until the socket is closed. The members are declared in the order they depend on
// each other: the thread points to the link and goes first, and clock and bus outlive both. The
// link must not be null at destruction, because the destructor stops its tasks.
struct BlockedLink {
    explicit BlockedLink(Holder holder)
    {
        bus.Subscribe(&recorder);
        // Set before any procedure starts, so that the first receive already blocks.
        socket->blockUntilClosed = true;
        link = std::make_unique<TBTMethod>(&bus, chattyAdapter(socket));
        link->AddAcceptedDeviceCode(3);
        link->DeviceTest.SetVersionReplyExpected(3);
        link->DeviceTest.SetTestDeviceCode(3);
        // Created for every holder but started only for ConnectionThread; in the other cases it
        // stays idle.
        thread = std::make_unique<TAnThread>(link.get(), QString());
        switch (holder) {
        case Holder::ConnectionLoop: link->StartConnect(); break;
        case Holder::ChainTask: EXPECT_TRUE(link->ConnectToBtThroughTask()); break;
        case Holder::ConnectionThread: EXPECT_TRUE(thread->Start()); break;
        }
    }
    ~BlockedLink() { link->StopTasks(); }

    platform::VirtualClock clock;
    platform::ScopedClock scoped{clock};
    TTovixBroadcaster bus;
    testsupport::BusRecorder recorder;
    std::shared_ptr<ChattySocket> socket = std::make_shared<ChattySocket>();
    std::unique_ptr<TBTMethod> link;
    std::unique_ptr<TAnThread> thread;
};

TEST(EarlierChainOwnership, OneProcedureHasTheLinkAtATime)
{
    for (Holder holder : {Holder::ConnectionLoop, Holder::ChainTask, Holder::ConnectionThread}) {
        SCOPED_TRACE(int(holder));
        BlockedLink b(holder);
        // Waiting for the receive makes sure that the holder has the link and has sent its query
        // before the others try.
        ASSERT_TRUE(testsupport::waitUntil([&] { return b.socket->isReceiving(); }, 30000));
        const auto sentBefore = b.socket->writes.size();

        TBtTestDeviceIDAndConnectionStruct test;
        // Code 7 and length 1 differ from the link's 3 and 3, so a refused start that stored them
        // anyway would show.
        test.SetTestDeviceCode(7);
        test.SetVersionReplyExpected(1);
        EXPECT_FALSE(b.link->ConnectToBtThroughTask());
        EXPECT_FALSE(b.link->ConnectToAddressThroughTask(test));
        EXPECT_EQ(b.link->DeviceTest.TestDeviceCode, 3) << "a refused start leaves the record alone";
        EXPECT_EQ(b.link->DeviceTest.VersionReplyExpected, 3);
        EXPECT_EQ(b.link->CreateTaskConnectAndStart(), false);
        // A direct service query counts as a user of the link too, and is refused like a start.
        EXPECT_FALSE(b.link->TryConnectServices(0));
        TAnThread other(b.link.get(), QString());
        EXPECT_FALSE(other.Start());
        EXPECT_FALSE(other.TryConnectServices(0));
        // Gives no result to check, so its effect is read from Connecting: true only where the
        // loop was the holder from the beginning.
        b.link->StartConnect();
        EXPECT_EQ(b.link->Connecting(), holder == Holder::ConnectionLoop);
        {
            std::lock_guard lock(b.socket->mutex);
            EXPECT_EQ(b.socket->writes.size(), sentBefore) << "nobody else talked to the device";
        }

        // Stopping ends the holder within its wait on the socket.
        b.link->StopTasks();
        // Closing the socket wakes the blocked receive, which then throws. The checks follow at
        // once, so StopTasks may return only after the holder has ended and released the link.
        EXPECT_FALSE(b.link->Procedures.Taken());
        EXPECT_TRUE(b.socket->closed);
        EXPECT_FALSE(b.link->Connected);
        if (holder == Holder::ChainTask) {
            // A task that was stopped ends as Canceled, unlike one that found nothing and ended by
            // itself as Completed.
            EXPECT_EQ(b.link->ConnectTask()->Status(), TTaskStatus::Canceled);
        }
        if (holder == Holder::ConnectionThread) {
            EXPECT_TRUE(b.thread->Finished());
        }
    }
}

TEST(EarlierChainOwnership, DestroyingTheLinkEndsItsProcedures)
{
    for (Holder holder : {Holder::ChainTask, Holder::ConnectionThread}) {
        SCOPED_TRACE(int(holder));
        BlockedLink b(holder);
        ASSERT_TRUE(testsupport::waitUntil([&] { return b.socket->isReceiving(); }, 30000));
        // Destroys the link without StopTasks, so its destructor has to close the socket and wait
        // for the holder. The test shares ownership of the socket and can still look at it
        // afterwards.
        b.link.reset();
        EXPECT_TRUE(b.socket->closed);
        if (holder == Holder::ConnectionThread) {
            EXPECT_TRUE(b.thread->Finished()) << "a thread the link does not own has ended too";
        }
        // The thread points to the link that is gone, so it is dropped before a new link takes
        // that place.
        b.thread.reset();
        // The destructor of BlockedLink calls StopTasks on its link and needs one that exists.
        b.link = std::make_unique<TBTMethod>(&b.bus, std::make_unique<sim::SimBluetooth>());
    }
}

// A virtual clock whose pauses of 5 s and more wait, in real time, until they are cancelled.
class HoldingClock : public platform::VirtualClock {
public:
    bool sleepMs(qint64 ms, const platform::CancelToken* cancel) override
    {
        // A pause of 2000 ms passes straight through, while one of 5000 ms waits for its cancel
        // token. After 20 real seconds without a cancel the wait gives up and cutShort stays
        // false, so the test fails instead of hanging. A long pause without a token does not wait.
        if (ms >= 5000) {
            // Raised before the wait starts, as the tests use it as the signal to stop the
            // procedure.
            holding = true;
            if (cancel && cancel->waitFor(std::chrono::seconds(20)))
                cutShort = true;
            holding = false;
        }
        return VirtualClock::sleepMs(ms, cancel);
    }
    // Atomic because the procedure's thread writes these flags while the test's thread polls them.
    std::atomic<bool> holding{false};
    std::atomic<bool> cutShort{false};
};

TEST(EarlierChainStop, StoppingEndsAPause)
{
    {
        SCOPED_TRACE("the task's pause after finding no paired device");
        HoldingClock clock;
        platform::ScopedClock scoped(clock);
        TTovixBroadcaster bus;
        TBTMethod link(&bus, std::make_unique<sim::SimBluetooth>());
        ASSERT_TRUE(link.ConnectToBtThroughTask());
        // Stopping earlier could end the task before its pause, and the cut would not be tested.
        ASSERT_TRUE(testsupport::waitUntil([&] { return clock.holding.load(); }, 30000));
        link.StopTasks();
        EXPECT_TRUE(clock.cutShort);
        EXPECT_FALSE(link.Procedures.Taken());
        EXPECT_EQ(link.ConnectTask()->Status(), TTaskStatus::Canceled);
    }
    {
        SCOPED_TRACE("the thread's pause after a failed service lookup");
        HoldingClock clock;
        platform::ScopedClock scoped(clock);
        TTovixBroadcaster bus;
        auto adapter = std::make_unique<sim::SimBluetooth>();
        // The device is paired and found, but asking for its services fails, which leads the
        // thread into its pause.
        adapter->addDevice(QStringLiteral("Far away"), kSecondAddress, nullptr)->servicesError =
            QStringLiteral("Device is out of reach");
        TBTMethod link(&bus, std::move(adapter));
        TAnThread thread(&link, kSecondAddress);
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(testsupport::waitUntil([&] { return clock.holding.load(); }, 30000));
        // Here the thread is ended by its own Terminate and not through the link, so the pause has
        // to obey the thread's cancellation too.
        thread.Terminate();
        thread.Join();
        EXPECT_TRUE(clock.cutShort);
        EXPECT_TRUE(thread.Finished());
    }
}

}  // namespace

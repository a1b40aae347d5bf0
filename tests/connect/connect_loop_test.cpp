// The connection loop and its watchdog over several simulated paired devices.
#include "connect_support.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

const QString kNoPaired = QStringLiteral("\nНе найдено спаренных блютуз устройств!\n Not found paired bluetooth devices!");
const QString kNotFound = QStringLiteral("\n\nУСТРОЙСТВО НЕ НАЙДЕНО! \nDEVICE NOT FOUND! \n   :(");

// The handshake lines of a device whose serial-port service answered.
QString answered(const QString& name, const QString& firmware = QStringLiteral("1.8"))
{
    // The default 1.8 goes with replies that end in 0x12, which is 18; the old-firmware test sends
    // 0x11, 17, and gets 1.7.
    return '\n' + name + QStringLiteral("\n\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n\nOK!\nПрошивка/Firmvare V:") +
           firmware;
}

// The handshake lines of a device that stays silent.
QString silent(const QString& name)
{
    return '\n' + name + QStringLiteral("\n\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n\nОШИБКА/FALSE!");
}

// Runs the real link against simulated devices. A test first sets up who answers and what is
// remembered, then connects, and last reads the recorder's log, the bytes written and the
// simulated clock's sleeps.
class ConnectLoop : public ::testing::Test, protected ConnectSim {
protected:
    // The SimLink converter ("TPS converter", 00:11:22:33:44:55) is paired first; these follow.
    std::shared_ptr<sim::SimConverter> addConverter(const QString& name, const QString& address, const QByteArray& reply)
    {
        auto converter = std::make_shared<sim::SimConverter>();
        // An empty reply stands for a device that connects but never answers.
        if (reply.isEmpty())
            converter->faults().silent = true;
        else
            converter->setVersionReply(reply);
        // The order of these calls matters: autosearch tries the devices in the order they were
        // added.
        sim.bluetooth->addDevice(name, address, converter);
        return converter;
    }

    // StartConnect() returns while the loop is still working. Connecting() turning false says only
    // that the loop has ended, so Connected is checked as well to tell a link from a loop that
    // merely stopped.
    bool connectAndWait()
    {
        sim.link.StartConnect();
        return testsupport::waitUntil([&] { return !sim.link.Connecting(); }, 30000) && sim.link.Connected;
    }

    static int count(const std::vector<QByteArray>& writes, const QByteArray& word)
    {
        return int(std::count(writes.begin(), writes.end(), word));
    }
};

TEST_F(ConnectLoop, OneRunOnTheCallingThreadConnectsTheConverter)
{
    // Called directly, so the attempt is over when it returns and no waiting is needed.
    // AttemptCount is the number of the next attempt: the first shows "1" in its header and leaves
    // 2 behind.
    sim.link.CreateTaskConnectAndStart_Br_Not_Equal_0_Check_Only();
    EXPECT_TRUE(sim.link.Connected);
    EXPECT_FALSE(sim.link.Connecting()) << "a run is not the watchdog: nothing keeps running";
    EXPECT_EQ(recorder.ConnectedMessages, 1);
    EXPECT_EQ(sim.link.AttemptCount, 2u);
}

TEST_F(ConnectLoop, RememberedDeviceIsTriedFirst)
{
    // The first paired device is made silent so that trying it would leave a trace: a failed
    // handshake in the log and bytes in its writes.
    sim.converter->faults().silent = true;
    const QString address = QStringLiteral("AA:00:00:00:00:02");
    addConverter(QStringLiteral("Second"), address, bytes({0x03, 0x00, 0x12}));
    sim.link.SetRememberedAddress(address);

    ASSERT_TRUE(connectAndWait());
    EXPECT_EQ(recorder.Last(), kHeader + "1" + kTarget + address + QStringLiteral("\n DEVICE FOUND: Second ") + address +
                                   answered(QStringLiteral("Second")) + kFirstSuccess);
    EXPECT_EQ(recorder.ConnectedMessages, 1);
    EXPECT_EQ(sim.link.RememberedAddress(), address);
    EXPECT_TRUE(sim.writes().empty()) << "the first paired device was never tried";
    EXPECT_EQ(sim.link.AttemptCount, 2u);
}

TEST_F(ConnectLoop, AutosearchWhenNoDeviceIsRemembered)
{
    sim.converter->faults().silent = true;
    const QString address = QStringLiteral("AA:00:00:00:00:02");
    addConverter(QStringLiteral("Second"), address, bytes({0x04, 0x00, 0x12}));

    ASSERT_TRUE(connectAndWait());
    // With nothing remembered the header shows UNKNOWN_ADDRESS and the log goes straight to the
    // autosearch. The silent converter is passed over within the same attempt, hence the header
    // number 1.
    EXPECT_EQ(recorder.Last(), kHeader + "1" + kTarget + "UNKNOWN_ADDRESS" + kAutosearch +
                                   silent(QStringLiteral("TPS converter")) + answered(QStringLiteral("Second")) +
                                   kSecondSuccess);
    EXPECT_EQ(sim.link.RememberedAddress(), address);
    EXPECT_EQ(recorder.ConnectedMessages, 1);
}

TEST_F(ConnectLoop, RememberedDeviceThatFailsIsTriedAgainInPass2)
{
    sim.converter->faults().silent = true;
    sim.link.SetRememberedAddress(sim::SimLink::kAddress);
    addConverter(QStringLiteral("Second"), QStringLiteral("AA:00:00:00:00:02"), bytes({0x03, 0x00, 0x12}));

    ASSERT_TRUE(connectAndWait());
    // Once as the remembered device and once more in the autosearch, which starts at the head of
    // the list and does not skip a device that has just failed.
    EXPECT_EQ(count(sim.writes(), "fiusfiuv"), 2);
    EXPECT_TRUE(recorder.Last().contains(QStringLiteral("\n DEVICE FOUND: TPS converter 00:11:22:33:44:55") +
                                         silent(QStringLiteral("TPS converter")) + kAutosearch +
                                         silent(QStringLiteral("TPS converter"))));
    EXPECT_TRUE(recorder.Last().endsWith(kSecondSuccess));
    EXPECT_EQ(sim.link.RememberedAddress(), QStringLiteral("AA:00:00:00:00:02"));
}

// The single byte 0x11 is 17 and prints as version 1.7. The log ends without a success text, yet
// the link counts as up and is announced once.
TEST_F(ConnectLoop, OldFirmwareConnectsWithoutSuccessText)
{
    sim.converter->setVersionReply(bytes({0x11}));
    ASSERT_TRUE(connectAndWait());
    EXPECT_TRUE(recorder.Last().endsWith(QStringLiteral("\nОШИБКА/FALSE!\nПрошивка/Firmvare V:1.7")));
    EXPECT_EQ(recorder.ConnectedMessages, 1);
}

TEST_F(ConnectLoop, AttemptsGoOnUntilADeviceAnswers)
{
    sim.converter->faults().silent = true;
    int failed = 0;
    recorder.OnMessage = [&](TBroadcastMessage& m) {
        // The increment comes last in the condition, so only a log that ends in "not found" is
        // counted. At the second one the converter starts to answer, still inside the failed
        // attempt's broadcast, so attempt 3 is the first that can succeed.
        if (m.Msg == MSG_CONNECTION_LOG && static_cast<TTextMessage&>(m).Text.endsWith(kNotFound) && ++failed == 2) {
            sim.converter->faults().silent = false;
            sim.converter->setVersionReply(bytes({0x03, 0x00, 0x12}));
        }
    };
    ASSERT_TRUE(connectAndWait());
    EXPECT_TRUE(recorder.Last().startsWith(kHeader + "3" + kTarget));
    const auto sleeps = sim.clock.sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 2000), 2) << "a pause after each failed attempt";
}

TEST_F(ConnectLoop, NoPairedDeviceRetriesEveryFiveSecondsInOneLoop)
{
    sim.bluetooth->giveNoList = true;
    bool restarted = false;
    recorder.OnMessage = [&](TBroadcastMessage&) {
        // A second start while the loop runs does nothing.
        sim.link.StartConnect();
        restarted = true;
    };
    sim.link.StartConnect();
    // An attempt without a paired device logs two texts, its header and then the header with the
    // message, so eight logs make four attempts with at least three pauses between them.
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.Logs.size() >= 8; }, 30000));
    EXPECT_TRUE(sim.link.Connecting());
    sim.link.StopTasks();
    EXPECT_FALSE(sim.link.Connecting());
    EXPECT_TRUE(restarted);

    // Compared only after StopTasks(), when the loop no longer adds to the list. Index 0 and 1
    // belong to attempt 1, index 6 and 7 to attempt 4; a second loop started by the handler would
    // break this pattern.
    const QStringList logs = recorder.Logs;
    for (int i = 0; i + 1 < 8; i += 2) {
        const QString header = kHeader + QString::number(i / 2 + 1);
        EXPECT_EQ(logs[i], header);
        EXPECT_EQ(logs[i + 1], header + kNoPaired);
    }
    const auto sleeps = sim.clock.sleeps();
    EXPECT_GE(std::count(sleeps.begin(), sleeps.end(), 5000), 3);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 2000), 0) << "the 5 s pause already spaces the restarts";

    const int logged = int(recorder.Logs.size());
    // The condition is never true, so this simply waits 100 ms to give a leftover loop the chance
    // to log something.
    testsupport::waitUntil([] { return false; }, 100);
    EXPECT_EQ(recorder.Logs.size(), logged) << "nothing runs after the stop";
}

TEST_F(ConnectLoop, LoopThatFailsAtOnceRestartsEveryTwoSeconds)
{
    std::vector<qint64> headerTimes;
    recorder.OnMessage = [&](TBroadcastMessage& m) {
        if (m.Msg != MSG_CONNECTION_LOG)
            return;
        headerTimes.push_back(sim.clock.nowMs());
        // Thrown out of the very first broadcast of a run, so the run ends before it looks at a
        // device. The watchdog must survive this and start the next run.
        throw platform::Exception(QStringLiteral("memo gone"));
    };
    sim.link.StartConnect();
    ASSERT_TRUE(testsupport::waitUntil([&] { return headerTimes.size() >= 4; }, 30000));
    sim.link.StopTasks();
    // Measured on the simulated clock, so the two seconds are those the loop asked to sleep, not
    // real waiting time.
    for (size_t i = 1; i < headerTimes.size(); ++i)
        EXPECT_GE(headerTimes[i] - headerTimes[i - 1], 2000);
    // The failure comes before the attempt is counted, so every run shows the same number.
    EXPECT_EQ(recorder.Logs[1], kHeader + "1");
}

TEST_F(ConnectLoop, StartingAgainAfterAConnectionReconnects)
{
    sim.converter->setVersionReply(bytes({0x03, 0x00, 0x12}));
    ASSERT_TRUE(connectAndWait());
    ASSERT_TRUE(connectAndWait()) << "a start while connected closes the socket and connects anew";
    EXPECT_EQ(recorder.ConnectedMessages, 2);
    // The second run counts on to 2, and its target is the address that the first connection
    // stored.
    EXPECT_TRUE(recorder.Last().startsWith(kHeader + "2" + kTarget + sim::SimLink::kAddress));
}

// A paired converter that notes the remembered address whenever its own address is read while
// the link already shows itself up.
class WatchedDevice : public sim::SimDevice {
public:
    using SimDevice::SimDevice;
    // Address() is const, hence the mutable list. Nothing is noted until the test sets the link
    // pointer.
    QString Address() const override
    {
        if (link && link->Connected)
            seenWhileConnected.push_back(link->RememberedAddress());
        return SimDevice::Address();
    }
    TBTMethod* link = nullptr;
    mutable std::vector<QString> seenWhileConnected;  // the connection task's thread only
};

TEST_F(ConnectLoop, WhoeverSeesTheLinkUpFindsTheAddressStored)
{
    const QString address = QStringLiteral("AA:00:00:00:00:07");
    // Leaves the watched device as the only one, so whatever address gets stored must be its own.
    // It still answers through the fixture's converter.
    sim.bluetooth->removeDevices();
    auto device = std::make_shared<WatchedDevice>(QStringLiteral("Watched"), address, sim.converter);
    device->link = &sim.link;
    sim.bluetooth->addDevice(device);

    // The window's side: the moment it sees the flag it reads the address.
    std::atomic<bool> stop{false};
    QString seenByWindow;
    std::thread window([&] {
        // stop is read before Connected, so one more check follows after stop is seen. In the
        // other order a flag set between the two reads could be missed. The loop also ends when no
        // connection comes, so join() can't hang.
        for (bool last = false; !last; std::this_thread::yield()) {
            last = stop;
            if (sim.link.Connected) {
                seenByWindow = sim.link.RememberedAddress();
                return;
            }
        }
    });
    const bool connected = connectAndWait();
    stop = true;
    // Join before the assertion: ASSERT_TRUE returns on failure, and destroying a thread that is
    // still joinable ends the program. It also makes seenByWindow ready to read here.
    window.join();
    ASSERT_TRUE(connected);
    EXPECT_EQ(seenByWindow, address);
    for (const QString& seen : device->seenWhileConnected)
        EXPECT_EQ(seen, address) << "the flag was set before the address was stored";
}

TEST(ConnectLoopStop, StopWakesAHandshakeWaitingOnItsSocket)
{
    TTovixBroadcaster bus;
    testsupport::BusRecorder recorder;
    bus.Subscribe(&recorder);
    auto socket = std::make_shared<ChattySocket>();
    auto adapter = chattyAdapter(socket);
    // Set before the start, so that the first receive already blocks and only closing the socket
    // can end it.
    socket->blockUntilClosed = true;
    TBTMethod link(&bus, std::move(adapter));
    link.AddAcceptedDeviceCode(3);
    link.DeviceTest.SetVersionReplyExpected(3);

    link.StartConnect();
    // Stopping before the handshake has reached its receive would pass without testing the
    // wake-up.
    ASSERT_TRUE(testsupport::waitUntil([&] { return socket->isReceiving(); }, 30000));
    link.StopTasks();  // would wait for ever if the socket were left blocking
    EXPECT_FALSE(link.Connecting());
    EXPECT_TRUE(socket->closed);
    EXPECT_FALSE(link.Connected);
}

}  // namespace

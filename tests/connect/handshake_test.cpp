// The device handshake against the simulated converter: the replies it accepts, what it logs,
// the live-stream restart, and the drain with the stop word.
#include "connect_support.h"

#include "platform/bluetooth.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace {

// Runs TryConnectServices_Br_Not_Equal_0_Check_Only on the one paired device and checks its
// verdict, log, writes and socket. The Handshake fixture keeps one link and one converter for all
// cases of a test, so each case first clears what it will compare and counts the bytes still
// undelivered from the case before. The drain test instead builds its own clock, bus, socket and
// link for each case, because it needs a socket that keeps sending. In both, the paired list must
// be refreshed before the handshake, which takes an index into it.
const QString kDeviceLines = QStringLiteral("\nTPS converter\n\nUUID: '00001101 0000 1000 8000 00805F9B34FB'\n");
const QString kAdvice = QStringLiteral(
    "\n\n Проверьте включено ли питание устройства или перезапустите адаптер Bluetooth\n Please check power supply "
    "of the device or  try to restart Bluetooth adater");

// Protected inheritance is enough: gtest derives a class from the fixture for each TEST_F, so the
// test bodies can still use sim and recorder directly.
class Handshake : public ::testing::Test, protected ConnectSim {
protected:
    void SetUp() override { sim.link.RefreshPairedDevices(); }

    bool tryDevice() { return sim.link.TryConnectServices_Br_Not_Equal_0_Check_Only(0); }
};

TEST_F(Handshake, RepliesAcceptedOrRefused)
{
    // A full reply carries a two-byte code, low byte first: 03 01 is 0x0103, or 259, and not 3.
    // Its third byte is the version times ten. A short reply is accepted without a code check, and
    // its first byte gives the version: 0x07 becomes 0.7, and 0C 99 becomes 1.2 with the second
    // byte ignored. The OK! and FALSE! lines speak of the length only, so a refused code logs OK!
    // and old firmware logs FALSE!.
    const struct {
        const char* name;
        QByteArray reply;  // empty: the converter stays silent
        bool accepted;
        QString log;  // after the device name and the UUID line
    } cases[] = {
        {"current converter", bytes({0x03, 0x00, 0x12}), true, "\nOK!\nПрошивка/Firmvare V:1.8"},
        {"device code 4", bytes({0x04, 0x00, 0x12}), true, "\nOK!\nПрошивка/Firmvare V:1.8"},
        {"device code 0, version 25.5", bytes({0x00, 0x00, 0xFF}), true, "\nOK!\nПрошивка/Firmvare V:25.5"},
        {"unknown device code", bytes({0x05, 0x00, 0x12}), false, "\nOK!"},
        {"code 0x0103 is no code 3", bytes({0x03, 0x01, 0x12}), false, "\nOK!"},
        {"old firmware, one byte", bytes({0x07}), true, "\nОШИБКА/FALSE!\nПрошивка/Firmvare V:0.7"},
        {"old firmware, two bytes", bytes({0x0C, 0x99}), true, "\nОШИБКА/FALSE!\nПрошивка/Firmvare V:1.2"},
        {"no reply", QByteArray(), false, "\nОШИБКА/FALSE!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link adds to this log, so without clearing it the next case would also find the
        // lines of the earlier ones.
        sim.link.BroadcastLog.clear();
        sim.converter->clearWrites();
        sim.converter->faults().silent = c.reply.isEmpty();
        if (!c.reply.isEmpty())
            sim.converter->setVersionReply(c.reply);
        // A short reply of the case before stays undelivered; the drain takes it first.
        const auto leftOver = size_t(sim.link.Undelivered().size());

        EXPECT_EQ(tryDevice(), c.accepted);
        EXPECT_EQ(recorder.Last(), kDeviceLines + c.log);
        EXPECT_EQ(sim.link.DeviceTest.VersionReplyReceived, c.reply.size());
        // The count limits the comparison to the bytes received, whatever the rest of the buffer
        // holds.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sim.link.DeviceTest.VersionReply.data()), c.reply.size()),
                  c.reply);
        // The drain opens with one stop word and sends another for each byte it takes. With two
        // bytes left over, three stop words come before the version request.
        std::vector<QByteArray> expected(1 + leftOver, "fius");
        expected.push_back("fiusfiuv");
        EXPECT_EQ(sim.writes(), expected);
        EXPECT_EQ(socketOpen(), c.accepted);
        EXPECT_EQ(recorder.ConnectedMessages, 0);
    }
}

TEST_F(Handshake, LiveStreamRestartFlags)
{
    // The stream restarts only when both flags are set. The flag's fate depends on the reply
    // length when the stream has been switched off: three bytes leave RestartLiveAfterReconnect
    // set, while one byte clears it although nothing was started.
    const struct {
        const char* name;
        bool restart;
        bool liveOn;
        QByteArray reply;
        bool sendsLiveStart;
        bool restartAfter;
    } cases[] = {
        {"3 bytes, stream lost while on", true, true, bytes({0x03, 0x00, 0x12}), true, false},
        {"1 byte, stream lost while on", true, true, bytes({0x12}), true, false},
        {"3 bytes, stream since switched off", true, false, bytes({0x03, 0x00, 0x12}), false, true},
        {"1 byte, stream since switched off", true, false, bytes({0x12}), false, false},
        {"3 bytes, stream on, link not lost", false, true, bytes({0x03, 0x00, 0x12}), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.converter->clearWrites();
        sim.converter->setVersionReply(c.reply);
        // Both flags are set again for each case because the handshake itself changes the restart
        // flag.
        sim.link.RestartLiveAfterReconnect = c.restart;
        sim.link.LiveStreamOn = c.liveOn;
        sim.clock.clearSleeps();
        // This is read before the handshake, whose drain consumes these bytes.
        const auto leftOver = size_t(sim.link.Undelivered().size());

        ASSERT_TRUE(tryDevice());
        std::vector<QByteArray> expected(1 + leftOver, "fius");
        expected.push_back("fiusfiuv");
        if (c.sendsLiveStart)
            expected.push_back("fiusfiul");
        EXPECT_EQ(sim.writes(), expected);
        EXPECT_EQ(sim.link.RestartLiveAfterReconnect, c.restartAfter);
        // Only the three-byte reply lets the reader settle for 300 ms before the flag drops.
        const bool pause = c.sendsLiveStart && c.reply.size() == 3;
        const auto sleeps = sim.clock.sleeps();
        EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 300), pause ? 1 : 0);
        // Every case here is accepted and leaves its socket open, so it is released before the
        // next case connects.
        sim.link.ReleaseSocket();
    }
}

TEST_F(Handshake, FailuresAreLoggedWithAdvice)
{
    {
        SCOPED_TRACE("service query raises");
        sim.device->servicesError = QStringLiteral("Device is out of reach");
        sim.clock.clearSleeps();
        EXPECT_FALSE(tryDevice());
        EXPECT_EQ(recorder.Last(), QStringLiteral("\n\n  GetServices_exception: \nDevice is out of reach") + kAdvice);
        // Only the last sleep is checked: the pause comes at the end, after the failure has been
        // logged.
        EXPECT_EQ(sim.clock.sleeps().back(), 5000);
        EXPECT_TRUE(sim.writes().empty());
        // With the error left in place, the next block would fail at the lookup and never reach
        // the connect step.
        sim.device->servicesError.clear();
    }
    {
        SCOPED_TRACE("connect raises: the device's other services are not tried");
        sim.link.BroadcastLog.clear();
        sim.device->connectError = QStringLiteral("Host is down");
        // The second serial port would add another UUID line if it were tried; the expected log
        // has just one.
        sim.device->services.push_back(sim.device->services.front());
        sim.clock.clearSleeps();
        EXPECT_FALSE(tryDevice());
        EXPECT_EQ(recorder.Last(), kDeviceLines + QStringLiteral("\n ConnectionToAddress_exception:\n Host is down") +
                                       kAdvice);
        EXPECT_EQ(sim.clock.sleeps().back(), 5000);
    }
}

TEST_F(Handshake, ServicesWithoutSerialPort)
{
    {
        SCOPED_TRACE("no services: nothing logged");
        sim.device->services.clear();
        EXPECT_FALSE(tryDevice());
        EXPECT_TRUE(recorder.Logs.isEmpty());
    }
    {
        SCOPED_TRACE("other services: one UUID line each, no socket");
        sim.device->services = {{QStringLiteral("Audio"), QUuid(QStringLiteral("0000110b-0000-1000-8000-00805f9b34fb"))},
                                {QStringLiteral("Custom"), QUuid(QStringLiteral("1234abcd-0102-0304-0a0b-0c0d0e0f1011"))}};
        EXPECT_FALSE(tryDevice());
        // The names "Audio" and "Custom" do not appear: this handshake logs the device name once
        // and then only the UUID of each service.
        EXPECT_EQ(recorder.Last(), QStringLiteral("\nTPS converter\n\nUUID: '0000110B 0000 1000 8000 00805F9B34FB'\n"
                                                  "\n\nUUID: '1234ABCD 0102 0304 0A0B 0C0D0E0F1011'\n"));
        EXPECT_TRUE(sim.writes().empty());
    }
    {
        SCOPED_TRACE("only the first group counts");
        sim.link.BroadcastLog.clear();
        sim.converter->setVersionReply(bytes({0x03, 0x00, 0x12}));
        // The remaining groups differ from the usual serial port UUID, and the handshake still
        // connects and accepts the reply.
        sim.device->services = {{QStringLiteral("SPP"), QUuid(QStringLiteral("00001101-aaaa-bbbb-cccc-ddddeeeeffff"))}};
        EXPECT_TRUE(tryDevice());
    }
}

// A pending count of -1 never runs out, so a limit must end the drain. At 100 ms a byte, 10 s are
// used up after 100 bytes; with no delay, the limit of 4096 bytes comes first. The byte that
// reaches the limit gets no further stop word, hence 1 + 99 = 100 and 1 + 4095 = 4096. A finite
// stream ends with a quiet receive: 28 bytes give 29.
TEST(HandshakeDrain, EveryDrainedByteGetsAnotherStopWord)
{
    const struct {
        const char* name;
        qint64 pending;
        qint64 msPerByte;
        qint64 stopWords;
        bool accepted;
    } cases[] = {
        {"quiet converter", 0, 0, 1, true},
        {"one byte in flight", 1, 0, 2, true},
        {"a frame and a half", 28, 15, 29, true},
        {"streams for ever: 4096 bytes", -1, 0, 4096, false},
        {"streams for ever: 10 s", -1, 100, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::VirtualClock clock;
        platform::ScopedClock scoped(clock);
        TTovixBroadcaster bus;
        testsupport::BusRecorder recorder;
        bus.Subscribe(&recorder);
        auto socket = std::make_shared<ChattySocket>();
        auto adapter = chattyAdapter(socket);
        // The test keeps its own shared pointer, so it can set up the socket after the adapter was
        // made and read its writes after the adapter has moved into the link.
        socket->pending = c.pending;
        socket->msPerByte = c.msPerByte;
        TBTMethod link(&bus, std::move(adapter));
        link.AddAcceptedDeviceCode(3);
        link.DeviceTest.SetVersionReplyExpected(3);
        link.RefreshPairedDevices();

        EXPECT_EQ(link.TryConnectServices_Br_Not_Equal_0_Check_Only(0), c.accepted);
        std::vector<QByteArray> expected(size_t(c.stopWords), "fius");
        // A drain that hits a limit ends the attempt before the version request is sent.
        if (c.accepted)
            expected.push_back("fiusfiuv");
        EXPECT_EQ(socket->writes, expected);
        EXPECT_EQ(socket->closed, !c.accepted);
        if (!c.accepted) {
            // The FALSE! line directly follows the UUID line, with nothing about a reply in
            // between.
            EXPECT_TRUE(recorder.Last().endsWith(QStringLiteral("'\n\nОШИБКА/FALSE!")));
        }
    }
}

}  // namespace

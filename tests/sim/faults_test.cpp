// The fault script: each fault as the program meets it through the byte stream.
#include "link/protocol.h"
#include "sim/sim_link.h"

#include <gtest/gtest.h>

namespace {

using platform::EBluetoothSocketException;

// Gives each test its own link with an untouched script. Its clock is virtual and moves as reads
// wait, so delays of several seconds can be compared exactly and cost no real waiting.
class ConverterFaults : public ::testing::Test {
protected:
    QByteArray read(int count) { return sim.read(count); }
    // The echo of one payload byte of a write, or nothing.
    QByteArray writeByte(char b)
    {
        // The echo has to be there as soon as the write returns, because only bytes already
        // available are taken.
        sim.rxtx.Write(&b, 1);
        char echo;
        return sim.rxtx.ReadAvailable(&echo, 1) == 1 ? QByteArray(1, echo) : QByteArray();
    }
    QByteArray frames(int count)
    {
        // Short reads are appended as they come, so a missing byte shows up in the comparison with
        // goodFrames.
        QByteArray all;
        for (int i = 0; i < count; ++i)
            all += read(19);
        return all;
    }
    static QByteArray goodFrames(int first, int count)
    {
        // Frames are numbered from zero since the stream started, and the number decides their
        // content.
        QByteArray all;
        for (int i = first; i < first + count; ++i)
            all += sim::SimConverter::liveFrame(i);
        return all;
    }
    static bool valid(const QByteArray& frame)
    {
        return protocol::liveFrameValid(reinterpret_cast<const quint8*>(frame.constData()));
    }
    sim::SimLink sim;
};

TEST_F(ConverterFaults, SilenceLateAndTrickledReplies)
{
    sim.faults().silent = true;
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
    EXPECT_EQ(read(3), QByteArray());

    sim.faults().silent = false;
    sim.faults().replyDelayMs = 1500;
    // The clock is read before the command is sent, so the difference is the delay alone.
    qint64 start = sim.clock.nowMs();
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
    EXPECT_EQ(read(3).size(), 3);
    EXPECT_EQ(sim.clock.nowMs() - start, 1500);

    sim.faults().replyDelayMs = 400;  // one byte every 400 ms keeps a 34-byte read going
    sim.faults().trickleMs = 400;
    start = sim.clock.nowMs();
    sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
    EXPECT_EQ(read(34), protocol::encodeParameters(sim::SimConverter::defaultParameters()));
    // 34 bytes at 400 ms each make 13600 ms. That is far longer than a read waits for a silent
    // link, so the wait must begin anew with each byte.
    EXPECT_EQ(sim.clock.nowMs() - start, 13600);

    sim.faults().replyDelayMs = 2500;  // later than a read waits
    sim.faults().trickleMs = 0;
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
    EXPECT_EQ(read(3), QByteArray());
    // The reply that came too late for the first read is still delivered to the next one. A caller
    // that gives up and sends another command would meet these bytes first unless it purges.
    EXPECT_EQ(read(3).size(), 3);
}

TEST_F(ConverterFaults, ShortParameterReply)
{
    sim.faults().parameterReplyBytes = 33;
    sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
    // A read that runs out of data returns what it has, here one byte less than a full reply.
    EXPECT_EQ(read(34).size(), 33);
}

TEST_F(ConverterFaults, WrongOrMissingEchoAtByteK)
{
    for (auto fault : {sim::EchoFault::Wrong, sim::EchoFault::Missing}) {
        SCOPED_TRACE(static_cast<int>(fault));
        sim.faults().echoFault = fault;
        // Counted from zero: bytes 0, 1 and 2 are echoed properly and the fourth one fails.
        sim.faults().echoFaultAt = 3;
        sim.rxtx.Write(QByteArrayLiteral("fiusfiuw"));
        // The length is given because the data starts with a zero byte, which would otherwise end
        // the string.
        for (char b : QByteArray("\x00\x01\x02", 3))
            EXPECT_EQ(writeByte(b), QByteArray(1, b));
        const QByteArray echo = writeByte('\x42');
        // A wrong echo is the byte with its bits inverted, 0x42 becoming 0xBD; a missing one
        // leaves nothing to read.
        EXPECT_EQ(echo, fault == sim::EchoFault::Wrong ? QByteArray(1, '\x42' ^ '\xFF') : QByteArray());
        // The writer gives up; the converter takes the next command again.
        sim.rxtx.Purge();
        // Only 4 of the 34 parameter bytes were sent. The full reply shows that the converter has
        // left the unfinished write and does not take this command for more data.
        sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
        EXPECT_EQ(read(34).size(), 34);
    }
}

TEST_F(ConverterFaults, AcknowledgementCountAndAValueStoredWrong)
{
    sim.faults().acknowledgements = 5;
    sim.faults().wrongStoredIndex = 2;
    protocol::Parameters values{};
    values[2] = 500;
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuw"));
    // The converter echoes byte by byte, so each echo is taken before the next byte goes out. What
    // remains afterwards is only acknowledgements.
    for (char b : protocol::encodeParameters(values))
        ASSERT_EQ(writeByte(b).size(), 1);
    int acknowledgements = 0;
    // Reads one byte at a time and ends when nothing is available, as n is then 0.
    for (char ack; int n = sim.rxtx.ReadAvailable(&ack, 1);)
        acknowledgements += n;
    EXPECT_EQ(acknowledgements, 5);
    sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
    // The fault stores the chosen value one too high, 500 becoming 501, while the echoes stay
    // correct. Only reading the parameters back reveals it.
    values[2] = 501;
    EXPECT_EQ(read(34), protocol::encodeParameters(values));
}

TEST_F(ConverterFaults, CorruptChecksEveryKFramesAndInRuns)
{
    // Two rules add up. Every third frame is bad, at indexes 2, 5 and 8, and the run of two from
    // index 6 spoils 6 and 7. So frames 5 to 8 are bad in a row.
    sim.faults().corruptCrcEvery = 3;
    sim.faults().corruptCrcFrom = 6;
    sim.faults().corruptCrcCount = 2;
    sim.rxtx.Write(QByteArrayLiteral("fiusfiul"));
    std::vector<bool> validity;
    for (int i = 0; i < 9; ++i)
        validity.push_back(valid(read(19)));
    EXPECT_EQ(validity, (std::vector<bool>{true, true, false, true, true, false, false, false, false}));
}

TEST_F(ConverterFaults, DroppedInsertedBytesAndAStartInMidFrame)
{
    // Each case pairs a change to the script with the exact bytes it should produce. A dropped
    // byte is the last of its frame, leaving 18; an inserted one is a zero ahead of its frame; an
    // offset of 5 leaves 14 bytes of the first frame. The frames after it are intact, only
    // shifted.
    struct {
        const char* name;
        void (*set)(sim::FaultScript&);
        QByteArray expected;
    } const cases[] = {
        {"dropped", [](sim::FaultScript& f) { f.dropByteInFrame = 1; },
         goodFrames(0, 1) + sim::SimConverter::liveFrame(1).left(18) + goodFrames(2, 2)},
        {"inserted", [](sim::FaultScript& f) { f.insertByteBeforeFrame = 1; },
         goodFrames(0, 1) + QByteArray(1, '\0') + goodFrames(1, 3)},
        {"mid-frame", [](sim::FaultScript& f) { f.streamStartOffset = 5; },
         sim::SimConverter::liveFrame(0).mid(5) + goodFrames(1, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new link per case, so the script and the frame count start afresh.
        sim::SimLink s;
        c.set(s.faults());
        s.rxtx.Write(QByteArrayLiteral("fiusfiul"));
        // Reads as many bytes as expected, so a shortened stream does not end in a wait for bytes
        // that were never due.
        QByteArray got(c.expected.size(), '\0');
        ASSERT_EQ(s.rxtx.Read(got.data(), got.size()), got.size());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(ConverterFaults, StreamFallsSilentAfterNFrames)
{
    sim.faults().silentAfterFrames = 3;
    sim.rxtx.Write(QByteArrayLiteral("fiusfiul"));
    EXPECT_EQ(frames(3), goodFrames(0, 3));
    // The stream stays open, so the read comes back empty instead of throwing.
    EXPECT_EQ(read(19), QByteArray());
}

TEST_F(ConverterFaults, FirmwareBlocksAreAcceptedOrRefused)
{
    // One entry per block: the first is accepted at once, the second is refused three times before
    // it is accepted.
    sim.faults().naksPerBlock = {0, 3};
    // Explicit lengths keep the leading zero bytes, which would otherwise cut the blocks to
    // nothing.
    const QByteArray blocks[] = {QByteArray("\x00\x03\xAA\xBB\xCC", 5), QByteArray("\x00\x01\x55", 3)};
    sim.rxtx.Write(QByteArrayLiteral("fiud"));
    // Purges first, so the one byte read can only be the answer to this block.
    auto send = [&](const QByteArray& block) {
        sim.rxtx.Purge();
        sim.rxtx.Write(block);
        return read(1);
    };
    EXPECT_EQ(send(blocks[0]), QByteArray(1, '\x11'));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(send(blocks[1]), QByteArray(1, '\x12'));
    EXPECT_EQ(send(blocks[1]), QByteArray(1, '\x11'));
    // Five blocks were sent but two are recorded: a refused block leaves no trace, and a repeat
    // counts once it is accepted.
    EXPECT_EQ(sim.converter->acceptedFirmwareBlocks(), (std::vector<QByteArray>{blocks[0], blocks[1]}));
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));  // after the update, commands again
    EXPECT_EQ(read(3).size(), 3);
}

TEST_F(ConverterFaults, FirmwareBlocksMetWithSilence)
{
    // Blocks count from zero, so the first is still answered and the second is not.
    sim.faults().silentFromBlock = 1;
    sim.rxtx.Write(QByteArrayLiteral("fiud"));
    sim.rxtx.Write(QByteArray("\x00\x01\x55", 3));
    EXPECT_EQ(read(1), QByteArray(1, '\x11'));
    sim.rxtx.Write(QByteArray("\x00\x01\x66", 3));
    EXPECT_EQ(read(1), QByteArray());
    // The unanswered block was not taken either, so silence here does not mean accepted with a
    // lost reply.
    EXPECT_EQ(sim.converter->acceptedFirmwareBlocks().size(), 1u);
}

TEST_F(ConverterFaults, TheLinkDropsAfterNBytesOrAtACommand)
{
    // The command has 8 bytes, so the link breaks inside it.
    sim.faults().dropLinkAfterBytes = 6;
    sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
    char byte;
    // The write that crossed the limit did not throw; the loss is first reported by the next read,
    // and from then on by writes as well.
    EXPECT_THROW(sim.rxtx.Read(&byte, 1), EBluetoothSocketException);
    EXPECT_THROW(sim.rxtx.Write("fius", 4), EBluetoothSocketException);

    sim.connect();  // a new connection works again
    // The first command passes and gets its reply, which shows that the drop waits for its own
    // command.
    sim.faults().dropLinkAtCommand = "fiur";
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
    EXPECT_EQ(read(3).size(), 3);
    sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
    EXPECT_THROW(sim.rxtx.Read(&byte, 1), EBluetoothSocketException);
}

TEST_F(ConverterFaults, TheLinkDropsMidStreamClosedOrResetThenTheConverterComesBack)
{
    // The same drop in two forms, which the program can tell apart only by the message.
    const struct {
        sim::LinkDrop how;
        const char* text;
    } cases[] = {
        {sim::LinkDrop::Closed, "Connection closed by the device"},
        {sim::LinkDrop::Reset, "Connection reset by peer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The previous round left its link closed after a drop, so each round connects anew.
        sim.connect();
        sim.faults().dropLinkAfterFrames = 5;
        sim.faults().linkDrop = c.how;
        sim.faults().awayAfterDropMs = 3000;
        sim.rxtx.Write(QByteArrayLiteral("fiusfiul"));
        EXPECT_EQ(frames(5), goodFrames(0, 5));  // every frame before the drop arrives
        char byte;
        // The message is compared too, so the exception is caught by hand and a read that returns
        // normally is reported as a failure.
        try {
            sim.rxtx.Read(&byte, 1);
            ADD_FAILURE() << "the link did not drop";
        } catch (const EBluetoothSocketException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.text));
        }
        EXPECT_FALSE(sim.link.Connected);  // the link's own socket failed: marked down

        const qint64 droppedAt = sim.clock.nowMs();
        EXPECT_THROW(sim.connect(), EBluetoothSocketException);  // away: switched off
        // Advances only by what is left of the 3000 ms, since the failed connection may have used
        // some. Had it taken 1000 ms, 2000 would remain.
        sim.clock.advance(droppedAt + 3000 - sim.clock.nowMs());
        sim.connect();  // back
        sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
        EXPECT_EQ(read(3), QByteArray("\x03\x00\x12", 3));
        // Stops the converter before the next round.
        sim.rxtx.Write(QByteArrayLiteral("fius"));
    }
}

TEST_F(ConverterFaults, CommandsWithoutReplyKeepTheConverterInStep)
{
    // Differs from the defaults, so a reply shows whether the converter kept its parameters or was
    // reset.
    protocol::Parameters changed = sim::SimConverter::defaultParameters();
    changed[0] = 7;
    sim.converter->setParameters(changed);
    // A word and its payload, which may be empty. The payloads carry cut-down values: 1023 is
    // 0x3FF and goes out as 0xFF, and 300 is 0x12C, so its low byte is 0x2C.
    const QByteArray writes[][2] = {
        {"fiusfiug", {}},
        {"fiusfiuz", {}},
        {"fiub", QByteArray(1, '\x05')},
        {"fiut", QByteArray(16, '\x01') + QByteArray(1, '\xFF')},  // 1023 goes out as its low byte
        {"fiuc", QByteArray("\x2C\x01", 2)},                       // -300: magnitude low byte, negative
        {"fiug", QByteArray("\x00\xFF", 2)},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w[0].constData());
        sim.rxtx.Write(w[0]);
        if (!w[1].isEmpty())
            sim.rxtx.Write(w[1]);
        // These commands give no reply that could be checked, so the parameters are asked for
        // next. Had the converter taken too few or too many payload bytes, it would misread this
        // command.
        sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
        EXPECT_EQ(read(34), protocol::encodeParameters(changed));
    }
    sim.rxtx.Write(QByteArrayLiteral("fius"));  // the stream is stopped before a reset
    sim.rxtx.Write(QByteArrayLiteral("fiuk"));
    sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
    // The reset is visible because the first value is back from 7 to its default.
    EXPECT_EQ(read(34), protocol::encodeParameters(sim::SimConverter::defaultParameters()));
}

TEST(SimAdapter, PairedDevicesAndTheirFailures)
{
    sim::SimLink sim(false);
    // No converter stands behind this device, so it can be listed but not connected to.
    const auto other = sim.bluetooth->addDevice("Headset", "AA:BB:CC:DD:EE:FF", nullptr);
    other->services = {{"Audio Sink", QUuid("{0000110b-0000-1000-8000-00805f9b34fb}")}};
    const auto devices = sim.link.RefreshPairedDevices();
    // The link's own simulated device comes first and the added one second.
    ASSERT_EQ(devices->size(), 2u);
    EXPECT_EQ(devices->at(1)->DeviceName(), "Headset");
    // data1 is the first 32-bit group of the UUID, which is where the short service number sits.
    EXPECT_EQ(devices->at(1)->GetServices().at(0).UUID.data1, 0x110Bu);

    auto socket = sim.link.OpenServiceSocket(other, platform::kSerialPortServiceUuid, false);
    EXPECT_THROW(socket->Connect(), EBluetoothSocketException);  // nobody answers there

    sim.device->servicesError = "Device is not available";
    EXPECT_THROW(sim.device->GetServices(), platform::Exception);
    sim.device->servicesError.clear();
    sim.device->connectError = "Host is down";
    // The error is set on the device but surfaces only in Connect; opening the socket still
    // succeeds. Each attempt uses a newly opened socket.
    socket = sim.link.OpenServiceSocket(sim.device, platform::kSerialPortServiceUuid, false);
    EXPECT_THROW(socket->Connect(), EBluetoothSocketException);
    sim.device->connectError.clear();
    socket = sim.link.OpenServiceSocket(sim.device, platform::kSerialPortServiceUuid, false);
    EXPECT_NO_THROW(socket->Connect());

    sim.bluetooth->removeDevices();
    // Without devices the result is an empty list, not a null pointer.
    EXPECT_TRUE(sim.link.RefreshPairedDevices()->empty());
}

}  // namespace

namespace {

// Goes the way the program does, from an environment variable to a reply, without the SimLink
// helper.
TEST(SimBackEnd, ConverterLinkSimGivesOneSimulatedConverter)
{
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    // The back end must be registered before the link is built, because it is chosen there.
    sim::registerSimulatedBluetooth();
    // Kept to restore the environment for later tests. A null value means the variable was unset,
    // so it is removed again rather than set to empty.
    const QByteArray saved = qgetenv("CONVERTER_LINK");
    qputenv("CONVERTER_LINK", "sim");
    TTovixBroadcaster bus;
    // Reads the variable during construction, which is why it can be restored right after.
    TBTMethod link(&bus);
    if (saved.isNull())
        qunsetenv("CONVERTER_LINK");
    else
        qputenv("CONVERTER_LINK", saved);

    const auto devices = link.RefreshPairedDevices();
    ASSERT_EQ(devices->size(), 1u);
    const auto services = devices->at(0)->GetServices();
    ASSERT_EQ(services.size(), 1u);
    // The returned socket is not kept here; the link holds on to it and uses it for Send and
    // Receive.
    link.OpenServiceSocket(devices->at(0), services[0].UUID, false)->Connect();
    link.Send("fiusfiuv", 8);
    char reply[3];
    EXPECT_EQ(link.Receive(reply, 3, 1000), 3);
    EXPECT_EQ(QByteArray(reply, 3), QByteArray("\x03\x00\x12", 3));
    link.ReleaseSocket();
}

}  // namespace

// The converter's protocol from both sides: the check byte of live frames, the parameter bytes,
// and the simulated converter answering every command as the program relies on.
#include "link/protocol.h"
#include "sim/sim_link.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using testsupport::bytes;

quint8 crcOf(const QByteArray& b)
{
    return protocol::crc8(reinterpret_cast<const quint8*>(b.constData()), b.size());
}

TEST(LiveFrameCrc, CheckValues)
{
    EXPECT_EQ(crcOf("123456789"), 0xD9);
    EXPECT_EQ(crcOf(QByteArray(18, '\0')), 0x56);
    EXPECT_EQ(crcOf(QByteArray(18, '\xFF')), 0xE4);
    QByteArray frame(18, '\0');
    // 0x56 is the check byte expected above for 18 zero bytes, so this frame is valid; changing it
    // to 0x57 leaves the data alone and must be enough to have the frame refused.
    frame.append('\x56');
    EXPECT_TRUE(protocol::liveFrameValid(reinterpret_cast<const quint8*>(frame.constData())));
    frame[18] = '\x57';
    EXPECT_FALSE(protocol::liveFrameValid(reinterpret_cast<const quint8*>(frame.constData())));
}

TEST(ParameterBytes, HighByteFirstAndSigned)
{
    protocol::Parameters values{};
    values[0] = -1;
    values[1] = 1023;
    // Index 16 is the last of the 17 values, two bytes each, which makes the 34 below. As a signed
    // 16-bit number -300 is 65536 - 300 = 65236, or 0xFED4.
    values[16] = -300;
    const QByteArray encoded = protocol::encodeParameters(values);
    ASSERT_EQ(encoded.size(), 34);
    EXPECT_EQ(encoded.left(4), bytes({0xFF, 0xFF, 0x03, 0xFF}));
    EXPECT_EQ(encoded.right(2), bytes({0xFE, 0xD4}));
    EXPECT_EQ(protocol::decodeParameters(encoded), values);
}

class SimulatedConverter : public ::testing::Test {
protected:
    QByteArray read(int count) { return sim.read(count); }
    QByteArray readAvailable()
    {
        char b[64];
        const int n = sim.rxtx.ReadAvailable(b, sizeof b);
        return QByteArray(b, std::min(n, 64));
    }
    sim::SimLink sim;
};

TEST_F(SimulatedConverter, AnswersTheVersionQuery)
{
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
    EXPECT_EQ(read(3), bytes({0x03, 0x00, 0x12}));
    sim.converter->setVersionReply(bytes({7}));  // an older firmware: the version byte alone
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuv"));
    // Three bytes are asked for again but one comes, so read has to hand back a reply shorter than
    // its request.
    EXPECT_EQ(read(3), bytes({7}));
}

TEST_F(SimulatedConverter, ReportsItsParameters)
{
    sim.rxtx.Purge();
    sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
    EXPECT_EQ(read(34), protocol::encodeParameters(sim::SimConverter::defaultParameters()));
}

TEST_F(SimulatedConverter, EchoesAWriteByteByByteAcknowledgesAndStoresIt)
{
    protocol::Parameters values = sim::SimConverter::defaultParameters();
    values[0] = -1;
    values[1] = 1023;
    const QByteArray payload = protocol::encodeParameters(values);
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuw"));
    // Each echo is taken before the next byte goes out, so a converter that answered only after
    // the whole block would fail at the first byte.
    for (char b : payload) {
        sim.rxtx.Write(&b, 1);
        char echo = 0;
        ASSERT_EQ(sim.rxtx.ReadAvailable(&echo, 1), 1);
        EXPECT_EQ(echo, b);
    }
    int acknowledgements = 0;
    // One acknowledgement is due for each of the 17 values. An empty read ends the loop too, so a
    // missing one shows up as a wrong count instead of an endless wait.
    for (char ack; acknowledgements < 17;) {
        const int n = sim.rxtx.ReadAvailable(&ack, 1);
        if (n == 0)
            break;
        acknowledgements += n;
    }
    EXPECT_EQ(acknowledgements, 17);
    EXPECT_EQ(sim.converter->parameters(), values);
    sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
    EXPECT_EQ(read(34), payload);
    const auto writes = sim.writes();
    // One write for the command, 34 single bytes and one for the read command make 36. Entry 0 is
    // the command, so entries 1 to 4 carry the first two values, -1 and 1023.
    ASSERT_EQ(writes.size(), 36u);
    EXPECT_EQ(writes[1] + writes[2] + writes[3] + writes[4], bytes({0xFF, 0xFF, 0x03, 0xFF}));
}

TEST_F(SimulatedConverter, TakesAnImmediateUpdateWithoutAnswering)
{
    protocol::Parameters values{};
    values[3] = -1;
    sim.rxtx.Write(QByteArrayLiteral("fiub"));
    sim.rxtx.Write(protocol::encodeParameters(values));
    EXPECT_EQ(readAvailable(), QByteArray());
    EXPECT_EQ(sim.converter->parameters(), values);
}

TEST_F(SimulatedConverter, CalibrationAndResetChangeWhatTheNextReadReports)
{
    std::vector<sim::Adjustment> seen;
    // The hook refers to the local seen, while the converter belongs to the fixture and outlives
    // it, so the hook has to be removed before the test body ends.
    sim.converter->setAdjustmentHook([&](sim::Adjustment what, protocol::Parameters& values) {
        seen.push_back(what);
        values[0] = static_cast<qint16>(100 + static_cast<int>(what));
    });
    const struct {
        const char* command;
        sim::Adjustment adjustment;
    } cases[] = {
        {"fiusfiug", sim::Adjustment::CalibrateClosed},
        {"fiusfiuz", sim::Adjustment::CalibrateOpen},
        {"fiuk", sim::Adjustment::Reset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        sim.rxtx.Write(QByteArray(c.command));
        EXPECT_EQ(seen.back(), c.adjustment);
        sim.rxtx.Write(QByteArrayLiteral("fiusfiur"));
        EXPECT_EQ(protocol::decodeParameters(read(34))[0], 100 + static_cast<int>(c.adjustment));
    }
    // Without a hook a reset restores the defaults and a calibration keeps the values.
    sim.converter->setAdjustmentHook(nullptr);
    protocol::Parameters changed = sim::SimConverter::defaultParameters();
    changed[5] = 300;
    sim.converter->setParameters(changed);
    sim.rxtx.Write(QByteArrayLiteral("fiusfiug"));
    EXPECT_EQ(sim.converter->parameters(), changed);
    sim.rxtx.Write(QByteArrayLiteral("fiuk"));
    EXPECT_EQ(sim.converter->parameters(), sim::SimConverter::defaultParameters());
}

TEST_F(SimulatedConverter, TheReferenceSwitchTogglesTheInputAndDropsTheLink)
{
    EXPECT_FALSE(sim.converter->referenceSignal());
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuk"));
    EXPECT_TRUE(sim.converter->referenceSignal());
    char byte;
    EXPECT_THROW(sim.rxtx.Read(&byte, 1), platform::EBluetoothSocketException);
    // The command has cut the link, so a new connection must come before the second toggle. That
    // one ending in false shows that the input kept its state across the reconnect.
    sim.connect();
    sim.rxtx.Write(QByteArrayLiteral("fiusfiuk"));
    EXPECT_FALSE(sim.converter->referenceSignal());
}

TEST_F(SimulatedConverter, StreamsValidFramesEvery20MsUntilTheStopWord)
{
    sim.rxtx.Purge();
    sim.rxtx.Write(QByteArrayLiteral("fiusfiul"));
    const qint64 start = sim.clock.nowMs();
    for (int i = 0; i < 10; ++i) {
        const QByteArray frame = read(19);
        ASSERT_EQ(frame.size(), 19);
        EXPECT_TRUE(protocol::liveFrameValid(reinterpret_cast<const quint8*>(frame.constData())));
        EXPECT_EQ(frame, sim::SimConverter::liveFrame(i));
    }
    // Ten frames take exactly 200 ms only if the first one also comes 20 ms after the command;
    // sent at once, it would make 180.
    EXPECT_EQ(sim.clock.nowMs() - start, 200);
    sim.rxtx.Write(QByteArrayLiteral("fius"));
    // Frames that came before the stop word are thrown away here, so anything the next read
    // returned would be new.
    sim.rxtx.Purge();
    EXPECT_EQ(read(19), QByteArray());
    EXPECT_FALSE(sim.converter->streaming());
}

}  // namespace

namespace {

TEST(SimulatedConverterRealTime, StreamsFramesAsTheSteadyClockRuns)
{
    sim::SimLink sim;
    platform::SteadyClock steady;
    // Declared after sim and steady, so it is destroyed before them and the clock it refers to
    // outlives it.
    platform::ScopedClock realTime(steady);
    // Taken before the command, so all five intervals count: 5 x 20 = 100 ms, of which the limit
    // below gives up 10 for rounding.
    const auto start = std::chrono::steady_clock::now();
    sim.rxtx.Write(QByteArrayLiteral("fiusfiul"));
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(sim.read(19), sim::SimConverter::liveFrame(i));
    // Five frames 20 ms apart cannot all be there much sooner (the clock counts whole milliseconds).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    sim.rxtx.Write(QByteArrayLiteral("fius"));
}

}  // namespace

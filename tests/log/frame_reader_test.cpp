#include "log/frame_reader.h"

#include "link/bt_method.h"
#include "link/rxtx.h"
#include "live_frames.h"
#include "scripted_socket.h"
#include "sim/sim_bluetooth.h"

#include <gtest/gtest.h>

using namespace testsupport;
using Outcome = TLiveFrameReader::Outcome;

namespace {

// A reader on a scripted link under a virtual clock.
struct ReaderRig {
    explicit ReaderRig(const QByteArray& bytes = {})
    {
        socket->feed(bytes);
        bt.OpenServiceSocket(nullptr, platform::kSerialPortServiceUuid, false);
    }
    platform::VirtualClock clock;
    platform::ScopedClock scoped{clock};
    std::shared_ptr<ScriptedSocket> socket = std::make_shared<ScriptedSocket>();
    TBTMethod bt{nullptr, std::make_unique<sim::SimBluetooth>(socket)};
    TRXTX link{&bt, nullptr};
    TLogChannels channels;
    platform::CancelToken stop;
    TLiveFrameReader reader{link, channels, stop};
};

struct ReadResult {
    int dropped = 0;
    std::vector<qint32> appended;  // word 0 of every appended frame
};

// Reads until the link counts as lost (the bytes ran out, or too many bad frames).
ReadResult readAll(const QByteArray& bytes)
{
    ReaderRig rig(bytes);
    auto [reader, channels] = std::tie(rig.reader, rig.channels);
    ReadResult r;
    for (int guard = 0; guard < 100000; ++guard) {
        const Outcome o = reader.ReadFrame(false);
        if (o == Outcome::LinkLost)
            break;
        if (o == Outcome::Dropped)
            ++r.dropped;
    }
    for (qsizetype i = 0; i < channels.Live[0].size(); ++i)
        r.appended.push_back(channels.Live[0].at(i));
    return r;
}

std::vector<qint32> range(int first, int last)  // inclusive
{
    std::vector<qint32> v;
    for (int n = first; n <= last; ++n)
        v.push_back(n);
    return v;
}

QByteArray badFrames(int count)
{
    // Each bad frame costs the frame and the byte skipped after it.
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += frame(1000 + i, true) + QByteArray(1, '\x55');
    return out;
}

QByteArray flipBit(QByteArray bytes, qsizetype byte, int bit)
{
    bytes[byte] = char(bytes[byte] ^ (1 << bit));
    return bytes;
}

}  // namespace

TEST(FrameReader, StreamScenarios)
{
    const QByteArray forty = frames(0, 40);
    struct Case {
        const char* name;
        QByteArray bytes;
        int dropped;
        std::vector<qint32> appended;
    };
    std::vector<qint32> afterFlip = range(0, 2), afterDrop = range(0, 2), afterInsert = range(0, 2);
    for (qint32 n : range(23, 39))
        afterFlip.push_back(n);
    for (qint32 n : range(22, 39))
        afterDrop.push_back(n);
    for (qint32 n : range(4, 39))
        afterInsert.push_back(n);
    const Case cases[] = {
        {"good frames in order", frames(0, 10), 0, range(0, 9)},
        {"starts 5 bytes into a frame", forty.mid(5), 14, range(15, 39)},
        {"one flipped bit: 19 mismatches, 20 frames lost", flipBit(forty, 3 * 19 + 7, 2), 19, afterFlip},
        {"a dropped byte: 18 mismatches", forty.left(4 * 19 - 1) + forty.mid(4 * 19), 18, afterDrop},
        {"an inserted byte: 1 mismatch", forty.left(3 * 19) + QByteArray(1, '\0') + forty.mid(3 * 19), 1, afterInsert},
        {"199 bad frames, then a good one is appended", badFrames(199) + frame(7), 199, {7}},
        {"200 bad frames: the next complete read is not tested", badFrames(200) + frames(7, 3), 200, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = readAll(c.bytes);
        EXPECT_EQ(r.dropped, c.dropped);
        EXPECT_EQ(r.appended, c.appended);
    }
}

TEST(FrameReader, AGoodFrameAppendsOneSampleToEveryChannel)
{
    ReaderRig rig(frame(9));
    auto [reader, channels] = std::tie(rig.reader, rig.channels);

    ASSERT_EQ(reader.ReadFrame(true), Outcome::Appended);
    const std::array<qint32, 8> live{9, 18, 36, 13, 14, 12, 15, 16};
    for (int k = 0; k < kLiveChannelCount; ++k) {
        ASSERT_EQ(channels.Live[k].size(), 1);
        EXPECT_EQ(channels.Live[k].at(0), live[k]) << "live " << k;
    }
    const std::array<qint32, 14> logs{9, kMarkerValue, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < kLogChannelCount; ++k) {
        ASSERT_EQ(channels.Log[k].size(), 1);
        EXPECT_EQ(channels.Log[k].at(0), logs[k]) << "log " << k;
    }
}

TEST(FrameReader, NothingIsReadAfterTheStop)
{
    ReaderRig rig(frames(0, 3));
    auto [reader, channels, socket, stop] = std::tie(rig.reader, rig.channels, rig.socket, rig.stop);
    stop.cancel();
    EXPECT_EQ(reader.ReadFrame(false), Outcome::Stopped);
    EXPECT_EQ(socket->pendingBytes(), 3 * kLiveFrameSize);
    EXPECT_TRUE(channels.Live[0].empty());
}

TEST(FrameReader, ALinkErrorPassesToTheCaller)
{
    ReaderRig rig;
    rig.socket->failReceive(QStringLiteral("Connection reset"));
    EXPECT_THROW(rig.reader.ReadFrame(false), platform::EBluetoothSocketException);
}

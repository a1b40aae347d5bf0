/*
 * Runs the live frame reader against a scripted socket and checks what it appends, drops and
 * leaves unread. Each test feeds bytes into a fresh rig, calls ReadFrame or ReadBatch, and then
 * looks at the channels, the counters and the bytes still waiting. The expected numbers rest on
 * how the reader regains its place: a frame that fails its check costs 19 bytes plus one skipped
 * byte, so the reading position moves by one byte within the frame at each failure. After 200
 * failures in a row the link counts as lost. Batch reading is held to the same results as reading
 * frame by frame, however the bytes are split into receives.
 */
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
    // The body runs after the members below are built, so the socket already has its bytes when
    // the service socket is opened.
    explicit ReaderRig(const QByteArray& bytes = {})
    {
        socket->feed(bytes);
        bt.OpenServiceSocket(nullptr, platform::kSerialPortServiceUuid, false);
    }
    // Members are built in the order of declaration and destroyed in reverse, and the later ones
    // refer to earlier ones: the scoped clock to the clock, the link to bt, the reader to the
    // link, channels and stop token. Moving one above what it uses would hand out a reference to
    // an object not yet built.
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
    // std::tie makes a tuple of references, so these names stand for the rig's own members and not
    // for copies.
    auto [reader, channels] = std::tie(rig.reader, rig.channels);
    ReadResult r;
    // The bound ends the loop if a broken reader never reports a lost link, so the test fails on
    // its results instead of hanging.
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

// The filler byte is what the reader skips after a mismatch, so the next frame starts exactly
// where the reader looks next and one bad frame gives one failure. Without it the frames after a
// bad one would be read out of place.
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
    // The frames before the damage are kept in all three cases; the loops add those read after the
    // reader is back in step.
    std::vector<qint32> afterFlip = range(0, 2), afterDrop = range(0, 2), afterInsert = range(0, 2);
    for (qint32 n : range(23, 39))
        afterFlip.push_back(n);
    for (qint32 n : range(22, 39))
        afterDrop.push_back(n);
    for (qint32 n : range(4, 39))
        afterInsert.push_back(n);
    // A mismatch moves the position by 20 bytes, so the reader is in step again when it lands on a
    // multiple of 19. Starting at byte 5, 14 mismatches lead to 5 + 280 = 285 = 15 * 19, so frame
    // 15 is the first good one. With frame 3 damaged at byte 57, 19 mismatches lead to 437 = 23 *
    // 19. With a byte removed, later frames start one byte early, and 18 mismatches lead to 417,
    // the start of frame 22. With one inserted, the first skip already lands on frame 4.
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
    // Live channels 3, 4 and 5 take words 4, 5 and 3, hence 13, 14, 12 and not rising values.
    const std::array<qint32, 8> live{9, 18, 36, 13, 14, 12, 15, 16};
    for (int k = 0; k < kLiveChannelCount; ++k) {
        ASSERT_EQ(channels.Live[k].size(), 1);
        EXPECT_EQ(channels.Live[k].at(0), live[k]) << "live " << k;
    }
    // Log 0 is the low byte of word 0, log 1 is the marker because ReadFrame was given true, and
    // log 6 is word 2 shifted right by two: 36 >> 2 = 9. The others stay 0 but still get a sample,
    // which keeps all channels the same length.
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
    // The stop is tested before the socket is touched, so all three frames are still there.
    EXPECT_EQ(socket->pendingBytes(), 3 * kLiveFrameSize);
    EXPECT_TRUE(channels.Live[0].empty());
}

TEST(FrameReader, ALinkErrorPassesToTheCaller)
{
    ReaderRig rig;
    rig.socket->failReceive(QStringLiteral("Connection reset"));
    EXPECT_THROW(rig.reader.ReadFrame(false), platform::EBluetoothSocketException);
}

namespace {

using Batch = TLiveFrameReader::Batch;

// What a stream left behind once the link counted as lost.
struct StreamEnd {
    qsizetype dropped = 0;
    std::vector<LogSample> samples;  // every channel, sample by sample
    int crcFailures = 0;
    QByteArray undelivered;
};

// Reads `bytes`, `piece` bytes a receive, with the marker held, until the link counts as lost:
// batch by batch or frame by frame.
StreamEnd readStream(const QByteArray& bytes, qsizetype piece, bool batches)
{
    ReaderRig rig(bytes);
    rig.socket->pieceSize(piece);
    StreamEnd end;
    for (int guard = 0; guard < 100000; ++guard) {
        if (batches) {
            const Batch b = rig.reader.ReadBatch(true);
            // The drops are added before the test for a lost link, because the batch that loses
            // the link can carry drops of its own. In the other branch LinkLost is an outcome by
            // itself and adds nothing.
            end.dropped += b.dropped;
            if (b.linkLost)
                break;
        } else {
            const Outcome o = rig.reader.ReadFrame(true);
            end.dropped += o == Outcome::Dropped;
            if (o == Outcome::LinkLost)
                break;
        }
    }
    for (qsizetype i = 0; i < rig.channels.Live[0].size(); ++i) {
        LogSample s{};
        for (int slot = 0; slot < kSampleChannelCount; ++slot)
            s[slot] = rig.channels.slot(slot).at(i);
        end.samples.push_back(s);
    }
    end.crcFailures = rig.reader.CrcFailureCount();
    end.undelivered = rig.bt.Undelivered();
    return end;
}

}  // namespace

TEST(FrameReader, BatchesEndAsFrameByFrameReadsDo)
{
    const QByteArray forty = frames(0, 40);
    const std::pair<const char*, QByteArray> streams[] = {
        {"good frames", forty},
        {"starts 5 bytes into a frame", forty.mid(5)},
        {"one flipped bit", flipBit(forty, 3 * 19 + 7, 2)},
        {"a dropped byte", forty.left(4 * 19 - 1) + forty.mid(4 * 19)},
        {"an inserted byte", forty.left(3 * 19) + QByteArray(1, '\0') + forty.mid(3 * 19)},
        {"bad frames around good ones", badFrames(3) + frames(0, 2) + badFrames(1) + frame(9) + badFrames(2)},
        {"199 bad frames, then good ones", badFrames(199) + frames(7, 3)},
        {"200 bad frames after good ones", frames(0, 3) + badFrames(200) + frames(7, 3)},
    };
    // Pieces from a byte to many frames put the batch ends at every place in a frame.
    for (const auto& [name, bytes] : streams) {
        // The sizes include one byte below, at and above a 19-byte frame, two frames less a byte
        // (37) and three whole frames (57).
        for (qsizetype piece : {1, 7, 18, 19, 20, 37, 57, 512, 8192}) {
            SCOPED_TRACE(testing::Message() << name << ", " << piece << " bytes a receive");
            const StreamEnd frameByFrame = readStream(bytes, piece, false);
            const StreamEnd batched = readStream(bytes, piece, true);
            EXPECT_EQ(batched.dropped, frameByFrame.dropped);
            EXPECT_EQ(batched.samples, frameByFrame.samples);
            EXPECT_EQ(batched.crcFailures, frameByFrame.crcFailures);
            EXPECT_EQ(batched.undelivered, frameByFrame.undelivered);
        }
    }
}

TEST(FrameReader, BatchScenarios)
{
    struct Step {
        qsizetype appended;
        qsizetype dropped;
        bool linkLost;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype piece;
        std::vector<Step> steps;  // one a batch, up to the one that lost the link
        std::vector<qint32> appended;
        qsizetype undelivered;
    };
    // In the second case 50 bytes hold two frames and 12 bytes over; the remaining 45 make 57 with
    // them, or three frames. In the third, the 57 bytes end with the stray zero and 18 bytes of
    // frame 2, so that check fails and the skipped byte is the last of frame 2. In the fourth, the
    // read after the 200th failure consumes frame 7 untested, which leaves two frames undelivered.
    // In the last, 300 frames fail in one batch but never 200 in a row.
    const Case cases[] = {
        {"a batch takes every whole frame of a receive", frames(0, 10), 512, {{10, 0, false}, {0, 0, true}}, range(0, 9), 0},
        {"a partial frame ending a batch starts the next",
         frames(0, 5), 50, {{2, 0, false}, {3, 0, false}, {0, 0, true}}, range(0, 4), 0},
        {"a bad frame ending a batch: the byte after it is skipped from the next receive",
         frames(0, 2) + QByteArray(1, '\0') + frames(2, 3), 57, {{2, 1, false}, {2, 0, false}, {0, 0, true}}, {0, 1, 3, 4}, 0},
        {"the limit of bad frames reached inside a batch: the frames before it stay, the rest wait",
         frames(0, 3) + badFrames(200) + frames(7, 3), 8192, {{3, 200, true}}, range(0, 2), 2 * kLiveFrameSize},
        {"a good frame inside a batch counts the bad ones afresh",
         badFrames(150) + frame(5) + badFrames(150) + frame(6), 8192, {{2, 300, false}, {0, 0, true}}, {5, 6}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRig rig(c.bytes);
        rig.socket->pieceSize(c.piece);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "batch " << i);
            const Batch b = rig.reader.ReadBatch(false);
            EXPECT_EQ(b.appended, c.steps[i].appended);
            EXPECT_EQ(b.dropped, c.steps[i].dropped);
            EXPECT_EQ(b.linkLost, c.steps[i].linkLost);
            EXPECT_FALSE(b.stopped);
        }
        std::vector<qint32> appended;
        for (qsizetype i = 0; i < rig.channels.Live[0].size(); ++i)
            appended.push_back(rig.channels.Live[0].at(i));
        EXPECT_EQ(appended, c.appended);
        // Every slot must grow by the same number of samples, or the channels would no longer line
        // up by index.
        for (int s = 0; s < kSampleChannelCount; ++s)
            EXPECT_EQ(rig.channels.slot(s).size(), qsizetype(c.appended.size())) << "slot " << s;
        EXPECT_EQ(rig.bt.Undelivered().size(), c.undelivered);
    }
}

TEST(FrameReader, AStopDuringABatchReadAppendsNothingOfIt)
{
    ReaderRig rig(frames(0, 9));
    rig.socket->pieceSize(3 * kLiveFrameSize);
    int receives = 0;
    // The cancel comes from inside the second receive, so the stop arrives while a batch is being
    // read and not between two calls.
    rig.socket->onReceive([&] {
        if (++receives == 2)
            rig.stop.cancel();
    });
    EXPECT_EQ(rig.reader.ReadBatch(false).appended, 3);
    // This receive brings three good frames, yet none is appended: the stop is tested again after
    // the read.
    const Batch during = rig.reader.ReadBatch(false);
    EXPECT_TRUE(during.stopped);
    EXPECT_EQ(during.appended, 0);
    EXPECT_TRUE(rig.reader.ReadBatch(false).stopped);
    EXPECT_EQ(receives, 2) << "no read after the stop";
    EXPECT_EQ(rig.channels.Live[0].size(), 3);
    EXPECT_EQ(rig.channels.Log[kLogO2].size(), 3);
}

TEST(FrameReader, ALinkErrorAfterABatchKeepsItsGoodFrames)
{
    // The bad frame ends what came, so the byte after it is read from the failing socket.
    ReaderRig rig(frames(0, 2) + frame(2, true));
    rig.socket->failReceive(QStringLiteral("Connection reset"), true);
    // The exception leaves no Batch to look at, so the result is checked through the channels and
    // the failure count. The two good frames have to be stored before the reader asks for the byte
    // to skip.
    EXPECT_THROW(rig.reader.ReadBatch(false), platform::EBluetoothSocketException);
    EXPECT_EQ(rig.channels.Live[0].size(), 2);
    EXPECT_EQ(rig.reader.CrcFailureCount(), 1);
}

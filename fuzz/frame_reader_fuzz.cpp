// The live frame reader, fed what the converter streams: the first byte holds the marker key
// (bit 0), how the link ends once the bytes are taken (bit 1: it breaks, else it falls silent)
// and the most bytes one receive brings (bits 2-7; 0: 512); the rest is the stream. Frames are read until the link counts as lost, once frame by
// frame and once batch by batch, and both must leave the same samples.
#include "fuzz_check.h"
#include "link/bt_method.h"
#include "link/rxtx.h"
#include "log/frame_reader.h"
#include "platform/bluetooth.h"
#include "platform/clock.h"
#include "scripted_socket.h"
#include "sim/sim_bluetooth.h"

#include <cstdint>
#include <vector>

using Outcome = TLiveFrameReader::Outcome;

namespace {

// A link error drops the counts of the read it ended; the samples and the count of bad frames
// in a row stay in the channels and the reader.
struct StreamEnd {
    qsizetype appended = 0;
    qsizetype dropped = 0;
    bool broke = false;
    std::vector<LogSample> samples;
    int crcFailures = 0;
};

StreamEnd readStream(const QByteArray& stream, qsizetype piece, bool markerOn, bool breaks, bool batches)
{
    platform::VirtualClock clock;  // silence costs no time
    platform::ScopedClock scopedClock(clock);
    auto socket = std::make_shared<testsupport::ScriptedSocket>();
    socket->feed(stream);
    socket->pieceSize(piece);
    if (breaks)
        socket->failReceive(QStringLiteral("Connection reset by peer"), true);
    TBTMethod bt(nullptr, std::make_unique<sim::SimBluetooth>(socket));
    bt.OpenServiceSocket(nullptr, platform::kSerialPortServiceUuid, false);
    TRXTX link(&bt, nullptr);
    TLogChannels channels;
    platform::CancelToken stop;
    TLiveFrameReader reader(link, channels, stop);

    StreamEnd end;
    bool ended = false;
    // Every read but the last takes at least one byte of the stream.
    for (qsizetype round = 0; round <= stream.size() + 1 && !ended; ++round) {
        try {
            if (batches) {
                const TLiveFrameReader::Batch batch = reader.ReadBatch(markerOn);
                end.appended += batch.appended;
                end.dropped += batch.dropped;
                ended = batch.linkLost || batch.stopped;
                continue;
            }
            switch (reader.ReadFrame(markerOn)) {
            case Outcome::Appended:
                ++end.appended;
                break;
            case Outcome::Dropped:
                ++end.dropped;
                break;
            case Outcome::LinkLost:
            case Outcome::Stopped:
                ended = true;
                break;
            }
        } catch (const platform::Exception&) {
            FUZZ_CHECK(breaks);
            end.broke = ended = true;
        }
        FUZZ_CHECK(reader.CrcFailureCount() <= TLiveFrameReader::kCrcFailureLimit);
    }
    FUZZ_CHECK(ended);

    end.crcFailures = reader.CrcFailureCount();
    std::lock_guard lock(channels.Lock);
    const qsizetype samples = channels.Live[0].size();
    for (int s = 0; s < kSampleChannelCount; ++s)
        FUZZ_CHECK(channels.slot(s).size() == samples);
    for (qsizetype i = 0; i < samples; ++i) {
        LogSample sample{};
        for (int s = 0; s < kSampleChannelCount; ++s)
            sample[s] = channels.slot(s).at(i);
        end.samples.push_back(sample);
    }
    return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool markerOn = (data[0] & 1) != 0;
    const bool breaks = (data[0] & 2) != 0;
    const qsizetype piece = (data[0] >> 2) == 0 ? 512 : (data[0] >> 2);
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const StreamEnd frames = readStream(stream, piece, markerOn, breaks, false);
    FUZZ_CHECK(qsizetype(frames.samples.size()) == frames.appended);
    FUZZ_CHECK(frames.appended * kLiveFrameSize + frames.dropped * kLiveFrameSize <= stream.size());
    for (const LogSample& sample : frames.samples) {
        FUZZ_CHECK(sample[logSlot(kLogMarker)] == (markerOn ? kMarkerValue : 0));
        for (int c = 0; c < kLiveChannelCount; ++c)
            FUZZ_CHECK(sample[liveSlot(c)] >= 0 && sample[liveSlot(c)] <= 0xFFFF);
    }

    const StreamEnd batches = readStream(stream, piece, markerOn, breaks, true);
    FUZZ_CHECK(batches.broke == frames.broke);
    FUZZ_CHECK(batches.samples == frames.samples);
    FUZZ_CHECK(batches.crcFailures == frames.crcFailures);
    if (!frames.broke) {
        FUZZ_CHECK(batches.appended == frames.appended);
        FUZZ_CHECK(batches.dropped == frames.dropped);
    }
    return 0;
}

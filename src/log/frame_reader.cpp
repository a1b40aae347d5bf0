#include "log/frame_reader.h"

#include "link/rxtx.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// out[i] = value(frames + i * kLiveFrameSize) for i < n. Everything the loop touches is a
// parameter, so its stores (bytes may alias anything) never force a reload.
template <class T, class Value>
void gatherColumn(T* out, const quint8* frames, qsizetype n, Value value)
{
    for (qsizetype i = 0; i < n; ++i) {
        const qint32 v = value(frames + i * kLiveFrameSize);
        Q_ASSERT(qint32(static_cast<T>(v)) == v);
        out[i] = static_cast<T>(v);
    }
}

// Appends one value per frame to `channel`: value(frame) for each of the `count` frames that
// lie back to back at `frames`. Every value of a frame fits its channel's element type.
template <class Value>
void appendColumn(SampleChannel& channel, const quint8* frames, qsizetype count, Value value)
{
    channel.appendBlock(count, [&](auto* out, qsizetype run) {
        gatherColumn(out, frames, run, value);
        frames += run * kLiveFrameSize;
    });
}

// Appends `count` copies of `v` to `channel` (v fits its element type).
void appendConstant(SampleChannel& channel, qsizetype count, qint32 v)
{
    channel.appendBlock(count, [&](auto* out, qsizetype run) {
        using T = std::remove_pointer_t<decltype(out)>;
        Q_ASSERT(qint32(static_cast<T>(v)) == v);
        std::fill_n(out, run, static_cast<T>(v));
    });
}

// The samples of `count` good frames, channel by channel (caller holds the channel lock).
void appendFrames(TLogChannels& channels, const quint8* frames, qsizetype count, bool markerOn)
{
    for (int s = 0; s < kSampleChannelCount; ++s) {
        SampleChannel& channel = channels.slot(s);
        switch (kFrameSlots[s].field) {
        case FrameField::Word:
            appendColumn(channel, frames, count, [w = kFrameSlots[s].word](const quint8* f) { return qint32(FrameWord(f, w)); });
            break;
        case FrameField::Byte0:
            appendColumn(channel, frames, count, [](const quint8* f) { return qint32(f[0]); });
            break;
        case FrameField::Marker:
            appendConstant(channel, count, FrameMarker(markerOn));
            break;
        case FrameField::O2:
            appendColumn(channel, frames, count, [](const quint8* f) { return FrameO2(f); });
            break;
        case FrameField::Zero:
            appendConstant(channel, count, 0);
            break;
        }
    }
}

}  // namespace

TLiveFrameReader::TLiveFrameReader(TRXTX& Link, TLogChannels& Channels, const platform::CancelToken& Stop)
    : link_(Link), channels_(Channels), stop_(Stop)
{
}

TLiveFrameReader::Batch TLiveFrameReader::ReadBatch(bool MarkerOn)
{
    return read(MarkerOn, std::numeric_limits<qsizetype>::max());
}

TLiveFrameReader::Outcome TLiveFrameReader::ReadFrame(bool MarkerOn)
{
    const Batch batch = read(MarkerOn, 1);
    if (batch.stopped)
        return Outcome::Stopped;
    if (batch.linkLost)
        return Outcome::LinkLost;
    return batch.appended > 0 ? Outcome::Appended : Outcome::Dropped;
}

TLiveFrameReader::Batch TLiveFrameReader::read(bool MarkerOn, qsizetype MaxFrames)
{
    Batch batch;
    if (stop_.cancelled()) {
        batch.stopped = true;
        return batch;
    }
    bool skipOwed = false;
    const qsizetype received = link_.ReadInPlace(kLiveFrameSize, [&](const quint8* data, qsizetype count) {
        return scan(data, count, MaxFrames, batch, skipOwed);
    });
    if (stop_.cancelled() || (received >= kLiveFrameSize && !appendStaged(batch.appended, MarkerOn)))
        return Batch{.stopped = true};
    if (received < kLiveFrameSize) {
        batch.linkLost = true;
        return batch;
    }
    if (skipOwed) {
        int skipped = 0;
        ReadLink(1, skipped);
    }
    return batch;
}

qsizetype TLiveFrameReader::scan(const quint8* data, qsizetype count, qsizetype MaxFrames, Batch& batch, bool& skipOwed)
{
    if (qsizetype(staged_.size()) < count)
        staged_.resize(count);
    qsizetype at = 0;
    for (qsizetype frames = 0; frames < MaxFrames && count - at >= kLiveFrameSize;) {
        if (crcFailureCount_ >= kCrcFailureLimit) {
            at += kLiveFrameSize;
            batch.linkLost = true;
            break;
        }
        // The good frames from here on, staged in one copy.
        const qsizetype whole = std::min(MaxFrames - frames, (count - at) / kLiveFrameSize);
        const qsizetype good = LiveFrameCrcRun(data + at, whole);
        if (good > 0) {
            crcFailureCount_ = 0;
            std::memcpy(staged_.data() + batch.appended * kLiveFrameSize, data + at, std::size_t(good * kLiveFrameSize));
            batch.appended += good;
            frames += good;
            at += good * kLiveFrameSize;
            continue;
        }
        ++frames;
        at += kLiveFrameSize;
        ++crcFailureCount_;
        ++batch.dropped;
        // The byte after a bad frame is skipped too, so each bad frame moves the reader one
        // byte further along the stream.
        if (at == count) {
            skipOwed = true;
            break;
        }
        ++at;
    }
    return at;
}

bool TLiveFrameReader::appendStaged(qsizetype frames, bool MarkerOn)
{
    if (frames == 0)
        return true;
    std::lock_guard lock(channels_.Lock);
    if (stop_.cancelled())
        return false;
    appendFrames(channels_, staged_.data(), frames, MarkerOn);
    return true;
}

bool TLiveFrameReader::ReadLink(int Count, int& Received)
{
    if (stop_.cancelled())
        return false;
    Received = link_.Read(buffer_.data(), Count);
    return true;
}

void TLiveFrameReader::Append(const LogSample& Sample)
{
    std::lock_guard lock(channels_.Lock);
    if (!stop_.cancelled())
        channels_.appendSample(Sample);
}

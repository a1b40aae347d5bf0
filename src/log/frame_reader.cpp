#include "log/frame_reader.h"

#include "link/rxtx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Frames in one block of appendFrames: the block's words, word by word, fit on the stack.
constexpr qsizetype kBlockFrames = 256;
using BlockWords = std::array<std::array<quint16, kBlockFrames>, 8>;

// words[w][i] = word w of frame i, for the n <= kBlockFrames frames back to back at `frames`.
void splitWords(const quint8* frames, qsizetype n, BlockWords& words)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight frames at a time: their first 16 bytes (the words, little-endian like the
    // processor) in eight registers, transposed as an 8x8 matrix of 16-bit lanes.
    for (; i + 8 <= n; i += 8) {
        __m128i r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + (i + k) * kLiveFrameSize));
        __m128i pairs[8];  // words of frames 2k and 2k + 1, interleaved: 0..3, then 4..7
        for (int k = 0; k < 4; ++k) {
            pairs[k] = _mm_unpacklo_epi16(r[2 * k], r[2 * k + 1]);
            pairs[k + 4] = _mm_unpackhi_epi16(r[2 * k], r[2 * k + 1]);
        }
        __m128i quads[8];  // words 2j and 2j + 1 (j = 0..3) of frames 0..3, then of frames 4..7
        for (int h = 0; h < 2; ++h) {
            for (int k = 0; k < 2; ++k) {
                const __m128i lo = pairs[4 * h + 2 * k], hi = pairs[4 * h + 2 * k + 1];
                quads[4 * k + 2 * h] = _mm_unpacklo_epi32(lo, hi);
                quads[4 * k + 2 * h + 1] = _mm_unpackhi_epi32(lo, hi);
            }
        }
        for (int j = 0; j < 4; ++j) {
            const __m128i first = quads[j], second = quads[4 + j];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(words[2 * j].data() + i), _mm_unpacklo_epi64(first, second));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(words[2 * j + 1].data() + i), _mm_unpackhi_epi64(first, second));
        }
    }
#endif
    for (; i < n; ++i) {
        for (int w = 0; w < 8; ++w)
            words[w][i] = FrameWord(frames + i * kLiveFrameSize, w);
    }
}

// Appends value(from[i]) for i < n to `channel`; every value fits its element type.
template <class Value>
void appendColumn(SampleChannel& channel, const quint16* from, qsizetype n, Value value)
{
    channel.appendBlock(n, [&](auto* out, qsizetype run) {
        using T = std::remove_pointer_t<decltype(out)>;
        for (qsizetype i = 0; i < run; ++i) {
            const qint32 v = value(from[i]);
            Q_ASSERT(qint32(static_cast<T>(v)) == v);
            out[i] = static_cast<T>(v);
        }
        from += run;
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

// The samples of `count` good frames, channel by channel, a block of frames at a time (caller
// holds the channel lock).
void appendFrames(TLogChannels& channels, const quint8* frames, qsizetype count, bool markerOn)
{
    BlockWords words;
    for (qsizetype first = 0; first < count; first += kBlockFrames) {
        const qsizetype n = std::min(kBlockFrames, count - first);
        splitWords(frames + first * kLiveFrameSize, n, words);
        for (int s = 0; s < kSampleChannelCount; ++s) {
            SampleChannel& channel = channels.slot(s);
            switch (kFrameSlots[s].field) {
            case FrameField::Word:
                appendColumn(channel, words[kFrameSlots[s].word].data(), n, [](quint16 w) { return qint32(w); });
                break;
            case FrameField::Byte0:  // the low byte of word 0
                appendColumn(channel, words[0].data(), n, [](quint16 w) { return qint32(w & 0xFF); });
                break;
            case FrameField::Marker:
                appendConstant(channel, n, FrameMarker(markerOn));
                break;
            case FrameField::O2:
                appendColumn(channel, words[2].data(), n, [](quint16 w) { return FrameO2OfWord(w); });
                break;
            case FrameField::Zero:
                appendConstant(channel, n, 0);
                break;
            }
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

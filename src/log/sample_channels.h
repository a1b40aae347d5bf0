#pragma once
// The sample channels of the log: eight live channels (the live frame's words) and fourteen
// log channels (the recorded log), each a growable array of signed 32-bit samples.
//
// A channel grows in fixed chunks, so appending never copies the samples already stored
// (only the small chunk table grows) and a 24-hour log costs 88 bytes a sample plus at most
// one part-filled chunk per channel. Emptying may keep chunks for the next log: fresh memory
// costs a page fault per 4 KiB on first touch, which dominates loading a large log.
//
// Threads: the log thread appends while the UI thread reads, smooths, plots, saves and loads.
// Every access, reads included, holds TLogChannels::Lock; never hold it across a link read,
// a wait or platform::synchronize.
#include "log/live_frame.h"

#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

class SampleChannel {
public:
    static constexpr int kChunkBits = 14;
    static constexpr qsizetype kChunkSize = qsizetype(1) << kChunkBits;  // samples a chunk

    // Chunks a channel keeps when emptied for reuse: a 24-hour log's worth.
    static constexpr qsizetype kKeptChunks = (qsizetype(50) * 3600 * 24 + kChunkSize - 1) / kChunkSize;

    SampleChannel() = default;
    SampleChannel(const SampleChannel&) = delete;
    SampleChannel& operator=(const SampleChannel&) = delete;

    // Number of samples.
    qsizetype size() const { return used_ * kChunkSize - (tailEnd_ - tail_); }
    bool empty() const { return size() == 0; }
    // Sample i, 0 <= i < size().
    qint32 at(qsizetype i) const { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
    // Overwrites sample i, 0 <= i < size().
    void set(qsizetype i, qint32 v) { chunks_[i >> kChunkBits][i & (kChunkSize - 1)] = v; }
    // The newest sample; 0 when empty.
    qint32 last() const { return empty() ? 0 : tail_[-1]; }

    void append(qint32 v)
    {
        if (tail_ == tailEnd_)
            addChunk();
        *tail_++ = v;
    }
    // Appends n samples in place: fill(to, count) writes the next `count` samples at `to`; it is
    // called once per contiguous run, in order, so a caller's loop stays free of chunk checks.
    template <class Fill>
    void appendBlock(qsizetype n, Fill&& fill)
    {
        while (n > 0) {
            if (tail_ == tailEnd_)
                addChunk();
            const qsizetype run = std::min<qsizetype>(n, tailEnd_ - tail_);
            fill(tail_, run);
            tail_ += run;
            n -= run;
        }
    }
    // Reads samples first .. first + count - 1 in place: f(from, n) gets each contiguous run of
    // them, in order (first + count <= size()).
    template <class Visit>
    void forEachRun(qsizetype first, qsizetype count, Visit&& f) const
    {
        while (count > 0) {
            const qsizetype offset = first & (kChunkSize - 1);
            const qsizetype run = std::min(count, kChunkSize - offset);
            f(static_cast<const qint32*>(chunks_[first >> kChunkBits].get() + offset), run);
            first += run;
            count -= run;
        }
    }
    // Empties the channel, keeping up to `keepChunks` of its chunks for the next appends and
    // freeing the rest.
    void clear(qsizetype keepChunks = 0);
    // Bytes held (chunks in use or kept, and the chunk table), for memory accounting.
    qsizetype memoryBytes() const;

private:
    void addChunk();

    // The chunks held; the first used_ hold samples, the rest are kept for reuse.
    std::vector<std::unique_ptr<qint32[]>> chunks_;
    qsizetype used_ = 0;
    // Free part of the last chunk; the samples are the chunks less this.
    qint32* tail_ = nullptr;
    qint32* tailEnd_ = nullptr;
};

class TLogChannels {
public:
    SampleChannel Live[kLiveChannelCount];
    SampleChannel Log[kLogChannelCount];
    // The channel lock: guards all 22 channels.
    mutable std::mutex Lock;

    // Appends one sample to each of the 22 channels (caller holds Lock).
    void appendSample(const LogSample& sample);
    // The channel behind a slot of LogSample: live 0..7, then log 0..13.
    SampleChannel& slot(int s) { return s < kLiveChannelCount ? Live[s] : Log[s - kLiveChannelCount]; }
    const SampleChannel& slot(int s) const
    {
        return s < kLiveChannelCount ? Live[s] : Log[s - kLiveChannelCount];
    }
    // Empties log channels 0..13, then live channels 0..7, keeping up to kKeptChunks chunks
    // each for the next log (caller holds Lock).
    void clear();
    qsizetype memoryBytes() const;
};

// Centred moving mean of 40 samples: out[i] = (sum of o2[i-20 .. i+19]) / 40, truncated toward
// zero, for start <= i < end. Nothing happens when start < 20. `end` is limited to the
// samples that exist (o2 needs i + 19, out needs i), so a short channel is never read past
// its end.
void SmoothMovingMean40(const SampleChannel& o2, SampleChannel& out, qsizetype start, qsizetype end);

#pragma once
// The sample channels of the log: eight live channels (the live frame's words) and fourteen
// log channels (the recorded log), each a growable array of samples read and written as
// signed 32-bit values but stored in the narrowest element type its values need.
//
// A channel grows in fixed chunks, so appending never copies the samples already stored
// (only the small chunk table grows). A chunk that is full and holds nothing but zeros is
// handed back for reuse and read through one shared zero chunk, so a channel a recording
// leaves at 0 costs one chunk however long the recording is; the first nonzero value written
// into such a chunk gives it memory again. Emptying may keep chunks for the next log: fresh
// memory costs a page fault per 4 KiB on first touch, which dominates loading a large log.
// For the same reason a channel that already holds kSlabAfter chunks takes its further chunks
// from slabs of kSlabBytes, aligned to their size, which the kernel may back with huge pages:
// then first touching a long recording costs a fault per slab rather than per 4 KiB. A slab
// counts in full from the start and goes only as a whole.
//
// Values are never cut: append() and set() widen a channel to 32 bits when a value does not
// fit its element type. appendBlock() writes the element type in place, so its caller writes
// only values that type holds (see the channels' types in TLogChannels).
//
// Threads: the log thread appends while the UI thread reads, smooths, plots, saves and loads.
// Every access, reads included, holds TLogChannels::Lock; never hold it across a link read,
// a wait or platform::synchronize.
#include "log/live_frame.h"

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

class SampleChannel {
public:
    // How a sample is stored.
    enum class Element : quint8 { U8, U16, I16, I32 };

    static constexpr int kChunkBits = 14;
    static constexpr qsizetype kChunkSize = qsizetype(1) << kChunkBits;  // samples a chunk

    // Chunks a channel keeps when emptied for reuse: a 24-hour log's worth.
    static constexpr qsizetype kKeptChunks = (qsizetype(50) * 3600 * 24 + kChunkSize - 1) / kChunkSize;

    explicit SampleChannel(Element element = Element::I32);
    ~SampleChannel();
    SampleChannel(const SampleChannel&) = delete;
    SampleChannel& operator=(const SampleChannel&) = delete;

    // How the samples are stored now (the element it was made with, or I32 once widened).
    Element element() const { return element_; }

    // Number of samples.
    qsizetype size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Sample i, 0 <= i < size().
    qint32 at(qsizetype i) const { return load(chunks_[i >> kChunkBits], i & kMask); }
    // Overwrites sample i, 0 <= i < size().
    void set(qsizetype i, qint32 v)
    {
        if (!fits(v))
            widen();
        std::byte*& chunk = chunks_[i >> kChunkBits];
        if (chunk == zeroChunk()) {
            if (v == 0)
                return;
            materialize(chunk);
        }
        store(chunk, i & kMask, v);
    }
    // Overwrites samples first .. first + n - 1 with values[0 .. n - 1] (first + n <= size()).
    void assign(qsizetype first, const qint32* values, qsizetype n);
    // The newest sample; 0 when empty.
    qint32 last() const { return empty() ? 0 : at(size_ - 1); }

    void append(qint32 v)
    {
        if (!fits(v))
            widen();
        if ((size_ & kMask) == 0)
            addChunk();
        store(tail_, size_ & kMask, v);
        ++size_;
    }
    // Appends n samples in place: fill(to, count) writes the next `count` samples at `to`, a T*
    // where T is the element type (quint8, quint16, qint16 or qint32); it is called once per
    // contiguous run, in order, so a caller's loop stays free of chunk checks.
    template <class Fill>
    void appendBlock(qsizetype n, Fill&& fill)
    {
        withElement([&]<class T>(T*) {
            while (n > 0) {
                if ((size_ & kMask) == 0)
                    addChunk();
                const qsizetype offset = size_ & kMask;
                const qsizetype run = std::min(n, kChunkSize - offset);
                fill(reinterpret_cast<T*>(tail_) + offset, run);
                size_ += run;
                n -= run;
            }
        });
    }
    // Reads samples first .. first + count - 1 in place: f(from, n) gets each contiguous run of
    // them, in order, as a const T* (first + count <= size()).
    template <class Visit>
    void forEachRun(qsizetype first, qsizetype count, Visit&& f) const
    {
        withElement([&]<class T>(T*) {
            while (count > 0) {
                const qsizetype offset = first & kMask;
                const qsizetype run = std::min(count, kChunkSize - offset);
                f(reinterpret_cast<const T*>(chunks_[first >> kChunkBits]) + offset, run);
                first += run;
                count -= run;
            }
        });
    }
    // Copies samples first .. first + count - 1 to `to` as 32-bit values.
    void copyTo(qsizetype first, qsizetype count, qint32* to) const
    {
        forEachRun(first, count, [&](const auto* from, qsizetype n) { to = std::copy_n(from, n, to); });
    }
    // Empties the channel, keeping up to `keepChunks` of its chunks for the next appends and
    // freeing the rest.
    void clear(qsizetype keepChunks = 0);
    // Bytes held (chunks in use or kept, and the chunk tables), for memory accounting. Chunks
    // read through the shared zero chunk cost nothing.
    qsizetype memoryBytes() const;

private:
    static constexpr qsizetype kMask = kChunkSize - 1;

    // Calls f with a null T* for the element type.
    template <class F>
    decltype(auto) withElement(F&& f) const
    {
        switch (element_) {
        case Element::U8:
            return f(static_cast<quint8*>(nullptr));
        case Element::U16:
            return f(static_cast<quint16*>(nullptr));
        case Element::I16:
            return f(static_cast<qint16*>(nullptr));
        case Element::I32:
            break;
        }
        return f(static_cast<qint32*>(nullptr));
    }
    qint32 load(const std::byte* chunk, qsizetype k) const
    {
        return withElement([&]<class T>(T*) -> qint32 { return reinterpret_cast<const T*>(chunk)[k]; });
    }
    void store(std::byte* chunk, qsizetype k, qint32 v)
    {
        withElement([&]<class T>(T*) { reinterpret_cast<T*>(chunk)[k] = static_cast<T>(v); });
    }
    bool fits(qint32 v) const { return v >= min_ && v <= max_; }
    qsizetype chunkBytes() const;

    static constexpr qsizetype kSlabBytes = qsizetype(2) << 20;
    static constexpr qsizetype kSlabAfter = 64;

    static std::byte* zeroChunk();
    // Starts a new chunk at the tail (size_ is a multiple of kChunkSize); a full tail chunk
    // holding only zeros goes back for reuse and reads through the zero chunk.
    void addChunk();
    // A chunk for new samples: a kept one, or a new one (from a slab once the channel holds
    // kSlabAfter chunks).
    std::byte* takeChunk();
    // A chunk of its own (counted in single_), and its release (none for a slab's chunk).
    std::byte* newChunk(qsizetype bytes);
    void deleteChunk(std::byte* chunk);
    bool inSlab(const std::byte* chunk) const;
    void freeSlabs();
    // Gives a chunk read through the zero chunk memory of its own, all zeros.
    void materialize(std::byte*& chunk);
    // Stores every sample in 32 bits from now on.
    void widen();
    void setElement(Element element);
    void freeAll();

    // One pointer per kChunkSize samples: the chunk, or zeroChunk().
    std::vector<std::byte*> chunks_;
    // Chunks kept for reuse.
    std::vector<std::byte*> spare_;
    // Slabs, and how many chunks the newest one has handed out.
    std::vector<std::byte*> slabs_;
    qsizetype carved_ = 0;
    qsizetype single_ = 0;  // chunks held that were allocated one by one
    std::byte* tail_ = nullptr;  // the last chunk, written by append
    qsizetype size_ = 0;
    Element made_;     // the element the channel was made with
    Element element_;  // the element now
    qint32 min_ = 0, max_ = 0;
};

class TLogChannels {
public:
    using E = SampleChannel::Element;
    // The live frame's 16-bit words; live channel 1 also holds the angle of a loaded log.
    SampleChannel Live[kLiveChannelCount]{SampleChannel(E::U16), SampleChannel(E::U16), SampleChannel(E::U16),
                                          SampleChannel(E::U16), SampleChannel(E::U16), SampleChannel(E::U16),
                                          SampleChannel(E::U16), SampleChannel(E::U16)};
    // Bytes of a frame or a record, but 5 (the 16-bit angle), 6 and 12 (the O2 reading of a
    // frame, up to 14 bits, and its mean) and 7 and 13 (signed fields, -255..255).
    SampleChannel Log[kLogChannelCount]{
        SampleChannel(E::U8),  SampleChannel(E::U8),  SampleChannel(E::U8),  SampleChannel(E::U8),
        SampleChannel(E::U8),  SampleChannel(E::U16), SampleChannel(E::U16), SampleChannel(E::I16),
        SampleChannel(E::U8),  SampleChannel(E::U8),  SampleChannel(E::U8),  SampleChannel(E::U8),
        SampleChannel(E::U16), SampleChannel(E::I16)};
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

/*
 * Stores samples in chunks of fixed length, starting in the element type a channel was made with
 * and widening to 32 bits when assign meets a value that does not fit. A full chunk found to hold
 * only zeros is swapped for one shared block. Released chunks wait in spare_; new memory comes
 * first as single allocations, then carved from large slabs, and the two kinds are freed
 * differently. TLogChannels applies this to the live and log channels, and SmoothMovingMean40
 * writes the moving mean of one channel into another.
 */
#include "log/sample_channels.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace {

constexpr qsizetype kWidestChunkBytes = SampleChannel::kChunkSize * qsizetype(sizeof(qint32));

// Read through by every channel's chunks that hold only zeros; never written.
alignas(64) std::byte zeros[kWidestChunkBytes];

int elementShift(SampleChannel::Element e)
{
    switch (e) {
    case SampleChannel::Element::U8:
        return 0;
    case SampleChannel::Element::U16:
    case SampleChannel::Element::I16:
        return 1;
    case SampleChannel::Element::I32:
        break;
    }
    return 2;
}

bool allZero(const std::byte* p, qsizetype bytes)
{
    // Whole 64-bit words: chunks are allocated by operator new, aligned for them.
    const auto* w = reinterpret_cast<const quint64*>(p);
    quint64 any = 0;
    // Goes 64 bytes at a time, so the length must be a multiple of 64.
    for (qsizetype i = 0; i < bytes / 8; i += 8) {
        for (int k = 0; k < 8; ++k)
            any |= w[i + k];
        if (any)
            return false;
    }
    return true;
}

}  // namespace

SampleChannel::SampleChannel(Element element) : made_(element)
{
    setElement(element);
}

SampleChannel::~SampleChannel()
{
    freeAll();
}

void SampleChannel::setElement(Element element)
{
    element_ = element;
    withElement([&]<class T>(T*) {
        min_ = std::numeric_limits<T>::min();
        max_ = std::numeric_limits<T>::max();
    });
}

qsizetype SampleChannel::chunkBytes() const
{
    return kChunkSize << elementShift(element_);
}

std::byte* SampleChannel::zeroChunk()
{
    return zeros;
}

// The chunk is not cleared and may still hold old samples, so the caller has to fill or zero it.
std::byte* SampleChannel::takeChunk()
{
    if (!spare_.empty()) {
        std::byte* chunk = spare_.back();
        spare_.pop_back();
        return chunk;
    }
    if (slabs_.empty() && single_ < kSlabAfter)
        return newChunk(chunkBytes());
    // carved_ counts the chunks cut from the newest slab; another slab is started when one more
    // would not fit.
    if (slabs_.empty() || (carved_ + 1) * chunkBytes() > kSlabBytes) {
        auto* slab = static_cast<std::byte*>(::operator new(std::size_t(kSlabBytes), std::align_val_t(kSlabBytes)));
#if defined(MADV_HUGEPAGE)
        madvise(slab, std::size_t(kSlabBytes), MADV_HUGEPAGE);  // only advice: without huge pages nothing changes
#endif
        slabs_.push_back(slab);
        carved_ = 0;
    }
    return slabs_.back() + carved_++ * chunkBytes();
}

std::byte* SampleChannel::newChunk(qsizetype bytes)
{
    auto* chunk = static_cast<std::byte*>(::operator new(std::size_t(bytes)));
    ++single_;
    return chunk;
}

void SampleChannel::deleteChunk(std::byte* chunk)
{
    // A slab chunk has no allocation of its own; its memory goes back with the whole slab in
    // freeSlabs.
    if (inSlab(chunk))
        return;
    ::operator delete(chunk);
    --single_;
}

bool SampleChannel::inSlab(const std::byte* chunk) const
{
    return std::any_of(slabs_.begin(), slabs_.end(),
                       [&](const std::byte* slab) { return chunk >= slab && chunk < slab + kSlabBytes; });
}

void SampleChannel::freeSlabs()
{
    for (std::byte* slab : slabs_)
        ::operator delete(slab, std::align_val_t(kSlabBytes));
    slabs_.clear();
    carved_ = 0;
}

void SampleChannel::addChunk()
{
    // The last chunk must be full by now, as the test reads all of it. An all-zero one moves to
    // spare_ and takeChunk hands the same memory out again just below, so a channel of nothing but
    // zeros occupies one real chunk.
    if (!chunks_.empty() && chunks_.back() != zeroChunk() && allZero(chunks_.back(), chunkBytes())) {
        spare_.push_back(chunks_.back());
        chunks_.back() = zeroChunk();
    }
    tail_ = takeChunk();
    chunks_.push_back(tail_);
}

void SampleChannel::materialize(std::byte*& chunk)
{
    chunk = takeChunk();
    // Needed because assign may write only part of the chunk and the rest must go on reading as
    // zero.
    std::memset(chunk, 0, std::size_t(chunkBytes()));
}

// Overwrites samples that already exist: the chunks for first to first + n - 1 must be there, and
// size_ does not change.
void SampleChannel::assign(qsizetype first, const qint32* values, qsizetype n)
{
    if (n <= 0)
        return;
    qint32 lo = values[0], hi = values[0];
    for (qsizetype i = 1; i < n; ++i) {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    if (!fits(lo) || !fits(hi))
        widen();
    withElement([&]<class T>(T*) {
        while (n > 0) {
            const qsizetype offset = first & kMask;
            // A run stops at the chunk border: starting 3 samples before one with n = 10 gives
            // runs of 3 and 7.
            const qsizetype run = std::min(n, kChunkSize - offset);
            std::byte*& chunk = chunks_[first >> kChunkBits];
            if (chunk == zeroChunk() && std::any_of(values, values + run, [](qint32 v) { return v != 0; }))
                materialize(chunk);
            if (chunk != zeroChunk())
                std::copy_n(values, run, reinterpret_cast<T*>(chunk) + offset);
            first += run;
            values += run;
            n -= run;
        }
    });
}

void SampleChannel::widen()
{
    if (element_ == Element::I32)
        return;
    std::vector<std::byte*> wide(chunks_.size(), zeroChunk());
    withElement([&]<class T>(T*) {
        for (std::size_t c = 0; c < chunks_.size(); ++c) {
            if (chunks_[c] == zeroChunk())
                continue;
            // Taken from newChunk directly, since spare chunks and slabs are still divided in the
            // old element size.
            wide[c] = newChunk(kWidestChunkBytes);
            std::copy_n(reinterpret_cast<const T*>(chunks_[c]), kChunkSize, reinterpret_cast<qint32*>(wide[c]));
        }
    });
    freeAll();  // leaves single_ counting the wide chunks
    chunks_ = std::move(wide);
    tail_ = chunks_.empty() ? nullptr : chunks_.back();
    setElement(Element::I32);
}

void SampleChannel::freeAll()
{
    for (std::byte* chunk : chunks_) {
        if (chunk != zeroChunk())
            deleteChunk(chunk);
    }
    for (std::byte* chunk : spare_)
        deleteChunk(chunk);
    // Must follow the loops above: deleteChunk looks in slabs_ to tell a carved chunk from one it
    // has to free.
    freeSlabs();
    chunks_.clear();
    spare_.clear();
}

void SampleChannel::clear(qsizetype keepChunks)
{
    // Widened chunks have the wrong size for the original type, so none can be kept as spares.
    if (element_ != made_) {
        freeAll();
        setElement(made_);
    }
    for (std::byte* chunk : chunks_) {
        if (chunk != zeroChunk())
            spare_.push_back(chunk);
    }
    chunks_.clear();
    if (qsizetype(spare_.size()) > keepChunks) {
        // Slab chunks are kept first; when they alone are too many, the slabs go.
        auto singles = std::stable_partition(spare_.begin(), spare_.end(), [&](std::byte* c) { return inSlab(c); });
        // singles marks where the slab chunks end. With keepChunks 4, three slab chunks and five
        // single ones leave the three and one single; five slab chunks would all go with their
        // slabs, leaving up to four singles.
        if (singles - spare_.begin() > keepChunks) {
            spare_.erase(spare_.begin(), singles);
            freeSlabs();
        }
        const qsizetype kept = std::min(keepChunks, qsizetype(spare_.size()));
        for (auto c = spare_.begin() + kept; c != spare_.end(); ++c)
            deleteChunk(*c);
        spare_.resize(kept);
        spare_.shrink_to_fit();
    }
    if (keepChunks == 0)
        chunks_.shrink_to_fit();
    size_ = 0;
    tail_ = nullptr;
}

qsizetype SampleChannel::memoryBytes() const
{
    // Spare chunks count too, slabs count in full even when partly carved, and the shared zero
    // block is left out.
    return single_ * chunkBytes() + qsizetype(slabs_.size()) * kSlabBytes
        + qsizetype((chunks_.capacity() + spare_.capacity() + slabs_.capacity()) * sizeof(std::byte*));
}

void TLogChannels::appendSample(const LogSample& sample)
{
    // Each channel gets one value per sample, which keeps their lengths in step.
    for (int k = 0; k < kLiveChannelCount; ++k)
        Live[k].append(sample[liveSlot(k)]);
    for (int k = 0; k < kLogChannelCount; ++k)
        Log[k].append(sample[logSlot(k)]);
}

void TLogChannels::clear()
{
    for (auto& c : Log)
        c.clear(SampleChannel::kKeptChunks);
    for (auto& c : Live)
        c.clear(SampleChannel::kKeptChunks);
}

qsizetype TLogChannels::memoryBytes() const
{
    qsizetype bytes = 0;
    for (int s = 0; s < kSampleChannelCount; ++s)
        bytes += slot(s).memoryBytes();
    return bytes;
}

void SmoothMovingMean40(const SampleChannel& o2, SampleChannel& out, qsizetype start, qsizetype end)
{
    constexpr qsizetype kBefore = 20;
    constexpr qsizetype kAfter = 19;
    constexpr qsizetype kWindow = kBefore + kAfter + 1;
    constexpr qsizetype kBlock = 4096;
    // The mean for sample i covers i - 20 to i + 19, so 20 is the first sample that can have one;
    // an earlier start writes nothing at all.
    if (start < kBefore)
        return;
    end = std::min({end, o2.size() - kAfter, out.size()});
    // A block of means at a time: the window's samples read in runs into `in`, the means
    // written back in runs from `means`.
    qint32 in[kBlock + kWindow - 1];
    qint32 means[kBlock];
    for (qsizetype from = start; from < end; from += kBlock) {
        const qsizetype n = std::min(kBlock, end - from);
        o2.copyTo(from - kBefore, n + kWindow - 1, in);
        qint64 sum = 0;
        for (qsizetype j = 0; j < kWindow; ++j)
            sum += in[j];
        for (qsizetype i = 0;; ++i) {
            means[i] = static_cast<qint32>(sum / kWindow);
            // Leaves before sliding past the last mean, which would read in[n + 39], one beyond
            // the values copied in.
            if (i + 1 >= n)
                break;
            // Sample i of the block drops out and i + 40 comes in, so only the first mean of a
            // block needs a full sum.
            sum += in[i + kWindow] - qint64(in[i]);
        }
        out.assign(from, means, n);
    }
}

#include "log/sample_channels.h"

#include <algorithm>

void SampleChannel::addChunk()
{
    if (used_ == qsizetype(chunks_.size()))
        chunks_.push_back(std::make_unique_for_overwrite<qint32[]>(kChunkSize));
    tail_ = chunks_[used_++].get();
    tailEnd_ = tail_ + kChunkSize;
}

void SampleChannel::clear(qsizetype keepChunks)
{
    if (qsizetype(chunks_.size()) > keepChunks) {
        chunks_.resize(keepChunks);
        chunks_.shrink_to_fit();
    }
    used_ = 0;
    tail_ = tailEnd_ = nullptr;
}

qsizetype SampleChannel::memoryBytes() const
{
    return qsizetype(chunks_.size()) * kChunkSize * qsizetype(sizeof(qint32))
        + qsizetype(chunks_.capacity() * sizeof(chunks_[0]));
}

void TLogChannels::appendSample(const LogSample& sample)
{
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
    if (start < kBefore)
        return;
    end = std::min({end, o2.size() - kAfter, out.size()});
    if (start >= end)
        return;
    qint64 sum = 0;
    for (qsizetype j = start - kBefore; j <= start + kAfter; ++j)
        sum += o2.at(j);
    for (qsizetype i = start;; ++i) {
        out.set(i, static_cast<qint32>(sum / 40));
        if (i + 1 >= end)
            break;
        sum += o2.at(i + 1 + kAfter) - qint64(o2.at(i - kBefore));
    }
}

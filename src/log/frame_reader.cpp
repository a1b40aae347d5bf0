#include "log/frame_reader.h"

#include "link/rxtx.h"

TLiveFrameReader::TLiveFrameReader(TRXTX& Link, TLogChannels& Channels, const platform::CancelToken& Stop)
    : link_(Link), channels_(Channels), stop_(Stop)
{
}

TLiveFrameReader::Outcome TLiveFrameReader::ReadFrame(bool MarkerOn)
{
    int received = 0;
    if (!ReadLink(kLiveFrameSize, received) || stop_.cancelled())
        return Outcome::Stopped;
    if (received < kLiveFrameSize || crcFailureCount_ >= kCrcFailureLimit)
        return Outcome::LinkLost;
    if (!LiveFrameCrcMatches(buffer_.data())) {
        ++crcFailureCount_;
        ReadLink(1, received);
        return Outcome::Dropped;
    }
    crcFailureCount_ = 0;
    Append(FrameSample(buffer_.data(), MarkerOn));
    return Outcome::Appended;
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

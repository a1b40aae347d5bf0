#pragma once
// One stream's frame reading, without the thread around it: reads 19-byte frames through the
// link, checks the CRC, skips one byte after a bad frame so the reader slides onto the frame
// boundary, counts bad frames in a row and appends the sample of each good frame to the
// channels under the channel lock. Its owner holds the link's lease for the whole stream, so no
// other command comes between two frame reads.
#include "log/live_frame.h"
#include "log/sample_channels.h"
#include "platform/clock.h"

#include <array>

class TRXTX;

class TLiveFrameReader {
public:
    // Frames in a row with a bad CRC after which the next complete read is not tested: the
    // link counts as lost.
    static constexpr int kCrcFailureLimit = 200;

    enum class Outcome {
        Appended,  // a good frame; its sample is in the channels
        Dropped,   // a bad frame; one more byte was skipped
        LinkLost,  // a short read, or a complete read after the limit of bad frames
        Stopped,   // the stop came before or during the read; nothing appended
    };

    // `Stop` is the stream's stop request: no read starts after it, and samples read after it
    // stay out of the channels.
    TLiveFrameReader(TRXTX& Link, TLogChannels& Channels, const platform::CancelToken& Stop);

    // Reads and handles one frame. Link errors pass to the caller.
    Outcome ReadFrame(bool MarkerOn);
    // Reads up to `Count` bytes into the frame buffer. False, with nothing read, after the stop.
    bool ReadLink(int Count, int& Received);
    // Appends one sample to the 22 channels unless the stop was requested.
    void Append(const LogSample& Sample);

    int CrcFailureCount() const { return crcFailureCount_; }
    void ResetCrcFailureCount() { crcFailureCount_ = 0; }

private:
    TRXTX& link_;
    TLogChannels& channels_;
    const platform::CancelToken& stop_;
    std::array<quint8, kLiveFrameSize> buffer_{};
    int crcFailureCount_ = 0;
};

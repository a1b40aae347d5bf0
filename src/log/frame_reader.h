#pragma once
// One stream's frame reading, without the thread around it. A read takes every byte the link
// has received in one step (waiting, as a frame read does, until at least one whole frame is
// there), checks the CRC of each whole frame, skips one byte after a bad frame so the reader
// slides onto the frame boundary, counts bad frames in a row, and appends the samples of the
// good frames to the channels under one channel lock. A partial frame stays in the link, read
// first next time. Its owner holds the link's lease for the whole stream, so no other command
// comes between two reads.
#include "log/live_frame.h"
#include "log/sample_channels.h"
#include "platform/clock.h"

#include <array>
#include <vector>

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

    // What one batch did, in the order the frames came.
    struct Batch {
        qsizetype appended = 0;  // good frames; their samples are in the channels
        qsizetype dropped = 0;   // bad frames, each followed by one skipped byte
        bool linkLost = false;   // it ended in a short read or a complete read after the limit
        bool stopped = false;    // the stop came before or during the read; nothing appended
    };

    // `Stop` is the stream's stop request: no read starts after it, and samples read after it
    // stay out of the channels.
    TLiveFrameReader(TRXTX& Link, TLogChannels& Channels, const platform::CancelToken& Stop);

    // Reads and handles every whole frame the link holds (at least one, or a short read).
    // Link errors pass to the caller, after the good frames read before them were appended.
    Batch ReadBatch(bool MarkerOn);
    // Reads and handles one frame, as a batch limited to one frame does.
    Outcome ReadFrame(bool MarkerOn);
    // Reads up to `Count` bytes into the frame buffer. False, with nothing read, after the stop.
    bool ReadLink(int Count, int& Received);
    // Appends one sample to the 22 channels unless the stop was requested.
    void Append(const LogSample& Sample);

    int CrcFailureCount() const { return crcFailureCount_; }
    void ResetCrcFailureCount() { crcFailureCount_ = 0; }

private:
    Batch read(bool MarkerOn, qsizetype MaxFrames);
    // Walks the frames at the start of `data` (at most `MaxFrames`), staging the good ones;
    // returns how many bytes it read. `skipOwed` is set when a bad frame ends the data, so the
    // byte after it has yet to come.
    qsizetype scan(const quint8* data, qsizetype count, qsizetype MaxFrames, Batch& batch, bool& skipOwed);
    // Appends the staged frames under the channel lock; false, with nothing appended, after the stop.
    bool appendStaged(qsizetype frames, bool MarkerOn);

    TRXTX& link_;
    TLogChannels& channels_;
    const platform::CancelToken& stop_;
    std::array<quint8, kLiveFrameSize> buffer_{};
    std::vector<quint8> staged_;  // the good frames of a batch, back to back
    int crcFailureCount_ = 0;
};

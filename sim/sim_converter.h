#pragma once
// The converter as the program sees it over the link: it answers the command words, streams live
// frames, takes firmware blocks, and misbehaves on cue from a fault script. Time is given by the
// caller in milliseconds of the process clock; every reply byte carries the time it arrives.
#include "link/protocol.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

enum class EchoFault { None, Wrong, Missing };

// How the converter's side of a broken link looks to the host: a reset connection, or one that
// the converter closed (end of stream).
enum class LinkDrop { Reset, Closed };

// What the converter does wrong. Set it before the exchange it is meant for.
struct FaultScript {
    bool silent = false;             // answers nothing (live frames included)
    qint64 replyDelayMs = 0;         // every reply starts this late
    qint64 trickleMs = 0;            // reply bytes come one by one, this far apart
    int echoFaultAt = -1;            // payload byte (0-based) of "fiusfiuw" whose echo is wrong or missing
    EchoFault echoFault = EchoFault::None;
    int parameterReplyBytes = protocol::kParameterBytes;  // a short "fiusfiur" reply
    int acknowledgements = protocol::kParameterCount;     // bytes sent while storing a write
    int wrongStoredIndex = -1;       // this value is stored one higher than written
    int corruptCrcEvery = 0;         // every k-th live frame has a bad check byte
    int corruptCrcFrom = -1;         // a run of bad frames: first frame index ...
    int corruptCrcCount = 0;         // ... and how many
    int dropByteInFrame = -1;        // this frame loses its last byte
    int insertByteBeforeFrame = -1;  // a stray 0x00 goes before this frame
    int streamStartOffset = 0;       // the stream begins this many bytes into its first frame
    int silentAfterFrames = -1;      // the stream stops after this many frames
    std::vector<int> naksPerBlock;   // firmware block i is refused this many times first
    quint8 nakByte = 0x12;
    int silentFromBlock = -1;        // firmware block i and every later one get no answer
    qint64 dropLinkAfterBytes = -1;  // the link breaks once the host has sent this many more bytes
    QByteArray dropLinkAtCommand;    // ... or when this word arrives (e.g. "fiur")
    int dropLinkAfterFrames = -1;    // ... or once the host has taken this many live frames
    LinkDrop linkDrop = LinkDrop::Reset;  // how the link breaks
    qint64 awayAfterDropMs = 0;      // after a break, connections are refused this long (switched off)
};

// The one-shot commands that change the converter's parameters.
enum class Adjustment { CalibrateClosed, CalibrateOpen, Reset };

class SimConverter {
public:
    static constexpr qint64 kFramePeriodMs = 20;
    // What calibration and reset do to the parameters the next read reports. The default
    // leaves them after a calibration and restores the defaults after a reset.
    using AdjustmentHook = std::function<void(Adjustment, protocol::Parameters&)>;

    SimConverter();

    // Host side. A new connection drops what the previous one left in flight. Raises
    // EBluetoothSocketException while the converter is away after a break.
    quint64 connect(qint64 nowMs);
    bool linkBroken(quint64 connection) const;
    void hostWrite(const QByteArray& bytes, qint64 nowMs);
    // The reply bytes that have arrived by `nowMs`.
    QByteArray takeDue(qint64 nowMs);
    // When the next reply byte arrives, if one is on its way.
    std::optional<qint64> nextArrival() const;
    // One receive of a socket on `connection`, timed by the process clock: the bytes that have
    // arrived, as soon as any have, or none after `timeoutMs`. Raises EBluetoothSocketException
    // when `closed` is set or the connection broke.
    QByteArray receive(quint64 connection, qint32 timeoutMs, const std::atomic<bool>& closed);
    // Wakes receivers, e.g. after their socket was closed.
    void wake();
    // Breaks the current connection now, as the fault script would. The text a socket on the
    // broken connection raises follows `how`.
    void dropLink(LinkDrop how, qint64 nowMs);
    QString brokenText() const;

    // Set-up and inspection for tests.
    FaultScript& faults() { return faults_; }
    // Changes the script while other threads talk to the converter.
    void changeFaults(const std::function<void(FaultScript&)>& change);
    void setVersionReply(const QByteArray& reply);
    void setParameters(const protocol::Parameters& values);
    protocol::Parameters parameters() const;
    static protocol::Parameters defaultParameters();
    std::vector<QByteArray> writes() const;  // every write of the host, in order
    std::vector<qint64> writeTimes() const;  // when each of writes() arrived (process clock, ms)
    void clearWrites();  // and the payload commands and the times
    // Every command taken with its whole payload ("fiub", "fiut", "fiuc", "fiug"), word and
    // payload in one array, in order.
    std::vector<QByteArray> payloadCommands() const;
    std::vector<QByteArray> acceptedFirmwareBlocks() const;  // length header included
    void setAdjustmentHook(AdjustmentHook hook);
    // The reference input: false the reference voltage, true the O2 or IAT signal. Each switch
    // drops the converter's side of the link.
    bool referenceSignal() const;
    bool streaming() const;
    qint64 framesSent() const;
    // The live frame with index `n` as the converter sends it when nothing is wrong.
    static QByteArray liveFrame(qint64 n);
    // A live frame carrying these eight words (little-endian), its check byte right.
    static QByteArray frameOf(const std::array<quint16, 8>& words);

private:
    enum class State { Word, WritePayload, Payload, Firmware };

    void take(quint8 byte, qsizetype leftInWrite, qint64 now);
    void command(char letter, qint64 now);
    void finishPayload();
    void finishFirmwareBlock(qint64 now);
    void reply(const QByteArray& bytes, qint64 now);
    void queue(const QByteArray& bytes, qint64 at, qint64 spacing);
    void emitFramesDue(qint64 now);
    void breakLink(LinkDrop how, qint64 now);
    void adjust(Adjustment what);
    QByteArray takeDueLocked(qint64 now);
    std::optional<qint64> nextArrivalLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    FaultScript faults_;
    QByteArray versionReply_;
    protocol::Parameters parameters_;
    std::vector<QByteArray> writes_;
    std::vector<qint64> writeTimes_;
    std::vector<QByteArray> payloadCommands_;
    std::vector<QByteArray> acceptedBlocks_;
    std::deque<std::pair<qint64, char>> output_;
    quint64 connection_ = 0;
    bool broken_ = false;
    LinkDrop brokenHow_ = LinkDrop::Reset;
    qint64 awayUntilMs_ = 0;

    State state_ = State::Word;
    QByteArray word_;
    bool afterStop_ = false;
    char payloadCommand_ = 0;
    int payloadLength_ = 0;
    QByteArray payload_;
    int blockIndex_ = 0;
    int naksGiven_ = 0;
    AdjustmentHook adjustmentHook_;
    bool referenceSignal_ = false;

    bool streaming_ = false;
    qint64 streamStartMs_ = 0;
    qint64 framesSent_ = 0;
};

}  // namespace sim

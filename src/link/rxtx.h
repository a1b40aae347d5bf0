#pragma once
// The byte stream through which the rest of the program reaches the converter.
//
// Taking the link. The converter answers one exchange at a time and the link has one receive
// buffer, so every user that reads from the link holds a lease on it for the whole of its
// exchange: the live stream (from its purge and start word to the end of its reader thread), the
// parameter read, the parameter write thread, and calibration, reset, the reference switch and
// the firmware update. Testing that the link is free and taking it are one atomic step, so no
// command can slip in between two reads of another user:
//
//     TLinkLease lease = RxTx->TryAcquire(kMyBusyText);   // any thread; never waits
//     if (!lease) {
//         platform::showMessage(RxTx->BusyText());       // what the holder asks others to read
//         return;
//     }
//     platform::runServed([&] { RxTx->Purge(); RxTx->Write(...); RxTx->Read(...); });
//
// `Acquire` waits for the link instead (bounded, cancellable); on the UI thread it keeps serving
// queued calls and timers while it waits, as every wait on the link there must: a UI-thread
// command runs its exchange through platform::runServed for the same reason. A worker thread is
// handed the lease that its starter took on the UI thread (the lease moves), or acquires it
// itself with `Acquire` and its stop token. The lease is released when it is destroyed.
//
// Not covered by the lease: commands that expect no reply ("fiub", "fiut", "fiuc", the stream's
// stop word) may go out while another user holds the link; LockWrites keeps the bytes of one
// such command together. The connection task works below the lease: it runs only while the link
// is down, and the start word it resends after a reconnection belongs to the live stream, whose
// reader holds the lease and waits for it.
#include "bus/broadcaster.h"
#include "platform/clock.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

class TBTMethod;

// What a read in place does with the bytes that came: returns how many of them it read.
using ReceiveTake = std::function<qsizetype(const quint8* Data, qsizetype Count)>;

// A serial port that cannot be opened; reported with its own text.
class EComPort : public platform::Exception {
public:
    using Exception::Exception;
};

// A converter that keeps sending through a whole purge: something else streams, or it is broken.
class EConverterNotSilent : public platform::Exception {
public:
    EConverterNotSilent();
};

class TRXTX;

// Exclusive use of the link for one exchange; empty when the link could not be taken. Moves,
// never copies; releases the link when destroyed or on Release.
class TLinkLease {
public:
    TLinkLease() = default;
    TLinkLease(TLinkLease&& Other) noexcept;
    TLinkLease& operator=(TLinkLease&& Other) noexcept;
    ~TLinkLease() { Release(); }
    TLinkLease(const TLinkLease&) = delete;
    TLinkLease& operator=(const TLinkLease&) = delete;

    explicit operator bool() const { return link_ != nullptr; }
    void Release();

private:
    friend class TRXTX;
    explicit TLinkLease(TRXTX* Link) : link_(Link) {}
    TRXTX* link_ = nullptr;
};

class TRXTX : public TMessageReceiver {
public:
    static constexpr qint32 kReadTimeoutMs = 2000;
    static constexpr qint32 kReadAvailableTimeoutMs = 1000;
    static constexpr qint32 kPurgeTimeoutMs = 500;
    // A purge gives up after this long or this many bytes, whichever comes first.
    static constexpr qint64 kPurgeLimitMs = 3000;
    static constexpr int kPurgeLimitBytes = 4096;
    // Longest pause between two tests of the link while Acquire waits (a release ends it early).
    static constexpr qint64 kAcquirePollMs = 5;
    static constexpr qint64 kWaitForever = -1;

    // Subscribes itself to the bus.
    TRXTX(TBTMethod* BtMethod, TTovixBroadcaster* Broadcaster);
    ~TRXTX() override;
    TRXTX(const TRXTX&) = delete;
    TRXTX& operator=(const TRXTX&) = delete;

    // Ignores every message.
    void Dispatch(TBroadcastMessage& Message) override;

    // Sends the bytes in one write and returns `Count`.
    qint32 Write(const void* Data, qint32 Count);
    qint32 Write(const QByteArray& Bytes);
    // Reads `Count` bytes (each receive waits up to 2000 ms); returns how many came.
    qint32 Read(void* Buffer, qint32 Count);
    // Reads what has come, in place: waits as Read does until at least `Min` bytes are there,
    // then take(data, count) sees every byte received and not yet read and returns how many of
    // them it read; the rest are read first next time. Returns how many bytes were there: fewer
    // than `Min` is a short read, which calls no `take` and reads nothing. `take` runs under the
    // link's receive lock: it only looks at the bytes, it never calls the link.
    qsizetype ReadInPlace(qint32 Min, const ReceiveTake& Take);
    // One receive of up to 1000 ms; returns how many bytes it brought, copying up to `Count`.
    qint32 ReadAvailable(void* Buffer, qint32 Count);
    // Drops the bytes already received, then what arrives until 500 ms pass without a byte;
    // raises EConverterNotSilent when that has not happened within kPurgeLimitMs or within
    // kPurgeLimitBytes arriving.
    void Purge();

    // Takes the link when it is free (test and take in one step); an empty lease when another
    // user holds it. `BusyText` is what a user refused meanwhile shows (BusyText()).
    [[nodiscard]] TLinkLease TryAcquire(const QString& BusyText);
    // Waits until the link can be taken, at most `TimeoutMs` of the process clock (kWaitForever:
    // no limit) and no longer than `Stop` allows; empty when it gave up. On the UI thread it
    // serves queued calls and timers while it waits.
    [[nodiscard]] TLinkLease Acquire(const QString& BusyText, qint64 TimeoutMs,
                                     const platform::CancelToken* Stop = nullptr);
    // Nobody holds the link.
    bool LinkFree() const { return linkFree_.load(); }
    // The refusal text of the user that holds the link (or held it last).
    QString BusyText() const;
    // Keeps the writes of one command together: no other sender's bytes land in between.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> LockWrites();

    // Message boxes for a failed port and for a converter that does not answer or verify (UI thread).
    void ReportPortError(const std::exception& E);
    void ReportLinkError(const QString& Kind, qint32 Received, qint32 Expected);

    TTovixBroadcaster* Broadcaster = nullptr;
    TBTMethod* BtMethod = nullptr;
    std::atomic<bool> ConverterConnected{false};

private:
    friend class TLinkLease;
    void release();

    std::atomic<bool> linkFree_{true};
    mutable std::mutex leaseMutex_;       // taking and releasing the link
    std::condition_variable released_;   // the link became free
    QString busyText_;                    // guarded by leaseMutex_
};

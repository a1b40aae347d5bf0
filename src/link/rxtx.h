#pragma once
// The byte stream through which the rest of the program reaches the converter.
#include "bus/broadcaster.h"
#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <exception>
#include <mutex>

class TBTMethod;

// A serial port that cannot be opened; reported with its own text.
class EComPort : public platform::Exception {
public:
    using Exception::Exception;
};

class TRXTX : public TMessageReceiver {
public:
    static constexpr qint32 kReadTimeoutMs = 2000;
    static constexpr qint32 kReadAvailableTimeoutMs = 1000;
    static constexpr qint32 kPurgeTimeoutMs = 500;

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
    // One receive of up to 1000 ms; returns how many bytes it brought, copying up to `Count`.
    qint32 ReadAvailable(void* Buffer, qint32 Count);
    // Drops pending input until 500 ms pass without a byte.
    void Purge();
    // Keeps the writes of one command together: no other sender's bytes land in between.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> LockWrites();

    // Message boxes for a failed port and for a converter that does not answer or verify (UI thread).
    void ReportPortError(const std::exception& E);
    void ReportLinkError(const QString& Kind, qint32 Received, qint32 Expected);

    TTovixBroadcaster* Broadcaster = nullptr;
    TBTMethod* BtMethod = nullptr;
    std::atomic<bool> LinkFree{true};
    std::atomic<bool> ConverterConnected{false};
};

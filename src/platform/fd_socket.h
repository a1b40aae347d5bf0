#pragma once
// A Bluetooth socket over a file descriptor (RFCOMM, Unix socket, socketpair), waiting with poll()
// so that every receive has a deadline on the process clock and Close() wakes a waiting reader.
#include "platform/bluetooth.h"

#include <atomic>
#include <functional>

namespace platform {

class FdSocket : public TBluetoothSocket {
public:
    // Opens the descriptor on Connect(); returns a connected descriptor or raises.
    using Connector = std::function<int()>;

    explicit FdSocket(int connectedFd);  // takes ownership; Connect() does nothing more
    explicit FdSocket(Connector connector);
    ~FdSocket() override;
    FdSocket(const FdSocket&) = delete;
    FdSocket& operator=(const FdSocket&) = delete;

    void Connect() override;
    void Close() override;
    void SendData(const QByteArray& Data) override;
    QByteArray ReceiveData(qint32 TimeoutMs) override;

private:
    int openFd() const;  // the descriptor, or raises when closed or never connected
    // Waits for `events` on the descriptor until `deadlineMs` of the process clock; false on time-out.
    bool waitFor(short events, qint64 deadlineMs);

    Connector connector_;
    std::atomic<int> fd_{-1};
    int wakeFd_ = -1;
    std::atomic<bool> closed_{false};
};

// A stream socket connected to the Unix socket at `path`; raises EBluetoothSocketException.
int connectUnixSocket(const QString& path);

}  // namespace platform

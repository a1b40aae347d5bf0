#pragma once
// The Bluetooth link to the converter: paired devices, the serial-port socket, the version
// handshake, the connection task, and byte transfer through one process-wide receive buffer.
#include "app/core/broadcaster.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <vector>

class TBTMethod {
public:
    // The version reply of the last handshake.
    struct TDeviceTest {
        std::array<quint8, 257> VersionReply{};
        qint32 VersionReplyExpected = 0;
    };

    explicit TBTMethod(TTovixBroadcaster* Broadcaster);
    ~TBTMethod();
    TBTMethod(const TBTMethod&) = delete;
    TBTMethod& operator=(const TBTMethod&) = delete;

    void AddAcceptedDeviceCode(qint32 Code);
    // Cancels the connection task and the watchdog.
    void StopTasks();

    std::vector<qint32> AcceptedDeviceCodes;
    QString RememberedAddress = QStringLiteral("UNKNOWN_ADDRESS");
    TTovixBroadcaster* Broadcaster = nullptr;
    std::atomic<bool> RestartLiveAfterReconnect{false};
    std::atomic<bool> LiveStreamOn{false};
    TDeviceTest DeviceTest;
    std::atomic<bool> Connected{false};
};

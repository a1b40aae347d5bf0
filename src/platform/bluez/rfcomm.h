#pragma once
// Client sockets to a Bluetooth device: the SDP lookup of a service's RFCOMM channel over
// L2CAP and the insecure RFCOMM connection itself. Every wait is bounded and cancellable.
#include "platform/clock.h"

#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>

namespace platform::bluez {

// "AA:BB:CC:DD:EE:FF" in the kernel's byte order (least significant byte first);
// raises platform::Exception on any other text.
std::array<std::uint8_t, 6> parseAddress(const QString& address);

// The RFCOMM channel of the service `uuid` on the device, asked over SDP; raises
// platform::Exception when the device is out of reach or offers no such service.
int lookupRfcommChannel(const QString& address, const QUuid& uuid, qint64 timeoutMs,
                        const CancelToken* cancel = nullptr);

// A connected RFCOMM stream socket, blocking mode, owned by the caller. Insecure asks for the low
// security level (no authentication or encryption demanded). Raises platform::Exception on failure.
int connectRfcomm(const QString& address, int channel, qint64 timeoutMs, bool secure = false,
                  const CancelToken* cancel = nullptr);

}  // namespace platform::bluez

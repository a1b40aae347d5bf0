#pragma once
// The machine's Bluetooth adapter through BlueZ: paired devices from bluetoothd over the system
// D-Bus, sockets as RFCOMM client sockets found by SDP.
#include "platform/bluetooth.h"

#include <QDBusConnection>

#include <memory>

namespace platform::bluez {

// `bus` is where bluetoothd is asked: the system bus, or a test's private bus.
std::unique_ptr<TBluetooth> createBluezBluetooth(const QDBusConnection& bus = QDBusConnection::systemBus());

// Makes the machine's adapter the back end when CONVERTER_LINK is unset.
void registerBluezBluetooth();

}  // namespace platform::bluez

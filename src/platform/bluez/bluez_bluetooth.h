#pragma once
// The machine's Bluetooth adapter through BlueZ: paired devices from bluetoothd over the system
// D-Bus, sockets as RFCOMM client sockets found by SDP.
#include "platform/bluetooth.h"

#include <memory>

namespace platform::bluez {

std::unique_ptr<TBluetooth> createBluezBluetooth();

}  // namespace platform::bluez

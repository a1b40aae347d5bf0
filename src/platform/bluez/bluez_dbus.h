#pragma once
// What BlueZ knows about the adapters and the paired devices, read from bluetoothd's D-Bus
// object manager. Missing pieces (no system bus, no bluetoothd, no adapter) are no error:
// they read as an adapter that is off and no paired device.
#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform::bluez {

struct PairedDevice {
    QString address;    // "AA:BB:CC:DD:EE:FF"
    QString name;
    QStringList uuids;  // service class UUIDs that bluetoothd found at pairing, lower-case text
};

struct AdapterState {
    bool powered = false;  // at least one adapter is present and powered
    std::vector<PairedDevice> paired;
};

// One GetManagedObjects call on org.bluez, bounded by `timeoutMs`.
AdapterState readAdapterState(const QDBusConnection& bus, int timeoutMs = 2000);

}  // namespace platform::bluez

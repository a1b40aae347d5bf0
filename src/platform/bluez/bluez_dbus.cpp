/*
 * Takes one snapshot of bluetoothd's object tree and reduces it to a power flag and a list of
 * paired devices. The reply maps object paths to interfaces, and interfaces to properties. A first
 * pass over it collects the powered adapters, and a second keeps the paired devices that belong to
 * one of them. A failed call gives the default state instead of an exception.
 */
#include "platform/bluez/bluez_dbus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#include <QVariantMap>

namespace platform::bluez {
namespace {

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

const QString kService = QStringLiteral("org.bluez");
const QString kAdapter = QStringLiteral("org.bluez.Adapter1");
const QString kDevice = QStringLiteral("org.bluez.Device1");

void registerTypes()
{
    // The static initializer runs once, even when several threads make the first call together.
    static const bool done = [] {
        qDBusRegisterMetaType<InterfaceMap>();
        qDBusRegisterMetaType<ManagedObjects>();
        return true;
    }();
    (void)done;
}

PairedDevice deviceFrom(const QVariantMap& props)
{
    PairedDevice d;
    d.address = props.value(QStringLiteral("Address")).toString().toUpper();
    d.name = props.value(QStringLiteral("Name")).toString();
    // Alias stands in when the device has sent no name of its own.
    if (d.name.isEmpty())
        d.name = props.value(QStringLiteral("Alias")).toString();
    for (const QString& uuid : props.value(QStringLiteral("UUIDs")).toStringList())
        d.uuids << uuid.toLower();
    return d;
}

}  // namespace

AdapterState readAdapterState(const QDBusConnection& bus, int timeoutMs)
{
    AdapterState state;
    if (!bus.isConnected())
        return state;
    registerTypes();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // A time-out or a D-Bus error arrives as a message of another type, so it ends here as "off,
    // nothing paired".
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return state;
    const auto objects = qdbus_cast<ManagedObjects>(reply.arguments().constFirst());
    // Devices whose adapter is off cannot be reached; keep them out like BlueZ's own tools do.
    QStringList poweredAdapters;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto adapter = it.value().constFind(kAdapter);
        // A missing Powered property converts to false, so such an adapter counts as off.
        if (adapter != it.value().cend() && adapter->value(QStringLiteral("Powered")).toBool())
            poweredAdapters << it.key().path();
    }
    state.powered = !poweredAdapters.isEmpty();
    // This needs the finished adapter list, hence a separate pass. With /org/bluez/hci0 on and
    // /org/bluez/hci1 off, a device whose Adapter property names hci1 is dropped even though it is
    // paired.
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const auto device = it.value().constFind(kDevice);
        if (device == it.value().cend() || !device->value(QStringLiteral("Paired")).toBool())
            continue;
        const QString adapterPath = device->value(QStringLiteral("Adapter")).value<QDBusObjectPath>().path();
        if (poweredAdapters.contains(adapterPath))
            state.paired.push_back(deviceFrom(*device));
    }
    return state;
}

}  // namespace platform::bluez

/*
 * Chooses the link's back end from an environment variable: a Unix socket built in here, a factory
 * registered by name, or an adapter with nothing paired. The Unix back end offers one fixed
 * device, and its socket gets a function that opens the path, so creating the socket connects
 * nothing yet. Registration must come before createBluetooth, which looks the name up once per
 * call.
 */
#include "platform/bluetooth.h"

#include "platform/fd_socket.h"

#include <QMap>
#include <mutex>

namespace platform {

const QUuid kSerialPortServiceUuid(QStringLiteral("{00001101-0000-1000-8000-00805F9B34FB}"));

namespace {

std::mutex registryMutex;
// Built on first use, so a back end may register from a static initialiser in another source file,
// whatever the order of initialisation. Callers hold registryMutex while they use the map.
QMap<QString, BluetoothFactory>& registry()
{
    static QMap<QString, BluetoothFactory> factories;
    return factories;
}

// An adapter that is switched on but has nothing paired: the machine without a back end.
class NoDevicesBluetooth : public TBluetooth {
public:
    void SetEnabled(bool On) override { enabled_ = On; }
    bool Enabled() const override { return enabled_; }
    bool Connected() const override { return enabled_; }
    void DiscoverDevices(qint32) override {}
    void SetSocketTimeout(qint32) override {}
    std::shared_ptr<TBluetoothDeviceList> PairedDevices() override { return std::make_shared<TBluetoothDeviceList>(); }
    std::shared_ptr<TBluetoothSocket> CreateClientSocket(const TBluetoothDevicePtr&, const QUuid&, bool) override
    {
        return nullptr;
    }

private:
    bool enabled_ = false;
};

class UnixSocketDevice : public TBluetoothDevice {
public:
    explicit UnixSocketDevice(QString path) : path_(std::move(path)) {}
    QString DeviceName() const override { return QStringLiteral("Converter at %1").arg(path_); }
    QString Address() const override { return QStringLiteral("unix:") + path_; }
    TBluetoothServiceList GetServices() override { return {{QStringLiteral("Serial Port"), kSerialPortServiceUuid}}; }
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Inherits the on/off state and the calls that do nothing, so discovery and the socket time-out
// have no effect here either.
class UnixSocketBluetooth : public NoDevicesBluetooth {
public:
    // The list is built once and shared: each PairedDevices call returns the same device object.
    explicit UnixSocketBluetooth(const QString& path)
        : devices_(std::make_shared<TBluetoothDeviceList>(TBluetoothDeviceList{std::make_shared<UnixSocketDevice>(path)}))
    {
    }
    std::shared_ptr<TBluetoothDeviceList> PairedDevices() override { return devices_; }
    std::shared_ptr<TBluetoothSocket> CreateClientSocket(const TBluetoothDevicePtr& Device, const QUuid& Service,
                                                         bool) override
    {
        // The cast gives null for a null device and for one of another back end, and both get no
        // socket. A wrong service on a valid device raises instead.
        auto* device = dynamic_cast<UnixSocketDevice*>(Device.get());
        if (!Enabled() || !device)
            return nullptr;
        if (Service != kSerialPortServiceUuid)
            throw EBluetoothSocketException(QStringLiteral("Service not found"));
        const QString path = device->path();
        // The path is captured by value, so the socket does not depend on the device staying
        // alive.
        return std::make_shared<FdSocket>([path] { return connectUnixSocket(path); });
    }

private:
    std::shared_ptr<TBluetoothDeviceList> devices_;
};

}  // namespace

void registerBluetoothBackend(const QString& name, BluetoothFactory factory)
{
    std::lock_guard lock(registryMutex);
    // A second registration under the same name replaces the first.
    registry().insert(name, std::move(factory));
}

std::unique_ptr<TBluetooth> createUnixSocketBluetooth(const QString& path)
{
    return std::make_unique<UnixSocketBluetooth>(path);
}

std::unique_ptr<TBluetooth> createBluetooth()
{
    const QString choice = qEnvironmentVariable("CONVERTER_LINK");
    // Tested before the registry, so a registered name with this prefix is never reached.
    // "unix:/tmp/link" gives the path "/tmp/link".
    if (choice.startsWith(QStringLiteral("unix:")))
        return createUnixSocketBluetooth(choice.mid(5));
    BluetoothFactory factory;
    {
        std::lock_guard lock(registryMutex);
        // Copied out under the lock and called after it, so a factory may itself use the registry.
        // An unknown name gives an empty function, which leads to the adapter without devices.
        factory = registry().value(choice);
    }
    if (factory)
        return factory();
    return std::make_unique<NoDevicesBluetooth>();
}

}  // namespace platform

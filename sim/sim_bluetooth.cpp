/*
 * Puts simulated converters behind the program's Bluetooth interface, with errors that can be set
 * to appear on the way. The adapter gives out paired devices and makes sockets for them.
 * Connecting a socket fetches a connection number from the device's converter, and sending and
 * receiving then pass to that converter, timed by the process clock. Sockets may share a
 * converter, but only its latest connection stays usable.
 */
#include "sim/sim_bluetooth.h"

#include "platform/clock.h"

namespace sim {

SimDevice::SimDevice(QString name, QString address, std::shared_ptr<SimConverter> converter)
    : name(std::move(name)), address(std::move(address)),
      services{{QStringLiteral("Serial Port"), platform::kSerialPortServiceUuid}}, converter(std::move(converter))
{
}

platform::TBluetoothServiceList SimDevice::GetServices()
{
    if (!servicesError.isEmpty())
        throw platform::Exception(servicesError);
    return services;
}

SimSocket::SimSocket(std::shared_ptr<SimDevice> device) : device_(std::move(device)) {}

// The connection number stays 0 until this succeeds. Nothing resets the closed flag, so a closed
// socket cannot connect again.
void SimSocket::Connect()
{
    if (closed_)
        throw platform::EBluetoothSocketException(QStringLiteral("Socket is closed"));
    if (!device_->connectError.isEmpty())
        throw platform::EBluetoothSocketException(device_->connectError);
    if (!device_->converter)
        throw platform::EBluetoothSocketException(QStringLiteral("Connection refused"));
    connection_ = device_->converter->connect(platform::clock().nowMs());
}

void SimSocket::Close()
{
    // Set before the wake-up, so that a receiver roused from its wait finds it and raises.
    closed_ = true;
    if (device_->converter)
        device_->converter->wake();
}

void SimSocket::requireOpen() const
{
    // The test for 0 also keeps a socket whose device has no converter from reaching the pointer
    // below.
    if (closed_ || connection_ == 0)
        throw platform::EBluetoothSocketException(QStringLiteral("Socket is closed"));
    if (device_->converter->linkBroken(connection_))
        throw platform::EBluetoothSocketException(device_->converter->brokenText());
}

void SimSocket::SendData(const QByteArray& Data)
{
    requireOpen();
    device_->converter->hostWrite(Data, platform::clock().nowMs());
}

QByteArray SimSocket::ReceiveData(qint32 TimeoutMs)
{
    requireOpen();
    return device_->converter->receive(connection_, TimeoutMs, closed_);
}

SimBluetooth::SimBluetooth(std::shared_ptr<platform::TBluetoothSocket> socket) : enabled_(true), socket_(std::move(socket))
{
}

std::shared_ptr<SimDevice> SimBluetooth::addDevice(const QString& name, const QString& address,
                                                   std::shared_ptr<SimConverter> converter)
{
    return addDevice(std::make_shared<SimDevice>(name, address, std::move(converter)));
}

std::shared_ptr<SimDevice> SimBluetooth::addDevice(std::shared_ptr<SimDevice> device)
{
    devices_->push_back(device);
    return device;
}

void SimBluetooth::SetEnabled(bool On)
{
    if (On && !enableError.isEmpty())
        throw platform::Exception(enableError);
    enabled_ = On;
}

std::shared_ptr<platform::TBluetoothDeviceList> SimBluetooth::PairedDevices()
{
    if (!pairedDevicesError.isEmpty())
        throw platform::Exception(pairedDevicesError);
    if (giveNoList)
        return nullptr;
    // The list itself is shared, so devices added or removed later show up in it.
    return devices_;
}

std::shared_ptr<platform::TBluetoothSocket> SimBluetooth::CreateClientSocket(const platform::TBluetoothDevicePtr& Device,
                                                                             const QUuid&, bool)
{
    // A socket given at construction is returned even while the adapter is off.
    if (socket_)
        return socket_;
    auto device = std::dynamic_pointer_cast<SimDevice>(Device);
    if (!enabled_ || !device)
        return nullptr;
    return std::make_shared<SimSocket>(device);
}

void registerSimulatedBluetooth()
{
    // Each call of the factory builds a new adapter with its own converter, and the adapter starts
    // switched off.
    platform::registerBluetoothBackend(QStringLiteral("sim"), [] {
        auto adapter = std::make_unique<SimBluetooth>();
        adapter->addDevice(QStringLiteral("TPS converter (simulated)"), QStringLiteral("00:11:22:33:44:55"),
                           std::make_shared<SimConverter>());
        return adapter;
    });
}

}  // namespace sim

#pragma once
// The classic-Bluetooth interface of the link: an adapter with its paired devices, each device's
// services, and a client socket on one service. Back ends: the real adapter, the simulated
// converter, or a Unix socket, chosen by the environment variable CONVERTER_LINK.
#include "platform/errors.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Raised by a socket on a closed or broken channel, and by a connect that fails.
class EBluetoothSocketException : public Exception {
public:
    using Exception::Exception;
};

// The serial-port profile: the service the converter offers.
extern const QUuid kSerialPortServiceUuid;

struct TBluetoothService {
    QString Name;
    QUuid UUID;
};
using TBluetoothServiceList = std::vector<TBluetoothService>;

class TBluetoothSocket {
public:
    virtual ~TBluetoothSocket() = default;
    virtual void Connect() = 0;
    // Idempotent; wakes a receive that waits on another thread, which then raises.
    virtual void Close() = 0;
    // Sends every byte or raises.
    virtual void SendData(const QByteArray& Data) = 0;
    // Returns the bytes that arrived as soon as any arrived, or none once `TimeoutMs` passed.
    virtual QByteArray ReceiveData(qint32 TimeoutMs) = 0;
};

class TBluetoothDevice {
public:
    virtual ~TBluetoothDevice() = default;
    virtual QString DeviceName() const = 0;
    virtual QString Address() const = 0;
    // Asks the device for its services; may raise.
    virtual TBluetoothServiceList GetServices() = 0;
};
using TBluetoothDevicePtr = std::shared_ptr<TBluetoothDevice>;
using TBluetoothDeviceList = std::vector<TBluetoothDevicePtr>;

class TBluetooth {
public:
    virtual ~TBluetooth() = default;
    // Switching on may raise when the platform has no Bluetooth.
    virtual void SetEnabled(bool On) = 0;
    virtual bool Enabled() const = 0;
    // True when a working adapter is there and switched on.
    virtual bool Connected() const = 0;
    virtual void DiscoverDevices(qint32 TimeMs) = 0;
    // Time-out of sockets created afterwards.
    virtual void SetSocketTimeout(qint32 Ms) = 0;
    // The paired devices, or nullptr when the platform gives no list.
    virtual std::shared_ptr<TBluetoothDeviceList> PairedDevices() = 0;
    // A socket on the device's service, not yet connected; nullptr while the adapter is disabled.
    virtual std::shared_ptr<TBluetoothSocket> CreateClientSocket(const TBluetoothDevicePtr& Device,
                                                                 const QUuid& Service, bool Secure) = 0;
};

// Back ends register a factory under the value of CONVERTER_LINK that selects them: "" for the
// machine's adapter, "sim" for the simulated converter. "unix:PATH" is built in.
using BluetoothFactory = std::function<std::unique_ptr<TBluetooth>()>;
void registerBluetoothBackend(const QString& name, BluetoothFactory factory);

// The back end that CONVERTER_LINK chooses. Unknown values and back ends that are not
// registered give an adapter without paired devices.
std::unique_ptr<TBluetooth> createBluetooth();

// One paired device whose serial-port socket connects to the Unix socket at `path`.
std::unique_ptr<TBluetooth> createUnixSocketBluetooth(const QString& path);

}  // namespace platform

#pragma once
// A substitute Bluetooth adapter whose paired devices are simulated converters (or devices that
// fail in the ways a test asks for), behind the same interface as the real adapter.
#include "platform/bluetooth.h"
#include "sim/sim_converter.h"

#include <atomic>
#include <memory>

namespace sim {

// A paired device. Set its fields before the link uses it.
class SimDevice : public platform::TBluetoothDevice {
public:
    SimDevice(QString name, QString address, std::shared_ptr<SimConverter> converter);
    QString DeviceName() const override { return name; }
    QString Address() const override { return address; }
    platform::TBluetoothServiceList GetServices() override;

    QString name;
    QString address;
    platform::TBluetoothServiceList services;  // the serial-port service unless a test changes it
    std::shared_ptr<SimConverter> converter;   // nullptr: nobody answers on the serial port
    QString servicesError;                     // GetServices raises this text
    QString connectError;                      // Connect raises this text
};

class SimSocket : public platform::TBluetoothSocket {
public:
    SimSocket(std::shared_ptr<SimDevice> device);
    void Connect() override;
    void Close() override;
    void SendData(const QByteArray& Data) override;
    QByteArray ReceiveData(qint32 TimeoutMs) override;

private:
    void requireOpen() const;

    std::shared_ptr<SimDevice> device_;
    std::atomic<quint64> connection_{0};
    std::atomic<bool> closed_{false};
};

class SimBluetooth : public platform::TBluetooth {
public:
    SimBluetooth() = default;
    // An adapter already switched on whose every socket is `socket`, whatever the device: the
    // stand-in for a test that scripts the bytes itself.
    explicit SimBluetooth(std::shared_ptr<platform::TBluetoothSocket> socket);

    // Adds a paired device talking to `converter`.
    std::shared_ptr<SimDevice> addDevice(const QString& name, const QString& address,
                                         std::shared_ptr<SimConverter> converter);
    std::shared_ptr<SimDevice> addDevice(std::shared_ptr<SimDevice> device);
    // Nothing paired any more.
    void removeDevices() { devices_->clear(); }

    void SetEnabled(bool On) override;
    bool Enabled() const override { return enabled_; }
    bool Connected() const override { return enabled_ && adapterOn; }
    void DiscoverDevices(qint32) override {}
    void SetSocketTimeout(qint32) override {}
    std::shared_ptr<platform::TBluetoothDeviceList> PairedDevices() override;
    std::shared_ptr<platform::TBluetoothSocket> CreateClientSocket(const platform::TBluetoothDevicePtr& Device,
                                                                   const QUuid& Service, bool Secure) override;

    std::atomic<bool> adapterOn{true};   // false: the adapter reports itself not connected
    std::atomic<bool> giveNoList{false}; // the platform gives no paired-device list
    QString enableError;                 // switching on raises this text
    QString pairedDevicesError;          // asking for the paired devices raises this text

private:
    std::atomic<bool> enabled_{false};
    std::shared_ptr<platform::TBluetoothSocket> socket_;
    std::shared_ptr<platform::TBluetoothDeviceList> devices_ = std::make_shared<platform::TBluetoothDeviceList>();
};

// Makes CONVERTER_LINK=sim give one simulated converter as the only paired device.
void registerSimulatedBluetooth();

}  // namespace sim

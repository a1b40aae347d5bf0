/*
 * Serves paired devices and RFCOMM client sockets behind the TBluetooth interface. The list of
 * devices is read afresh from bluetoothd on each PairedDevices call, and a device then answers
 * from its own copy. CreateClientSocket does no radio work: it hands the socket a connect function
 * that looks up the channel over SDP and then opens RFCOMM on it. The enabled flag and the
 * time-out are atomics, so they can be set from another thread.
 */
#include "platform/bluez/bluez_bluetooth.h"

#include "platform/bluez/bluez_dbus.h"
#include "platform/bluez/rfcomm.h"
#include "platform/fd_socket.h"

#include <atomic>

namespace platform::bluez {
namespace {

class BluezDevice : public TBluetoothDevice {
public:
    explicit BluezDevice(PairedDevice d) : device_(std::move(d)) {}
    QString DeviceName() const override { return device_.name; }
    QString Address() const override { return device_.address; }
    // The services that bluetoothd recorded at pairing: no radio traffic here.
    TBluetoothServiceList GetServices() override
    {
        TBluetoothServiceList services;
        // bluetoothd gives UUIDs without names, so the name stays empty. Text that is no UUID
        // becomes a null QUuid and is still listed.
        for (const QString& uuid : device_.uuids)
            services.push_back({QString(), QUuid(uuid)});
        return services;
    }

private:
    PairedDevice device_;
};

// An RFCOMM socket found through SDP on Connect. Closing it also ends a connect in progress.
class BluezSocket : public FdSocket {
public:
    BluezSocket(const QString& address, const QUuid& service, bool secure, qint64 timeoutMs)
        : FdSocket([this, address, service, secure, timeoutMs] {
              // The time-out applies to each wait, not to the whole connect: with 5000 ms, the SDP
              // connect, each SDP reply and the RFCOMM connect may take up to 5 s each. Failures
              // from the helpers are turned into EBluetoothSocketException, so a caller has one
              // type to catch.
              try {
                  const int channel = lookupRfcommChannel(address, service, timeoutMs, &cancel_);
                  return connectRfcomm(address, channel, timeoutMs, secure, &cancel_);
              } catch (const EBluetoothSocketException&) {
                  throw;
              } catch (const Exception& e) {
                  throw EBluetoothSocketException(e.message());
              }
          })
    {
    }

    void Close() override
    {
        // Cancel comes first so that a connect still waiting in another thread gives up at its
        // next poll slice. Nothing here resets the token.
        cancel_.cancel();
        FdSocket::Close();
    }

private:
    CancelToken cancel_;
};

class BluezBluetooth : public TBluetooth {
public:
    explicit BluezBluetooth(const QDBusConnection& bus) : bus_(bus) {}
    void SetEnabled(bool On) override { enabled_ = On; }
    bool Enabled() const override { return enabled_; }
    // Asks bluetoothd on each call while enabled, so it can block for the D-Bus time-out.
    bool Connected() const override { return enabled_ && readAdapterState(bus_).powered; }
    // Connecting to a paired device needs no inquiry, and an inquiry running meanwhile only
    // slows the connection down.
    void DiscoverDevices(qint32) override {}
    void SetSocketTimeout(qint32 Ms) override { timeoutMs_ = Ms; }

    std::shared_ptr<TBluetoothDeviceList> PairedDevices() override
    {
        auto list = std::make_shared<TBluetoothDeviceList>();
        // The loop keeps the temporary AdapterState alive until it ends, which makes moving its
        // entries out valid.
        for (PairedDevice& d : readAdapterState(bus_).paired)
            list->push_back(std::make_shared<BluezDevice>(std::move(d)));
        return list;
    }

    std::shared_ptr<TBluetoothSocket> CreateClientSocket(const TBluetoothDevicePtr& Device, const QUuid& Service,
                                                         bool Secure) override
    {
        if (!enabled_ || !Device)
            return nullptr;
        // The time-out is copied here, so a later SetSocketTimeout affects new sockets only.
        return std::make_shared<BluezSocket>(Device->Address(), Service, Secure, timeoutMs_);
    }

private:
    const QDBusConnection bus_;
    std::atomic<bool> enabled_{false};
    std::atomic<qint32> timeoutMs_{5000};
};

}  // namespace

std::unique_ptr<TBluetooth> createBluezBluetooth(const QDBusConnection& bus)
{
    return std::make_unique<BluezBluetooth>(bus);
}

void registerBluezBluetooth()
{
    // The default bus argument is evaluated when the lambda runs, not at registration.
    registerBluetoothBackend(QString(), [] { return createBluezBluetooth(); });
}

}  // namespace platform::bluez

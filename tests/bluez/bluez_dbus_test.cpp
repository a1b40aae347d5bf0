// The paired-device list and adapter state read from a mock bluetoothd (python-dbusmock's
// BlueZ template) on a private bus that the test starts and stops itself.
#include "platform/bluez/bluez_bluetooth.h"
#include "platform/bluez/bluez_dbus.h"

#include "test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

using platform::bluez::AdapterState;
using platform::bluez::readAdapterState;

namespace {

// Lower case on purpose: the first test announces this UUID in upper case and still expects this
// spelling back from readAdapterState.
const QString kSpp = QStringLiteral("00001101-0000-1000-8000-00805f9b34fb");

// Gives a test its own bus, so nothing depends on the machine's Bluetooth. SetUp brings up the bus
// alone; a test calls startBluetoothd() when it wants org.bluez there, because one test needs the
// bus without it. If SetUp fails fatally, googletest skips the test body but still runs TearDown.
class MockBluez : public ::testing::Test {
protected:
    void SetUp() override
    {
        // --nofork keeps the daemon a direct child, so kill() in TearDown reaches it, and
        // --print-address=1 writes the bus address to standard output, where QProcess can read it.
        // The session configuration lets an ordinary user own org.bluez, which a system bus policy
        // would refuse.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon_.waitForStarted(10000)) << "dbus-daemon is not installed";
        // Wait for a whole line before reading: readLine() returns whatever has arrived, which
        // could be nothing or half an address.
        ASSERT_TRUE(testsupport::waitUntil([&] { return daemon_.canReadLine(); }, 10000));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        // Qt keeps connections in a process-wide table by name and hands back the existing one for
        // a known name. The counter gives "mock-bluez-1", then "mock-bluez-2", so a test can't get
        // the connection of an earlier, killed daemon.
        bus_ = QDBusConnection::connectToBus(address_, QStringLiteral("mock-bluez-%1").arg(++busCount_));
        ASSERT_TRUE(bus_.isConnected());
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(bus_.name());
        // The mock goes first, while its bus is still there. The state check covers tests that
        // never started it, and waitForFinished() lets the child end before the QProcess is
        // destroyed.
        for (QProcess* p : {&mock_, &daemon_}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
    }

    // Starts the BlueZ template on the private bus and waits until it owns org.bluez.
    void startBluetoothd()
    {
        // The mock is told to use the system bus, and this variable points that at the private
        // daemon. Without it the mock would go to the machine's real system bus. The copy of the
        // current environment is needed because setProcessEnvironment() replaces the whole set.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
        mock_.setProcessEnvironment(env);
        mock_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                                        QStringLiteral("--system"), QStringLiteral("--template"),
                                                        QStringLiteral("bluez5")});
        ASSERT_TRUE(mock_.waitForStarted(10000));
        // A started process does not yet own the name, and a call to org.bluez before that would
        // come back as an error. Python has to load first, hence the longer limit.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return bus_.interface()->isServiceRegistered(QStringLiteral("org.bluez")).value(); }, 30000))
            << "python3-dbusmock did not come up";
    }

    // Blocks for at most 10 seconds. An error reply is reported with its D-Bus text and still
    // returned, so the test runs on and shows its later failures too.
    QDBusMessage call(const QString& path, const QString& iface, const QString& method, const QVariantList& args)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), path, iface, method);
        m.setArguments(args);
        const QDBusMessage reply = bus_.call(m, QDBus::Block, 10000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply;
    }

    // Reaches the template's control interface on the root object, which creates adapters and
    // devices; real BlueZ has no such interface.
    void mock(const QString& method, const QVariantList& args)
    {
        call(QStringLiteral("/"), QStringLiteral("org.bluez.Mock"), method, args);
    }

    // D-Bus path elements allow only letters, digits and underscores, so hci0 with
    // AA:BB:CC:DD:EE:01 becomes /org/bluez/hci0/dev_AA_BB_CC_DD_EE_01. replace() edits in place,
    // hence the copy of the const argument.
    static QString devicePath(const QString& adapter, const QString& address)
    {
        return QStringLiteral("/org/bluez/%1/dev_%2").arg(adapter, QString(address).replace(':', '_'));
    }

    // Properties.Set takes a variant as its third argument. The QDBusVariant wrapper makes Qt send
    // one; a bare string list would give the call another signature.
    void setDeviceProperty(const QString& adapter, const QString& address, const QString& name, const QVariant& value)
    {
        call(devicePath(adapter, address), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
             {QStringLiteral("org.bluez.Device1"), name, QVariant::fromValue(QDBusVariant(value))});
    }

    // The order matters: AddDevice creates the object that the later calls address, and the UUIDs
    // are set last so that the list is the test's own, whatever pairing left there.
    void addPaired(const QString& adapter, const QString& address, const QString& name, const QStringList& uuids)
    {
        mock(QStringLiteral("AddDevice"), {adapter, address, name});
        mock(QStringLiteral("PairDevice"), {adapter, address, 0});
        setDeviceProperty(adapter, address, QStringLiteral("UUIDs"), uuids);
    }

    QProcess daemon_;
    QProcess mock_;
    QString address_;
    // QDBusConnection has no default constructor, so it starts as an unconnected placeholder until
    // SetUp assigns the real connection.
    QDBusConnection bus_{QString()};
    // Static because googletest builds a new fixture object for each test; a plain member would
    // start at 0 again and repeat the connection name.
    static inline int busCount_ = 0;
};

TEST_F(MockBluez, ListsPairedDevicesOfPoweredAdapterWithTheirServices)
{
    startBluetoothd();
    mock(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("desk")});
    addPaired(QStringLiteral("hci0"), QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("TPS converter"),
              {kSpp.toUpper()});
    addPaired(QStringLiteral("hci0"), QStringLiteral("AA:BB:CC:DD:EE:02"), QStringLiteral("Headset"),
              {QStringLiteral("0000110b-0000-1000-8000-00805f9b34fb"), kSpp});
    // Known to the adapter but not paired, so the list below must hold two entries and not three.
    mock(QStringLiteral("AddDevice"), {QStringLiteral("hci0"), QStringLiteral("AA:BB:CC:DD:EE:03"),
                                       QStringLiteral("Seen, never paired")});

    const AdapterState state = readAdapterState(bus_);
    EXPECT_TRUE(state.powered);
    ASSERT_EQ(state.paired.size(), 2u);
    EXPECT_EQ(state.paired[0].address, QStringLiteral("AA:BB:CC:DD:EE:01"));
    EXPECT_EQ(state.paired[0].name, QStringLiteral("TPS converter"));
    EXPECT_EQ(state.paired[0].uuids, QStringList{kSpp});
    EXPECT_EQ(state.paired[1].address, QStringLiteral("AA:BB:CC:DD:EE:02"));
    EXPECT_EQ(state.paired[1].uuids,
              (QStringList{QStringLiteral("0000110b-0000-1000-8000-00805f9b34fb"), kSpp}));
}

TEST_F(MockBluez, AdapterBehindTheBluetoothInterface)
{
    startBluetoothd();
    mock(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("desk")});
    addPaired(QStringLiteral("hci0"), QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("TPS converter"), {kSpp});
    const auto adapter = platform::bluez::createBluezBluetooth(bus_);
    adapter->SetEnabled(true);

    EXPECT_TRUE(adapter->Connected());
    const auto devices = adapter->PairedDevices();
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 1u);
    const platform::TBluetoothDevicePtr device = devices->front();
    EXPECT_EQ(device->DeviceName(), QStringLiteral("TPS converter"));
    EXPECT_EQ(device->Address(), QStringLiteral("AA:BB:CC:DD:EE:01"));
    const auto services = device->GetServices();
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services.front().UUID, platform::kSerialPortServiceUuid);

    // The socket reaches for the radio only on Connect; a machine without one refuses there.
    const auto socket = adapter->CreateClientSocket(device, platform::kSerialPortServiceUuid, false);
    ASSERT_TRUE(socket);
    // Connect() is tried only where the kernel shows no Bluetooth support. On a machine with a
    // radio it could really search for the made-up address.
    if (::access("/sys/class/bluetooth", F_OK) != 0)
        EXPECT_THROW(socket->Connect(), platform::EBluetoothSocketException);

    // The device pointer was obtained while the adapter was enabled. Holding it does not help
    // afterwards: a disabled adapter answers with a null socket, not an exception.
    adapter->SetEnabled(false);
    EXPECT_FALSE(adapter->Connected());
    EXPECT_EQ(adapter->CreateClientSocket(device, platform::kSerialPortServiceUuid, false), nullptr);
}

// The paired device stays in the mock, so an empty list can only come from the Powered property
// being false.
TEST_F(MockBluez, AdapterSwitchedOffListsNothing)
{
    startBluetoothd();
    mock(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("desk")});
    addPaired(QStringLiteral("hci0"), QStringLiteral("AA:BB:CC:DD:EE:01"), QStringLiteral("TPS converter"), {kSpp});
    call(QStringLiteral("/org/bluez/hci0"), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {QStringLiteral("org.bluez.Adapter1"), QStringLiteral("Powered"), QVariant::fromValue(QDBusVariant(false))});

    const AdapterState state = readAdapterState(bus_);
    EXPECT_FALSE(state.powered);
    EXPECT_TRUE(state.paired.empty());
}

// The three cases go from least to most present. startBluetoothd() has to wait for the last one,
// since the second needs a live bus on which nobody owns org.bluez.
TEST_F(MockBluez, MissingPiecesGiveAnEmptyListWithoutError)
{
    const auto expectNothing = [](const AdapterState& state) {
        EXPECT_FALSE(state.powered);
        EXPECT_TRUE(state.paired.empty());
    };
    {
        SCOPED_TRACE("no system bus");
        // No connection was ever registered under this name, so Qt returns a disconnected object.
        expectNothing(readAdapterState(QDBusConnection(QStringLiteral("never-connected"))));
    }
    {
        SCOPED_TRACE("no bluetoothd on the bus");
        expectNothing(readAdapterState(bus_));
    }
    {
        SCOPED_TRACE("bluetoothd without an adapter");
        startBluetoothd();
        expectNothing(readAdapterState(bus_));
    }
}

}  // namespace

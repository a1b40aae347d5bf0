// The descriptor socket over a socketpair: early return, time-out, broken and closed channels.
#include "platform/fd_socket.h"

#include "platform/clock.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::EBluetoothSocketException;
using platform::FdSocket;

// Gives each test a connected pair: an FdSocket at one end and a bare descriptor, peer, at the
// other, so the device's side can be played with plain system calls.
class FdSocketPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        // The socket takes over fds[0]; the fixture closes only the other end.
        socket = std::make_shared<FdSocket>(fds[0]);
        peer = fds[1];
        socket->Connect();
    }
    void TearDown() override { closePeer(); }
    // Can be called repeatedly: -1 marks the descriptor as closed, so TearDown does not close a
    // number the system may have given to something else.
    void closePeer()
    {
        if (peer >= 0)
            ::close(peer);
        peer = -1;
    }
    // Also fails on a partial write. The terminating zero is not sent.
    void peerWrites(const char* text) { ASSERT_EQ(::write(peer, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text))); }

    std::shared_ptr<FdSocket> socket;
    int peer = -1;
};

TEST_F(FdSocketPair, ReceiveReturnsAsSoonAsBytesAreThere)
{
    peerWrites("abc");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(socket->ReceiveData(60000), "abc");
    // Half the time-out leaves ample room for a slow machine, yet still fails if the call waits
    // out its full 60 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(FdSocketPair, ReceiveWaitsForTheFirstBytesOnly)
{
    // The bytes arrive while ReceiveData is already waiting, unlike in the test above, where they
    // are there beforehand.
    std::thread writer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peerWrites("late");
    });
    EXPECT_EQ(socket->ReceiveData(60000), "late");
    writer.join();
}

TEST_F(FdSocketPair, ReceiveGivesNothingAfterTheWholeTimeOut)
{
    platform::VirtualClock clock;
    // ReceiveData measures its time-out on platform::clock(), so 500 ms pass on the virtual clock
    // without a real wait and the total can be checked exactly.
    platform::ScopedClock scoped(clock);
    EXPECT_EQ(socket->ReceiveData(500), QByteArray());
    EXPECT_EQ(clock.nowMs(), 500);
}

TEST_F(FdSocketPair, ReceiveTimeOutLastsAtLeastItsTimeOnTheSteadyClock)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(socket->ReceiveData(100), QByteArray());
    // Only the lower bound is checked, since a busy machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(FdSocketPair, SendDeliversEveryByte)
{
    const QByteArray big(1 << 20, 'x');  // more than a socket buffer holds
    std::string received;
    // The reader must run alongside: with nobody emptying the buffer, SendData would block partway
    // through the 1 MiB.
    std::thread reader([&] {
        char buffer[65536];
        while (received.size() < static_cast<size_t>(big.size())) {
            const ssize_t n = ::read(peer, buffer, sizeof buffer);
            // End of stream or an error ends the reader, so a broken send shows up as a short
            // count and not as an endless loop.
            if (n <= 0)
                return;
            received.append(buffer, n);
        }
    });
    socket->SendData(big);
    reader.join();
    EXPECT_EQ(received.size(), static_cast<size_t>(big.size()));
}

TEST_F(FdSocketPair, APeerThatLeftBreaksReceiveAndSend)
{
    // A peer that closes its side ends the stream; one that goes while bytes for it lay unread
    // resets the connection. Both are a broken link, with the system's reason in the message.
    const struct {
        const char* name;
        bool unreadBytes;
        QString message;
    } cases[] = {
        {"closed", false, QStringLiteral("Connection closed by the device")},
        {"reset", true, QStringLiteral("Receive failed: Connection reset by peer")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closePeer();
        // Replaces the socket and the peer, which is why the old peer is closed first.
        SetUp();  // a fresh pair
        // These four bytes stay unread at the peer, which turns its close into a connection reset
        // instead of a normal end of stream.
        if (c.unreadBytes)
            socket->SendData("fius");
        closePeer();
        try {
            socket->ReceiveData(1000);
            ADD_FAILURE() << "no failure";
        } catch (const EBluetoothSocketException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // Writing to a closed peer raises instead of killing the process with SIGPIPE.
        EXPECT_THROW(socket->SendData("fius"), EBluetoothSocketException);
    }
}

TEST_F(FdSocketPair, CloseWakesABlockedReader)
{
    std::atomic<bool> raised{false};
    std::thread reader([&] {
        try {
            socket->ReceiveData(60000);
        } catch (const EBluetoothSocketException&) {
            raised = true;
        }
    });
    // Lets the reader block first, so that Close() has to wake it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    socket->Close();
    reader.join();
    EXPECT_TRUE(raised);
    EXPECT_THROW(socket->SendData("x"), EBluetoothSocketException);
    // A closed socket raises even with a zero time-out; an empty result would look like a quiet
    // link.
    EXPECT_THROW(socket->ReceiveData(0), EBluetoothSocketException);
}

TEST(FdSocketUnix, ConnectsOnConnectAndRaisesWhenNobodyListens)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("converter"));
    // The function passed in opens the connection when Connect() is called, not at construction.
    // Nothing exists at this path yet, so Connect() must raise.
    FdSocket missing([&] { return platform::connectUnixSocket(path); });
    EXPECT_THROW(missing.Connect(), EBluetoothSocketException);

    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    // The address was zeroed, so the copied path stays terminated as long as it is shorter than
    // sun_path.
    std::memcpy(address.sun_path, name.constData(), name.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The backlog lets Connect() finish before accept() is called, so one thread can play both
    // sides.
    ASSERT_EQ(::listen(listener, 1), 0);
    FdSocket socket([&] { return platform::connectUnixSocket(path); });
    EXPECT_THROW(socket.SendData("x"), EBluetoothSocketException);  // not connected yet
    socket.Connect();
    const int server = ::accept(listener, nullptr, nullptr);
    socket.SendData("fiusfiuv");
    char buffer[8];
    EXPECT_EQ(::read(server, buffer, sizeof buffer), 8);
    // The buffer is filled completely and has no terminating zero, hence the explicit length.
    EXPECT_EQ(QByteArray(buffer, 8), "fiusfiuv");
    ::close(server);
    ::close(listener);
}

TEST(BluetoothBackend, ConverterLinkChoosesTheBackEnd)
{
    // A null result means the variable was unset, which differs from set but empty. The end of the
    // test uses this to restore the exact earlier state.
    const QByteArray saved = qgetenv("CONVERTER_LINK");
    qputenv("CONVERTER_LINK", "unix:/tmp/some-converter");
    auto unixLink = platform::createBluetooth();
    unixLink->SetEnabled(true);
    const auto devices = unixLink->PairedDevices();
    ASSERT_EQ(devices->size(), 1u);
    // The whole setting, prefix included, serves as the address of the single paired device.
    EXPECT_EQ(devices->at(0)->Address(), "unix:/tmp/some-converter");
    const auto services = devices->at(0)->GetServices();
    ASSERT_EQ(services.size(), 1u);
    // 0x1101 is the standard short number of the Bluetooth serial port service.
    EXPECT_EQ(services[0].UUID.data1, 0x00001101u);
    EXPECT_NE(unixLink->CreateClientSocket(devices->at(0), platform::kSerialPortServiceUuid, false), nullptr);

    // An unknown name still gives a usable object, one without devices, so callers need no null
    // check.
    qputenv("CONVERTER_LINK", "no-such-back-end");
    auto none = platform::createBluetooth();
    none->SetEnabled(true);
    EXPECT_TRUE(none->PairedDevices()->empty());

    // A back end registered under a name is chosen by that same variable.
    platform::registerBluetoothBackend(QStringLiteral("test"), [] { return platform::createUnixSocketBluetooth("x"); });
    qputenv("CONVERTER_LINK", "test");
    auto registered = platform::createBluetooth();
    registered->SetEnabled(true);
    EXPECT_EQ(registered->PairedDevices()->size(), 1u);

    if (saved.isNull())
        qunsetenv("CONVERTER_LINK");
    else
        qputenv("CONVERTER_LINK", saved);
}

}  // namespace

// converter-sim's serving loop, reached through the Unix-socket back end in real time.
#include "link/bt_method.h"
#include "link/protocol.h"
#include "link/rxtx.h"
#include "sim/unix_server.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(UnixServer, ServesTheConverterToTheUnixBackEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("converter"));
    const int listener = sim::listenUnixSocket(path);
    sim::SimConverter converter;
    std::atomic<bool> stop{false};
    // The socket already listens, so the client can connect before this thread reaches accept. The
    // lambda holds the locals by reference, so the thread must be joined before they go.
    std::thread server([&] {
        const int client = ::accept(listener, nullptr, nullptr);
        sim::serveConnection(client, converter, stop);
        ::close(client);
    });

    TTovixBroadcaster bus;
    TBTMethod link(&bus, platform::createUnixSocketBluetooth(path));
    TRXTX rxtx(&link, &bus);
    const auto devices = link.RefreshPairedDevices();
    ASSERT_EQ(devices->size(), 1u);
    link.OpenServiceSocket(devices->at(0), platform::kSerialPortServiceUuid, false)->Connect();

    rxtx.Write(QByteArrayLiteral("fiusfiuv"));
    char reply[34];
    ASSERT_EQ(rxtx.Read(reply, 3), 3);
    // The length is given because the reply holds a zero byte, at which a plain literal would be
    // cut to one byte.
    EXPECT_EQ(QByteArray(reply, 3), QByteArray("\x03\x00\x12", 3));
    rxtx.Write(QByteArrayLiteral("fiusfiur"));
    ASSERT_EQ(rxtx.Read(reply, 34), 34);
    EXPECT_EQ(QByteArray(reply, 34), protocol::encodeParameters(sim::SimConverter::defaultParameters()));
    rxtx.Write(QByteArrayLiteral("fiusfiul"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(rxtx.Read(reply, 19), 19);
        EXPECT_EQ(QByteArray(reply, 19), sim::SimConverter::liveFrame(i));
    }
    rxtx.Write(QByteArrayLiteral("fius"));

    // stop is never set here, so joining before the release would wait for ever. After the join no
    // other thread uses converter, and its writes can be read.
    link.ReleaseSocket();  // the client leaves: the server returns
    server.join();
    ::close(listener);
    EXPECT_EQ(converter.writes().front(), "fiusfiuv");
}

TEST(UnixServer, ADropClosesTheConvertersSideMidStream)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("converter"));
    const int listener = sim::listenUnixSocket(path);
    sim::SimConverter converter;
    std::atomic<bool> stop{false}, drop{false};
    // Written by the server thread and read only after the join, so it needs no atomic. It starts
    // with a value other than the expected LinkBroken, so an unset result cannot pass.
    sim::ServeEnd end = sim::ServeEnd::Stopped;
    std::thread server([&] {
        const int client = ::accept(listener, nullptr, nullptr);
        end = sim::serveConnection(client, converter, stop, &drop);
        ::close(client);
    });

    TTovixBroadcaster bus;
    TBTMethod link(&bus, platform::createUnixSocketBluetooth(path));
    TRXTX rxtx(&link, &bus);
    link.OpenServiceSocket(link.RefreshPairedDevices()->at(0), platform::kSerialPortServiceUuid, false)->Connect();
    // Set by hand so that the check at the end can see the drop clear it.
    link.Connected = true;
    rxtx.Write(QByteArrayLiteral("fiusfiul"));
    char frame[19];
    ASSERT_EQ(rxtx.Read(frame, 19), 19);
    drop = true;
    try {
        // Frames sent before the drop may still arrive whole, so the loop reads on until the
        // exception; a short read ends it and counts as a failure.
        while (rxtx.Read(frame, 19) == 19) {
        }
        ADD_FAILURE() << "the stream went silent instead of closing";
    } catch (const platform::EBluetoothSocketException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Connection closed by the device"));
    }
    EXPECT_FALSE(link.Connected);
    server.join();
    ::close(listener);
    EXPECT_EQ(end, sim::ServeEnd::LinkBroken);
}

TEST(UnixServer, RefusesAnUnusablePath)
{
    // A Unix socket address has room for about a hundred bytes of path (108 on Linux), so 200
    // characters cannot fit.
    EXPECT_THROW(sim::listenUnixSocket(QString(200, 'x')), platform::Exception);
}

}  // namespace

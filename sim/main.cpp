// converter-sim: the simulated converter on a Unix socket, one client at a time, in real time.
//   converter-sim PATH
// Point the configurator at it with CONVERTER_LINK=unix:PATH.
#include "platform/clock.h"
#include "sim/sim_converter.h"

#include <QByteArray>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopping = 0;

int listenOn(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        std::fprintf(stderr, "converter-sim: socket path too long\n");
        return -1;
    }
    std::memcpy(address.sun_path, path.constData(), path.size());
    ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        std::perror("converter-sim");
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        sent += n;
    }
    return true;
}

// Serves one client until it leaves or the fault script breaks the link.
void serve(int client, sim::SimConverter& converter)
{
    platform::Clock& clock = platform::clock();
    const quint64 connection = converter.connect(clock.nowMs());
    while (!stopping) {
        const auto next = converter.nextArrival();
        const qint64 now = clock.nowMs();
        const int timeout = next ? static_cast<int>(std::max<qint64>(*next - now, 0)) : 1000;
        pollfd pfd{client, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            converter.hostWrite(QByteArray(buffer, n), clock.nowMs());
        }
        if (converter.linkBroken(connection) || !sendAll(client, converter.takeDue(clock.nowMs())))
            return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: converter-sim SOCKET_PATH\n");
        return 2;
    }
    const QByteArray path(argv[1]);
    // No SA_RESTART: a signal must end the blocking accept and poll.
    struct sigaction action {};
    action.sa_handler = [](int) { stopping = 1; };
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    const int listener = listenOn(path);
    if (listener < 0)
        return 1;
    std::printf("converter-sim: listening on %s\n", path.constData());
    std::fflush(stdout);
    sim::SimConverter converter;
    while (!stopping) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        serve(client, converter);
        ::close(client);
    }
    ::close(listener);
    ::unlink(path.constData());
    return 0;
}

/*
 * Puts a SimConverter behind a Unix stream socket. listenUnixSocket yields a listening descriptor
 * that the caller owns; on a connected one, serveConnection runs a loop that feeds received bytes
 * to the converter and sends back those that have come due. Both directions are timed by
 * platform::clock(), while the atomics stop and drop let another thread steer the loop.
 */
#include "sim/unix_server.h"

#include "platform/clock.h"
#include "platform/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sim {

namespace {
constexpr int kIdlePollMs = 200;  // how soon a stop request is seen while nothing is due

bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop resumes at sent. MSG_NOSIGNAL turns a
        // vanished peer into an error instead of a process-ending SIGPIPE.
        const ssize_t n = ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        sent += n;
    }
    return true;
}
}  // namespace

int listenUnixSocket(const QString& path)
{
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Requiring a name shorter than sun_path keeps a terminating NUL from the zeroed struct.
    if (name.isEmpty() || name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        throw platform::Exception(QStringLiteral("Unusable socket path: %1").arg(path));
    std::memcpy(address.sun_path, name.constData(), name.size());
    ::unlink(name.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        // Taken before close, which may overwrite errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        throw platform::Exception(QStringLiteral("Cannot listen on %1: %2").arg(path, reason));
    }
    return fd;
}

ServeEnd serveConnection(int fd, SimConverter& converter, const std::atomic<bool>& stop, std::atomic<bool>* drop)
{
    platform::Clock& clock = platform::clock();
    const quint64 connection = converter.connect(clock.nowMs());
    while (!stop) {
        // exchange clears the request, so setting it once breaks the link once.
        if (drop && drop->exchange(false))
            converter.dropLink(LinkDrop::Closed, clock.nowMs());
        const auto next = converter.nextArrival();
        // An arrival 50 ms ahead waits 50 ms, an overdue one 0; one 900 ms ahead is cut to 200 in
        // the poll call, so stop and drop are still noticed.
        const qint64 untilNext = next ? std::max<qint64>(*next - clock.nowMs(), 0) : kIdlePollMs;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<qint64>(untilNext, kIdlePollMs)));
        if (ready < 0 && errno != EINTR)
            return ServeEnd::PeerLeft;
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return ServeEnd::PeerLeft;
            converter.hostWrite(QByteArray(buffer, n), clock.nowMs());
        }
        // Checked before takeDue, so nothing more is sent over a broken link.
        if (converter.linkBroken(connection))
            return ServeEnd::LinkBroken;
        if (!sendAll(fd, converter.takeDue(clock.nowMs())))
            return ServeEnd::PeerLeft;
    }
    return ServeEnd::Stopped;
}

}  // namespace sim

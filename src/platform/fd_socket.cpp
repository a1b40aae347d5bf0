/*
 * Moves bytes over a connected stream descriptor while another thread may close the socket at any
 * moment. Both directions use non-blocking calls and leave all waiting to waitFor(), which polls
 * the descriptor together with an eventfd that Close() writes to. closed_ is set once and never
 * cleared, so a closed socket cannot be connected again. Failures and closing surface as
 * EBluetoothSocketException, while a receive that runs out of time returns an empty array.
 */
#include "platform/fd_socket.h"

#include "platform/clock.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {
[[noreturn]] void raise(const char* what, int error)
{
    throw EBluetoothSocketException(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromLocal8Bit(std::strerror(error))));
}

[[noreturn]] void raiseClosed()
{
    throw EBluetoothSocketException(QStringLiteral("Socket is closed"));
}

// Splits the duration because tv_nsec must stay below one second: 1.5 s becomes tv_sec 1 and
// tv_nsec 500000000.
timespec toTimespec(std::chrono::nanoseconds d)
{
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
    return timespec{static_cast<time_t>(s.count()), static_cast<long>((d - s).count())};
}
}  // namespace

FdSocket::FdSocket(int connectedFd) : fd_(connectedFd), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

FdSocket::FdSocket(Connector connector)
    : connector_(std::move(connector)), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

FdSocket::~FdSocket()
{
    // Nobody uses the socket any more (its holders share ownership), so the descriptor can go.
    if (fd_ >= 0)
        ::close(fd_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void FdSocket::Connect()
{
    if (closed_)
        raiseClosed();
    if (fd_ >= 0 || !connector_)
        return;
    const int fd = connector_();
    // The descriptor is stored only while fd_ is still -1. If two Connect() calls overlap, the
    // later one closes its own descriptor instead of leaking the first.
    int expected = -1;
    if (!fd_.compare_exchange_strong(expected, fd))
        ::close(fd);
    // Close() sets closed_ before it reads fd_, and here fd_ is stored before closed_ is read, so
    // at least one side sees the other and shuts the link down.
    if (closed_)  // closed while connecting
        ::shutdown(fd_, SHUT_RDWR);
}

void FdSocket::Close()
{
    if (closed_.exchange(true))
        return;
    // The descriptor stays open until the destructor, so a reader on another thread never polls
    // a number the system may already have handed to somebody else.
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
    // An eventfd takes an eight-byte count. Nobody reads it back, so wakeFd_ stays readable and
    // wakes every later poll too.
    const quint64 one = 1;
    if (wakeFd_ >= 0)
        (void)!::write(wakeFd_, &one, sizeof one);
}

int FdSocket::openFd() const
{
    const int fd = fd_;
    if (closed_ || fd < 0)
        raiseClosed();
    return fd;
}

bool FdSocket::waitFor(short events, qint64 deadlineMs)
{
    for (;;) {
        const int fd = openFd();
        // Zero remaining still polls once, which lets a receive with time-out 0 pick up bytes that
        // have already arrived.
        const qint64 remaining = deadlineMs - clock().nowMs();
        if (remaining < 0)
            return false;
        pollfd fds[2] = {{fd, events, 0}, {wakeFd_, POLLIN, 0}};
        const timespec timeout = toTimespec(clock().realDuration(remaining));
        const int n = ::ppoll(fds, wakeFd_ >= 0 ? 2 : 1, &timeout, nullptr);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raise("poll", errno);
        }
        // Tested before n, because the shutdown in Close() also makes the descriptor ready and
        // would otherwise pass for data.
        if (closed_ || (fds[1].revents & POLLIN))
            raiseClosed();
        // An error or hang-up counts as ready too; the send or recv that follows reports it.
        if (n > 0)
            return true;
        // The poll ran in real time but the deadline is on the process clock, so that clock
        // decides whether to wait again.
        clock().waited(remaining);
        if (clock().nowMs() >= deadlineMs)
            return false;
    }
}

void FdSocket::SendData(const QByteArray& Data)
{
    qsizetype sent = 0;
    while (sent < Data.size()) {
        // The kernel may accept only part: if 4096 of 10000 bytes go out, the next round starts at
        // offset 4096. MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE.
        const ssize_t n = ::send(openFd(), Data.constData() + sent, Data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            sent += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            raise("Send failed", errno);
        // A full send buffer drains as the peer reads; a peer that never reads is a broken link.
        if (!waitFor(POLLOUT, clock().nowMs() + 10000))
            raise("Send failed", ETIMEDOUT);
    }
}

QByteArray FdSocket::ReceiveData(qint32 TimeoutMs)
{
    // Fixed once, so retries below do not extend the wait. A negative time-out counts as zero.
    const qint64 deadline = clock().nowMs() + (TimeoutMs < 0 ? 0 : TimeoutMs);
    for (;;) {
        if (!waitFor(POLLIN, deadline))
            return {};
        char buffer[4096];
        const ssize_t n = ::recv(openFd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            return QByteArray(buffer, n);
        // Zero means end of stream, which our own shutdown causes as well; closed_ tells the two
        // apart.
        if (n == 0) {
            if (closed_)
                raiseClosed();
            throw EBluetoothSocketException(QStringLiteral("Connection closed by the device"));
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            raise("Receive failed", errno);
    }
}

int connectUnixSocket(const QString& path)
{
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A name that exactly fills sun_path is refused too, since the zeroed structure must keep one
    // byte as the terminator.
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        throw EBluetoothSocketException(QStringLiteral("Socket path too long: %1").arg(path));
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        raise("socket", errno);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // close() may overwrite errno, so the reason for the failed connect is saved first.
        const int error = errno;
        ::close(fd);
        raise(qPrintable(QStringLiteral("Cannot connect to %1").arg(path)), error);
    }
    return fd;
}

}  // namespace platform

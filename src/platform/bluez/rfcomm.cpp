/*
 * Opens Bluetooth sockets through the kernel's socket calls, first to ask a device for a service's
 * channel and then to connect to that channel. Both paths go through connectBounded, which makes
 * the connect non-blocking, and waitFor, which polls against a deadline of the process clock and
 * watches the cancel token. lookupRfcommChannel supplies the transport for the SDP code and closes
 * its socket on return. connectRfcomm gives its descriptor to the caller. Errors leave as
 * Exception, with the failed step in the text.
 */
#include "platform/bluez/rfcomm.h"

#include "platform/bluez/sdp.h"
#include "platform/errors.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::bluez {
namespace {

// Kernel ABI of the Bluetooth sockets (linux/net/bluetooth); libbluetooth's headers are not
// needed for these few definitions.
constexpr int kProtoL2cap = 0;
constexpr int kProtoRfcomm = 3;
constexpr int kSolBluetooth = 274;
constexpr int kBtSecurity = 4;
constexpr std::uint8_t kSecurityLow = 1;
constexpr std::uint8_t kSecurityMedium = 2;
constexpr unsigned short kSdpPsm = 1;

// The kernel reads this struct and SockaddrRc as raw bytes, so field order and widths must match
// its own definitions.
struct SockaddrL2 {
    sa_family_t family;
    unsigned short psm;  // little-endian
    std::uint8_t bdaddr[6];
    unsigned short cid;
    std::uint8_t addressType;
};

struct SockaddrRc {
    sa_family_t family;
    std::uint8_t bdaddr[6];
    std::uint8_t channel;
};

struct BtSecurity {
    std::uint8_t level;
    std::uint8_t keySize;
};

[[noreturn]] void fail(const QString& what, int error)
{
    throw Exception(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error))));
}

// Closes the descriptor unless it was handed on.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Leaves -1 behind so the destructor does not close a descriptor that now belongs to someone
    // else.
    int release() { int fd = fd_; fd_ = -1; return fd; }

private:
    int fd_;
};

// Polls in short slices so a cancel request ends the wait soon. False on time-out.
bool waitFor(int fd, short events, qint64 timeoutMs, const CancelToken* cancel)
{
    Clock& c = clock();
    // The deadline is fixed once, so interrupted or sliced polls do not extend it. A time-out of 0
    // returns false without polling.
    const qint64 deadline = c.nowMs() + timeoutMs;
    for (;;) {
        if (cancel && cancel->cancelled())
            throw Exception(QStringLiteral("Cancelled"));
        const qint64 left = deadline - c.nowMs();
        if (left <= 0)
            return false;
        const qint64 slice = std::min<qint64>(left, 100);
        // poll() needs wall time, while the slice is in clock time. With a ScaledClock of factor
        // 10, a 100 ms slice polls for 10 ms; with a VirtualClock it polls for 0 ms.
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(c.realDuration(slice));
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(real.count()));
        // An interrupted poll just goes round again, with the cancel token and the time left
        // checked anew.
        if (n < 0 && errno != EINTR)
            fail(QStringLiteral("poll"), errno);
        // Readiness includes error and hang-up events, so a true result does not mean success;
        // callers find that out from SO_ERROR or recv.
        if (n > 0)
            return true;
        // Moves a virtual clock on, without which the loop would never reach its deadline there. A
        // 250 ms time-out ends after slices of 100, 100 and 50.
        if (n == 0)
            c.waited(slice);
    }
}

void connectBounded(int fd, const sockaddr* address, socklen_t length, qint64 timeoutMs,
                    const CancelToken* cancel, const QString& what)
{
    // A blocking connect could be neither bounded nor cancelled. Blocking mode is restored on
    // success; on failure the caller's Fd closes the socket.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, address, length) < 0) {
        if (errno != EINPROGRESS && errno != EAGAIN)
            fail(what, errno);
        if (!waitFor(fd, POLLOUT, timeoutMs, cancel))
            fail(what, ETIMEDOUT);
        // The socket also becomes ready when the connect has failed, and the outcome is then held
        // in SO_ERROR.
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0)
            fail(what, error);
    }
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

std::array<std::uint8_t, 6> parseAddress(const QString& address)
{
    static const QRegularExpression shape(QStringLiteral("^([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}$"));
    if (!shape.match(address).hasMatch())
        throw Exception(QStringLiteral("Not a Bluetooth address: '%1'").arg(address));
    std::array<std::uint8_t, 6> out{};
    // Each byte takes three characters of text, and the order is reversed: "AA:BB:CC:DD:EE:FF"
    // becomes FF EE DD CC BB AA.
    for (int i = 0; i < 6; ++i)
        out[5 - i] = std::uint8_t(address.mid(i * 3, 2).toUInt(nullptr, 16));
    return out;
}

int lookupRfcommChannel(const QString& address, const QUuid& uuid, qint64 timeoutMs, const CancelToken* cancel)
{
    // A SOCK_SEQPACKET socket keeps message boundaries, so one recv below returns one whole reply.
    Fd fd(::socket(AF_BLUETOOTH, SOCK_SEQPACKET | SOCK_CLOEXEC, kProtoL2cap));
    if (fd.get() < 0)
        fail(QStringLiteral("SDP socket"), errno);
    SockaddrL2 sa{};
    sa.family = AF_BLUETOOTH;
    sa.psm = kSdpPsm;  // little-endian host
    const auto bd = parseAddress(address);
    std::memcpy(sa.bdaddr, bd.data(), 6);
    connectBounded(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa, timeoutMs, cancel,
                   QStringLiteral("SDP connect"));

    const int channel = sdpRfcommChannel(uuid, [&](const QByteArray& request) {
        if (::send(fd.get(), request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
            fail(QStringLiteral("SDP send"), errno);
        if (!waitFor(fd.get(), POLLIN, timeoutMs, cancel))
            fail(QStringLiteral("SDP reply"), ETIMEDOUT);
        QByteArray pdu(65536, Qt::Uninitialized);
        const ssize_t n = ::recv(fd.get(), pdu.data(), size_t(pdu.size()), 0);
        // A result of 0 means that the device closed the link. errno is not set then, so
        // ECONNRESET is reported in its place.
        if (n <= 0)
            fail(QStringLiteral("SDP reply"), n == 0 ? ECONNRESET : errno);
        pdu.truncate(n);
        return pdu;
    });
    if (channel < 0)
        throw Exception(QStringLiteral("Service %1 not found on %2").arg(uuid.toString(QUuid::WithoutBraces), address));
    return channel;
}

int connectRfcomm(const QString& address, int channel, qint64 timeoutMs, bool secure, const CancelToken* cancel)
{
    Fd fd(::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, kProtoRfcomm));
    if (fd.get() < 0)
        fail(QStringLiteral("RFCOMM socket"), errno);
    // The level has to be set before the connect, since it governs how that link is set up.
    const BtSecurity security{secure ? kSecurityMedium : kSecurityLow, 0};
    if (::setsockopt(fd.get(), kSolBluetooth, kBtSecurity, &security, sizeof security) < 0)
        fail(QStringLiteral("RFCOMM security"), errno);
    SockaddrRc sa{};
    sa.family = AF_BLUETOOTH;
    const auto bd = parseAddress(address);
    std::memcpy(sa.bdaddr, bd.data(), 6);
    sa.channel = std::uint8_t(channel);
    connectBounded(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa, timeoutMs, cancel,
                   QStringLiteral("RFCOMM connect"));
    // Until this point an exception closes the socket through Fd; from here on the caller must
    // close it.
    return fd.release();
}

}  // namespace platform::bluez

// converter-sim: the simulated converter on a Unix socket, one client at a time, in real time.
//   converter-sim SOCKET_PATH
// The configurator reaches it with CONVERTER_LINK=unix:SOCKET_PATH.
// SIGUSR1 makes the converter drop the link as a real one does when it goes out of range: it
// closes its side and stays away (no socket to connect to) for a few seconds, then comes back.
// SIGINT and SIGTERM end it.
#include "platform/errors.h"
#include "sim/unix_server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
std::atomic<bool> stopping{false};
std::atomic<bool> dropRequested{false};
constexpr auto kAway = std::chrono::seconds(3);

void awayFor(std::chrono::steady_clock::duration span)
{
    const auto until = std::chrono::steady_clock::now() + span;
    while (!stopping && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: converter-sim SOCKET_PATH\n");
        return 2;
    }
    // No SA_RESTART: a signal must end the blocking accept.
    struct sigaction action {};
    action.sa_handler = [](int) { stopping = true; };
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction drop {};
    drop.sa_handler = [](int) { dropRequested = true; };
    sigaction(SIGUSR1, &drop, nullptr);

    const QString path = QString::fromLocal8Bit(argv[1]);
    sim::SimConverter converter;
    while (!stopping) {
        int listener = -1;
        try {
            listener = sim::listenUnixSocket(path);
        } catch (const platform::Exception& e) {
            std::fprintf(stderr, "converter-sim: %s\n", e.what());
            return 1;
        }
        std::printf("converter-sim: listening on %s\n", argv[1]);
        std::fflush(stdout);
        bool away = false;
        while (!stopping && !away) {
            dropRequested = false;  // a drop asked for while nobody was connected has nothing to drop
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            away = sim::serveConnection(client, converter, stopping, &dropRequested) == sim::ServeEnd::LinkBroken;
            ::close(client);
        }
        ::close(listener);
        ::unlink(argv[1]);
        if (away) {
            std::printf("converter-sim: link dropped, away for a while\n");
            std::fflush(stdout);
            awayFor(kAway);
        }
    }
    return 0;
}

// converter-sim: the simulated converter on a Unix socket, one client at a time, in real time.
//   converter-sim SOCKET_PATH
// The configurator reaches it with CONVERTER_LINK=unix:SOCKET_PATH.
#include "platform/errors.h"
#include "sim/unix_server.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::atomic<bool> stopping{false};
}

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

    const QString path = QString::fromLocal8Bit(argv[1]);
    int listener = -1;
    try {
        listener = sim::listenUnixSocket(path);
    } catch (const platform::Exception& e) {
        std::fprintf(stderr, "converter-sim: %s\n", e.what());
        return 1;
    }
    std::printf("converter-sim: listening on %s\n", argv[1]);
    std::fflush(stdout);
    sim::SimConverter converter;
    while (!stopping) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        sim::serveConnection(client, converter, stopping);
        ::close(client);
    }
    ::close(listener);
    ::unlink(argv[1]);
    return 0;
}

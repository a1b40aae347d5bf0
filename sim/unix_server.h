#pragma once
// The simulated converter served over a stream socket in real time (the converter-sim program).
#include "sim/sim_converter.h"

#include <QString>
#include <atomic>

namespace sim {

// A listening Unix socket at `path` (a stale socket file there is replaced); raises platform::Exception.
int listenUnixSocket(const QString& path);

enum class ServeEnd { PeerLeft, LinkBroken, Stopped };

// Serves `converter` on the connected descriptor until the peer leaves, the link breaks (by the
// fault script, or because `drop` was set: the converter drops its side, which the caller then
// closes), or `stop` is set. Does not close the descriptor.
ServeEnd serveConnection(int fd, SimConverter& converter, const std::atomic<bool>& stop,
                         std::atomic<bool>* drop = nullptr);

}  // namespace sim

#pragma once
// The simulated converter served over a stream socket in real time (the converter-sim program).
#include "sim/sim_converter.h"

#include <QString>
#include <atomic>

namespace sim {

// A listening Unix socket at `path` (a stale socket file there is replaced); raises platform::Exception.
int listenUnixSocket(const QString& path);

// Serves `converter` on the connected descriptor until the peer leaves, the fault script breaks
// the link, or `stop` is set. Does not close the descriptor.
void serveConnection(int fd, SimConverter& converter, const std::atomic<bool>& stop);

}  // namespace sim

// The event loops of radio-sim: a simulated radio answering on a pty, or two
// transparent radios joined by a simulated air link. Each runs until stopFd becomes
// readable (the signal handler writes to it) or, with the lifeline, stdin ends.
// The device names go to stdout first, one a line, flushed at once.
#pragma once

#include <cstdio>

#include "sim/SimHostOptions.h"

namespace srdo {

// Throws std::runtime_error when a pty or a link name cannot be made.
int runRadioSim(const SimOptions& opts, int stopFd, std::FILE* out);
int runAirLinkSim(const SimOptions& opts, int stopFd, std::FILE* out);

}  // namespace srdo

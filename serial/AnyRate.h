// Baud rates beyond the termios speed codes, through termios2 and BOTHER (Linux). Apart
// from PosixSerialPort because the kernel's termios2 header cannot be included beside
// <termios.h>.
#pragma once

#include <cstdint>
#include <optional>

namespace srdo {

// Asks the driver of terminal fd for baud in both directions. False with errno set when
// the call failed.
bool setAnyRate(int fd, std::uint32_t baud);
// The output rate the driver of fd holds now; nothing when it cannot be read.
std::optional<std::uint32_t> anyRate(int fd);

}  // namespace srdo

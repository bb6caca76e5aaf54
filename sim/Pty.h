// One pseudo-terminal pair of radio-sim: the master it talks on and the slave device the
// PC opens as its serial port. radio-sim keeps a slave descriptor of its own so that the
// line stays up, with its settings, while the PC closes and reopens the port; and since
// a pty keeps the exclusive-open mark after its last user closed it, radio-sim clears
// the mark whenever the PC closes the slave, so that the PC can open it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/SerialPort.h"

namespace srdo {

class Pty {
public:
    // Opens the pair; the slave starts raw at 9600 baud, 8 data bits, no parity.
    // Throws std::runtime_error when the system has no pty to give.
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }
    // Descriptor that becomes readable when the PC opens or closes the slave; -1 if
    // the system cannot tell.
    int watchFd() const { return watch_; }
    // Call when watchFd() is readable: after a close, the slave is made openable again.
    void onWatchEvent();

    // The line settings the PC programmed on the slave. A pty shows the baud rate and
    // the odd-parity bit but never the parity-enable bit: parity reads Odd or None.
    LineSettings pcSettings() const;

    // Non-blocking: the bytes the PC wrote (0 when none), and how many of data the
    // line took (0 when the PC is not reading and its queue is full).
    std::size_t read(std::uint8_t* buf, std::size_t n);
    std::size_t write(const std::uint8_t* data, std::size_t n);

private:
    int master_ = -1;
    int slave_ = -1;  // our own, never read
    int watch_ = -1;
    std::string slavePath_;
};

// A symbolic link to a pty slave under a name of the user's choosing (--link PATH).
// A stale symbolic link is replaced; any other file in the way is refused. The link is
// removed again on destruction, if it still points where we put it.
class PtyLinkName {
public:
    // Throws std::runtime_error with the reason when the link cannot be made.
    PtyLinkName(std::string path, std::string target);
    ~PtyLinkName();
    PtyLinkName(const PtyLinkName&) = delete;
    PtyLinkName& operator=(const PtyLinkName&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string target_;
};

}  // namespace srdo

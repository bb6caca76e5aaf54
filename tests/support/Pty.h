// A pseudo-terminal pair for the tests and benchmarks: the program under test opens the
// slave by its path, the test works the master (non-blocking). Both descriptors are
// close-on-exec, so a child process started meanwhile holds neither; closing the
// master is a hang-up (a USB adapter pulled out).
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

namespace srdo::testsupport {

class Pty {
public:
    using Bytes = std::vector<std::uint8_t>;

    Pty();
    ~Pty() { hangUp(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& path() const { return path_; }
    int master() const { return master_; }
    int slave() const { return slave_; }

    // Lets go of the slave: the line then lives while the program holds it.
    void closeSlave();
    // Closes both ends.
    void hangUp();

    // Writes all of data to the master, waiting while the line is full; false when
    // nothing could be written for timeoutMs.
    bool write(const Bytes& data, int timeoutMs = 5000);
    // What the other end wrote: until n bytes came or none came for quietMs.
    Bytes read(std::size_t n, int quietMs = 1000);
    // What the other end wrote and waits at the master now.
    Bytes readWaiting();
    // The slave's line as the master sees it (baud and PARODD; a pty hides PARENB).
    termios slaveTermios() const;
    // Bytes written to the master that wait for the slave's reader.
    int waitingAtSlave() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace srdo::testsupport

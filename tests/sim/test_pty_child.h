// Helpers of the radio-sim integration tests: the built radio-sim as a child process
// (tests/support) whose stdout we read line by line, and a PC-side serial line on its
// pty, opened raw with termios. All waits are bounded by poll() time-outs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace srdo::simtest {

using Bytes = std::vector<std::uint8_t>;

// radio-sim as a child process with its stdin as a lifeline; its stdout read line by line.
class SimChild : public testsupport::ChildProcess {
public:
    explicit SimChild(const std::vector<std::string>& args)
        : ChildProcess(testsupport::builtProgram("radio-sim"), args, {.stdinPipe = true}) {}

    // The next line of its stdout, without the newline; empty at the end or time-out.
    std::string line(int timeoutMs = 3000) { return nextLine(timeoutMs); }
    // Sends sig (0: none), waits for the exit and gives the rest of its stdout; status
    // gets the exit status, or -1 when it did not exit in time.
    std::string finish(int sig, int& status, int timeoutMs = 3000) {
        status = ChildProcess::finish(sig, timeoutMs);
        return untakenOut();
    }
};

enum class PcParity { None, Odd, Even };

// The PC's end of the line: the pty slave opened raw at a baud rate and parity.
class PcLine {
public:
    PcLine(const std::string& path, speed_t speed, PcParity parity = PcParity::None) {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
        if (parity != PcParity::None) t.c_cflag |= PARENB | (parity == PcParity::Odd ? PARODD : 0);
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~PcLine() {
        if (fd_ >= 0) close(fd_);
    }
    PcLine(const PcLine&) = delete;
    PcLine& operator=(const PcLine&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool send(const Bytes& b) {
        return write(fd_, b.data(), b.size()) == static_cast<ssize_t>(b.size());
    }
    bool send(const std::string& s) { return send(Bytes(s.begin(), s.end())); }

    // What arrives, chunk by chunk as each read finds it, until n bytes came or no byte
    // came for quietMs.
    std::vector<Bytes> receiveChunks(std::size_t n, int quietMs = 1000) {
        std::vector<Bytes> chunks;
        std::size_t total = 0;
        while (total < n) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0) break;
            std::uint8_t buf[256];
            const ssize_t got = read(fd_, buf, sizeof buf);
            if (got <= 0) break;
            chunks.emplace_back(buf, buf + got);
            total += static_cast<std::size_t>(got);
        }
        return chunks;
    }
    Bytes receive(std::size_t n, int quietMs = 1000) {
        Bytes all;
        for (const Bytes& c : receiveChunks(n, quietMs)) all.insert(all.end(), c.begin(), c.end());
        return all;
    }

private:
    int fd_ = -1;
};

}  // namespace srdo::simtest

// Helpers of the radio-sim integration tests: the built radio-sim as a child process
// whose stdout we read line by line, and a PC-side serial line on its pty, opened raw
// with termios. All waits are bounded by poll() time-outs and end as soon as data comes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace srdo::simtest {

using Bytes = std::vector<std::uint8_t>;

inline const std::string kRadioSim = SRDO_BIN_DIR "/radio-sim";

class SimChild {
public:
    explicit SimChild(const std::vector<std::string>& args) {
        int out[2];
        int in[2];
        if (pipe(out) != 0 || pipe(in) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
        for (int fd : {out[0], out[1], in[0], in[1]}) posix_spawn_file_actions_addclose(&fa, fd);
        std::vector<std::string> all{kRadioSim};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, kRadioSim.c_str(), &fa, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        close(in[0]);
        out_ = out[0];
        in_ = in[1];
    }
    ~SimChild() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (in_ >= 0) close(in_);
    }
    SimChild(const SimChild&) = delete;
    SimChild& operator=(const SimChild&) = delete;

    bool started() const { return pid_ > 0; }

    // The next line of its stdout, without the newline; empty at the end or time-out.
    std::string line(int timeoutMs = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            if (!fill(end)) return {};
        }
    }
    // Ends its standard input (the lifeline).
    void closeStdin() {
        close(in_);
        in_ = -1;
    }
    // Sends sig (0: none), waits for the exit and gives the rest of its stdout; status
    // gets the exit status, or -1 when it did not exit in time.
    std::string finish(int sig, int& status, int timeoutMs = 3000) {
        if (sig) kill(pid_, sig);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (fill(end)) {
        }
        status = -1;
        int ws = 0;
        for (;;) {
            if (waitpid(pid_, &ws, WNOHANG) == pid_) {
                pid_ = -1;
                status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
                break;
            }
            if (std::chrono::steady_clock::now() > end) break;
            poll(nullptr, 0, 5);
        }
        std::string rest;
        rest.swap(buffer_);
        return rest;
    }

private:
    // Reads what comes before end; false at the end of the output or the time-out.
    bool fill(std::chrono::steady_clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[512];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    std::string buffer_;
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

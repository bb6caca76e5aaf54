// Helpers of the srdo-cli tests: a built program as a child process whose stdout and
// stderr are collected, radio-sim started on a fresh pty, and a pty pair whose master
// end the test writes and reads. Every wait is bounded and ends as soon as the awaited
// output or exit comes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace srdo::clitest {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

inline const std::string kCli = SRDO_BIN_DIR "/srdo-cli";
inline const std::string kRadioSim = SRDO_BIN_DIR "/radio-sim";

class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args) {
        int out[2];
        int err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&fa, err[1], STDERR_FILENO);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        close(err[1]);
        fds_[0] = out[0];
        fds_[1] = err[0];
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& out() const { return text_[0]; }
    const std::string& err() const { return text_[1]; }

    // Collects output until pred() holds; false when the output ended or time ran out first.
    bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred())
            if (!collect(end)) return pred();
        return true;
    }
    bool waitForErr(const std::string& text, int timeoutMs) {
        return waitFor([&] { return err().find(text) != std::string::npos; }, timeoutMs);
    }
    // The first line of stdout, without its newline; empty when none came in time.
    std::string firstLine(int timeoutMs = 3000) {
        waitFor([&] { return out().find('\n') != std::string::npos; }, timeoutMs);
        const auto nl = out().find('\n');
        return nl == std::string::npos ? std::string() : out().substr(0, nl);
    }

    // Sends sig (0: none), collects the rest of the output and waits for the exit.
    // Gives the exit status, 128 + the signal for a killed child, -1 when it did not
    // end in time.
    int finish(int sig = 0, int timeoutMs = 30000) {
        if (pid_ <= 0) return -1;
        if (sig) kill(pid_, sig);
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (collect(end)) {
        }
        for (;;) {
            int ws = 0;
            if (waitpid(pid_, &ws, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
            }
            if (Clock::now() > end) return -1;
            poll(nullptr, 0, 5);
        }
    }

private:
    // Reads what either pipe has before end; false once both ended or time ran out.
    bool collect(Clock::time_point end) {
        pollfd p[2];
        int n = 0;
        int which[2];
        for (int i = 0; i < 2; ++i)
            if (fds_[i] >= 0) {
                p[n] = {fds_[i], POLLIN, 0};
                which[n++] = i;
            }
        if (n == 0) return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || poll(p, static_cast<nfds_t>(n), static_cast<int>(left)) <= 0) return false;
        for (int k = 0; k < n; ++k) {
            if (!p[k].revents) continue;
            char buf[65536];
            const ssize_t got = read(p[k].fd, buf, sizeof buf);
            if (got > 0) {
                text_[which[k]].append(buf, static_cast<std::size_t>(got));
            } else {
                close(fds_[which[k]]);
                fds_[which[k]] = -1;
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int fds_[2] = {-1, -1};
    std::string text_[2];
};

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// srdo-cli with args, to its end.
inline CliRun runCli(const std::vector<std::string>& args, int timeoutMs = 30000) {
    Child c(kCli, args);
    CliRun r;
    r.status = c.finish(0, timeoutMs);
    r.out = c.out();
    r.err = c.err();
    return r;
}

// radio-sim with args; device() is the first line it printed (a pty slave or the
// first --link name).
class RadioSim : public Child {
public:
    explicit RadioSim(const std::vector<std::string>& args)
        : Child(kRadioSim, args), device_(firstLine()) {}
    const std::string& device() const { return device_; }

private:
    std::string device_;
};

// A pseudo-terminal pair: srdo-cli opens the slave by its path, the test works the master
// (non-blocking). The test keeps the slave open too, so that the line never hangs up.
class PtyPair {
public:
    PtyPair() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        path_ = ttyname(slave_);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Writes all of data to the master, waiting while the line is full; false when
    // nothing could be written for timeoutMs.
    bool write(const Bytes& data, int timeoutMs = 5000) {
        std::size_t off = 0;
        while (off < data.size()) {
            const ssize_t n = ::write(master_, data.data() + off, data.size() - off);
            if (n > 0) {
                off += static_cast<std::size_t>(n);
                continue;
            }
            pollfd p{master_, POLLOUT, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return false;
        }
        return true;
    }
    // What the other end wrote: until n bytes came or none came for quietMs.
    Bytes read(std::size_t n, int quietMs = 1000) {
        Bytes all;
        while (all.size() < n) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0) break;
            std::uint8_t buf[4096];
            const ssize_t got = ::read(master_, buf, sizeof buf);
            if (got <= 0) break;
            all.insert(all.end(), buf, buf + got);
        }
        return all;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

inline Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace srdo::clitest

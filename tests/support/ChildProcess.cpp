/*
 * Spawns a program and gathers what it prints. collect() does the reading for all the waits:
 * waitFor, firstLine, nextLine and finish call it, directly or through one another, then look at
 * the text it has appended. Output is thus read only while a caller waits. A descriptor of -1
 * marks a pipe that is closed or was not asked for, and a pid_ of -1 a child that did not start or
 * has been reaped.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

extern char** environ;

namespace srdo::testsupport {

std::string builtProgram(const std::string& name) {
    return std::string(SRDO_BIN_DIR) + "/" + name;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args)
    : ChildProcess(program, args, Options{}) {}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           Options options) {
    // Close-on-exec: only the duplicates on 0, 1 and 2 reach the child.
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (!options.mergeStderr && pipe2(err, O_CLOEXEC) != 0) return;
    if (options.stdinPipe && pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    // Merged, 1 and 2 are the same write end, so both streams land in text_[0] in the order
    // written and err() stays empty.
    posix_spawn_file_actions_adddup2(&fa, options.mergeStderr ? out[1] : err[1], STDERR_FILENO);
    if (options.stdinPipe) posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    // The pointers lead into the strings of all, which must not grow from here until the spawn is
    // done.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The child's ends must be closed here: while this process held a write end, reading would not
    // see the end of the output.
    for (int fd : {out[1], err[1], in[0]})
        if (fd >= 0) close(fd);
    fds_[0] = out[0];
    fds_[1] = err[0];
    stdin_ = in[1];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        // SIGKILL cannot be caught, so the wait below needs no time limit. It also keeps a zombie
        // from staying behind.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {fds_[0], fds_[1], stdin_})
        if (fd >= 0) close(fd);
}

bool ChildProcess::waitFor(const std::function<bool()>& pred, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The predicate is asked before the first read, so text gathered earlier counts.
    while (!pred())
        if (!collect(end)) return pred();
    return true;
}

bool ChildProcess::waitForErr(const std::string& text, int timeoutMs) {
    return waitFor([&] { return err().find(text) != std::string::npos; }, timeoutMs);
}

std::string ChildProcess::firstLine(int timeoutMs) {
    waitFor([&] { return out().find('\n') != std::string::npos; }, timeoutMs);
    const auto nl = out().find('\n');
    return nl == std::string::npos ? std::string() : out().substr(0, nl);
}

std::string ChildProcess::nextLine(int timeoutMs) {
    // The search starts behind the lines already taken. With "ab\ncd\n", the first call finds 2,
    // gives "ab" and sets taken_ to 3; the second finds 5 and gives "cd".
    waitFor([&] { return out().find('\n', taken_) != std::string::npos; }, timeoutMs);
    const auto nl = out().find('\n', taken_);
    // An unfinished line stays untaken and can still be completed by later output.
    if (nl == std::string::npos) return {};
    std::string line = out().substr(taken_, nl - taken_);
    taken_ = nl + 1;
    return line;
}

void ChildProcess::closeStdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
}

int ChildProcess::finish(int sig, int timeoutMs) {
    if (pid_ <= 0) return -1;
    if (sig) kill(pid_, sig);
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Drain before waiting for the exit: a child blocked on a full pipe would not get to its end.
    while (collect(end)) {
    }
    for (;;) {
        int ws = 0;
        if (waitpid(pid_, &ws, WNOHANG) == pid_) {
            pid_ = -1;
            // An exit with 3 gives 3, a death by SIGTERM (15) gives 143.
            return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        }
        // pid_ is kept on a time-out, so finish can be called again and the destructor still kills
        // the child.
        if (Clock::now() > end) return -1;
        poll(nullptr, 0, 5);
    }
}

bool ChildProcess::collect(Clock::time_point end) {
    pollfd p[2];
    int n = 0;
    // Maps a poll slot back to its stream: once stdout has ended, slot 0 is stderr and which[0] is
    // 1.
    int which[2];
    for (int i = 0; i < 2; ++i)
        if (fds_[i] >= 0) {
            p[n] = {fds_[i], POLLIN, 0};
            which[n++] = i;
        }
    if (n == 0) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // The check of left also keeps a negative time from poll, which would take it as no limit.
    if (left <= 0 || poll(p, static_cast<nfds_t>(n), static_cast<int>(left)) <= 0) return false;
    for (int k = 0; k < n; ++k) {
        // A hang-up may come without POLLIN, so any event leads to a read, which then gives 0 and
        // retires the pipe.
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

}  // namespace srdo::testsupport

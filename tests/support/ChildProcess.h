// A built program as a child process, for the tests and benchmarks: its stdout and
// stderr are collected through close-on-exec pipes (so no other child holds them open),
// its stdin is ours or a pipe of its own. Every wait is bounded and ends as soon as the
// awaited output or exit comes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace srdo::testsupport {

// The path of a program built beside the tests (build/bin).
std::string builtProgram(const std::string& name);

class ChildProcess {
public:
    struct Options {
        bool stdinPipe = false;    // stdin a pipe that closeStdin() ends (else ours)
        bool mergeStderr = false;  // stderr into the stdout pipe
    };

    // program: a path, or a name looked up in PATH.
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ChildProcess(const std::string& program, const std::vector<std::string>& args, Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const std::string& out() const { return text_[0]; }
    const std::string& err() const { return text_[1]; }

    // Collects output until pred() holds; false when the output ended or time ran out first.
    bool waitFor(const std::function<bool()>& pred, int timeoutMs);
    bool waitForErr(const std::string& text, int timeoutMs);
    // The first line of stdout, without its newline; empty when none came in time.
    std::string firstLine(int timeoutMs = 3000);
    // The next line of stdout not yet taken by nextLine, without its newline; empty at
    // the end of the output or the time-out.
    std::string nextLine(int timeoutMs = 3000);
    // What stdout holds beyond the lines nextLine took.
    std::string untakenOut() const { return text_[0].substr(taken_); }

    // Ends its standard input (with Options::stdinPipe).
    void closeStdin();
    // Sends sig (0: none), collects the rest of the output and waits for the exit.
    // Gives the exit status, 128 + the signal for a killed child, -1 when it did not
    // end in time.
    int finish(int sig = 0, int timeoutMs = 30000);

private:
    using Clock = std::chrono::steady_clock;
    // Reads what either pipe has before end; false once both ended or time ran out.
    bool collect(Clock::time_point end);

    pid_t pid_ = -1;
    int fds_[2] = {-1, -1};
    int stdin_ = -1;
    std::string text_[2];
    std::size_t taken_ = 0;
};

// radio-sim with args; device() is the first line it printed (a pty slave or the
// first --link name).
class RadioSimProcess : public ChildProcess {
public:
    explicit RadioSimProcess(const std::vector<std::string>& args)
        : ChildProcess(builtProgram("radio-sim"), args), device_(firstLine()) {}
    const std::string& device() const { return device_; }

private:
    std::string device_;
};

}  // namespace srdo::testsupport

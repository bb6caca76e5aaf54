// Bad port paths, as a user meets them: the port dialog's OK and srdo-cli, given a path
// that is missing, /dev/null, a regular file, a device the user may not open (run as an
// unprivileged user: root would pass), or a device another srdo-cli holds. Each must say
// so clearly and open nothing: no port, no descriptor left over, no timer switched, the
// dialog still up for another choice; srdo-cli ends with status 1 and the message.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/faults/FaultRig.h"

namespace srdo::faults {
namespace {

constexpr uid_t kNobody = 65534;

// A program run to its end: exit status and everything it printed.
struct Finished {
    int status = -1;
    std::string output;
};

// Reads what fd gives until end of file or the deadline.
std::string readUntilEnd(int fd, std::chrono::steady_clock::time_point deadline,
                         const std::string& stopAt = {}) {
    std::string out;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return out;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return out;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
        if (!stopAt.empty() && out.find(stopAt) != std::string::npos) return out;
    }
}

// Starts argv with stdout and stderr into one pipe; runAs: an unprivileged user id.
pid_t start(const std::vector<std::string>& argv, int& outFd,
            std::optional<uid_t> runAs = std::nullopt) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> args = argv;
    if (runAs) {
        const std::string id = std::to_string(*runAs);
        args.insert(args.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        std::vector<char*> cargs;
        for (std::string& a : args) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        execvp(cargs[0], cargs.data());
        _exit(127);
    }
    ::close(fds[1]);
    outFd = fds[0];
    return pid;
}

Finished run(const std::vector<std::string>& argv, std::optional<uid_t> runAs = std::nullopt) {
    int fd = -1;
    const pid_t pid = start(argv, fd, runAs);
    Finished f;
    f.output = readUntilEnd(fd, std::chrono::steady_clock::now() + std::chrono::seconds(20));
    ::close(fd);
    int st = 0;
    waitpid(pid, &st, 0);
    f.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return f;
}

// The device paths of the cases, made anew for each run.
class BadPaths {
public:
    BadPaths() {
        char tmpl[] = "/tmp/srdo-badports-XXXXXX";
        dir_ = mkdtemp(tmpl) ? tmpl : "/tmp";
        std::ofstream(dir_ + "/regular-file") << "not a serial port\n";
    }
    ~BadPaths() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string missing() const { return dir_ + "/no-such-device"; }
    std::string regularFile() const { return dir_ + "/regular-file"; }

private:
    std::string dir_;
};

// The port dialog's OK on path: what was wrong with it, or nothing.
std::string dialogRefuses(const std::string& path, Msg expect) {
    std::ostringstream why;
    const int fdsBefore = openFdCount();
    {
        PtyStation st(path);
        st.host.showWindow(Win::Serial_Form);
        const std::string panel3 = st.host.text(ctl::form1::StatusPanel(3));
        st.openWithDialog(1, 0);
        if (st.host.shown.size() != 1 || st.host.shown[0].id != expect)
            why << "not the message \"" << messageText(expect, true, path) << "\"; ";
        else if (expect == Msg::PermissionDenied && st.host.shown[0].arg != path)
            why << "the message names " << st.host.shown[0].arg << "; ";
        if (st.port.isOpen()) why << "a port is open; ";
        if (st.host.timerOn(TimerId::Timer_RecData)) why << "the receive poll was switched on; ";
        if (!st.host.windowVisible(Win::Serial_Form)) why << "the dialog closed; ";
        if (st.host.text(ctl::form1::StatusPanel(3)) != panel3) why << "panel 3 changed; ";
    }
    if (openFdCount() != fdsBefore) why << "a descriptor was left open; ";
    return why.str();
}

// The same as an unprivileged user, in a child process of our own.
std::string dialogRefusesAsNobody(const std::string& path, Msg expect) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string why;
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            why = "could not become unprivileged";
        else
            why = dialogRefuses(path, expect);
        [[maybe_unused]] const ssize_t w = ::write(fds[1], why.data(), why.size());
        _exit(0);
    }
    ::close(fds[1]);
    std::string why =
        readUntilEnd(fds[0], std::chrono::steady_clock::now() + std::chrono::seconds(20));
    ::close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st)) why += "the unprivileged check died; ";
    return why;
}

// srdo-cli send on path: status 1 and the message, nothing sent.
std::string cliRefuses(const std::string& path, Msg expect,
                       std::optional<uid_t> runAs = std::nullopt) {
    const Finished f = run({SRDO_BIN_DIR "/srdo-cli", "--port", path, "send", "hello"}, runAs);
    std::ostringstream why;
    if (f.status != 1) why << "srdo-cli ended with status " << f.status << "; ";
    if (f.output.find(messageText(expect, true, path)) == std::string::npos)
        why << "srdo-cli said \"" << f.output << "\"; ";
    if (f.output.find("TX :") != std::string::npos) why << "srdo-cli sent something; ";
    return why.str();
}

TEST(BadPorts, EachPathIsRefusedWithAClearMessageAndNothingOpened) {
    Tally tally("bad port paths");
    BadPaths paths;
    const struct {
        const char* name;
        std::string path;
        Msg expect;
    } cases[] = {
        {"missing", paths.missing(), Msg::PortOpenError},
        {"/dev/null", "/dev/null", Msg::PortOpenError},
        {"regular file", paths.regularFile(), Msg::PortOpenError},
    };
    for (const auto& c : cases) {
        tally.add(std::string(c.name) + " (dialog)", dialogRefuses(c.path, c.expect));
        tally.add(std::string(c.name) + " (srdo-cli)", cliRefuses(c.path, c.expect));
    }

    // A device the user may not open. Root passes any permission, so this runs as an
    // unprivileged user: a pty slave of ours with mode 0600 stands for a tty of the
    // dialout group.
    if (geteuid() == 0) {
        PtyLine line;
        chmod(line.path().c_str(), 0600);
        tally.add("no permission (dialog)",
                  dialogRefusesAsNobody(line.path(), Msg::PermissionDenied));
        tally.add("no permission (srdo-cli)",
                  cliRefuses(line.path(), Msg::PermissionDenied, kNobody));
    } else {
        std::printf(
            "bad port paths: not root, the permission case needs a device of another user: "
            "skipped\n");
    }

    // A device another instance holds: srdo-cli monitoring it.
    {
        PtyLine line;
        int outFd = -1;
        const pid_t holder = start(
            {SRDO_BIN_DIR "/srdo-cli", "--port", line.path(), "monitor", "--seconds", "30"}, outFd);
        const std::string said = readUntilEnd(
            outFd, std::chrono::steady_clock::now() + std::chrono::seconds(10), "Monitoring");
        if (said.find("Monitoring") == std::string::npos) {
            tally.add("held by another instance", "the holding srdo-cli did not start: " + said);
        } else {
            tally.add("held by another instance (dialog)",
                      dialogRefuses(line.path(), Msg::PortOpenError));
            tally.add("held by another instance (srdo-cli)",
                      cliRefuses(line.path(), Msg::PortOpenError));
        }
        kill(holder, SIGTERM);
        readUntilEnd(outFd, std::chrono::steady_clock::now() + std::chrono::seconds(10));
        ::close(outFd);
        waitpid(holder, nullptr, 0);
    }
}

}  // namespace
}  // namespace srdo::faults

// Bad port paths, as a user meets them: the port dialog's OK and srdo-cli, given a path
// that is missing, /dev/null, a regular file, a folder, a device the user may not open
// (run as an unprivileged user: root would pass), or a device another srdo-cli holds.
// Each must say so clearly and open nothing: no port, no descriptor left over, no timer
// switched, the dialog still up for another choice; srdo-cli ends with status 1, the
// message and the cause (which process holds the device, which group to join), and it
// never tries a device it was not given.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "serial/PortErrorText.h"
#include "serial/PortHolder.h"
#include "tests/faults/FaultRig.h"
#include "tests/support/ChildProcess.h"

namespace srdo::faults {
namespace {

using faults::PrintTo;
constexpr uid_t kNobody = 65534;

// A program run to its end: exit status and everything it printed.
struct Finished {
    int status = -1;
    std::string output;
};

// Reads what fd gives until end of file or the deadline.
std::string readUntilEnd(int fd, std::chrono::steady_clock::time_point deadline) {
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
    }
}

// argv run to its end with stdout and stderr together; runAs: an unprivileged user id.
Finished run(const std::vector<std::string>& argv, std::optional<uid_t> runAs = std::nullopt) {
    std::vector<std::string> args = argv;
    if (runAs) {
        const std::string id = std::to_string(*runAs);
        args.insert(args.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    }
    const std::string program = args.front();
    args.erase(args.begin());
    testsupport::ChildProcess child(program, args, {.mergeStderr = true});
    Finished f;
    f.status = child.finish(0, 20000);
    f.output = child.out();
    return f;
}

enum class BadPath { Missing, DevNull, RegularFile, Folder, Socket };

// The device paths of the cases, made anew for each run.
class BadPaths {
public:
    BadPaths() {
        char tmpl[] = "/tmp/srdo-badports-XXXXXX";
        dir_ = mkdtemp(tmpl) ? tmpl : "/tmp";
        std::ofstream(dir_ + "/regular-file") << "not a serial port\n";
        // A bound unix socket stays a socket in the file system after its descriptor goes.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket().c_str());
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
            ADD_FAILURE() << "no socket at " << socket();
        if (fd >= 0) ::close(fd);
    }
    ~BadPaths() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string missing() const { return dir_ + "/no-such-device"; }
    std::string regularFile() const { return dir_ + "/regular-file"; }
    std::string socket() const { return dir_ + "/socket"; }
    std::string path(BadPath which) const {
        switch (which) {
            case BadPath::Missing:
                return missing();
            case BadPath::DevNull:
                return "/dev/null";
            case BadPath::RegularFile:
                return regularFile();
            case BadPath::Folder:
                return dir_;
            case BadPath::Socket:
                return socket();
        }
        return {};
    }

private:
    std::string dir_;
};

// The port dialog's OK on path: what was wrong with it, or nothing. A text, not gtest
// failures, because the unprivileged case runs it in a forked child.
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
        if (st.host.timerOn(TimerId::ReceivePoll)) why << "the receive poll was switched on; ";
        if (!st.host.windowVisible(Win::Serial_Form)) why << "the dialog closed; ";
        if (st.host.text(ctl::form1::StatusPanel(3)) != panel3) why << "panel 3 changed; ";
    }
    if (openFdCount() != fdsBefore) why << "a descriptor was left open; ";
    return why.str();
}

// The same as an unprivileged user, in a child process of our own.
std::string dialogRefusesAsNobody(const std::string& path, Msg expect) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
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

// srdo-cli send on path: status 1, the message and the cause, nothing sent.
Finished expectCliRefuses(const std::string& path, Msg expect,
                          std::optional<uid_t> runAs = std::nullopt,
                          const std::string& cause = {}) {
    const Finished f =
        run({testsupport::builtProgram("srdo-cli"), "--port", path, "send", "hello"}, runAs);
    EXPECT_EQ(f.status, 1) << "srdo-cli's exit status";
    EXPECT_NE(f.output.find(messageText(expect, true, path)), std::string::npos)
        << "srdo-cli said \"" << f.output << "\"";
    EXPECT_NE(f.output.find(cause), std::string::npos)
        << "srdo-cli did not say \"" << cause << "\" but \"" << f.output << "\"";
    EXPECT_EQ(f.output.find("TX :"), std::string::npos) << "srdo-cli sent something";
    return f;
}

struct BadPathCase {
    std::string name;
    BadPath path;
    Txt cause;  // what srdo-cli says is wrong with it
};

const BadPathCase kBadPaths[] = {
    {"missing", BadPath::Missing, Txt::PortAbsent},
    {"/dev/null", BadPath::DevNull, Txt::PortNotSerial},
    {"regular file", BadPath::RegularFile, Txt::PortNotSerial},
    {"folder", BadPath::Folder, Txt::PortNotSerial},
    {"socket", BadPath::Socket, Txt::PortNotSerial},
};

std::string causeOf(const BadPathCase& c, const std::string& path, bool english = true) {
    return fillText(text(c.cause, english), {path});
}

class BadPorts : public ::testing::TestWithParam<BadPathCase> {
protected:
    BadPaths paths;
};

TEST_P(BadPorts, TheDialogRefusesThePathClearlyAndOpensNothing) {
    const std::string path = paths.path(GetParam().path);
    SCOPED_TRACE(GetParam().name + " (dialog): " + path);
    EXPECT_EQ(dialogRefuses(path, Msg::PortOpenError), "");
}

TEST_P(BadPorts, SrdoCliRefusesThePathClearlyAndSendsNothing) {
    const std::string path = paths.path(GetParam().path);
    SCOPED_TRACE(GetParam().name + " (srdo-cli): " + path);
    expectCliRefuses(path, Msg::PortOpenError, std::nullopt, causeOf(GetParam(), path));
}

// read finds the radio on the ports it was given and on no other: a bad path is told at
// once, without probing any device of the machine.
TEST_P(BadPorts, SrdoCliReadSaysAtOnceWhatIsWrongAndProbesNothing) {
    const std::string path = paths.path(GetParam().path);
    SCOPED_TRACE(GetParam().name + " (srdo-cli read): " + path);
    for (const bool english : {true, false}) {
        const Finished f = run({testsupport::builtProgram("srdo-cli"), "--language",
                                english ? "en" : "zh", "--port", path, "read"});
        EXPECT_EQ(f.status, 1);
        EXPECT_NE(f.output.find(causeOf(GetParam(), path, english)), std::string::npos) << f.output;
        EXPECT_NE(f.output.find(messageText(Msg::NoIdlePort, english)), std::string::npos)
            << f.output;
        EXPECT_EQ(f.output.find(text(Txt::ConnectCaption, english)), std::string::npos)
            << "srdo-cli probed a device: " << f.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, BadPorts, ::testing::ValuesIn(kBadPaths), ByCaseName());

// A device the user may not open. Root passes any permission, so this runs as an
// unprivileged user: a pty slave of ours with mode 0600 stands for a tty of the dialout
// group.
TEST(BadPortPermission, IsToldAsSuchByTheDialogAndSrdoCli) {
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: the permission case needs a device of another user";
    PtyLine line;
    chmod(line.path().c_str(), 0600);
    {
        SCOPED_TRACE("no permission (dialog)");
        EXPECT_EQ(dialogRefusesAsNobody(line.path(), Msg::PermissionDenied), "");
    }
    {
        SCOPED_TRACE("no permission (srdo-cli)");
        // The group that owns the device, and the command that joins it.
        const std::string group = deviceGroup(line.path());
        expectCliRefuses(line.path(), Msg::PermissionDenied, kNobody,
                         line.path() + ": permission denied: join the " + group +
                             " group (sudo usermod -aG " + group + " nobody)");
    }
}

// A device another instance holds: srdo-cli monitoring it.
TEST(BadPortHeld, ByAnotherInstanceIsRefusedByTheDialogAndSrdoCli) {
    PtyLine line;
    testsupport::ChildProcess holder(testsupport::builtProgram("srdo-cli"),
                                     {"--port", line.path(), "monitor", "--seconds", "30"},
                                     {.mergeStderr = true});
    ASSERT_TRUE(
        holder.waitFor([&] { return holder.out().find("Monitoring") != std::string::npos; }, 10000))
        << "the holding srdo-cli did not start: " << holder.out();
    {
        SCOPED_TRACE("held by another instance (dialog)");
        EXPECT_EQ(dialogRefuses(line.path(), Msg::PortOpenError), "");
    }
    {
        SCOPED_TRACE("held by another instance (srdo-cli)");
        // The holder is named by its process id and name.
        const auto held = findPortHolder(line.path());
        ASSERT_TRUE(held);
        EXPECT_EQ(held->name, "srdo-cli");
        expectCliRefuses(
            line.path(), Msg::PortOpenError, std::nullopt,
            line.path() + ": in use by process " + std::to_string(held->pid) + " (srdo-cli)");
    }
    holder.finish(SIGTERM, 10000);
}

}  // namespace
}  // namespace srdo::faults

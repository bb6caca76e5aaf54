// Port errors that name their cause: the error a refused open carries, the process that
// holds a device, rates beyond the speed codes, and the lines a user is told, in both
// languages.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/Texts.h"
#include "serial/AnyRate.h"
#include "serial/PortErrorText.h"
#include "serial/PortHolder.h"
#include "serial/PosixSerialPort.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Pty.h"

namespace srdo {
namespace {

using testsupport::ChildProcess;

// A pty whose slave nobody holds yet: the test keeps only the master.
struct FreePty {
    FreePty() {
        if (!line.ok()) std::abort();
        line.closeSlave();
    }
    const std::string& path() const { return line.path(); }
    testsupport::Pty line;
};

// A process that holds a device, started by a shell that says "held" once it does, until
// its standard input ends. flock(1) opens the device and holds its lock (its command does
// not inherit it); the plain open holds the device without a lock, as a terminal program
// that relies on TIOCEXCL alone does.
const std::string kUntilStdinEnds = "echo held; exec cat >/dev/null";

struct Holder {
    const char* name;  // the command name the holder runs under
    const char* program;
    std::vector<std::string> (*args)(const std::string& path);
};

const Holder kHolders[] = {
    {"flock", "flock",
     [](const std::string& path) {
         return std::vector<std::string>{"-o", path, "sh", "-c", kUntilStdinEnds};
     }},
    // The shell itself holds the device: its reader does not inherit the descriptor, and
    // the shell says "held" under the name it keeps (an exec after the word would race
    // the look at the holder's name).
    {"sh", "sh",
     [](const std::string& path) {
         return std::vector<std::string>{"-c",
                                         "exec 3<>" + path + "; echo held; cat >/dev/null 3<&-"};
     }},
};

TEST(PortHolder, NamesTheProcessHoldingTheDevice) {
    for (const Holder& h : kHolders) {
        SCOPED_TRACE(h.name);
        FreePty pty;
        EXPECT_FALSE(findPortHolder(pty.path())) << "nobody holds it yet";
        ChildProcess holder(h.program, h.args(pty.path()), {.stdinPipe = true});
        ASSERT_EQ(holder.firstLine(10000), "held");
        const auto found = findPortHolder(pty.path());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, h.name);
        EXPECT_GT(found->pid, 0);
        holder.closeStdin();
        EXPECT_EQ(holder.finish(0, 10000), 0);
        EXPECT_FALSE(findPortHolder(pty.path())) << "let go";
    }
}

TEST(PortHolder, FindsNobodyForAPathThatIsNotThere) {
    EXPECT_FALSE(findPortHolder("/dev/srdo-no-such-device"));
    EXPECT_FALSE(findPortHolder(""));
}

// The open refused because another program holds the line: the error says in use, and
// the line the user reads names the holder by pid and name.
TEST(PortHolder, IsNamedInTheRefusalOfAnOpen) {
    FreePty pty;
    ChildProcess holder("flock", {"-o", pty.path(), "sh", "-c", kUntilStdinEnds},
                        {.stdinPipe = true});
    ASSERT_EQ(holder.firstLine(10000), "held");
    PosixSerialPort port;
    const PortError e = port.open(pty.path());
    EXPECT_EQ(e.kind, PortErrorKind::InUse);
    EXPECT_EQ(e.code, EWOULDBLOCK);
    EXPECT_FALSE(port.isOpen());
    const auto who = findPortHolder(pty.path());
    ASSERT_TRUE(who);
    const std::vector<std::string> en = openErrorLines(pty.path(), e, true);
    ASSERT_FALSE(en.empty());
    EXPECT_EQ(en[0], pty.path() + ": in use by process " + std::to_string(who->pid) + " (flock)");
    const std::vector<std::string> zh = openErrorLines(pty.path(), e, false);
    ASSERT_FALSE(zh.empty());
    EXPECT_EQ(zh[0], pty.path() + ": 正被进程 " + std::to_string(who->pid) + " (flock) 占用");
    holder.closeStdin();
    EXPECT_EQ(holder.finish(0, 10000), 0);
    EXPECT_EQ(port.open(pty.path()), PortErrorKind::None) << "free once the holder let go";
}

// What the user is told for each kind of refused open, in both languages.
struct LinesCase {
    const char* name;
    PortErrorKind kind;
    int code;
    const char* english;  // %1 the device, %2 its group, %3 the user
    const char* chinese;
};

void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenErrorLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(OpenErrorLines, NameTheCauseInBothLanguages) {
    const LinesCase& c = GetParam();
    FreePty pty;  // nobody holds it: an in-use refusal finds no holder
    const std::string group = deviceGroup(pty.path());
    EXPECT_NE(group, "");
    const PortError e = portError(c.kind, c.code);
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    const std::string user = pw->pw_name;
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        const std::vector<std::string> lines = openErrorLines(pty.path(), e, english);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], fillText(english ? c.english : c.chinese, {pty.path(), group, user}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenErrorLines,
    ::testing::Values(
        LinesCase{"absent", PortErrorKind::Absent, ENOENT, "%1: no such device", "%1: 设备不存在"},
        LinesCase{"gone", PortErrorKind::Gone, ENODEV, "%1: the device has gone (unplugged?)",
                  "%1: 设备已不在 (已拔出?)"},
        LinesCase{"not serial", PortErrorKind::NotSerial, ENOTTY, "%1: not a serial device",
                  "%1: 不是串口设备"},
        LinesCase{"in use, holder unknown", PortErrorKind::InUse, EBUSY,
                  "%1: in use by another program (the process holding it could not be found)",
                  "%1: 正被其他程序占用 (找不到占用它的进程)"},
        LinesCase{"permission", PortErrorKind::PermissionDenied, EACCES,
                  "%1: permission denied: join the %2 group (sudo usermod -aG %2 %3), then log "
                  "in again",
                  "%1: 没有权限: 请加入 %2 组 (sudo usermod -aG %2 %3), 然后重新登录"},
        LinesCase{"other", PortErrorKind::Other, EIO, "%1: cannot open: Input/output error",
                  "%1: 无法打开: Input/output error"}),
    [](const auto& p) {
        std::string n = p.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(OpenErrorLines, PermissionNamesTheDevicesGroup) {
    FreePty pty;
    // A device of the tty group: the user is told to join that one.
    if (chown(pty.path().c_str(), static_cast<uid_t>(-1), 5) != 0)
        GTEST_SKIP() << "cannot give the pty to the tty group";
    EXPECT_EQ(deviceGroup(pty.path()), "tty");
    const auto lines =
        openErrorLines(pty.path(), portError(PortErrorKind::PermissionDenied, EACCES), true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("join the tty group (sudo usermod -aG tty "), std::string::npos)
        << lines[0];
    EXPECT_EQ(deviceGroup("/dev/srdo-no-such-device"), "dialout");
}

TEST(OpenErrorLines, ModemManagerIsMentionedForABusyTtyAcmOnlyWhileItRuns) {
    const struct {
        const char* device;
        bool running;
        bool hint;
    } cases[] = {{"/dev/ttyACM0", true, true},
                 {"/dev/ttyACM0", false, false},
                 {"/dev/ttyUSB0", true, false},
                 {"/dev/ttyS0", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + (c.running ? " with" : " without") + " ModemManager");
        EXPECT_EQ(modemManagerMayHold(c.device, c.running), c.hint);
    }
    EXPECT_FALSE(processRunning("srdo-no-such-process"));
    EXPECT_TRUE(processRunning("test_serial"));
}

TEST(SettingsErrorLines, SayWhichRateTheDeviceRefuses) {
    const auto en =
        settingsErrorLines("/dev/ttyUSB0", portError(PortErrorKind::Refused, EINVAL), 921600, true);
    EXPECT_EQ(en, std::vector<std::string>{"/dev/ttyUSB0: the device refuses 921600 baud"});
    const auto zh = settingsErrorLines("/dev/ttyUSB0", portError(PortErrorKind::Refused, EINVAL),
                                       921600, false);
    EXPECT_EQ(zh, std::vector<std::string>{"/dev/ttyUSB0: 设备不接受波特率 921600"});
    const auto io =
        settingsErrorLines("/dev/ttyUSB0", portError(PortErrorKind::Other, EIO), 9600, true);
    EXPECT_EQ(io,
              std::vector<std::string>{"/dev/ttyUSB0: cannot set the line: Input/output error"});
    const auto lost =
        settingsErrorLines("/dev/ttyUSB0", portError(PortErrorKind::Lost, EIO), 9600, true);
    EXPECT_EQ(lost, std::vector<std::string>{"/dev/ttyUSB0: the device has gone (unplugged?)"});
}

// Rates beyond the speed codes reach the line through termios2; the line keeps its
// other settings.
TEST(PosixPortRate, AnyRateTheDriverTakesReachesTheLine) {
    FreePty pty;
    PosixSerialPort port;
    ASSERT_EQ(port.open(pty.path()), PortErrorKind::None);
    ASSERT_TRUE(port.setSettings({9600, true, Parity::Odd, 8, 2}));
    for (const std::uint32_t baud : {230400u, 460800u, 921600u, 250000u, 3000000u, 75u}) {
        SCOPED_TRACE(baud);
        ASSERT_TRUE(port.setRate(baud));
        EXPECT_EQ(port.rate(), baud);
        EXPECT_EQ(anyRate(pty.line.master()), baud) << "the line as the other end sees it";
        LineSettings s;
        ASSERT_TRUE(port.getSettings(s));
        EXPECT_EQ(s.stopBits, 2);
        EXPECT_NE(pty.line.slaveTermios().c_cflag & PARODD, 0u);
    }
}

TEST(PosixPortRate, ARefusedRateLeavesTheLineAsItWasAndSaysWhy) {
    FreePty pty;
    PosixSerialPort port;
    EXPECT_FALSE(port.setRate(230400)) << "a closed port";
    ASSERT_EQ(port.open(pty.path()), PortErrorKind::None);
    ASSERT_TRUE(port.setSettings({19200, false, Parity::None, 8, 1}));
    EXPECT_FALSE(port.setRate(0)) << "0 would hang up the line";
    EXPECT_EQ(port.lastError().kind, PortErrorKind::Refused);
    EXPECT_EQ(port.lastError().code, EINVAL);
    EXPECT_EQ(port.rate(), 19200u);
}

// The cause of a failed call stays with the port until the next open.
TEST(PosixPortErrors, AFailedCallKeepsItsCauseAndAnOpenClearsIt) {
    FreePty pty;
    PosixSerialPort port;
    EXPECT_EQ(port.lastError().kind, PortErrorKind::None);
    EXPECT_EQ(port.open("/dev/srdo-no-such-device").kind, PortErrorKind::Absent);
    EXPECT_EQ(port.lastError().kind, PortErrorKind::Absent);
    EXPECT_EQ(port.lastError().osText, "No such file or directory");
    ASSERT_EQ(port.open(pty.path()), PortErrorKind::None);
    EXPECT_EQ(port.lastError().kind, PortErrorKind::None);
    EXPECT_FALSE(port.setSettings({300, false, Parity::None, 8, 1}));
    EXPECT_EQ(port.lastError().kind, PortErrorKind::Refused);
    const PortError again = port.open(pty.path());
    EXPECT_EQ(again.kind, PortErrorKind::Other) << "one port per object";
    EXPECT_EQ(port.lastError().kind, PortErrorKind::Refused) << "the open port's error stays";
    pty.line.hangUp();
    std::uint8_t b[1] = {0};
    EXPECT_FALSE(port.write(b, 1));
    EXPECT_TRUE(port.lost());
    EXPECT_EQ(port.lastError().kind, PortErrorKind::Lost);
}

}  // namespace
}  // namespace srdo

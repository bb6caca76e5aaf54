// The termios port on pseudo-terminals: the test holds the master end, the port under
// test opens the slave as it would open a serial device.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <numeric>
#include <thread>

#include "app/presenters/LinkPresenter.h"
#include "serial/PortLink.h"
#include "serial/PosixSerialPort.h"
#include "tests/support/FakeHost.h"
#include "tests/support/Pty.h"

namespace srdo {
namespace {

// The test's end of a pty (tests/support); the slave is let go at once, so that the port
// under test holds the line alone.
struct Pty {
    // A constructor cannot use the ASSERT macros, which return from the function, so a machine
    // without a usable pty ends the run here. The slave must be let go because an open port
    // expects to hold the line alone.
    Pty() {
        if (!line.ok()) std::abort();
        line.closeSlave();
        master = line.master();
        slave = line.path();
    }
    void closeMaster() {
        line.hangUp();
        // With -1 a later use of master fails, instead of reaching whatever file might since have
        // been given the old descriptor number.
        master = -1;
    }
    void send(const std::vector<std::uint8_t>& bytes) const {
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Whatever the port sent so far.
    std::vector<std::uint8_t> received() { return line.readWaiting(); }
    termios slaveTermios() const { return line.slaveTermios(); }

    testsupport::Pty line;
    int master = -1;
    std::string slave;
};

std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // i * 7 alone would repeat every 256 bytes, and the i / 251 term shifts each repeat: byte 0 is
    // 0 while byte 256 is 1. A lost or doubled block of 256 bytes therefore shows up in a
    // comparison.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return v;
}

// The kernel hands bytes from master to slave a moment later: wait for them to land.
std::uint32_t waitForQueue(SerialPort& port, std::uint32_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::uint32_t waiting = 0;
    // Gives up after five seconds and returns the last count seen, which may be below n, so
    // callers that depend on the amount compare the result.
    while ((waiting = port.poll().inQueue) < n && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return waiting;
}

class PosixPortTest : public ::testing::Test {
protected:
    // When this fails, gtest skips the test body, so the tests can take an open port for granted.
    void SetUp() override { ASSERT_EQ(port.open(pty.slave), PortErrorKind::None); }
    // Declared before the port so that it is destroyed after it: the port closes its slave while
    // the master still exists.
    Pty pty;
    PosixSerialPort port;
};

TEST_F(PosixPortTest, LineSettingsReachTheDevice) {
    // The table covers each accepted parity, one and two stop bits, and parity checking on and
    // off, so a flag left over from the case before shows up in the next.
    const LineSettings cases[] = {
        {1200, false, Parity::None, 8, 1},  {2400, true, Parity::Odd, 8, 1},
        {4800, true, Parity::Even, 8, 2},   {9600, true, Parity::Odd, 8, 2},
        {19200, false, Parity::None, 8, 1}, {38400, true, Parity::Even, 8, 1},
        {57600, true, Parity::Odd, 8, 1},   {115200, false, Parity::None, 8, 2}};
    for (const LineSettings& s : cases) {
        SCOPED_TRACE(s.baud);
        ASSERT_TRUE(port.setSettings(s));
        const termios t = pty.slaveTermios();
        EXPECT_EQ(fromTermios(t).baud, s.baud);
        EXPECT_EQ((t.c_cflag & PARODD) != 0, s.parity == Parity::Odd);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, s.stopBits == 2);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ((t.c_iflag & INPCK) != 0, s.parityCheck);
        // Hardware flow control could hold back output on a cable without those wires, and HUPCL
        // would drop the modem lines at the last close.
        EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
        // With software flow control the driver would act on 0x11 and 0x13 as start and stop
        // instead of passing them as data.
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
        LineSettings back;
        ASSERT_TRUE(port.getSettings(back));
        EXPECT_EQ(back.baud, s.baud);
        EXPECT_EQ(back.stopBits, s.stopBits);
        // A pty drops the parity-enable bit: check it on the record the port programs.
        termios record = t;
        ASSERT_TRUE(toTermios(s, record));
        EXPECT_EQ((record.c_cflag & PARENB) != 0, s.parity != Parity::None);
        // The way there and back must keep every field, including parityCheck, which travels in
        // the input flags and not with the parity bits.
        EXPECT_EQ(fromTermios(record), s);
    }
}

// With parity checking on, a byte that came with an error is marked by the driver
// (PARMRK), not turned into NUL; the port strips the marks, so 0xFF and NUL bytes come
// through as they were sent.
TEST_F(PosixPortTest, ParityCheckingDeliversEveryByteAsItArrived) {
    ASSERT_TRUE(port.setSettings({9600, true, Parity::Odd, 8, 1}));
    EXPECT_NE(pty.slaveTermios().c_iflag & PARMRK, 0u);
    // Under PARMRK termios doubles a genuine 0xFF to tell it from a mark. The four here make the
    // seven bytes eleven in the driver, and the port must turn them back into seven.
    const std::vector<std::uint8_t> sent{0x41, 0xFF, 0x00, 0xFF, 0xFF, 0x42, 0xFF};
    pty.send(sent);
    waitForQueue(port, static_cast<std::uint32_t>(sent.size()));
    std::vector<std::uint8_t> got;
    // A read may return nothing while bytes are still on their way; the limit of 100 tries makes a
    // missing byte fail the comparison instead of looping forever.
    for (int i = 0; i < 100 && got.size() < sent.size(); ++i) {
        std::uint8_t buf[3];  // small pieces: a mark may be cut between two reads
        const std::size_t n = port.read(buf, sizeof buf);
        got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(got, sent);
    // A doubled 0xFF is data and must not be counted as a line error.
    EXPECT_EQ(port.poll().errors, LineErrors::None);
}

TEST_F(PosixPortTest, SettingsWithoutATermiosFormAreRefusedAndChangeNothing) {
    // Sets a known state first, so the check at the end can tell that none of the refused settings
    // touched the line.
    ASSERT_TRUE(port.setSettings({4800, false, Parity::None, 8, 1}));
    // Rates, data bits and stop bits are each tried outside their range. 300 and 230400 are
    // refused although termios has constants for them: the port's own set of rates is narrower.
    const LineSettings bad[] = {
        {0, false, Parity::None, 8, 1},      {300, false, Parity::None, 8, 1},
        {230400, false, Parity::None, 8, 1}, {9600, false, Parity::None, 9, 1},
        {9600, false, Parity::None, 0, 1},   {9600, false, Parity::None, 8, 3}};
    for (const LineSettings& s : bad) EXPECT_FALSE(port.setSettings(s)) << s.baud;
    EXPECT_EQ(fromTermios(pty.slaveTermios()).baud, 4800u);
}

TEST_F(PosixPortTest, OpenMakesTheLineRawAndKeepsItsRate) {
    PosixSerialPort other;
    // The fixture's port holds the line alone, so the second object could not open it before this
    // close.
    port.close();
    termios t = pty.slaveTermios();
    cfsetospeed(&t, B2400);
    cfsetispeed(&t, B2400);
    t.c_lflag |= ECHO | ICANON | ISIG;
    t.c_iflag |= ICRNL;
    t.c_oflag |= OPOST | ONLCR;
    // On a pty, settings made through the master end apply to the slave, so the line is in cooked
    // mode before the port opens it.
    ASSERT_EQ(tcsetattr(pty.master, TCSANOW, &t), 0);

    ASSERT_EQ(other.open(pty.slave), PortErrorKind::None);
    EXPECT_EQ(fromTermios(pty.slaveTermios()).baud, 2400u);

    // Control characters pass unchanged and nothing is echoed back.
    const std::vector<std::uint8_t> in{'\r', '\n', 0x03, 0x1A, 0x7F, 0x00, 0x11, 0x13, 0xFF};
    pty.send(in);
    ASSERT_EQ(waitForQueue(other, in.size()), in.size());
    std::vector<std::uint8_t> got(in.size());
    EXPECT_EQ(other.read(got.data(), got.size()), in.size());
    EXPECT_EQ(got, in);
    // With ECHO left on, the bytes just sent would come back here.
    EXPECT_TRUE(pty.received().empty());

    // With OPOST and ONLCR left on, '\n' would go out as "\r\n" and six bytes would arrive instead
    // of five.
    const std::vector<std::uint8_t> out{'a', '\n', 'b', '\r', 0x00};
    EXPECT_TRUE(other.write(out.data(), out.size()));
    EXPECT_EQ(pty.received(), out);
}

TEST_F(PosixPortTest, BytesWaitingAndReadsAreExact) {
    const std::vector<std::uint8_t> data = pattern(3000);
    pty.send(data);
    ASSERT_EQ(waitForQueue(port, 3000), 3000u);
    const CommStatus st = port.poll();
    EXPECT_EQ(st.inQueue, 3000u);
    EXPECT_EQ(st.errors, LineErrors::None);
    EXPECT_FALSE(st.lost);

    std::vector<std::uint8_t> got(3000);
    EXPECT_EQ(port.read(got.data(), 1000), 1000u);
    EXPECT_EQ(port.poll().inQueue, 2000u);
    EXPECT_EQ(port.read(got.data() + 1000, 5000), 2000u) << "a read takes only what waits";
    EXPECT_EQ(got, data);
    EXPECT_EQ(port.poll().inQueue, 0u);
    // An empty queue gives a read of zero bytes at once, and that must not be taken for a lost
    // device.
    EXPECT_EQ(port.read(got.data(), 10), 0u);
    EXPECT_FALSE(port.lost());
}

TEST_F(PosixPortTest, PurgeEmptiesTheReceiveQueue) {
    // Each set contains RxClear, alone or among other flags, so each must empty the queue; the
    // transmit-only purge below must leave it alone.
    for (PurgeFlags flags :
         {PurgeFlags::RxClear, PurgeFlags::TxClear | PurgeFlags::RxClear,
          PurgeFlags::TxAbort | PurgeFlags::RxAbort | PurgeFlags::TxClear | PurgeFlags::RxClear}) {
        SCOPED_TRACE(bits(flags));
        pty.send(pattern(100));
        ASSERT_EQ(waitForQueue(port, 100), 100u);
        EXPECT_TRUE(port.purge(flags));
        EXPECT_EQ(port.poll().inQueue, 0u);
    }
    pty.send(pattern(10));
    ASSERT_EQ(waitForQueue(port, 10), 10u);
    EXPECT_TRUE(port.purge(PurgeFlags::TxClear));
    EXPECT_EQ(port.poll().inQueue, 10u) << "a transmit purge keeps what arrived";
}

TEST_F(PosixPortTest, AWriteLargerThanTheDriverBufferGoesOutWhole) {
    // Far more than a tty buffers, so the write has to carry on after partial writes while the
    // thread drains the master. In a single thread the write would find nobody reading.
    const std::vector<std::uint8_t> data = pattern(256 * 1024);
    std::vector<std::uint8_t> got;
    std::thread reader([&] {
        std::uint8_t buf[8192];
        while (got.size() < data.size()) {
            pollfd p{pty.master, POLLIN, 0};
            // If the bytes stop coming for five seconds the reader ends, so join() returns and the
            // comparison fails instead of the test hanging.
            if (::poll(&p, 1, 5000) <= 0) break;
            const ssize_t r = ::read(pty.master, buf, sizeof buf);
            if (r > 0) got.insert(got.end(), buf, buf + r);
        }
    });
    EXPECT_TRUE(port.write(data.data(), data.size()));
    // got has no lock: it may be looked at only after the thread has ended.
    reader.join();
    EXPECT_EQ(got, data);
}

TEST(PosixPort, AWriteNobodyDrainsGivesUpWithoutLosingThePort) {
    Pty pty;
    PosixSerialPort port(50);
    ASSERT_EQ(port.open(pty.slave), PortErrorKind::None);
    const std::vector<std::uint8_t> data = pattern(1024 * 1024);
    EXPECT_FALSE(port.write(data.data(), data.size()));
    // A stalled write is reported by its result alone; the device is still there and the port
    // stays open.
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(port.lost());
}

TEST_F(PosixPortTest, ASecondOpenOfTheSameDeviceIsRefusedAsInUse) {
    PosixSerialPort second;
    // The second open comes from the same process, so a lock owned by the process, such as fcntl's
    // F_SETLK, would not refuse it.
    EXPECT_EQ(second.open(pty.slave), PortErrorKind::InUse);
    EXPECT_FALSE(second.isOpen());
    // The refused open must not let go of the line, and the child's InUse below depends on that.
    EXPECT_EQ(port.open(pty.slave), PortErrorKind::Other) << "one port per object";

    // Another program holding it: a child process tries.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PosixSerialPort mine;
        // _exit leaves without running the parent's gtest cleanup a second time; the error kind
        // travels back as the exit status.
        _exit(static_cast<int>(mine.open(pty.slave).kind));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(PortErrorKind::InUse));

    port.close();
    EXPECT_EQ(second.open(pty.slave), PortErrorKind::None) << "free again once closed";
}

TEST(PosixPort, BadPathsOpenNothing) {
    char file[] = "/tmp/srdo-plain-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Each refusal carries its kind and the system's cause.
    const struct {
        std::string path;
        PortErrorKind error;
        int code;
    } cases[] = {{"/dev/srdo-no-such-device", PortErrorKind::Absent, ENOENT},
                 {"", PortErrorKind::Absent, ENOENT},
                 {"/dev/null", PortErrorKind::NotSerial, ENOTTY},
                 {file, PortErrorKind::NotSerial, ENOTTY},
                 {"/tmp", PortErrorKind::NotSerial, EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PosixSerialPort port;
        const PortError e = port.open(c.path);
        EXPECT_EQ(e.kind, c.error);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.osText, std::generic_category().message(c.code));
        // The error stays readable from the port after the failed open, and polling such a port is
        // harmless.
        EXPECT_EQ(port.lastError().kind, c.error);
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(port.poll().inQueue, 0u);
    }
    ::unlink(file);
}

TEST(PosixPort, ErrnoOfAnOpenMapsToItsError) {
    const std::pair<int, PortErrorKind> cases[] = {{ENOENT, PortErrorKind::Absent},
                                                   {ENXIO, PortErrorKind::Gone},
                                                   {ENODEV, PortErrorKind::Gone},
                                                   {EACCES, PortErrorKind::PermissionDenied},
                                                   {EPERM, PortErrorKind::PermissionDenied},
                                                   {EBUSY, PortErrorKind::InUse},
                                                   {EWOULDBLOCK, PortErrorKind::InUse},
                                                   {EISDIR, PortErrorKind::NotSerial},
                                                   {ENOTTY, PortErrorKind::NotSerial},
                                                   {EIO, PortErrorKind::Other}};
    for (const auto& [err, kind] : cases) {
        SCOPED_TRACE(err);
        // Several causes share a kind: EBUSY comes from a device held exclusively and EWOULDBLOCK
        // from a file lock that is taken, and both mean InUse. EIO has no kind of its own and
        // becomes Other.
        EXPECT_EQ(openErrorKindOf(err), kind);
    }
}

TEST(PosixPort, ADeviceTheUserMayNotOpenIsRefusedForPermission) {
    Pty pty;
    ASSERT_EQ(chmod(pty.slave.c_str(), 0600), 0);
    // Root passes permission checks: try as an unprivileged user in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool dropped = geteuid() == 0;
        // The order is fixed: once setuid has given up root, the process may no longer change its
        // groups or group id.
        if (dropped && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        // An ordinary user owns the pty and could open it with mode 0600, so all permissions are
        // taken away instead.
        if (!dropped && chmod(pty.slave.c_str(), 0) != 0) _exit(101);
        PosixSerialPort port;
        const PortError e = port.open(pty.slave);
        // Statuses from 100 up tell a failed setup, a port that opened after all (102) and a wrong
        // cause (103) from the error kind the parent expects.
        _exit(port.isOpen() ? 102 : e.code != EACCES ? 103 : static_cast<int>(e.kind));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(PortErrorKind::PermissionDenied));
}

TEST(PosixPort, EveryCallOnAClosedPortFailsWithoutEffect) {
    Pty pty;
    PosixSerialPort port;
    std::uint8_t buf[4] = {1, 2, 3, 4};
    LineSettings s{};
    // The first round meets a port that was never opened, the second one that was opened and
    // closed; both must behave alike.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(port.getSettings(s));
        EXPECT_FALSE(port.setSettings({9600, false, Parity::None, 8, 1}));
        EXPECT_FALSE(port.purge(PurgeFlags::TxClear | PurgeFlags::RxClear));
        const CommStatus st = port.poll();
        EXPECT_EQ(st.inQueue, 0u);
        EXPECT_EQ(st.errors, LineErrors::None);
        EXPECT_FALSE(st.lost);
        EXPECT_EQ(port.read(buf, 4), 0u);
        EXPECT_FALSE(port.write(buf, 4));
        EXPECT_FALSE(port.lost());
        port.close();
        ASSERT_EQ(port.open(pty.slave), PortErrorKind::None);
        port.close();  // round two: after a close
    }
    // buf held four bytes to send, so a write that got through would be found here.
    EXPECT_TRUE(pty.received().empty());
}

TEST_F(PosixPortTest, TheOtherEndClosingIsReportedAsLost) {
    pty.closeMaster();
    const CommStatus st = port.poll();
    EXPECT_TRUE(st.lost);
    EXPECT_EQ(st.inQueue, 0u);
    // The loss stays on record, and reads and writes fail, until close() clears it.
    EXPECT_TRUE(port.lost());
    std::uint8_t buf[4] = {};
    EXPECT_EQ(port.read(buf, 4), 0u);
    EXPECT_FALSE(port.write(buf, 4));
    port.close();
    EXPECT_FALSE(port.lost());
}

TEST(PosixPort, ALostDeviceIsClosedOnceAndToldOnce) {
    Pty pty;
    PosixSerialPort port;
    FakeHost host;
    host.loadLayoutDefaults();
    PortTable table({pty.slave}, false);
    PortLink link(host, port, table);
    LinkPresenter face(host, link);
    int closes = 0;
    const Subscription watch = link.closed.connect([&] { ++closes; });
    link.OpenFirstFreePort();
    ASSERT_TRUE(link.PortHandleValid());
    link.ApplyProbeSettings();
    // Switched on by hand so that the end of the test can see the loss switch it off.
    host.setTimer(TimerId::ReceivePoll, true);

    pty.closeMaster();
    // The first tick finds the loss, closes the port and shows the message. The other 99 poll a
    // closed port and must add no second message or closed signal.
    for (int tick = 0; tick < 100; ++tick) {
        const CommStatus st = link.Poll();
        EXPECT_EQ(st.inQueue, 0u);
        EXPECT_FALSE(st.lost) << "a closed port reports nothing";
    }

    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].id, Msg::PortLost);
    EXPECT_FALSE(link.PortHandleValid());
    EXPECT_EQ(link.PortNumber(), 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(host.text(ctl::form1::StatusPanel(3)), "Disconnect");
    EXPECT_FALSE(host.timerOn(TimerId::ReceivePoll));
}

}  // namespace
}  // namespace srdo

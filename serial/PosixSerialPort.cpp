#include "serial/PosixSerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "serial/AnyRate.h"

namespace srdo {

namespace {

struct Rate {
    std::uint32_t baud;
    speed_t code;
};
constexpr Rate kRates[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                           {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

// The driver's counters in the order of the LineErrors bits (RxOver = bit 0 ...).
std::array<int, 5> countersOf(const serial_icounter_struct& c) {
    return {c.buf_overrun, c.overrun, c.parity, c.frame, c.brk};
}

bool hangUpEvents(short revents) {
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

PortErrorKind openErrorKindOf(int err) {
    switch (err) {
        case ENOENT:
            return PortErrorKind::Absent;
        case ENXIO:
        case ENODEV:
            return PortErrorKind::Gone;
        case EACCES:
        case EPERM:
            return PortErrorKind::PermissionDenied;
        case EBUSY:
        case EWOULDBLOCK:
            return PortErrorKind::InUse;
        case EISDIR:
        case ENOTTY:
            return PortErrorKind::NotSerial;
        default:
            return PortErrorKind::Other;
    }
}

void makeRaw(termios& t) {
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    // Modem lines stay as they are at close: no hang-up on close, carrier ignored.
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

bool toTermios(const LineSettings& s, termios& t) {
    const Rate* rate = nullptr;
    for (const Rate& r : kRates)
        if (r.baud == s.baud) rate = &r;
    if (!rate || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2))
        return false;
    makeRaw(t);
    cfsetispeed(&t, rate->code);
    cfsetospeed(&t, rate->code);
    constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | sizes[s.dataBits - 5];
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CSTOPB);
    if (s.parity != Parity::None) t.c_cflag |= PARENB;
    if (s.parity == Parity::Odd) t.c_cflag |= PARODD;
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IGNPAR | PARMRK);
    // A byte with a parity or framing error is marked, not replaced by a NUL: read()
    // strips the marks and delivers the byte as it arrived.
    if (s.parityCheck) t.c_iflag |= INPCK | PARMRK;
    return true;
}

LineSettings fromTermios(const termios& t) {
    LineSettings s;
    const speed_t code = cfgetospeed(&t);
    for (const Rate& r : kRates)
        if (r.code == code) s.baud = r.baud;
    s.parityCheck = (t.c_iflag & INPCK) != 0;
    if (t.c_cflag & PARENB) s.parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    switch (t.c_cflag & CSIZE) {
        case CS5:
            s.dataBits = 5;
            break;
        case CS6:
            s.dataBits = 6;
            break;
        case CS7:
            s.dataBits = 7;
            break;
        default:
            s.dataBits = 8;
            break;
    }
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

PortError PosixSerialPort::open(const std::string& device) {
    // The refusal of this call; the port's own error stays with the open port.
    if (fd_ >= 0) return portError(PortErrorKind::Other, EBUSY);
    if (device.empty()) {
        error_ = portError(PortErrorKind::Absent, ENOENT);
        return error_;
    }
    int fd;
    do {
        fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        PortErrorKind kind = openErrorKindOf(err);
        // A socket refuses open with ENXIO, as a vanished device does: a path that is
        // there but is no character device is no serial port at all.
        struct stat st {};
        if ((kind == PortErrorKind::Gone || kind == PortErrorKind::Other) &&
            ::stat(device.c_str(), &st) == 0 && !S_ISCHR(st.st_mode))
            kind = PortErrorKind::NotSerial;
        fail(kind, err);
        return error_;
    }

    termios t{};
    if (tcgetattr(fd, &t) != 0) {  // not a terminal: a file, /dev/null ...
        const int err = errno;
        ::close(fd);
        fail(err == ENOTTY || err == EINVAL ? PortErrorKind::NotSerial : openErrorKindOf(err), err);
        return error_;
    }
    // The lock comes first: it stops a second open by any program that locks (root
    // passes TIOCEXCL), and a refused open must not leave the holder's device marked
    // exclusive. TIOCEXCL then stops programs that do not lock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        fail(err == EWOULDBLOCK ? PortErrorKind::InUse : PortErrorKind::Other, err);
        return error_;
    }
    ioctl(fd, TIOCEXCL);
    // Raw from the start, so nothing that arrives before the port is programmed is
    // echoed back or translated; baud, parity and stop bits stay as the port has them.
    makeRaw(t);
    tcsetattr(fd, TCSANOW, &t);

    fd_ = fd;
    lost_ = false;
    error_ = {};
    device_ = device;
    serial_icounter_struct c{};
    haveCounters_ = ioctl(fd_, TIOCGICOUNT, &c) == 0;  // ENOTTY on a pty
    counters_ = countersOf(c);
    return error_;
}

bool PosixSerialPort::fail(PortErrorKind kind, int err) {
    error_ = portError(kind, err);
    return false;
}

bool PosixSerialPort::failOn(int err) {
    if (err == EIO) lost_ = true;
    return fail(lost_ ? PortErrorKind::Lost : PortErrorKind::Other, err);
}

bool PosixSerialPort::getSettings(LineSettings& out) {
    termios t{};
    if (fd_ < 0) return false;
    if (tcgetattr(fd_, &t) != 0) return failOn(errno);
    out = fromTermios(t);
    return true;
}

bool PosixSerialPort::setSettings(const LineSettings& s) {
    termios t{};
    if (fd_ < 0) return false;
    if (lost_) return fail(PortErrorKind::Lost, EIO);
    if (tcgetattr(fd_, &t) != 0) return failOn(errno);
    if (!toTermios(s, t)) return fail(PortErrorKind::Refused, EINVAL);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return failOn(errno);
    // tcsetattr succeeds when any part was taken: the rate is what matters.
    termios now{};
    if (tcgetattr(fd_, &now) != 0) return failOn(errno);
    marking_ = (now.c_iflag & PARMRK) != 0;
    marks_.reset();
    if (cfgetospeed(&now) != cfgetospeed(&t)) return fail(PortErrorKind::Refused, EINVAL);
    return true;
}

bool PosixSerialPort::setRate(std::uint32_t baud) {
    if (fd_ < 0) return false;
    if (lost_) return fail(PortErrorKind::Lost, EIO);
    termios before{};
    if (tcgetattr(fd_, &before) != 0) return failOn(errno);
    const std::optional<std::uint32_t> was = anyRate(fd_);
    if (baud == 0) return fail(PortErrorKind::Refused, EINVAL);  // 0 would hang up the line
    if (!setAnyRate(fd_, baud)) {
        const int err = errno;
        return err == EINVAL ? fail(PortErrorKind::Refused, err) : failOn(err);
    }
    // A driver that cannot run at the rate falls back to another: what it holds now says.
    const std::uint32_t now = rate();
    const auto off = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(now) - baud));
    if (off * 50 <= baud) return true;
    tcsetattr(fd_, TCSANOW, &before);
    if (was) setAnyRate(fd_, *was);
    return fail(PortErrorKind::Refused, EINVAL);
}

std::uint32_t PosixSerialPort::rate() const {
    return fd_ < 0 ? 0 : anyRate(fd_).value_or(0);
}

bool PosixSerialPort::purge(PurgeFlags flags) {
    if (fd_ < 0) return false;
    const bool tx = any(flags & (PurgeFlags::TxAbort | PurgeFlags::TxClear));
    const bool rx = any(flags & (PurgeFlags::RxAbort | PurgeFlags::RxClear));
    if (!tx && !rx) return true;
    if (tcflush(fd_, tx && rx ? TCIOFLUSH : tx ? TCOFLUSH : TCIFLUSH) != 0) return failOn(errno);
    if (rx) marks_.reset();
    return true;
}

bool PosixSerialPort::hungUp() {
    if (!lost_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && hangUpEvents(p.revents)) {
            lost_ = true;
            fail(PortErrorKind::Lost, 0);
        }
    }
    return lost_;
}

LineErrors PosixSerialPort::errorsSinceLastPoll() {
    serial_icounter_struct c{};
    // Without the driver's counters, a marked byte still tells of an error; which one
    // it was the mark does not say, and the receive-parity flag is the one the callers
    // act on.
    const std::uint32_t marked = marks_.takeMarked();
    if (!haveCounters_ || ioctl(fd_, TIOCGICOUNT, &c) != 0)
        return marked ? LineErrors::RxParity : LineErrors::None;
    const std::array<int, 5> now = countersOf(c);
    std::uint32_t flags = 0;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i] != counters_[i]) flags |= 1u << i;
    counters_ = now;
    return static_cast<LineErrors>(flags);
}

CommStatus PosixSerialPort::poll() {
    CommStatus st;
    if (fd_ < 0) return st;
    int waiting = 0;
    if (!hungUp() && ioctl(fd_, FIONREAD, &waiting) != 0 && errno == EIO) failOn(EIO);
    if (lost_) {
        st.lost = true;
        return st;
    }
    st.inQueue = waiting > 0 ? static_cast<std::uint32_t>(waiting) : 0;
    st.errors = errorsSinceLastPoll();
    return st;
}

std::size_t PosixSerialPort::read(std::uint8_t* buf, std::size_t n) {
    if (fd_ < 0) return 0;
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd_, buf + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno == EIO) {
            failOn(EIO);
        } else if (r == 0) {
            hungUp();  // a hung-up terminal reads as end of file forever
        }
        break;
    }
    return marking_ ? marks_.strip(buf, got) : got;
}

bool PosixSerialPort::write(const std::uint8_t* data, std::size_t n, std::size_t* taken) {
    std::size_t done = 0;
    // Whatever way the write ends, the caller learns how much went out.
    struct Report {
        std::size_t& done;
        std::size_t* to;
        ~Report() {
            if (to) *to = done;
        }
    } report{done, taken};
    if (fd_ < 0) return false;
    if (lost_) return fail(PortErrorKind::Lost, EIO);
    using Clock = std::chrono::steady_clock;
    const auto stall = std::chrono::milliseconds(stallTimeoutMs_);
    auto lastProgress = Clock::now();
    while (done < n) {
        const ssize_t w = ::write(fd_, data + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            lastProgress = Clock::now();
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return failOn(errno);
        // The driver's buffer is full: wait for room, but not for ever.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            lastProgress + stall - Clock::now());
        if (left.count() <= 0) return fail(PortErrorKind::Other, ETIMEDOUT);
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) > 0 && hangUpEvents(p.revents)) {
            lost_ = true;
            return fail(PortErrorKind::Lost, 0);
        }
    }
    return true;
}

void PosixSerialPort::close() {
    if (fd_ < 0) return;
    ioctl(fd_, TIOCNXCL);  // a pty outlives us while its master is open
    ::close(fd_);          // releases the lock
    fd_ = -1;
    lost_ = false;
    haveCounters_ = false;
    marking_ = false;
    marks_.reset();
    device_.clear();
}

}  // namespace srdo

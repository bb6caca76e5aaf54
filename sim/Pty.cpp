/*
 * Creates a pseudo-terminal pair, puts it into raw mode and moves bytes through the master without
 * blocking. The slave descriptor kept here serves for the initial settings and for clearing the
 * exclusive mark when the watch reports a close. A separate class gives the slave a stable
 * symbolic name for as long as its object lives.
 */
#include "sim/Pty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include "serial/PosixSerialPort.h"

namespace srdo {

namespace {
std::runtime_error sysError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}
}  // namespace

Pty::Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throw sysError("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        // The error text is built before close, which could overwrite errno. The destructor
        // doesn't run when a constructor throws, so the master has to be closed here.
        const auto err = sysError("grantpt/unlockpt");
        ::close(master_);
        throw err;
    }
    const char* name = ptsname(master_);
    if (!name) {
        const auto err = sysError("ptsname");
        ::close(master_);
        throw err;
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        const auto err = sysError("open " + slavePath_);
        ::close(master_);
        throw err;
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    // Raw on both sides: no echo back to the radio, no line editing, no translation,
    // before the PC has programmed anything.
    termios t{};
    if (tcgetattr(slave_, &t) == 0) {
        makeRaw(t);
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        // CLOCAL ignores modem control lines, which a pty doesn't have, and CREAD enables
        // receiving.
        t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB)) | CS8 | CREAD | CLOCAL;
        tcsetattr(slave_, TCSANOW, &t);
    }
    if (tcgetattr(master_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
    }
#ifdef __linux__
    // Failure here isn't fatal: watch_ stays -1 and the pair works without close notices.
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ >= 0 && inotify_add_watch(watch_, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(watch_);
        watch_ = -1;
    }
#endif
}

Pty::~Pty() {
    if (watch_ >= 0) ::close(watch_);
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

void Pty::onWatchEvent() {
    if (watch_ < 0) return;
    // The events aren't parsed, since the watch asks for closes alone. Reading until nothing is
    // left stops the descriptor from staying readable.
    alignas(8) char buf[4096];
    bool closed = false;
    ssize_t n;
    while ((n = ::read(watch_, buf, sizeof buf)) > 0) closed = true;
    // The PC's exclusive open outlives its close on a pty; without this a second open
    // by an ordinary user fails as busy.
    if (closed) ioctl(slave_, TIOCNXCL);
}

LineSettings Pty::pcSettings() const {
    termios t{};
    if (tcgetattr(master_, &t) != 0) return {};
    LineSettings s = fromTermios(t);
    // PARODD is tested first and by itself because the enable bit doesn't show on a pty. A PC set
    // to even parity therefore reads as None here.
    s.parity = (t.c_cflag & PARODD)   ? Parity::Odd
               : (t.c_cflag & PARENB) ? Parity::Even
                                      : Parity::None;
    return s;
}

std::size_t Pty::read(std::uint8_t* buf, std::size_t n) {
    const ssize_t got = ::read(master_, buf, n);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t Pty::write(const std::uint8_t* data, std::size_t n) {
    if (n == 0) return 0;
    const ssize_t put = ::write(master_, data, n);
    return put > 0 ? static_cast<std::size_t>(put) : 0;
}

PtyLinkName::PtyLinkName(std::string path, std::string target)
    : path_(std::move(path)), target_(std::move(target)) {
    struct stat st {};
    // lstat looks at the link itself, so a link whose target is gone is still found and replaced.
    if (lstat(path_.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            throw std::runtime_error(path_ +
                                     " exists and is not a symbolic link; refusing to replace it");
        if (unlink(path_.c_str()) != 0) throw sysError("cannot replace " + path_);
    }
    if (symlink(target_.c_str(), path_.c_str()) != 0) throw sysError("cannot link " + path_);
}

PtyLinkName::~PtyLinkName() {
    char buf[4096];
    // readlink adds no terminator, hence the explicit length. A link that someone has since
    // pointed elsewhere fails the comparison and stays.
    const ssize_t n = readlink(path_.c_str(), buf, sizeof buf - 1);
    if (n >= 0 && std::string(buf, static_cast<std::size_t>(n)) == target_) unlink(path_.c_str());
}

}  // namespace srdo

/*
 * Opens a pseudo-terminal pair and moves bytes through the master, where poll bounds the waits.
 * Either end is -1 once closed.
 */
#include "tests/support/Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace srdo::testsupport {

Pty::Pty() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    path_ = name;
    for (int fd : {master_, slave_}) fcntl(fd, F_SETFD, FD_CLOEXEC);
    // The present flags are read first so that only O_NONBLOCK is added.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void Pty::closeSlave() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
}

void Pty::hangUp() {
    for (int* fd : {&master_, &slave_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool Pty::write(const Bytes& data, int timeoutMs) {
    std::size_t off = 0;
    while (off < data.size()) {
        const ssize_t n = ::write(master_, data.data() + off, data.size() - off);
        if (n > 0) {
            off += static_cast<std::size_t>(n);
            continue;
        }
        pollfd p{master_, POLLOUT, 0};
        // The limit starts anew after each partial write: it bounds a stall, not the whole call.
        if (poll(&p, 1, timeoutMs) <= 0) return false;
    }
    return true;
}

Pty::Bytes Pty::read(std::size_t n, int quietMs) {
    Bytes all;
    while (all.size() < n) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0) break;
        std::uint8_t buf[4096];
        // Reads whole chunks, so more than n bytes can come back: with n 10 and 50 waiting, all 50
        // may.
        const ssize_t got = ::read(master_, buf, sizeof buf);
        if (got <= 0) break;
        all.insert(all.end(), buf, buf + got);
    }
    return all;
}

Pty::Bytes Pty::readWaiting() {
    Bytes out;
    std::uint8_t buf[4096];
    for (ssize_t r; master_ >= 0 && (r = ::read(master_, buf, sizeof buf)) > 0;)
        out.insert(out.end(), buf, buf + r);
    return out;
}

termios Pty::slaveTermios() const {
    termios t{};
    // Asking through the master works after closeSlave too; with the pair closed the result is all
    // zero.
    if (master_ >= 0) tcgetattr(master_, &t);
    return t;
}

int Pty::waitingAtSlave() const {
    int n = 0;
    // Needs our own slave descriptor, so the count is 0 after closeSlave.
    return slave_ >= 0 && ioctl(slave_, FIONREAD, &n) == 0 ? n : 0;
}

}  // namespace srdo::testsupport

// Shared by the benchmarks that stream into the real main window: the process figures,
// a child that writes into a pty at a line's pace, and the main window (offscreen) with
// its port opened on a pty at 115200 baud through the port dialog, as a user would.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Shell.h"
#include "serial/PortTable.h"
#include "serial/PosixSerialPort.h"
#include "tests/support/Pty.h"

namespace srdo::bench {

constexpr long kBytesPerSecond115200 = 11520;  // 115200 baud, ten bits a byte
constexpr int kBaud115200Row = 7;

inline double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

inline double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

inline double peakResidentMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A child process that writes data to fd at bytesPerSecond, then ends. Only system calls
// after the fork: the parent runs Qt's threads.
inline pid_t startPacedWriter(int fd, const std::vector<char>& data, long bytesPerSecond) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    std::size_t sent = 0;
    while (sent < data.size()) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long ms =
            (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        const std::size_t due =
            std::min(data.size(), static_cast<std::size_t>(ms * bytesPerSecond / 1000));
        while (sent < due) {
            const ssize_t n = write(fd, data.data() + sent, due - sent);
            if (n <= 0) _exit(1);
            sent += static_cast<std::size_t>(n);
        }
        const timespec pause{0, 2'000'000};
        nanosleep(&pause, nullptr);
    }
    _exit(0);
}

// The main window with its port open on a fresh pty at 115200-N-1. Construct after the
// QApplication; ok() tells whether the port opened. master is the pty's other end.
class WindowOnPty {
public:
    WindowOnPty() {
        if (!pty_.ok()) return;
        // The paced writer blocks while the line is full.
        fcntl(pty_.master(), F_SETFL, fcntl(pty_.master(), F_GETFL) & ~O_NONBLOCK);
        master = pty_.master();
        table_ = std::make_unique<PortTable>(std::vector<std::string>{pty_.path()}, false);
        shell_ = std::make_unique<Shell>(true, port_, *table_);
        shell_->start();
        QtHost& host = shell_->host();
        host.setIndex(ctl::serial_form::Comb_ComNo, 0);
        host.setIndex(ctl::serial_form::ComboBaudRate, kBaud115200Row);
        host.setIndex(ctl::serial_form::ComboParity, 0);
        shell_->station().portDialog().Button1Click();
    }
    ~WindowOnPty() { shell_.reset(); }
    WindowOnPty(const WindowOnPty&) = delete;
    WindowOnPty& operator=(const WindowOnPty&) = delete;

    bool ok() const { return shell_ && shell_->station().link().PortHandleValid(); }
    Shell& shell() { return *shell_; }
    QtHost& host() { return shell_->host(); }

    int master = -1;

private:
    testsupport::Pty pty_;
    PosixSerialPort port_;
    std::unique_ptr<PortTable> table_;
    std::unique_ptr<Shell> shell_;
};

// Windows are offscreen unless a platform was asked for.
inline void useOffscreenByDefault() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace srdo::bench

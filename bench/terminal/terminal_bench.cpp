// The receive monitor of the real main window (offscreen, driven by its own QTimers) under
// a writer that streams at the pace of 115200 baud (11520 bytes a second) into a pty:
// first with hex display on and Auto Cls off, then with text display. Figures: bytes
// lost (must be 0), CPU seconds per second of data, peak resident memory. Then the same
// for CuteCom when it is installed, and the throughput of the hex conversions.
#include <QApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/Shell.h"
#include "serial/PortTable.h"
#include "serial/PosixSerialPort.h"
#include "terminal/HexText.h"

namespace {

using namespace srdo;
using Clock = std::chrono::steady_clock;

constexpr double kBytesPerSecond = 11520.0;  // 115200 baud, 10 bits a byte
constexpr int kBaud115200Row = 7;

// Printable text in lines of 64 characters and CR LF, as a device's log would come.
std::vector<char> streamText(std::size_t n) {
    std::mt19937 rng(42);
    std::vector<char> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = i % 66 == 64 ? '\r' : i % 66 == 65 ? '\n' : static_cast<char>(' ' + rng() % 95);
    return s;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

double peakResidentMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A child process that writes data to fd at the line's pace, then ends. Only system
// calls after the fork: the parent runs Qt's threads.
pid_t startWriter(int fd, const std::vector<char>& data) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    std::size_t sent = 0;
    while (sent < data.size()) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double elapsed = static_cast<double>(now.tv_sec - start.tv_sec) +
                               static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
        std::size_t due = static_cast<std::size_t>(elapsed * kBytesPerSecond);
        if (due > data.size()) due = data.size();
        while (sent < due) {
            const ssize_t n = write(fd, data.data() + sent, due - sent);
            if (n <= 0) _exit(1);
            sent += static_cast<std::size_t>(n);
        }
        const timespec tick{0, 5'000'000};
        nanosleep(&tick, nullptr);
    }
    _exit(0);
}

// Runs the event loop until done() (checked every 20 ms) or limitMs.
void runEvents(const std::function<bool()>& done, int limitMs) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    check.start(20);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
}

struct StreamResult {
    long long lost = 0;
    double cpuPerSecond = 0;
};

StreamResult streamInto(Shell& shell, int master, bool hex, double seconds) {
    QtHost& host = shell.host();
    DataTerminal& term = shell.station().terminal;
    host.setChecked(ctl::form1::Check_RecHex, hex);
    term.Button3Click();
    term.Button_ClrRecMemoClick();

    const std::vector<char> data = streamText(static_cast<std::size_t>(seconds * kBytesPerSecond));
    const double cpu0 = cpuSeconds();
    const pid_t writer = startWriter(master, data);
    bool writerDone = false;
    auto received = [&] { return term.monitor().RxByteCount; };
    runEvents([&] { return waitpid(writer, nullptr, WNOHANG) == writer && (writerDone = true); },
              static_cast<int>(seconds * 1000) + 30000);
    if (!writerDone) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    // What is still in the line arrives within a few polls.
    runEvents([&] { return received() >= static_cast<long long>(data.size()); }, 2000);
    const double cpu = cpuSeconds() - cpu0;
    return {static_cast<long long>(data.size()) - received(), cpu / seconds};
}

void benchHexConversions() {
    std::mt19937 rng(7);
    std::vector<std::uint8_t> bytes(kHexSendBufferBytes);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    std::vector<char> text(3 * bytes.size() + 1);
    const std::vector<std::string> lines{BytesToHexText(bytes.data(), bytes.size())};
    std::vector<std::uint8_t> back(kHexSendBufferBytes);

    auto throughput = [&](const auto& convert) {
        const auto t0 = Clock::now();
        double bytesDone = 0;
        unsigned sink = 0;
        while (Clock::now() - t0 < std::chrono::milliseconds(500)) {
            for (int i = 0; i < 256; ++i) sink += convert();
            bytesDone += 256.0 * static_cast<double>(bytes.size());
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (sink == 1) std::fputs("", stdout);  // keeps the results alive
        return bytesDone / s / 1e6;
    };
    std::printf("hex_BytesToHexText: %.0f MB/s\n", throughput([&] {
                    return static_cast<unsigned>(BytesToHexText(bytes.data(), static_cast<int>(bytes.size()), text.data()));
                }));
    std::printf("hex_HexLinesToBytes: %.0f MB/s\n", throughput([&] {
                    return static_cast<unsigned>(HexLinesToBytes(lines, back.data())) + back[7];
                }));
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_terminal [seconds]\n");
        return 2;
    }
    benchHexConversions();
    std::fflush(stdout);

    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::perror("bench_terminal: openpty");
        return 1;
    }
    const std::string device = ttyname(slave);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PosixSerialPort port;
    const PortTable table({device}, false);
    Shell shell(true, port, table);
    shell.start();
    QtHost& host = shell.host();
    host.setIndex(ctl::serial_form::Comb_ComNo, 0);
    host.setIndex(ctl::serial_form::ComboBaudRate, kBaud115200Row);
    host.setIndex(ctl::serial_form::ComboParity, 0);
    shell.station().dialog.Button1Click();
    if (!shell.station().link.PortHandleValid()) {
        std::fprintf(stderr, "bench_terminal: the pty could not be opened\n");
        return 1;
    }
    host.setChecked(ctl::form1::Check_AutoClr, false);

    for (const bool hex : {true, false}) {
        const StreamResult r = streamInto(shell, master, hex, seconds);
        const char* name = hex ? "monitor_hex" : "monitor_text";
        std::printf("%s_bytes_lost: %lld bytes (limit 0)\n", name, r.lost);
        std::printf("%s_cpu: %.4f s/s\n", name, r.cpuPerSecond);
        std::printf("%s_peak_rss: %.1f MB\n", name, peakResidentMb());
        std::fflush(stdout);
    }
    shell.station().ExitSequence();

    // CuteCom has no command line for its port or display; driving its window is only
    // worth doing where it is installed.
    if (QStandardPaths::findExecutable(QStringLiteral("cutecom")).isEmpty())
        std::printf("cutecom: not installed\n");
    else
        std::printf("cutecom: installed, not measured (its port is chosen in its own window)\n");
    close(master);
    close(slave);
    return 0;
}

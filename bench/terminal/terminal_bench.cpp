// The receive monitor of the real main window (offscreen, driven by its own QTimers) under
// a writer that streams at the pace of 115200 baud (11520 bytes a second) into a pty:
// first with hex display on and Auto Cls off, then with text display. Figures: bytes
// lost (must be 0), CPU seconds per second of data, peak resident memory. Then the same
// for CuteCom when it is installed, and the throughput of the hex conversions.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/Shell.h"
#include "bench/common/WindowOnPty.h"
#include "terminal/HexText.h"

namespace {

using namespace srdo;
using Clock = std::chrono::steady_clock;

constexpr double kBytesPerSecond = bench::kBytesPerSecond115200;

// Printable text in lines of 64 characters and CR LF, as a device's log would come.
std::vector<char> streamText(std::size_t n) {
    std::mt19937 rng(42);
    std::vector<char> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = i % 66 == 64 ? '\r' : i % 66 == 65 ? '\n' : static_cast<char>(' ' + rng() % 95);
    return s;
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
    const double cpu0 = bench::cpuSeconds();
    const pid_t writer = bench::startPacedWriter(master, data, bench::kBytesPerSecond115200);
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
    const double cpu = bench::cpuSeconds() - cpu0;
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
                    return static_cast<unsigned>(
                        BytesToHexText(bytes.data(), static_cast<int>(bytes.size()), text.data()));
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

    bench::useOffscreenByDefault();
    QApplication app(argc, argv);
    bench::WindowOnPty window;
    if (!window.ok()) {
        std::fprintf(stderr, "bench_terminal: the pty could not be opened\n");
        return 1;
    }
    Shell& shell = window.shell();
    QtHost& host = window.host();
    const int master = window.master;
    host.setChecked(ctl::form1::Check_AutoClr, false);

    for (const bool hex : {true, false}) {
        const StreamResult r = streamInto(shell, master, hex, seconds);
        const char* name = hex ? "monitor_hex" : "monitor_text";
        std::printf("%s_bytes_lost: %lld bytes (limit 0)\n", name, r.lost);
        std::printf("%s_cpu: %.4f s/s\n", name, r.cpuPerSecond);
        std::printf("%s_peak_rss: %.1f MB\n", name, bench::peakResidentMb());
        std::fflush(stdout);
    }
    shell.station().ExitSequence();

    // CuteCom has no command line for its port or display; driving its window is only
    // worth doing where it is installed.
    if (QStandardPaths::findExecutable(QStringLiteral("cutecom")).isEmpty())
        std::printf("cutecom: not installed\n");
    else
        std::printf("cutecom: installed, not measured (its port is chosen in its own window)\n");
    return 0;
}

// The receive monitor of the real main window (driven by its own QTimers) under a writer
// that streams at the pace of 115200 baud (11520 bytes a second) into a pty: hex display
// with Auto Cls off, the same with time stamps and packets on, then text display.
// Figures: bytes lost (must be 0), CPU seconds per second of data, resident memory at the
// start and the end of the stream and its peak. With --cutecom (needs an X display, e.g.
// Xvfb, and xdotool) CuteCom takes the same stream in hex on a pty of its own, driven
// through its window, and its CPU and memory are printed beside srdo's; both then paint
// on that display. Also the throughput of the hex conversions. --only RUN streams into
// one of srdo's runs alone (a long memory run); runs of a minute or more print the
// resident memory once a minute.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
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

// Runs the event loop until done() (checked every 250 ms, so that the check adds few
// wake-ups to the window's own) or limitMs.
void runEvents(const std::function<bool()>& done, int limitMs) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    check.start(250);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
}

struct StreamResult {
    long long lost = -1;  // -1: not known
    double cpuPerSecond = 0;
    double rssStartMb = 0;
    double rssEndMb = 0;
    double rssPeakMb = 0;
};

void print(const char* name, const StreamResult& r) {
    if (r.lost >= 0) std::printf("%s_bytes_lost: %lld bytes (limit 0)\n", name, r.lost);
    std::printf("%s_cpu: %.4f s/s\n", name, r.cpuPerSecond);
    std::printf("%s_rss_start: %.1f MB\n", name, r.rssStartMb);
    std::printf("%s_rss_end: %.1f MB\n", name, r.rssEndMb);
    std::printf("%s_rss_peak: %.1f MB\n", name, r.rssPeakMb);
    std::fflush(stdout);
}

StreamResult streamInto(Shell& shell, int master, const char* name, bool hex,
                        const ReceiveView& view, double seconds) {
    QtHost& host = shell.host();
    DataTerminal& term = shell.station().terminal();
    host.setChecked(ctl::form1::Check_RecHex, hex);
    shell.setReceiveView(view);
    term.resetCounts();
    term.clearReceiveText();

    const std::vector<char> data = streamText(static_cast<std::size_t>(seconds * kBytesPerSecond));
    StreamResult r;
    r.rssStartMb = bench::residentMb();
    double peak = r.rssStartMb;
    QTimer sample;
    int sampled = 0;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const double rss = bench::residentMb();
        peak = std::max(peak, rss);
        // A long run shows its memory once a minute.
        if (++sampled % 60 == 0) {
            std::printf("%s_rss_at_%ds: %.1f MB\n", name, sampled, rss);
            std::fflush(stdout);
        }
    });
    sample.start(1000);
    const double cpu0 = bench::cpuSeconds();
    const pid_t writer = bench::startPacedWriter(master, data, bench::kBytesPerSecond115200);
    bool writerDone = false;
    auto received = [&] { return term.monitor().rxByteCount(); };
    runEvents([&] { return waitpid(writer, nullptr, WNOHANG) == writer && (writerDone = true); },
              static_cast<int>(seconds * 1000) + 30000);
    if (!writerDone) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    // What is still in the line arrives within a few polls.
    runEvents([&] { return received() >= static_cast<long long>(data.size()); }, 2000);
    const double cpu = bench::cpuSeconds() - cpu0;
    r.lost = static_cast<long long>(data.size()) - received();
    r.cpuPerSecond = cpu / seconds;
    r.rssEndMb = bench::residentMb();
    r.rssPeakMb = std::max(peak, r.rssEndMb);
    return r;
}

// ---------------------------------------------------------------- CuteCom

// CPU seconds and resident MB of another process, from /proc.
double processCpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double processRss(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

bool holdsFile(pid_t pid, const std::string& path) {
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        if (std::filesystem::read_symlink(e.path(), ec) == path) return true;
    return false;
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// CuteCom 0.51 on a pty of its own, its session pointing at it; the window's Open button
// and Hex output box are clicked with xdotool where its layout puts them.
StreamResult streamIntoCuteCom(double seconds) {
    StreamResult r;
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return r;
    const std::string device = ttyname(slave);
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral(".config/CuteCom"));
    {
        std::ofstream conf(
            home.filePath(QStringLiteral(".config/CuteCom/CuteCom5.conf")).toStdString());
        conf << "[sessions]\n1\\BaudRate=115200\n1\\DataBits=8\n1\\Device=" << device
             << "\n1\\FlowControl=0\n1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n"
                "1\\autoReconnect=false\n1\\name=Default\n1\\showCtrlCharacters=false\n"
                "1\\showTimestamp=false\nsize=1\n";
    }
    QProcess cute;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    cute.setProcessEnvironment(env);
    cute.start(QStringLiteral("cutecom"), {});
    if (!cute.waitForStarted(5000)) return r;
    const auto pid = static_cast<pid_t>(cute.processId());
    QString window;
    for (int i = 0; i < 100 && window.isEmpty(); ++i) {
        const QStringList ids = run(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--pid"), QString::number(pid)})
                                    .split(u'\n', Qt::SkipEmptyParts);
        if (!ids.isEmpty()) window = ids.last();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    auto click = [&](int x, int y) {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
             QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    if (!window.isEmpty()) {
        click(50, 43);    // Open
        click(101, 640);  // Hex output
    }
    if (window.isEmpty() || !holdsFile(pid, device)) {
        std::fprintf(stderr, "bench_terminal: CuteCom did not open %s\n", device.c_str());
        cute.kill();
        cute.waitForFinished();
        close(master);
        close(slave);
        return r;
    }
    const std::vector<char> data = streamText(static_cast<std::size_t>(seconds * kBytesPerSecond));
    r.rssStartMb = processRss(pid);
    double peak = r.rssStartMb;
    const double cpu0 = processCpu(pid);
    const pid_t writer = bench::startPacedWriter(master, data, bench::kBytesPerSecond115200);
    while (waitpid(writer, nullptr, WNOHANG) != writer) {
        peak = std::max(peak, processRss(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the line's last bytes
    r.cpuPerSecond = (processCpu(pid) - cpu0) / seconds;
    r.rssEndMb = processRss(pid);
    r.rssPeakMb = std::max(peak, r.rssEndMb);
    cute.kill();
    cute.waitForFinished();
    close(master);
    close(slave);
    return r;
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
    double seconds = 60.0;
    bool cutecom = false;
    const char* only = nullptr;  // one run of srdo's by its name, e.g. monitor_hex
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cutecom") == 0)
            cutecom = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--only") == 0)
            usage = true;
        else
            seconds = std::atof(argv[i]);
    }
    if (usage || !(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_terminal [seconds] [--cutecom] [--only RUN]\n");
        return 2;
    }
    benchHexConversions();
    std::fflush(stdout);

    // Side by side, both programs paint on the same X display.
    if (cutecom) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fprintf(stderr, "bench_terminal: --cutecom needs DISPLAY (e.g. Xvfb)\n");
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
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
    // The display options change here; the user's own settings stay as they are.
    QTemporaryDir settings;
    shell.useSettingsFile(settings.filePath(QStringLiteral("srdo.conf")));

    struct Run {
        const char* name;
        bool hex;
        ReceiveView view;
    };
    const ReceiveView stamped{.timestamps = true, .packets = true, .gap = kDefaultPacketGap};
    const Run runs[] = {{"monitor_hex", true, {}},
                        {"monitor_hex_stamped_packets", true, stamped},
                        {"monitor_text", false, {}}};
    StreamResult srdoHex;
    for (const Run& r : runs) {
        if (only && std::strcmp(only, r.name) != 0) continue;
        const StreamResult res = streamInto(shell, master, r.name, r.hex, r.view, seconds);
        if (r.view == ReceiveView{} && r.hex) srdoHex = res;
        print(r.name, res);
    }
    shell.setReceiveView({});
    shell.station().ExitSequence();

    if (!cutecom) {
        std::printf("cutecom: not measured (run with --cutecom under an X display)\n");
        return 0;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("cutecom")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::printf("cutecom: not installed (or xdotool missing)\n");
        return 0;
    }
    const StreamResult cute = streamIntoCuteCom(seconds);
    print("cutecom_hex", cute);
    if (cute.cpuPerSecond > 0 && srdoHex.cpuPerSecond > 0)
        std::printf("srdo_to_cutecom_cpu: %.2f (goal at most 0.50)\n",
                    srdoHex.cpuPerSecond / cute.cpuPerSecond);
    return 0;
}

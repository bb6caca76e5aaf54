// Soak of the receive monitor: the real main window (offscreen, its own QTimers) with hex
// display, fed by a child process writing random bytes into a pty at the pace of 115200
// baud for the given seconds (default 600). What the memo was given to show is read back
// from the document as it changes, turned back into bytes and hashed: the SHA-256 of the
// bytes sent and of the bytes shown must be equal, and none lost. Also: CPU seconds per
// second, resident memory growth, and how late the 50 ms receive polls came.
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/Shell.h"
#include "bench/common/WindowOnPty.h"

namespace {

using namespace srdo;

constexpr long kBytesPerSecond = bench::kBytesPerSecond115200;
constexpr int kPollMs = 50;

// Turns the hex text the memo was given back into bytes, as it comes.
class ShownBytes {
public:
    void add(const QString& text) {
        for (QChar c : text) {
            const int v = digit(c.unicode());
            if (v < 0) continue;
            if (high_ < 0) {
                high_ = v;
                continue;
            }
            const char b = static_cast<char>(high_ * 16 + v);
            hash_.addData(QByteArrayView(&b, 1));
            ++count_;
            high_ = -1;
        }
    }
    long count() const { return count_; }
    QByteArray sha256() const { return hash_.result().toHex(); }

private:
    static int digit(char16_t c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    long count_ = 0;
    int high_ = -1;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: stream_soak [seconds]\n");
        return 2;
    }
    bench::useOffscreenByDefault();
    QApplication app(argc, argv);
    bench::WindowOnPty window;
    if (!window.ok()) {
        std::fprintf(stderr, "stream_soak: the pty could not be opened\n");
        return 1;
    }
    Shell& shell = window.shell();
    QtHost& host = window.host();
    const int master = window.master;
    host.setChecked(ctl::form1::Check_RecHex, true);

    // What the memo is given to show, read back as the document changes.
    auto* memo = qobject_cast<QPlainTextEdit*>(host.find(ctl::form1::Memo_Rec));
    ShownBytes shown;
    QObject::connect(memo->document(), &QTextDocument::contentsChange,
                     [&](int pos, int, int added) {
                         if (added <= 0) return;
                         QTextCursor c(memo->document());
                         c.setPosition(pos);
                         c.setPosition(pos + added, QTextCursor::KeepAnchor);
                         shown.add(c.selectedText());
                     });
    // When each receive poll came.
    std::vector<double> lateness;
    QElapsedTimer clock;
    clock.start();
    double lastPoll = -1;
    auto tick = host.onTick;
    host.onTick = [&](TimerId id) {
        if (id == TimerId::ReceivePoll) {
            const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (lastPoll >= 0) lateness.push_back(std::max(0.0, now - lastPoll - kPollMs));
            lastPoll = now;
        }
        tick(id);
    };

    std::vector<char> data(static_cast<std::size_t>(seconds * kBytesPerSecond));
    std::mt19937 rng(20250);
    for (char& b : data) b = static_cast<char>(rng());
    const QByteArray sentSha =
        QCryptographicHash::hash(QByteArrayView(data.data(), static_cast<qsizetype>(data.size())),
                                 QCryptographicHash::Sha256)
            .toHex();

    const double rss0 = bench::residentMb();
    const double cpu0 = bench::cpuSeconds();
    const pid_t writer = bench::startPacedWriter(master, data, kBytesPerSecond);
    QEventLoop loop;
    QTimer watch;
    bool writerDone = false;
    // Resident memory at half time: growth after it is not warm-up.
    double rssHalf = 0;
    QTimer::singleShot(static_cast<int>(seconds * 500), [&] { rssHalf = bench::residentMb(); });
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!writerDone && waitpid(writer, nullptr, WNOHANG) == writer) writerDone = true;
        // The writer has ended and the last bytes have been polled.
        if (writerDone && shown.count() >= static_cast<long>(data.size())) loop.quit();
    });
    watch.start(100);
    QTimer::singleShot(static_cast<int>(seconds * 1000) + 20000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!writerDone) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    const double cpu = bench::cpuSeconds() - cpu0;
    const double rss1 = bench::residentMb();
    const long received = static_cast<long>(shell.station().terminal().monitor().rxByteCount());

    std::printf("stream_soak_seconds: %.0f s\n", seconds);
    std::printf("stream_soak_bytes_sent: %zu bytes\n", data.size());
    std::printf("stream_soak_bytes_counted: %ld bytes\n", received);
    std::printf("stream_soak_bytes_shown: %ld bytes\n", shown.count());
    std::printf("stream_soak_bytes_lost: %ld bytes (limit 0)\n",
                static_cast<long>(data.size()) - shown.count());
    std::printf("stream_soak_sha256_sent: %s\n", sentSha.constData());
    std::printf("stream_soak_sha256_shown: %s\n", shown.sha256().constData());
    std::printf("stream_soak_sha256_equal: %s\n", sentSha == shown.sha256() ? "yes" : "NO");
    std::printf("stream_soak_cpu: %.4f s/s\n", cpu / seconds);
    std::printf("stream_soak_rss_start: %.1f MB\n", rss0);
    std::printf("stream_soak_rss_end: %.1f MB\n", rss1);
    std::printf("stream_soak_rss_growth: %.1f MB\n", rss1 - rss0);
    std::printf("stream_soak_rss_growth_second_half: %.1f MB\n", rss1 - rssHalf);
    std::printf("stream_soak_receive_polls: %zu polls\n", lateness.size() + 1);
    std::printf("stream_soak_poll_lateness_p50: %.2f ms\n", percentile(lateness, 0.50));
    std::printf("stream_soak_poll_lateness_p99: %.2f ms\n", percentile(lateness, 0.99));
    std::printf("stream_soak_poll_lateness_max: %.2f ms\n", percentile(lateness, 1.0));
    shell.station().ExitSequence();
    const bool ok = sentSha == shown.sha256() && received == static_cast<long>(data.size());
    return ok ? 0 : 1;
}

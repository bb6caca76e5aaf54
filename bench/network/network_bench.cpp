// Radios behind a serial server, on this machine: a real ser2net on 127.0.0.1 in front of
// pseudo-terminals, once with ser2net's defaults and once with the README's configuration
// (Ser2net's lowLatency: "_tuned" in the figures' names).
//
// Read: a full parameter read (the radio API's read, as srdo-cli read runs it: the connect
// probe answered at once, then the four read steps) against radio-sim, with the port
// kept open between reads, (a) on radio-sim's pty directly, (b) through ser2net over
// RFC 2217, (c) through ser2net over raw TCP. The reads of every kind take turns in one
// run, after a warm-up; median and p90 per kind and their ratio to the pty's (goal: at
// most 1.05). Then the same for reads that each open the port first, on a new session,
// as each run of srdo-cli does ("_opening": for a network port that adds the connection,
// the negotiation and ser2net opening its device).
//
// Stream: what the receive monitor gets through RFC 2217 at 921600 baud: a writer puts a
// known pattern (every byte value, runs of 0xFF) on a pty's master, ser2net serves the
// slave, and a NetSerialPort is read as the receive monitor reads a port (a poll every
// 10 ms, pieces of up to 1 KiB until nothing waits). A pty has no line rate: it carries
// what is written as fast as the reader takes it. So the writer keeps the pace of the
// line (92160 bytes a second, ten bits a byte), and the share of the line rate says
// whether the chain keeps up with a radio at 921600 baud; a second run ("unpaced")
// writes as fast as the pty takes it, which shows how much faster than the line the
// chain could go here. Every byte received is compared with the pattern.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/Session.h"
#include "serial/NetSerialPort.h"
#include "terminal/ReceiveMonitor.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Pty.h"
#include "tests/support/Ser2net.h"

namespace {

using namespace srdo;
using testsupport::Ser2net;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The smallest of the times that at least share of them do not exceed (0.5: the median).
double quantile(std::vector<double> v, double share) {
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(share * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(i, 1, v.size()) - 1];
}

// ---- Read ----

// One kind of port the reads go through: its own radio-sim and its own session.
struct ReadKind {
    std::string name;
    std::string port;  // the device or the address
    CliOptions opts;
    std::unique_ptr<Session> session;
    std::vector<double> times;       // reads on a port kept open
    std::vector<double> freshTimes;  // reads that open the port first
};

// Times one read through the radio API; negative when it did not end well.
double timedRead(Session& s) {
    RadioApi& api = s.radio();
    std::optional<RadioOutcome> outcome;
    const Subscription finished = api.finished.connect([&](const RadioOutcome& o) { outcome = o; });
    const auto t0 = Clock::now();
    api.read();
    s.run([&] { return outcome.has_value(); }, std::chrono::seconds(30));
    const double ms = msSince(t0);
    if (!outcome) api.cancel();
    return outcome && outcome->ok() ? ms : -1.0;
}

// Reads in turns: every kind once a round, the first of the round moving on, so that no
// kind always follows the same other. fresh: each read on a new session, which opens
// the port (as each run of srdo-cli does). times: where each kind keeps its times; none
// for the warm-up.
bool readInTurns(std::vector<ReadKind>& kinds, int rounds, bool fresh,
                 std::vector<double> ReadKind::*times, const std::atomic<bool>& stop) {
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t j = 0; j < kinds.size(); ++j) {
            ReadKind& k = kinds[(static_cast<std::size_t>(r) + j) % kinds.size()];
            if (!k.session || fresh) {
                k.session.reset();
                k.session = std::make_unique<Session>(k.opts, stop, false);
                k.session->console().setQuiet(true);
            }
            const double ms = timedRead(*k.session);
            if (ms < 0) {
                std::fprintf(stderr, "bench_network: the read through %s failed\n", k.port.c_str());
                return false;
            }
            if (times) (k.*times).push_back(ms);
        }
    }
    return true;
}

// The figures of one set of times: median, p90 and their ratios to the pty's.
void printReads(const std::vector<ReadKind>& kinds, const char* what,
                std::vector<double> ReadKind::*times) {
    const double ptyMedian = quantile(kinds[0].*times, 0.5);
    const double ptyP90 = quantile(kinds[0].*times, 0.9);
    for (const ReadKind& k : kinds) {
        const char* n = k.name.c_str();
        const double median = quantile(k.*times, 0.5);
        const double p90 = quantile(k.*times, 0.9);
        std::printf("read_%s%s_median: %.1f ms\n", n, what, median);
        std::printf("read_%s%s_p90: %.1f ms\n", n, what, p90);
        if (&k == &kinds[0]) continue;
        std::printf("read_%s%s_ratio_median: %.3f x (goal 1.05)\n", n, what, median / ptyMedian);
        std::printf("read_%s%s_ratio_p90: %.3f x\n", n, what, p90 / ptyP90);
    }
}

bool benchRead(int reads, int fresh, int warmUp, const std::string& delay) {
    const std::atomic<bool> stop{false};
    const std::vector<std::string> simArgs = {"--delay", delay};
    // One radio for each kind of port: none waits for another's line.
    std::vector<std::unique_ptr<testsupport::RadioSimProcess>> sims;
    for (int i = 0; i < 5; ++i) {
        sims.push_back(std::make_unique<testsupport::RadioSimProcess>(simArgs));
        if (sims.back()->device().empty()) return false;
    }
    // Each ser2net serves two radios: the first over RFC 2217, the second raw.
    Ser2net plain({sims[1]->device(), sims[2]->device()}, "9600n81");
    Ser2net tuned({sims[3]->device(), sims[4]->device()}, "9600n81", /*kickOldUser=*/false,
                  /*lowLatency=*/true);
    if (!plain.ok() || !tuned.ok()) {
        std::fprintf(stderr, "bench_network: ser2net did not start\n%s%s\n", plain.log().c_str(),
                     tuned.log().c_str());
        return false;
    }
    std::vector<ReadKind> kinds(5);
    kinds[0].name = "pty";
    kinds[0].port = sims[0]->device();
    kinds[1].name = "rfc2217";
    kinds[1].port = plain.rfc2217(0);
    kinds[2].name = "tcp";
    kinds[2].port = plain.raw(1);
    kinds[3].name = "rfc2217_tuned";
    kinds[3].port = tuned.rfc2217(0);
    kinds[4].name = "tcp_tuned";
    kinds[4].port = tuned.raw(1);
    for (ReadKind& k : kinds) k.opts.ports = {k.port};
    if (!readInTurns(kinds, warmUp, false, nullptr, stop) ||
        !readInTurns(kinds, reads, false, &ReadKind::times, stop) ||
        !readInTurns(kinds, fresh, true, &ReadKind::freshTimes, stop))
        return false;
    std::printf("read_reads: %d reads a kind on an open port after %d warm-up, %d opening it\n",
                reads, warmUp, fresh);
    std::printf("read_sim_delay: %s ms\n", delay.c_str());
    printReads(kinds, "", &ReadKind::times);
    printReads(kinds, "_opening", &ReadKind::freshTimes);
    for (const ReadKind& k : kinds) {
        if (&k == &kinds[0]) continue;
        // The port's own measure: the connect time, then the time the server took to
        // answer the last line command.
        const auto& port = dynamic_cast<const SystemPort&>(k.session->port());
        std::printf("read_%s_round_trip: %.3f ms\n", k.name.c_str(),
                    static_cast<double>(port.net().roundTrip().count()) / 1000.0);
    }
    return true;
}

// ---- Stream ----

constexpr std::uint32_t kStreamBaud = 921600;
constexpr double kLineBytesPerSecond = kStreamBaud / 10.0;
constexpr std::uint8_t kMarker = 0x55;

// Blocks of 4 KiB: every byte value in order, then a run of 1 to 16 bytes 0xFF, then
// pseudo-random bytes. It starts with 0x00, never with the marker.
Bytes pattern(std::size_t n) {
    std::mt19937 rng(921600);
    Bytes b;
    b.reserve(n);
    for (std::size_t block = 0; b.size() < n; ++block) {
        for (int v = 0; v < 256; ++v) b.push_back(static_cast<std::uint8_t>(v));
        b.insert(b.end(), block % 16 + 1, 0xFF);
        while (b.size() % 4096 != 0) b.push_back(static_cast<std::uint8_t>(rng()));
    }
    b.resize(n);
    return b;
}

// Writes all of data to the non-blocking descriptor fd, at bytesPerSecond (0: as fast
// as the pty takes it), until quit is set. Sets finishedAt to the time it ended: the last
// byte was taken, the pty failed or it was told to quit.
void writeStream(int fd, const Bytes& data, double bytesPerSecond,
                 std::atomic<Clock::rep>& finishedAt, const std::atomic<bool>& quit) {
    struct Ended {
        std::atomic<Clock::rep>& at;
        ~Ended() { at = Clock::now().time_since_epoch().count(); }
    } ended{finishedAt};
    const auto start = Clock::now();
    std::size_t sent = 0;
    while (sent < data.size() && !quit) {
        std::size_t due = data.size();
        if (bytesPerSecond > 0) {
            const double s = std::chrono::duration<double>(Clock::now() - start).count();
            due = std::min(data.size(), static_cast<std::size_t>(s * bytesPerSecond));
        }
        while (sent < due && !quit) {
            const ssize_t n = ::write(fd, data.data() + sent, due - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else {
                return;
            }
        }
        if (sent < data.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// One receive poll as the receive monitor runs it: pieces until nothing waits, at most
// kMaxPollBytes a poll.
void receivePoll(NetSerialPort& port, Bytes& into) {
    std::size_t taken = 0;
    while (taken < ReceiveMonitor::kMaxPollBytes) {
        const CommStatus st = port.poll();
        if (st.lost || st.inQueue == 0) break;
        std::uint8_t buf[ReceiveMonitor::kReadPiece];
        const std::size_t want =
            std::min<std::size_t>({st.inQueue, sizeof buf, ReceiveMonitor::kMaxPollBytes - taken});
        const std::size_t got = port.read(buf, want);
        if (got == 0) break;
        into.insert(into.end(), buf, buf + got);
        taken += got;
    }
}

bool benchStream(const std::string& name, std::size_t bytes, bool paced, bool lowLatency) {
    const char* n = name.c_str();
    testsupport::Pty pty;
    if (!pty.ok()) return false;
    // A fresh pty echoes and translates until someone sets it raw.
    termios line{};
    tcgetattr(pty.slave(), &line);
    cfmakeraw(&line);
    tcsetattr(pty.slave(), TCSANOW, &line);
    Ser2net server({pty.path()}, "921600n81", /*kickOldUser=*/false, lowLatency);
    if (!server.ok()) {
        std::fprintf(stderr, "bench_network: ser2net did not start\n%s\n", server.log().c_str());
        return false;
    }
    NetSerialPort port;
    if (port.open(server.rfc2217()).failed()) return false;
    port.setSettings({.baud = kStreamBaud, .parity = Parity::None, .dataBits = 8, .stopBits = 1});
    const auto tick = std::chrono::milliseconds(10);
    // The server has opened its device once a marker byte written to the pty comes
    // through; what came before the open may have been dropped by the server.
    Bytes got;
    const auto openBy = Clock::now() + std::chrono::seconds(10);
    while (got.empty() && Clock::now() < openBy && !port.lost()) {
        if (port.state() == NetSerialPort::State::Ready) pty.write({kMarker});
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(tick);
            port.pump();
            receivePoll(port, got);
        }
    }
    if (got.empty()) {
        std::fprintf(stderr, "bench_network: nothing came through %s\n%s\n",
                     server.rfc2217().c_str(), server.log().c_str());
        return false;
    }
    const Bytes data = pattern(bytes);
    std::atomic<Clock::rep> writerDone{0};
    std::atomic<bool> quit{false};
    const auto start = Clock::now();
    std::thread writer(writeStream, pty.master(), std::cref(data),
                       paced ? kLineBytesPerSecond : 0.0, std::ref(writerDone), std::cref(quit));
    // What came after the markers (any number of them got through).
    const auto pastMarkers = [&] {
        return std::find_if(got.begin(), got.end(), [](std::uint8_t b) { return b != kMarker; });
    };
    // Polls every 10 ms until every byte is in, the port is lost, the line has been quiet
    // for two seconds after the writer ended, or for ten seconds while it writes (a stall).
    auto lastByte = start;
    auto next = start;
    while (static_cast<std::size_t>(got.end() - pastMarkers()) < data.size() && !port.lost()) {
        next += tick;
        std::this_thread::sleep_until(next);
        const std::size_t before = got.size();
        receivePoll(port, got);
        if (got.size() > before) lastByte = Clock::now();
        const auto quiet = Clock::now() - lastByte;
        if (writerDone != 0 && quiet > std::chrono::seconds(2)) break;
        if (quiet > std::chrono::seconds(10)) break;
    }
    const bool stalled =
        writerDone == 0 && static_cast<std::size_t>(got.end() - pastMarkers()) < data.size();
    quit = true;
    writer.join();
    if (port.lost() || stalled)
        std::fprintf(stderr, "bench_network: the stream %s: %s\nser2net said:\n%s\n", n,
                     port.lost() ? ("port lost: " + port.lastError().osText).c_str() : "stalled",
                     server.log().c_str());
    // Compared place by place: after a byte lost, every byte behind it counts as changed
    // too; the first difference says where it began.
    const Bytes received(pastMarkers(), got.end());
    const std::size_t common = std::min(received.size(), data.size());
    std::size_t changed = 0;
    std::optional<std::size_t> firstDifference;
    for (std::size_t i = 0; i < common; ++i) {
        if (received[i] == data[i]) continue;
        ++changed;
        if (!firstDifference) firstDifference = i;
    }
    const std::size_t lost = data.size() - common;
    const std::size_t extra = received.size() - common;
    const double seconds = std::chrono::duration<double>(lastByte - start).count();
    const double rate = static_cast<double>(received.size()) / seconds;
    const double writerEnd = std::chrono::duration<double, std::milli>(
                                 Clock::duration(writerDone.load()) - start.time_since_epoch())
                                 .count();
    std::printf("stream_%s_bytes: %zu bytes\n", n, data.size());
    std::printf("stream_%s_rate: %.0f bytes/s\n", n, rate);
    std::printf("stream_%s_share_of_line: %.3f x (of %.0f bytes/s)\n", n,
                rate / kLineBytesPerSecond, kLineBytesPerSecond);
    // How long after the writer's last byte the reader had it.
    std::printf("stream_%s_last_byte_after_writer: %.1f ms\n", n,
                std::chrono::duration<double, std::milli>(lastByte - start).count() - writerEnd);
    std::printf("stream_%s_bytes_lost: %zu bytes (goal 0)\n", n, lost);
    std::printf("stream_%s_bytes_changed: %zu bytes (goal 0)\n", n, changed);
    std::printf("stream_%s_bytes_extra: %zu bytes (goal 0)\n", n, extra);
    if (firstDifference) std::printf("stream_%s_first_difference_at: %zu\n", n, *firstDifference);
    std::printf("stream_%s_port_lost: %s\n", n, port.lost() ? "yes" : "no");
    std::printf("stream_%s_stalled: %s\n", n, stalled ? "yes" : "no");
    port.close();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Each figure as it comes, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int reads = 30;
    int fresh = 10;
    double megabytes = 4;
    std::string delay = "5";
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reads" && i + 1 < argc) {
            reads = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--fresh" && i + 1 < argc) {
            fresh = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--megabytes" && i + 1 < argc) {
            megabytes = std::max(0.01, std::atof(argv[++i]));
        } else if (a == "--delay" && i + 1 < argc) {
            delay = argv[++i];
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: bench_network [--reads N] [--fresh N] [--delay MS] [--megabytes M] "
                "[--only read|stream]\n");
            return 2;
        }
    }
    bool ok = true;
    if (only.empty() || only == "read") ok = benchRead(reads, fresh, 3, delay);
    const auto bytes = static_cast<std::size_t>(megabytes * 1024 * 1024);
    if (ok && (only.empty() || only == "stream"))
        ok = benchStream("paced", bytes, true, false) &&
             benchStream("paced_tuned", bytes, true, true) &&
             benchStream("unpaced", bytes, false, false) &&
             benchStream("unpaced_tuned", bytes, false, true);
    if (!ok) std::fprintf(stderr, "bench_network: a run failed\n");
    return ok ? 0 : 1;
}

// A full read against radio-sim (the probe answered at once, then the four steps) at 9600
// and at 1200 baud, as a ratio to the wire time of the bytes exchanged; and the longest
// connect phase (a silent radio, all sixteen attempts) against its schedule of ticks.
// srdo-cli's host takes each reply as it arrives (it polls the port between ticks).
//
// The floor is the wire: radio-sim paces both directions (a request reaches the radio
// only after its wire time, a reply reaches the PC byte by byte at the line's pace).
// The time the radio takes to answer is the radio's, not the wire's nor the host's:
// the figure to judge the host by is the run with --delay 0 (the radio answers as
// soon as a request is whole). The run with radio-sim's default delay (5 ms an
// exchange) is printed too, also with that delay taken out.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Session.h"
#include "protocol/ExchangeEngine.h"
#include "tests/support/ChildProcess.h"

namespace {

using namespace srdo;
using Clock = std::chrono::steady_clock;

// Bytes on the wire of a read: five requests of 7 bytes (the probe and four steps) and
// their replies of 8, 8, 7, 7 and 9 bytes; ten bits a byte.
constexpr int kReadBytes = 5 * 7 + 8 + 8 + 7 + 7 + 9;
constexpr double kTickMs = 10.0;
// Receive ticks after which a connect attempt has timed out: ReplyTimeoutBase + 26.
constexpr int kConnectTimeoutExtra = 26;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A session with the Read button's handler on it; its messages go to the console, which
// keeps them quiet.
struct Reader {
    explicit Reader(std::unique_ptr<Session> session)
        : s(std::move(session)),
          engine(s->clock(), s->codec(), s->radio()),
          said(engine.notice.connect([this](const Notice& n) { s->console().tell(n); })) {}
    std::unique_ptr<Session> s;
    ExchangeEngine engine;
    Subscription said;
};

std::unique_ptr<Reader> session(const std::string& device, std::optional<int> baudIndex,
                                const std::atomic<bool>& stop, CliOptions& opts) {
    opts.ports = {device};
    opts.baudIndex = baudIndex;
    auto s = std::make_unique<Session>(opts, stop, false);
    s->console().setQuiet(true);
    return std::make_unique<Reader>(std::move(s));
}

// Times one read; negative when it did not end in "Read correct!".
double timedRead(Reader& r) {
    Session& s = *r.s;
    const std::size_t mark = s.console().messageMark();
    const auto t0 = Clock::now();
    r.engine.readParameters();
    s.run([&] { return !r.engine.running(); }, std::chrono::seconds(30));
    const double ms = msSince(t0);
    return s.console().lastMessageSince(mark) == Msg::ReadCorrect ? ms : -1.0;
}

// Exchanges of a read: the probe and four steps.
constexpr int kExchanges = 5;

bool benchRead(const char* baud, int baudIndex, int reads, int delayMs) {
    const std::atomic<bool> stop{false};
    const std::string delay = std::to_string(delayMs);
    testsupport::RadioSimProcess sim({"--baud", baud, "--delay", delay});
    if (sim.device().empty()) return false;
    CliOptions opts;
    // 9600 is where a fresh port starts probing; 1200 is programmed first, as --baud does.
    auto r =
        session(sim.device(), baudIndex == 1 ? std::nullopt : std::optional(baudIndex), stop, opts);
    if (opts.baudIndex && !r->s->openPort()) return false;
    std::vector<double> times;
    for (int i = 0; i < reads; ++i) {
        const double ms = timedRead(*r);
        if (ms < 0) return false;
        times.push_back(ms);
    }
    const double wire = kReadBytes * 10.0 * 1000.0 / std::atof(baud);
    const double t = median(times);
    const double simDelay = kExchanges * delayMs;
    std::printf("read_%s_delay%d_time: %.1f ms\n", baud, delayMs, t);
    std::printf("read_%s_delay%d_wire_time: %.1f ms\n", baud, delayMs, wire);
    std::printf("read_%s_delay%d_sim_delay: %.1f ms\n", baud, delayMs, simDelay);
    std::printf("read_%s_delay%d_ratio: %.3f x\n", baud, delayMs, t / wire);
    // What is left beyond the wire and the radio's own delay: the host's part.
    std::printf("read_%s_delay%d_ratio_without_sim_delay: %.3f x\n", baud, delayMs,
                (t - simDelay) / wire);
    return true;
}

bool benchSilentProbe() {
    const std::atomic<bool> stop{false};
    testsupport::RadioSimProcess sim({"--fault", "silent"});
    if (sim.device().empty()) return false;
    CliOptions opts;
    auto r = session(sim.device(), std::nullopt, stop, opts);
    Session* s = r->s.get();
    const RadioApi& engine = s->radio();
    // The schedule: for every probe sent, its time-out under the line settings it went
    // out with. The send shares its 10 ms slot with the first receive tick, so the
    // next probe goes out one tick after the time-out tick.
    int probes = 0;
    double scheduleMs = 0;
    s->afterEachTick([&](TimerId id) {
        if (id == TimerId::RequestSend && engine.connecting() && engine.replyTicks() == 0 &&
            !engine.sendDue()) {
            ++probes;
            scheduleMs += (s->link().ReplyTimeoutBase() + kConnectTimeoutExtra) * kTickMs;
        }
    });
    const std::size_t mark = s->console().messageMark();
    const auto t0 = Clock::now();
    r->engine.readParameters();
    s->run([&] { return !engine.running(); }, std::chrono::seconds(60));
    const double ms = msSince(t0);
    if (s->console().lastMessageSince(mark) != Msg::ConnectError) return false;
    std::printf("probe_silent_attempts: %d probes\n", probes);
    std::printf("probe_silent_time: %.0f ms\n", ms);
    std::printf("probe_silent_schedule: %.0f ms\n", scheduleMs);
    std::printf("probe_silent_ratio: %.3f x\n", ms / scheduleMs);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int reads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bool ok = benchRead("9600", 1, reads, 5) && benchRead("1200", 4, reads, 5) &&
              benchRead("9600", 1, reads, 0) && benchRead("1200", 4, reads, 0) &&
              benchSilentProbe();
    if (!ok) std::fprintf(stderr, "bench_protocol: a read against radio-sim failed\n");
    return ok ? 0 : 1;
}

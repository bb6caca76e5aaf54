// monitor, send and ber: the data terminal of the main window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "protocol/RadioApi.h"
#include "terminal/HexText.h"

namespace srdo {

namespace {

namespace f = ctl::form1;
using std::chrono::milliseconds;

// The raw stream polls this often while nothing is waiting.
constexpr milliseconds kRawIdlePoll{2};

milliseconds monitorLimit(const CliOptions& o) {
    if (!o.seconds) return TickLoop::kForever;
    return milliseconds(std::llround(*o.seconds * 1000.0));
}

bool writeOut(const void* data, std::size_t n) {
    return std::fwrite(data, 1, n, stdout) == n && std::fflush(stdout) == 0;
}

// Every waiting byte to stdout, unchanged (the memo's text display would drop NULs).
// False when stdout no longer takes them.
bool copyWaiting(PortLink& link, std::vector<std::uint8_t>& buf, std::int64_t& count) {
    for (;;) {
        link.Poll();
        if (link.InQueueCount == 0) return true;
        const std::size_t got =
            link.Read(buf.data(), std::min<std::size_t>(link.InQueueCount, buf.size()));
        if (got == 0) return true;
        count += static_cast<std::int64_t>(got);
        if (!writeOut(buf.data(), got)) return false;
    }
}

std::int64_t monitorRaw(Session& s) {
    PortLink& link = s.station.link;
    std::vector<std::uint8_t> buf(64 * 1024);
    std::int64_t count = 0;
    const auto limit = monitorLimit(s.options);
    const auto start = TickLoop::Clock::now();
    while (!s.interrupted() && link.PortHandleValid()) {
        const std::int64_t before = count;
        if (!copyWaiting(link, buf, count)) break;
        if (limit != TickLoop::kForever && TickLoop::Clock::now() - start >= limit) break;
        if (count == before) std::this_thread::sleep_for(kRawIdlePoll);
    }
    return count;
}

std::int64_t monitorHex(Session& s) {
    bool outOk = true;
    std::int64_t count = 0;
    // The receive poll's bytes as they came, as hex text ('55 AA 0F ').
    const Subscription sink =
        s.station.terminal.monitor().received.connect([&](std::string_view data) {
            const std::string hex = BytesToHexText(data);
            outOk = outOk && writeOut(hex.data(), hex.size());
            count += static_cast<std::int64_t>(data.size());
        });
    s.run([&] { return !outOk || !s.station.link.PortHandleValid(); }, monitorLimit(s.options));
    // What arrived since the last poll.
    if (outOk) s.station.terminal.Timer_RecDataTimer();
    if (count > 0) writeOut("\n", 1);
    return count;
}

// Says on stderr that the port is open and programmed: from now on nothing sent is lost.
void announce(Session& s, const char* what) {
    const PortLink& link = s.station.link;
    std::fprintf(stderr, "%s COM%u %s at %s\n", what, link.PortNumber,
                 link.table().device(link.PortNumber).c_str(),
                 SerialText(link.BaudIndex, link.ParityIndex).c_str());
    std::fflush(stderr);
}

// The error-rate test's four fields, as the strip shows them.
void printScore(std::FILE* to, const BerScore& b, const char* sep) {
    std::fprintf(to, "TX CNT: %lld%sRX CNT: %lld%sREC ERR: %lld%sSUCESS: %s\n",
                 static_cast<long long>(b.txCount), sep, static_cast<long long>(b.rxCount), sep,
                 static_cast<long long>(b.recErrCount), sep, b.success.c_str());
    std::fflush(to);
}

int berRecord(Session& s) {
    ConsoleHost& h = s.host;
    ErrorRateTest& test = s.station.terminal.test();
    const std::int64_t packets = s.options.packets.value_or(100);
    BerScore last{0, 0, 0, "0.0000"};
    std::int64_t judged = 0;
    const Subscription scores = test.scored.connect([&](const BerScore& b) {
        last = b;
        ++judged;
        printScore(stderr, b, "  ");
    });
    s.run([&] { return judged >= packets || !h.timerOn(TimerId::Timer_TrttData); });
    const bool finished = judged >= packets;
    s.station.terminal.PanelTrttTestClick();  // stop
    printScore(stdout, last, "\n");
    return finished ? kExitOk : unfinished(s);
}

int berEcho(Session& s) {
    std::int64_t echoed = 0;
    const Subscription echoes = s.station.terminal.test().echoed.connect([&](std::size_t bytes) {
        ++echoed;
        std::fprintf(stderr, "ECHOED: %lld (%zu bytes)\n", static_cast<long long>(echoed), bytes);
        std::fflush(stderr);
    });
    const auto& packets = s.options.packets;
    s.run([&] { return (packets && echoed >= *packets) || !s.station.link.PortHandleValid(); });
    const bool portOpen = s.station.link.PortHandleValid();
    s.station.terminal.PanelTrttTestClick();  // stop
    std::printf("ECHOED: %lld\n", static_cast<long long>(echoed));
    // Echoing goes on until it is interrupted: that is its normal end.
    return portOpen ? kExitOk : kExitFailed;
}

}  // namespace

int commandMonitor(Session& s) {
    if (!s.openPort()) return kExitFailed;
    announce(s, "Monitoring");
    const std::int64_t count = s.options.hex ? monitorHex(s) : monitorRaw(s);
    std::fprintf(stderr, "RX : %lld\n", static_cast<long long>(count));
    return s.station.link.PortHandleValid() ? kExitOk : kExitFailed;
}

int commandSend(Session& s) {
    if (!s.openPort()) return kExitFailed;
    ConsoleHost& h = s.host;
    DataTerminal& term = s.station.terminal;
    h.setText(f::Memo_Trtt, s.options.text);
    h.setChecked(f::Check_TrttHex, s.options.hex);
    int sends = 0;
    const Subscription counted = term.sender().sent.connect([&](std::size_t) { ++sends; });
    // The first send at once, by hand; the others by Auto Send, one period apart.
    term.Button_ManulTrttClick();
    if (sends == 1 && s.options.count > 1) {
        h.setText(f::Edit_TrttPerio, s.options.period);
        h.setChecked(f::Check_AutoTrtt, true);
        s.run([&] { return sends >= s.options.count || !h.timerOn(TimerId::Timer_TrttData); });
        h.setChecked(f::Check_AutoTrtt, false);
    }
    if (sends == 0) return kExitFailed;
    std::printf("TX : %lld\n", static_cast<long long>(term.sender().TxByteCount));
    const bool done = sends >= s.options.count && s.station.link.PortHandleValid();
    return done ? kExitOk : unfinished(s);
}

int commandBer(Session& s) {
    if (!s.openPort()) return kExitFailed;
    ConsoleHost& h = s.host;
    h.setText(f::Memo_Trtt, s.options.text);
    h.setChecked(f::CheckTrtt, s.options.record);
    s.station.terminal.PanelTrttTestClick();
    if (!s.station.terminal.test().ErrTestActive) return kExitFailed;  // "Please input datas"
    // The start sets the period to 2000; the given one replaces it.
    h.setText(f::Edit_TrttPerio, s.options.period);
    announce(s, "Testing");
    return s.options.record ? berRecord(s) : berEcho(s);
}

}  // namespace srdo

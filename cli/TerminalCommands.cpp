// monitor, send and ber: the data terminal of the main window.
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"

namespace srdo {

namespace {

namespace f = ctl::form1;
using std::chrono::milliseconds;

// The raw stream polls this often while nothing is waiting.
constexpr milliseconds kRawIdlePoll{2};

milliseconds monitorLimit(const CliOptions& o) {
    if (!o.seconds) return TickLoop::kForever;
    return milliseconds(static_cast<long long>(*o.seconds * 1000.0 + 0.5));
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
    bool wrote = false;
    bool outOk = true;
    s.host.setChecked(f::Check_RecHex, true);
    s.host.receiveSink = [&](std::string_view shown) {
        // The memo breaks long lines; the stream carries the hex text alone.
        std::string hex;
        hex.reserve(shown.size());
        std::copy_if(shown.begin(), shown.end(), std::back_inserter(hex),
                     [](char c) { return c != '\r' && c != '\n'; });
        outOk = outOk && writeOut(hex.data(), hex.size());
        wrote = true;
    };
    s.run([&] { return !outOk || !s.station.link.PortHandleValid(); }, monitorLimit(s.options));
    // What arrived since the last poll.
    if (outOk) s.station.terminal.Timer_RecDataTimer();
    if (wrote) writeOut("\n", 1);
    return s.station.terminal.monitor().RxByteCount;
}

// Says on stderr that the port is open and programmed: from now on nothing sent is lost.
void announce(Session& s, const char* what) {
    std::fprintf(stderr, "%s %s at %s\n", what, s.host.text(ctl::serial_form::Comb_ComNo).c_str(),
                 s.host.text(f::StatusPanel(2)).c_str());
    std::fflush(stderr);
}

// The error-rate test's four fields, as the strip shows them. REC ERR is written first
// by the first scoring; before it the count is 0.
void printScore(std::FILE* to, const Session& s, const char* sep) {
    const ConsoleHost& h = s.host;
    std::string recErr = h.text(f::Edit4);
    if (recErr.empty()) recErr = std::to_string(s.station.terminal.test().TestRecErrCount);
    std::fprintf(to, "TX CNT: %s%sRX CNT: %s%sREC ERR: %s%sSUCESS: %s\n", h.text(f::Edit1).c_str(),
                 sep, h.text(f::Edit2).c_str(), sep, recErr.c_str(), sep, h.text(f::Edit3).c_str());
    std::fflush(to);
}

int berRecord(Session& s) {
    ConsoleHost& h = s.host;
    const DataTerminal& term = s.station.terminal;
    const ErrorRateTest& test = term.test();
    const std::int64_t packets = s.options.packets.value_or(100);
    s.afterTick = [&](TimerId id) {
        // Each automatic send scores the reply to the packet before it; the first judges none.
        if (id == TimerId::Timer_TrttData && term.sender().AutoSendTicks == 0 &&
            test.TestSentCount > 1)
            printScore(stderr, s, "  ");
    };
    // TestSentCount counts the scorings; after packet N has been judged it is N + 1.
    s.run([&] { return test.TestSentCount > packets || !h.timerOn(TimerId::Timer_TrttData); });
    s.afterTick = nullptr;
    const bool finished = test.TestSentCount > packets;
    s.station.terminal.PanelTrttTestClick();  // stop
    printScore(stdout, s, "\n");
    return finished ? kExitOk : unfinished(s);
}

int berEcho(Session& s) {
    const ErrorRateTest& test = s.station.terminal.test();
    std::int64_t echoed = 0;
    std::size_t collected = 0;
    s.afterTick = [&](TimerId id) {
        if (id != TimerId::Timer_RecData) return;
        // On the echoing station only the echo empties what was collected.
        if (collected > 0 && test.EchoBuffer.empty()) {
            ++echoed;
            std::fprintf(stderr, "ECHOED: %lld (%zu bytes)\n", static_cast<long long>(echoed),
                         collected);
            std::fflush(stderr);
        }
        collected = test.EchoBuffer.size();
    };
    const auto& packets = s.options.packets;
    s.run([&] { return (packets && echoed >= *packets) || !s.station.link.PortHandleValid(); });
    s.afterTick = nullptr;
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
    const std::size_t mark = h.messageMark();
    // The first send at once, by hand; the others by Auto Send, one period apart.
    term.Button_ManulTrttClick();
    int sends = h.lastMessageSince(mark) ? 0 : 1;
    if (sends == 1 && s.options.count > 1) {
        h.setText(f::Edit_TrttPerio, s.options.period);
        s.afterTick = [&](TimerId id) {
            if (id == TimerId::Timer_TrttData && term.sender().AutoSendTicks == 0) ++sends;
        };
        h.setChecked(f::Check_AutoTrtt, true);
        s.run([&] { return sends >= s.options.count || !h.timerOn(TimerId::Timer_TrttData); });
        s.afterTick = nullptr;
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
    if (!h.lowered(f::PanelTrttTest)) return kExitFailed;  // "Please input datas"
    // The start sets the period to 2000; the given one replaces it.
    h.setText(f::Edit_TrttPerio, s.options.period);
    announce(s, "Testing");
    return s.options.record ? berRecord(s) : berEcho(s);
}

}  // namespace srdo

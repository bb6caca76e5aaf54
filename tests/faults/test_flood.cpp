// A garbage flood: something on the line sends random bytes at 115200 baud without a
// pause for 60 s (simulated: 6000 ticks of 10 ms). A PC port at that rate receives
// 11 520 bytes a second; at another rate its UART still frames about baud / 10 bytes a
// second of junk, with framing errors. Whatever runs must not crash, must keep what it
// holds bounded, and must end as the timing rules say.
#include <fstream>
#include <optional>
#include <random>

#include "tests/faults/FaultRig.h"

namespace srdo::faults {
namespace {

using faults::PrintTo;
namespace f1 = ctl::form1;

constexpr int kFloodTicks = 6000;
// AddressSanitizer holds freed memory in quarantine: resident memory tells nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMeaningful = false;
#else
constexpr bool kResidentMeaningful = true;
#endif
constexpr std::uint32_t kFloodBaud = 115200;

// Resident memory of the process, in kB.
long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The flood's share of one 10 ms tick, at the rate the PC's port is set to.
class Flood {
public:
    void tick(FakeDevice& dev) {
        const std::uint32_t baud = dev.settings.baud ? dev.settings.baud : 9600;
        owed_ += baud / 1000.0;  // 10 bits a byte, 10 ms
        std::vector<std::uint8_t> junk(static_cast<std::size_t>(owed_));
        owed_ -= static_cast<double>(junk.size());
        for (std::uint8_t& b : junk) b = static_cast<std::uint8_t>(rng_());
        dev.deliver(junk);
        if (baud != kFloodBaud) dev.pendingErrors |= LineErrors::Frame;
        sent += static_cast<long>(junk.size());
    }
    long sent = 0;

private:
    std::mt19937 rng_{7};
    double owed_ = 0;
};

constexpr Msg kOutcomes[] = {Msg::ConnectError, Msg::ReadCorrect, Msg::ReadError, Msg::WriteCorrect,
                             Msg::WriteError};

// A station in the flood, and what the run has shown so far.
struct FloodRun {
    FakeStation st;
    Flood flood;
    std::optional<Msg> outcome;  // the first outcome message, if any
    int outcomeTick = -1;
    std::size_t mostQueued = 0;  // bytes left waiting after a tick
    std::size_t mostMemo = 0;
    long rss0 = residentKb();
    int tickNo = 0;

    // Ticks `ticks` times, with the flood on while flooding.
    void drive(int ticks, bool flooding) {
        for (int i = 0; i < ticks; ++i, ++tickNo) {
            if (flooding) flood.tick(st.dev);
            st.tick();
            mostQueued = std::max(mostQueued, st.dev.rx.size());
            if (tickNo % 50 == 0) mostMemo = std::max(mostMemo, st.host.text(f1::Memo_Rec).size());
            for (std::size_t k = 0; k < st.host.shown.size() && !outcome; ++k)
                for (Msg m : kOutcomes)
                    if (st.host.shown[k].id == m) {
                        outcome = m;
                        outcomeTick = tickNo;
                    }
        }
    }
    long rssGrowthKb() const { return residentKb() - rss0; }

    void expectBounded() const {
        // The engine discards more than 100 waiting bytes, the monitor reads everything.
        if (mostQueued > 4096) ADD_FAILURE() << mostQueued << " bytes were left waiting";
        if (mostMemo > 1001 * (ReceiveMonitor::kLongestLine + 2))
            ADD_FAILURE() << "the memo grew to " << mostMemo;
        if (kResidentMeaningful && rssGrowthKb() > 64 * 1024)
            ADD_FAILURE() << "resident memory grew by " << rssGrowthKb() << " kB";
    }
};

// An exchange started into the flood. From a closed port the scan opens 9600 N, where
// the radio's reply is found behind the junk (about 10 bytes a tick) that comes before
// it: the exchange ends well long before the flood does. From a port the dialog opened at 115200
// the probe keeps that rate: every receive tick finds more than 100 bytes and discards them without
// testing the time-out, so the exchange waits out the flood and then probes on to the radio at 9600
// N.
struct ExchangeCase {
    std::string name;
    bool write;
    bool openAt115200;
    Msg expect;
    bool endsDuringFlood;
};

void runExchange(const ExchangeCase& c) {
    FloodRun r;
    if (c.openAt115200) r.st.openWithDialog(7, 0);
    if (c.write) r.st.setWriteValues();
    if (c.write)
        r.st.station.Speed_WClick();
    else
        r.st.station.Speed_RClick();
    r.drive(kFloodTicks, true);
    const bool endedDuringFlood = r.outcome.has_value();
    r.drive(2000, false);

    if (!r.outcome)
        ADD_FAILURE() << "the exchange never ended";
    else if (*r.outcome != c.expect)
        ADD_FAILURE() << "ended with \"" << messageText(*r.outcome, true) << "\"";
    if (endedDuringFlood != c.endsDuringFlood)
        ADD_FAILURE() << (endedDuringFlood
                              ? "ended during the flood, at tick " + std::to_string(r.outcomeTick)
                              : std::string("did not end during the flood"));
    if (r.st.station.exchange().running()) ADD_FAILURE() << "still running";
    std::printf(
        "flood %s: ended at tick %d, %ld junk bytes, at most %zu left waiting after a tick\n",
        c.name.c_str(), r.outcomeTick, r.flood.sent, r.mostQueued);
    r.expectBounded();
}

class FloodExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(FloodExchange, EndsAsTheTimingRulesSay) {
    SCOPED_TRACE(GetParam().name);
    runExchange(GetParam());
}

const ExchangeCase kExchangeCases[] = {
    {"read from a closed port", false, false, Msg::ReadCorrect, true},
    {"write from a closed port", true, false, Msg::WriteCorrect, true},
    {"read from a port at 115200", false, true, Msg::ReadCorrect, false},
    {"write from a port at 115200", true, true, Msg::WriteCorrect, false},
};
INSTANTIATE_TEST_SUITE_P(Flood, FloodExchange, ::testing::ValuesIn(kExchangeCases), ByCaseName());

// The receive monitor at 115200 in the flood: every byte is read, shown and counted,
// and the memo keeps to its line bound.
struct MonitorCase {
    std::string name;
    bool hex;
    bool autoClear;
};

void runMonitor(const MonitorCase& c) {
    FloodRun r;
    FakeStation& st = r.st;
    st.openWithDialog(7, 0);
    st.host.setChecked(f1::Check_RecHex, c.hex);
    st.host.setChecked(f1::Check_AutoClr, c.autoClear);
    r.drive(kFloodTicks, true);
    r.drive(10, false);  // the last bytes are polled

    const std::int64_t counted = st.station.terminal().monitor().rxByteCount();
    if (counted != r.flood.sent)
        ADD_FAILURE() << "counted " << counted << " of " << r.flood.sent << " bytes";
    const int limit = c.autoClear ? ReceiveMonitor::kLinesAutoClr : ReceiveMonitor::kLinesKept;
    if (st.host.lineCount(f1::Memo_Rec) > limit)
        ADD_FAILURE() << st.host.lineCount(f1::Memo_Rec) << " lines kept";
    if (!st.host.shown.empty()) ADD_FAILURE() << "a message was shown";
    std::printf(
        "flood monitor %s: %ld bytes counted, memo at most %zu characters, resident memory +%ld "
        "kB\n",
        c.name.c_str(), static_cast<long>(counted), r.mostMemo, r.rssGrowthKb());
    r.expectBounded();
}

class FloodMonitor : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(FloodMonitor, TakesEverythingAndStaysBounded) {
    SCOPED_TRACE(GetParam().name);
    runMonitor(GetParam());
}

const MonitorCase kMonitorCases[] = {
    {"hex, Auto Cls", true, true},
    {"hex, 1000 lines", true, false},
    {"text, Auto Cls", false, true},
    {"text, 1000 lines", false, false},
};
INSTANTIATE_TEST_SUITE_P(Flood, FloodMonitor, ::testing::ValuesIn(kMonitorCases), ByCaseName());

}  // namespace
}  // namespace srdo::faults

// Hang-ups: the far end of the pseudo-terminal goes away (the master closed, as when a
// USB adapter is pulled) at a random tick, seeded, during each kind of port traffic. In
// every cycle the port must end closed through ClosePort with exactly one "Port lost";
// afterwards a thousand ticks of every timer handler must not reach the device (their
// CPU time is a figure of bench/soak/exchange_soak); no descriptor may be left over; and the next
// Read must work on a new port under the same name.
#include <random>
#include <string>

#include "tests/faults/FaultRig.h"

namespace srdo::faults {
namespace {

namespace f1 = ctl::form1;

constexpr int kCycles = 200;

enum class Traffic {
    ConnectProbe,
    ReadStep,
    WriteStep,
    ReceiveStream,
    AutoSend,
    ErrorRateRun,
    RegisterReadAll
};

struct Scenario {
    const char* name;
    Traffic traffic;
};
void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

// One cycle's far end: a radio, and whatever else the traffic needs on the line.
struct FarEnd {
    explicit FarEnd(const RadioOptions& opts) : radio(line, opts) {}
    PtyLine line;
    PtyRadio radio;
    std::vector<std::uint8_t> echo;  // bytes to send back once the line is quiet
    int quiet = 0;
};

// Brings the station into the traffic; gives the number of ticks within which the
// hang-up falls (chosen at random below it).
int startTraffic(Traffic t, PtyStation& st, FarEnd& far) {
    switch (t) {
        case Traffic::ConnectProbe:
            far.radio.model().options().fault = RadioFault::Silent;
            st.station.exchange().readParameters();
            return 16 * 29;  // sixteen probe attempts
        case Traffic::ReadStep:
        case Traffic::WriteStep:
            far.radio.model().options().replyDelayMs = 30;
            if (t == Traffic::WriteStep) {
                st.setWriteValues();
                st.station.Speed_WClick();
            } else {
                st.station.exchange().readParameters();
            }
            // Let the connect phase pass; the hang-up falls within the four steps.
            for (int i = 0; i < 100 && st.station.radio().connecting(); ++i) {
                far.radio.pump(10, st.port.bytesWritten, 2);
                st.tick();
            }
            return 24;
        case Traffic::ReceiveStream:
            st.openWithDialog(7, 0);  // 115200 N
            return 100;
        case Traffic::AutoSend:
            st.openWithDialog(1, 0);
            st.host.setText(f1::Memo_Trtt, "hello\r\n");
            st.host.setText(f1::Edit_TrttPerio, "0");  // a send every tick
            st.station.terminalPresenter().Edit_TrttPerioExit();
            st.host.click(f1::Check_AutoTrtt);
            return 100;
        case Traffic::ErrorRateRun:
            st.openWithDialog(1, 0);
            st.host.setText(f1::Memo_Trtt, "PING 0123456789");
            st.host.setChecked(f1::CheckTrtt, true);
            st.station.terminal().toggleErrorRateRun();
            return 400;
        case Traffic::RegisterReadAll:
            st.openWithDialog(1, 0);  // 150 ms a register at 9600
            st.station.registerActions().readAllRegisters();
            return 33 * 15;
    }
    return 1;
}

// The far end's share of one tick.
void farTick(Traffic t, FarEnd& far, long pcTotal) {
    switch (t) {
        case Traffic::ReceiveStream: {
            std::vector<std::uint8_t> burst(115);  // 115200 baud: 115 bytes in 10 ms
            for (std::size_t i = 0; i < burst.size(); ++i)
                burst[i] = static_cast<std::uint8_t>(i * 7);
            far.line.put(burst);
            break;
        }
        case Traffic::AutoSend:
            far.line.take(pcTotal);
            break;
        case Traffic::ErrorRateRun: {
            // An echoing station: what came in goes back after three quiet ticks.
            const std::vector<std::uint8_t> in = far.line.take(pcTotal);
            far.echo.insert(far.echo.end(), in.begin(), in.end());
            far.quiet = in.empty() ? far.quiet + 1 : 0;
            if (far.quiet == 3 && !far.echo.empty()) {
                far.line.put(far.echo);
                far.echo.clear();
            }
            break;
        }
        default:
            far.radio.pump(10, pcTotal, 2);
            break;
    }
}

bool inTraffic(Traffic t, PtyStation& st) {
    switch (t) {
        case Traffic::ConnectProbe:
            return st.station.radio().connecting();
        case Traffic::ReadStep:
        case Traffic::WriteStep:
            return st.station.exchange().running() && !st.station.radio().connecting();
        case Traffic::RegisterReadAll:
            return st.station.registerActions().busy();
        default:
            return st.station.link().PortHandleValid();
    }
}

// One cycle, its hang-up tick drawn from rng.
void cycle(const Scenario& s, std::mt19937& rng, DeviceName& com1) {
    const int fdsBefore = openFdCount();
    {
        FarEnd far{RadioOptions{}};
        com1.pointAt(far.line.path());
        PtyStation st(com1.path());
        const int window = startTraffic(s.traffic, st, far);
        const int hangAt = std::uniform_int_distribution<int>(0, window - 1)(rng);
        for (int i = 0; i < hangAt; ++i) {
            farTick(s.traffic, far, st.port.bytesWritten);
            st.tick();
        }
        if (!inTraffic(s.traffic, st)) {
            ADD_FAILURE() << "the traffic had ended before the hang-up at tick " << hangAt;
            return;
        }
        far.line.hangUp();
        for (int i = 0; i < 1000 && st.port.isOpen(); ++i) st.tick();
        // Whatever was running winds down (a read-all walks its remaining registers).
        for (int i = 0; i < 600; ++i) st.tick();

        if (st.port.isOpen()) ADD_FAILURE() << "port still open";
        if (st.station.link().PortNumber() != 0)
            ADD_FAILURE() << "PortNumber " << int(st.station.link().PortNumber());
        if (st.host.text(f1::StatusPanel(3)) != text(Txt::Disconnect, true))
            ADD_FAILURE() << "panel 3 not Disconnect";
        // A write cut short says so in its own "Port lost" message.
        const std::size_t lost = st.count(Msg::PortLost) + st.count(Msg::PortLostMidWrite);
        if (lost != 1) ADD_FAILURE() << lost << " Port lost messages";
        if (st.station.exchange().running() || st.host.windowVisible(Win::Form_Progress))
            ADD_FAILURE() << "exchange still running";
        if (st.host.timerOn(TimerId::AutoSend)) ADD_FAILURE() << "automatic send still on";

        // No busy loop: every handler, ticked a thousand times, leaves the device alone.
        // (What those ticks cost is measured by bench/soak/exchange_soak.)
        const std::size_t messages = st.host.shown.size();
        st.port.callsOnOpenPort = 0;
        for (int i = 0; i < 1000; ++i) st.tickEverything();
        EXPECT_EQ(st.port.callsOnOpenPort, 0) << "calls on an open port after the loss";
        if (st.host.shown.size() != messages) ADD_FAILURE() << "messages while idle";

        // The next Read works on a new port under the same name.
        FarEnd next{RadioOptions{}};
        com1.pointAt(next.line.path());
        const int correctBefore = st.count(Msg::ReadCorrect);
        const long writtenBefore = st.port.bytesWritten;
        st.station.exchange().readParameters();
        for (int i = 0; i < 300 && st.count(Msg::ReadCorrect) == correctBefore; ++i) {
            next.radio.pump(10, st.port.bytesWritten - writtenBefore);
            st.tick();
        }
        if (st.count(Msg::ReadCorrect) != correctBefore + 1)
            ADD_FAILURE() << "the next Read did not succeed";
        st.station.link().closeByUser();
    }
    const int fdsAfter = openFdCount();
    if (fdsAfter != fdsBefore)
        ADD_FAILURE() << "descriptors " << fdsBefore << " before, " << fdsAfter << " after";
}

class HangUp : public ::testing::TestWithParam<Scenario> {};

TEST_P(HangUp, ClosesThePortOnceReportsItOnceAndLeavesNothingBehind) {
    const Scenario& s = GetParam();
    const unsigned seed = 20240 + static_cast<unsigned>(s.traffic);
    std::mt19937 rng(seed);
    DeviceName com1;
    for (int i = 0; i < kCycles && !HasFailure(); ++i) {
        SCOPED_TRACE(std::string("hangup ") + s.name + ", cycle " + std::to_string(i) +
                     " of seed " + std::to_string(seed));
        cycle(s, rng, com1);
    }
}

INSTANTIATE_TEST_SUITE_P(Traffic, HangUp,
                         ::testing::Values(Scenario{"connect-probe", Traffic::ConnectProbe},
                                           Scenario{"read-step", Traffic::ReadStep},
                                           Scenario{"write-step", Traffic::WriteStep},
                                           Scenario{"receive-stream", Traffic::ReceiveStream},
                                           Scenario{"auto-send", Traffic::AutoSend},
                                           Scenario{"error-rate-test", Traffic::ErrorRateRun},
                                           Scenario{"register-read-all", Traffic::RegisterReadAll}),
                         [](const auto& p) {
                             std::string n = p.param.name;
                             std::erase(n, '-');
                             return n;
                         });

}  // namespace
}  // namespace srdo::faults

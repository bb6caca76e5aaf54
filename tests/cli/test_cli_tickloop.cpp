// srdo-cli's one event loop: a command's own ticker (scan and batch tick their radio
// units) runs in it beside the clock's timers, and a stop signal lets work in progress end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "cli/Session.h"
#include "cli/TickLoop.h"
#include "sim/FakeSerialPort.h"

namespace srdo {
namespace {

using namespace std::chrono_literals;

// Limits far beyond any wait that should happen: a run that hits one has failed, however
// busy the machine is.
constexpr auto kSlack = 20s;

TEST(CliTickLoop, TickerTicksAtOnceAndKeepsItsPaceAcrossRuns) {
    TickClock clock;
    std::vector<TimerId> timers;
    TickLoop loop(clock, [&](TimerId id) { timers.push_back(id); });
    int ticks = 0;
    loop.tickEvery(std::chrono::hours(1), [&] { ++ticks; });
    // Due at once, not an interval later.
    EXPECT_TRUE(loop.runUntil([&] { return ticks == 1; }, kSlack));
    // The next one is an hour away: a second run does not start the pace again.
    EXPECT_FALSE(loop.runUntil([&] { return ticks == 2; }, 30ms));
    EXPECT_EQ(ticks, 1);
    loop.stopTicking();
    loop.tickEvery(1ms, [&] { ++ticks; });
    EXPECT_TRUE(loop.runUntil([&] { return ticks == 4; }, kSlack));
    loop.stopTicking();
    EXPECT_FALSE(loop.runUntil([&] { return ticks == 5; }, 30ms)) << "ticked once stopped";
}

TEST(CliTickLoop, ClockTimersGoOnBesideTheTicker) {
    TickClock clock;
    clock.setTimer(TimerId::UnlockWindow, true);  // 100 ms
    int timerTicks = 0;
    TickLoop loop(clock, [&](TimerId id) {
        if (id == TimerId::UnlockWindow) ++timerTicks;
    });
    int ticks = 0;
    loop.tickEvery(1ms, [&] { ++ticks; });
    EXPECT_TRUE(loop.runUntil([&] { return timerTicks == 2; }, kSlack));
    EXPECT_GE(ticks, 2);
}

TEST(CliTickLoop, StopSignalIsToldOnceAndTheWorkInProgressEnds) {
    FakeBus bus;
    FakeSerialPort port(bus);
    const std::atomic<bool> stop{true};
    Session session(CliOptions{}, stop, port, {"/dev/fake0"});
    int ticks = 0;
    int told = 0;
    int ticksWhenTold = -1;
    session.tickUntil(
        1ms, [&] { ++ticks; }, [&] { return ticks == 3; },
        [&] {
            ++told;
            ticksWhenTold = ticks;
        });
    EXPECT_EQ(told, 1);
    EXPECT_EQ(ticksWhenTold, 0) << "a stop that came first is told before any tick";
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(session.interrupted());
}

}  // namespace
}  // namespace srdo

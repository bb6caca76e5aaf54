// The console's event loop: calls the tick handler of every timer the behaviour classes
// have switched on in their clock, at that timer's interval, and any extra ticker of a
// command (scan and batch tick their radio units), and runs the clock's deferred calls
// when they fall due. Late ticks are not piled up: a timer that fell behind ticks once and
// goes on from now. Between ticks it waits on the port's descriptor when one is watched
// (poll with the time to the next tick as time-out) and reports bytes as they arrive.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>

#include "core/TickClock.h"

namespace srdo {

// Wait at most `timeout` for descriptor fd to have bytes to read. Other: hang-up, error
// or a signal; the caller's next port call finds out which.
enum class PortWait { Readable, Quiet, Other };
PortWait waitReadable(int fd, std::chrono::steady_clock::duration timeout);

class TickLoop {
public:
    using Clock = std::chrono::steady_clock;
    // A limit that never passes.
    static constexpr std::chrono::milliseconds kForever = std::chrono::milliseconds::max();

    TickLoop(TickClock& clock, std::function<void(TimerId)> onTimer);

    // A port to watch between ticks. descriptor: the descriptor to wait on now, -1 for
    // none. readable: bytes arrived. holdOff: after readable, how long not to look again
    // (the rest of a partial reply is still on the wire). moveOn: called between ticks;
    // true while the port moves on by itself (a network port connecting), which is then
    // called again within a millisecond instead of at the next tick.
    struct PortWatch {
        std::function<int()> descriptor;
        std::function<void()> readable;
        std::function<Clock::duration()> holdOff;
        std::function<bool()> moveOn;
    };
    void watch(PortWatch w) { watch_ = std::move(w); }

    // Besides the clock's timers, call tick every `interval`, the first time at once, until
    // stopTicking(). Between two runs it keeps its pace.
    void tickEvery(std::chrono::milliseconds interval, std::function<void()> tick);
    void stopTicking() { ticker_ = {}; }

    // Run until done() is true (checked after every tick) or limit has passed, or stop
    // is set. Gives true when done() became true.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                  const std::atomic<bool>* stop = nullptr);

private:
    TickClock& clock_;
    std::function<void(TimerId)> onTimer_;
    std::array<Clock::time_point, static_cast<std::size_t>(TimerId::Count_)> next_{};
    std::array<bool, static_cast<std::size_t>(TimerId::Count_)> scheduled_{};
    Clock::time_point lastAdvance_ = Clock::now();
    PortWatch watch_;
    Clock::time_point watchFrom_{};
    struct Ticker {
        Clock::duration interval{};
        std::function<void()> tick;
        Clock::time_point next{};
    } ticker_;

    // Wait until `until`, or less when the watched port becomes readable (then reported).
    void waitFor(Clock::time_point until);
};

}  // namespace srdo

// Time for the behaviour classes: the five periodic timers they switch, and a call run
// later. The windows drive it from Qt timers, srdo-cli from its tick loop, the tests by
// hand; no behaviour class waits on its own.
#pragma once

#include <functional>

namespace srdo {

// The five timers. Their tick handlers live in the behaviour classes; the clock only
// switches them, and whoever drives it calls the tick handlers on each tick.
enum class TimerId { Timer_SdCmd, Timer_RecCmd, Timer_TrttData, Timer_RecData, Timer1, Count_ };

// Interval of each timer, in milliseconds.
constexpr int timerInterval(TimerId id) {
    switch (id) {
        case TimerId::Timer_RecData:
            return 50;
        case TimerId::Timer1:
            return 100;
        default:
            return 10;
    }
}

class Clock {
public:
    virtual ~Clock() = default;

    virtual void setTimer(TimerId id, bool on) = 0;
    virtual bool timerOn(TimerId id) const = 0;
    // Run fn once after ms milliseconds on the same thread.
    virtual void after(int ms, std::function<void()> fn) = 0;
};

}  // namespace srdo

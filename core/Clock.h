// Time for the behaviour classes: the five periodic timers they switch, and a call run
// later. The windows drive it from Qt timers, srdo-cli from its tick loop, the tests by
// hand; no behaviour class waits on its own.
#pragma once

#include <functional>

namespace srdo {

// The five timers. Their tick handlers live in the behaviour classes; the clock only
// switches them, and whoever drives it calls the tick handlers on each tick.
//   RequestSend   sends the radio's next request when one is due
//   ReplyPoll     polls for the radio's reply and ends the wait at its time-out
//   AutoSend      the data terminal's automatic send
//   ReceivePoll   the data terminal's receive poll
//   UnlockWindow  counts the time the hidden unlock gesture is accepted
enum class TimerId { RequestSend, ReplyPoll, AutoSend, ReceivePoll, UnlockWindow, Count_ };

// Interval of each timer, in milliseconds.
constexpr int timerInterval(TimerId id) {
    switch (id) {
        case TimerId::ReceivePoll:
            return 50;
        case TimerId::UnlockWindow:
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

// A clock of plain values for a caller that ticks by hand: the timers are switches, and
// the calls run later wait until advance() lets their time pass (in the order they fall
// due, the earlier asked first at the same time).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "core/Clock.h"

namespace srdo {

class TickClock : public Clock {
public:
    void setTimer(TimerId id, bool on) override { timers_[index(id)] = on; }
    bool timerOn(TimerId id) const override { return timers_[index(id)]; }
    void after(int ms, std::function<void()> fn) override;

    // Let ms milliseconds pass; runs the calls that fall due meanwhile.
    void advance(int ms);
    int pendingCalls() const { return static_cast<int>(pending_.size()); }

private:
    static std::size_t index(TimerId id) { return static_cast<std::size_t>(id); }
    struct Deferred {
        long long due;
        long long seq;
        std::function<void()> fn;
    };
    std::array<bool, static_cast<std::size_t>(TimerId::Count_)> timers_{};
    std::vector<Deferred> pending_;
    long long now_ = 0;
    long long seq_ = 0;
};

}  // namespace srdo

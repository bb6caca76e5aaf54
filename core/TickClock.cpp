/*
 * Queues deferred calls and runs them as time is moved by hand.
 */
#include "core/TickClock.h"

#include <algorithm>

namespace srdo {

void TickClock::after(int ms, std::function<void()> fn) {
    pending_.push_back({now_ + std::max(ms, 0), seq_++, std::move(fn)});
}

void TickClock::advance(int ms) {
    const long long until = now_ + std::max(ms, 0);
    for (;;) {
        auto due =
            std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
        if (due == pending_.end() || due->due > until) break;
        // Time stops at each call's due moment, so a call due at 50 that asks for after(10) gets
        // 60, not 10 past until.
        now_ = due->due;
        // The entry leaves the list before its call runs, because that call may use after() and
        // invalidate due.
        auto fn = std::move(due->fn);
        pending_.erase(due);
        fn();
    }
    now_ = until;
}

}  // namespace srdo

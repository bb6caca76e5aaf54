/*
 * Runs timers, deferred calls and one extra ticker on the thread that calls runUntil. Each round
 * finds the earliest time something is due and hands it to waitFor, which sleeps or waits on the
 * watched descriptor through waitReadable. watchFrom_ carries over between rounds and holds the
 * time before which the descriptor is left alone. Handlers run inside the round, so a slow one
 * delays everything else.
 */
#include "cli/TickLoop.h"

#include <poll.h>

#include <algorithm>
#include <ctime>
#include <thread>

namespace srdo {

PortWait waitReadable(int fd, std::chrono::steady_clock::duration timeout) {
    // A timeout already past becomes 0, so ppoll looks once and returns.
    const auto ns = std::max<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count(), 0);
    const timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd p{fd, POLLIN, 0};
    const int n = ::ppoll(&p, 1, &ts, nullptr);
    if (n == 0) return PortWait::Quiet;
    // POLLIN decides even when a hang-up is reported with it, so bytes that are still unread count
    // as Readable.
    if (n < 0 || !(p.revents & POLLIN)) return PortWait::Other;
    return PortWait::Readable;
}

TickLoop::TickLoop(TickClock& clock, std::function<void(TimerId)> onTimer)
    : clock_(clock), onTimer_(std::move(onTimer)) {}

void TickLoop::tickEvery(std::chrono::milliseconds interval, std::function<void()> tick) {
    ticker_ = {.interval = interval, .tick = std::move(tick), .next = Clock::now()};
}

bool TickLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                        const std::atomic<bool>* stop) {
    const auto start = Clock::now();
    // Adding kForever to start would overflow the time point, so a limit beyond the clock's range
    // becomes its maximum.
    const auto deadline = limit >= std::chrono::duration_cast<std::chrono::milliseconds>(
                                       Clock::time_point::max() - start)
                              ? Clock::time_point::max()
                              : start + limit;
    for (;;) {
        if (done()) return true;
        if (stop && stop->load()) return false;
        auto now = Clock::now();
        if (now >= deadline) return false;

        // Deferred calls run in real time.
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastAdvance_);
        if (elapsed.count() > 0) {
            // Only whole milliseconds are taken: after 2.7 ms the clock advances by 2 and the
            // remaining 0.7 counts in the next round.
            lastAdvance_ += elapsed;
            clock_.advance(static_cast<int>(elapsed.count()));
            if (done()) return true;
        }

        auto wake = deadline;
        for (std::size_t i = 0; i < next_.size(); ++i) {
            auto id = static_cast<TimerId>(i);
            if (!clock_.timerOn(id)) {
                scheduled_[i] = false;
                continue;
            }
            const auto interval = std::chrono::milliseconds(timerInterval(id));
            // A timer found newly switched on first ticks one full interval later, not at once.
            if (!scheduled_[i]) {
                scheduled_[i] = true;
                next_[i] = now + interval;
            } else if (now >= next_[i]) {
                // For a 10 ms timer due at 100, a round at 103 sets 110; a round at 125 sets 125,
                // so the ticks missed at 110 and 120 are not made up one by one.
                next_[i] = std::max(next_[i] + interval, now);
                onTimer_(id);
                if (done()) return true;
                now = Clock::now();
            }
            if (scheduled_[i]) wake = std::min(wake, next_[i]);
        }
        if (ticker_.tick) {
            if (now >= ticker_.next) {
                ticker_.next = std::max(ticker_.next + ticker_.interval, now);
                ticker_.tick();
                if (done()) return true;
                now = Clock::now();
            }
            wake = std::min(wake, ticker_.next);
        }
        if (clock_.pendingCalls() > 0 || (watch_.moveOn && watch_.moveOn()))
            wake = std::min(wake, now + std::chrono::milliseconds(1));
        // The 5 ms cap brings done() and stop round again even when nothing is due for longer.
        if (wake > now) waitFor(std::min(wake, now + std::chrono::milliseconds(5)));
    }
}

void TickLoop::waitFor(Clock::time_point until) {
    const int fd = watch_.descriptor ? watch_.descriptor() : -1;
    const auto now = Clock::now();
    if (fd < 0 || until <= now) {
        std::this_thread::sleep_until(until);
        return;
    }
    if (watchFrom_ > now) {
        // The rest of a partial reply is still on its way: no need to look before then.
        std::this_thread::sleep_until(std::min(until, watchFrom_));
        if (watchFrom_ > until) return;
    }
    const PortWait got = waitReadable(fd, until - Clock::now());
    if (got == PortWait::Quiet) return;
    if (got == PortWait::Other) {
        // Hang-up or error: the next tick's poll finds the port lost; no busy loop here.
        watchFrom_ = until;
        return;
    }
    // readable must be set whenever descriptor is; holdOff may be empty and is asked only after
    // the bytes were reported.
    watch_.readable();
    watchFrom_ = Clock::now() + (watch_.holdOff ? watch_.holdOff() : Clock::duration::zero());
}

}  // namespace srdo

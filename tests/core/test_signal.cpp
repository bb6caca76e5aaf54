/*
 * Checks how long a listener stays connected: connect() hands back a Subscription, and notify()
 * reaches the listener until that object is reset or destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/Signal.h"

namespace srdo {
namespace {

TEST(Signal, AListenerIsCalledWhileItsSubscriptionLives) {
    Signal<int> sig;
    std::vector<int> got;
    {
        const Subscription s = sig.connect([&](int v) { got.push_back(v); });
        sig.notify(1);
    }
    sig.notify(2);
    EXPECT_EQ(got, std::vector<int>{1});
    EXPECT_TRUE(sig.empty());
}

TEST(Signal, AListenerDroppedDuringANotificationIsNotCalledAfterIt) {
    Signal<> sig;
    int first = 0;
    int second = 0;
    // Declared ahead of the first listener, which captures it by reference, and filled in only
    // after that listener is connected.
    Subscription b;
    const Subscription a = sig.connect([&] {
        ++first;
        // The second listener is still connected when notify() starts and is dropped before its
        // turn, so its count must stay 0.
        b.reset();
    });
    b = sig.connect([&] { ++second; });
    sig.notify();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(Signal, ASubscriptionMayOutliveItsSignalAndMoves) {
    std::optional<Subscription> kept;
    {
        auto sig = std::make_unique<Signal<>>();
        int calls = 0;
        Subscription s = sig->connect([&] { ++calls; });
        // Moving hands the connection over: s becomes inactive, and the listener is still called
        // once, not twice.
        kept.emplace(std::move(s));
        EXPECT_FALSE(s.active());
        EXPECT_TRUE(kept->active());
        sig->notify();
        EXPECT_EQ(calls, 1);
    }
    kept->reset();  // the signal is gone: nothing to release, no crash
    EXPECT_FALSE(kept->active());
}

}  // namespace
}  // namespace srdo

#include <gtest/gtest.h>

#include "sim/PtyPacer.h"

namespace srdo {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PtyPacer, ByteTimeIsTenBitsRoundedUp) {
    EXPECT_EQ(PtyPacer::byteMicros(1200), 8334);
    EXPECT_EQ(PtyPacer::byteMicros(9600), 1042);
    EXPECT_EQ(PtyPacer::byteMicros(115200), 87);
    EXPECT_EQ(PtyPacer::byteMicros(0), PtyPacer::byteMicros(9600));
}

TEST(PtyPacer, HandsOverEachByteOnceItsStopBitHasGone) {
    PtyPacer p;
    p.push({1, 2, 3, 4, 5}, 1200, 1000);
    EXPECT_EQ(p.nextDueUs(), 1000 + 8334);
    EXPECT_TRUE(p.takeDue(1000 + 8333).empty());
    EXPECT_EQ(p.takeDue(1000 + 8334), Bytes{1});
    EXPECT_EQ(p.takeDue(1000 + 3 * 8334), (Bytes{2, 3}));
    EXPECT_EQ(p.takeDue(1000 + 5 * 8334 - 1), Bytes{4});
    EXPECT_EQ(p.takeDue(1000 + 5 * 8334), Bytes{5});
    EXPECT_TRUE(p.idle());
    EXPECT_EQ(p.nextDueUs(), -1);
}

TEST(PtyPacer, QueuedBytesFollowOnAndAnIdleLineStartsAnew) {
    PtyPacer p;
    p.push({1, 2}, 9600, 0);
    p.push({3}, 1200, 500);  // the line is busy: byte 3 follows byte 2, at its own rate
    EXPECT_EQ(p.takeDue(2 * 1042 + 8334 - 1), (Bytes{1, 2}));
    EXPECT_EQ(p.takeDue(2 * 1042 + 8334), Bytes{3});

    // Long after, the line is idle: a new byte takes one byte time from its push.
    p.push({4}, 9600, 1'000'000);
    EXPECT_TRUE(p.takeDue(1'000'000 + 1041).empty());
    EXPECT_EQ(p.takeDue(1'000'000 + 1042), Bytes{4});
}

TEST(PtyPacer, ALateCallerGetsEverythingDueInOrder) {
    PtyPacer p;
    Bytes all(100);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    p.push(all, 19200, 0);
    EXPECT_EQ(p.takeDue(10'000'000), all);
}

}  // namespace
}  // namespace srdo

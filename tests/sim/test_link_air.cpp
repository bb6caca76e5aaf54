/*
 * Drives AirLink on a made-up microsecond clock, without ports or sleeping. The tests feed bytes
 * in with receive(), let tick() or flush() close the message being gathered, and collect with
 * takeArrived() what has reached the far side. The quiet gap that ends a message is measured on
 * that clock, so the times passed in run forward. The later tests check loss and corruption
 * against the link's own counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/AirLink.h"

namespace srdo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Messages = std::vector<Bytes>;

Bytes bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

void send(AirLink& l, const std::string& s, long long nowUs, std::uint32_t baud = 9600) {
    const Bytes b = bytes(s);
    l.receive(b.data(), b.size(), baud, nowUs);
}

TEST(AirLink, BytesWithinTheGapMakeOneMessageAndAQuietGapEndsIt) {
    AirLink l({});
    send(l, "hel", 0);
    send(l, "lo", 19'999);
    l.tick(39'998);  // 20 ms after the last byte not yet over
    EXPECT_TRUE(l.takeArrived(39'998).empty());
    EXPECT_EQ(l.nextEventUs(), 39'999);
    l.tick(39'999);
    EXPECT_EQ(l.takeArrived(39'999), Messages{bytes("hello")});

    // No tick() runs between these two sends, yet a and b stay apart: a byte that comes 20'000 us
    // after the last one starts a new message, while at 19'999 above it still joined.
    send(l, "a", 100'000);
    send(l, "b", 120'000);  // after a full gap: a message of its own
    l.tick(200'000);
    EXPECT_EQ(l.takeArrived(200'000), (Messages{bytes("a"), bytes("b")}));
    EXPECT_EQ(l.counts(), (AirCounts{3, 0, 0}));
}

TEST(AirLink, AtLowRatesTheGapIsThreeByteTimes) {
    AirLink l({});
    send(l, "a", 0, 1200);
    // A fixed 20 ms gap would have split this pair. At 9600 baud three byte times are only about
    // 3.1 ms, so there the 20 ms decide.
    send(l, "b", 25'000, 1200);  // 3 byte times at 1200 baud are 25 ms
    l.tick(60'000);
    EXPECT_EQ(l.takeArrived(60'000), Messages{bytes("ab")});
}

TEST(AirLink, MessagesArriveAfterTheAirDelay) {
    AirLinkOptions o;
    o.airDelayMs = 30;
    AirLink l(o);
    send(l, "ping", 0);
    l.tick(20'000);
    // The delay counts from the end of the gap, not from the last byte: 20'000 + 30 * 1000 =
    // 50'000 us.
    EXPECT_TRUE(l.takeArrived(49'999).empty());
    EXPECT_EQ(l.nextEventUs(), 50'000);
    EXPECT_EQ(l.takeArrived(50'000), Messages{bytes("ping")});
}

TEST(AirLink, ALongBurstGoesAsSeveralMessages) {
    AirLink l({});
    const Bytes big(1000, 0x41);
    l.receive(big.data(), big.size(), 115200, 0);
    // The clock stands still, so flush() has to end the remainder: 1000 - 512 = 488 bytes.
    l.flush(0);
    const auto got = l.takeArrived(0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].size(), 512u);
    EXPECT_EQ(got[1].size(), 488u);
}

struct FateCase {
    const char* name;
    double loss;
    double corrupt;
};

class AirLinkFates : public ::testing::TestWithParam<FateCase> {};

// Every message is accounted for exactly once, and what arrives matches the counts.
TEST_P(AirLinkFates, GroundTruthAddsUpAndMatchesWhatArrived) {
    const FateCase& c = GetParam();
    AirLinkOptions o;
    o.loss = c.loss;
    o.corrupt = c.corrupt;
    o.seed = 7;
    AirLink l(o);
    const int sent = 400;
    long long corruptSeen = 0;
    long long arrived = 0;
    // Messages start 100 ms apart and are collected after 50 ms, well past the 20 ms gap, so one
    // send is one message.
    for (int i = 0; i < sent; ++i) {
        const long long t = i * 100'000LL;
        const std::string text = "message " + std::to_string(i);
        send(l, text, t);
        l.tick(t + 50'000);
        for (const Bytes& m : l.takeArrived(t + 50'000)) {
            ++arrived;
            ASSERT_EQ(m.size(), text.size());
            int diff = 0;
            for (std::size_t k = 0; k < m.size(); ++k)
                diff += m[k] != static_cast<std::uint8_t>(text[k]);
            EXPECT_LE(diff, 1);
            // With at most one changed byte in a message, the sum of differing bytes is also the
            // number of corrupted messages.
            corruptSeen += diff;
        }
    }
    const AirCounts& n = l.counts();
    EXPECT_EQ(n.carried + n.lost, sent);
    EXPECT_EQ(n.carried, arrived);
    EXPECT_EQ(n.corrupted, corruptSeen);
    // Certain fates are exact; the others are near their rate.
    EXPECT_NEAR(static_cast<double>(n.lost) / sent, c.loss, 0.1);
    // Corruption is a share of the messages carried, not of those sent. When all are lost that
    // count is 0, and max() makes it 0 / 1.
    EXPECT_NEAR(static_cast<double>(n.corrupted) / std::max<long long>(n.carried, 1), c.corrupt,
                0.1);
    if (c.loss == 0.0 || c.loss == 1.0) {
        EXPECT_EQ(n.lost, c.loss == 1.0 ? sent : 0);
    }
    if (c.corrupt == 0.0 || c.corrupt == 1.0) {
        EXPECT_EQ(n.corrupted, c.corrupt == 1.0 ? n.carried : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, AirLinkFates,
                         ::testing::Values(FateCase{"Perfect", 0.0, 0.0},
                                           FateCase{"AllLost", 1.0, 0.0},
                                           FateCase{"AllCorrupted", 0.0, 1.0},
                                           FateCase{"Mixed", 0.3, 0.2}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(AirLink, TheSameSeedGivesTheSameFates) {
    auto run = [](std::uint64_t seed) {
        AirLinkOptions o;
        o.loss = 0.5;
        o.corrupt = 0.5;
        o.seed = seed;
        AirLink l(o);
        std::string fates;
        for (int i = 0; i < 64; ++i) {
            send(l, "abcdef", i * 100'000LL);
            l.tick(i * 100'000LL + 50'000);
            const auto got = l.takeArrived(i * 100'000LL + 50'000);
            // L is lost, C correct, X changed. Comparing whole strings also catches a fate that
            // moves to another message while the totals stay equal.
            fates += got.empty() ? 'L' : got[0] == bytes("abcdef") ? 'C' : 'X';
        }
        return fates;
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3), run(4));
}

}  // namespace
}  // namespace srdo

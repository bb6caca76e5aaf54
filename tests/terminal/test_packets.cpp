// Packets split at quiet gaps, and the receive display with time stamps and packets,
// on a ticked clock: every arrival time is set by the test, nothing waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/PacketSplitter.h"
#include "tests/support/TerminalStation.h"

namespace srdo {
namespace {

using std::chrono::milliseconds;
namespace f = ctl::form1;

// A fixed local-time origin, so the stamps in the expectations are plain text.
WallTime at(int ms) {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 17;
    tm.tm_hour = 14;
    tm.tm_min = 3;
    tm.tm_sec = 27;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + milliseconds(ms);
}

struct Chunk {
    int ms;  // arrival, from the origin
    std::string bytes;
};

struct SplitCase {
    const char* name;
    int gapMs;
    std::vector<Chunk> chunks;
    int endMs;                                         // the clock's last tick
    std::vector<std::pair<int, std::string>> packets;  // start ms and bytes
};

class PacketSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PacketSplitting, EndsAPacketAfterTheQuietGap) {
    const SplitCase& c = GetParam();
    std::vector<std::pair<int, std::string>> got;
    PacketCollector collector(milliseconds(c.gapMs), [&](WallTime t, std::string_view b) {
        got.emplace_back(static_cast<int>(millisBetween(at(0), t)), std::string(b));
    });
    // A tick every millisecond, the chunks arriving on theirs.
    std::size_t next = 0;
    for (int ms = 0; ms <= c.endMs; ++ms) {
        while (next < c.chunks.size() && c.chunks[next].ms == ms)
            collector.feed(c.chunks[next++].bytes, at(ms));
        collector.tick(at(ms));
    }
    EXPECT_EQ(got, c.packets);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PacketSplitting,
    ::testing::Values(
        SplitCase{"one_chunk", 20, {{0, "AB"}}, 100, {{0, "AB"}}},
        SplitCase{"chunks_closer_than_the_gap_join",
                  20,
                  {{0, "A"}, {19, "B"}, {38, "C"}},
                  100,
                  {{0, "ABC"}}},
        SplitCase{"a_gap_of_exactly_the_gap_splits",
                  20,
                  {{0, "A"}, {20, "B"}},
                  100,
                  {{0, "A"}, {20, "B"}}},
        SplitCase{"the_gap_counts_from_the_last_chunk",
                  20,
                  {{0, "A"}, {15, "B"}, {34, "C"}},
                  100,
                  {{0, "ABC"}}},
        SplitCase{"three_packets",
                  10,
                  {{0, "12"}, {5, "34"}, {30, "5"}, {60, "6"}, {65, "7"}},
                  200,
                  {{0, "1234"}, {30, "5"}, {60, "67"}}},
        SplitCase{"open_packet_waits_for_its_gap", 20, {{0, "A"}, {90, "B"}}, 105, {{0, "A"}}},
        SplitCase{"nul_and_line_breaks_are_bytes",
                  20,
                  {{0, std::string("\0\r\n", 3)}},
                  50,
                  {{0, std::string("\0\r\n", 3)}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PacketSplitting, AFloodIsCutAtTheLargestPacket) {
    std::vector<std::size_t> sizes;
    PacketCollector collector(milliseconds(20),
                              [&](WallTime, std::string_view b) { sizes.push_back(b.size()); });
    const std::string piece(1000, 'x');
    for (int i = 0; i < 100; ++i) collector.feed(piece, at(i));
    collector.flush();
    const std::size_t max = PacketCollector::kLargestPacket;
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], max);
    EXPECT_EQ(sizes[1], 100'000 - max);
}

TEST(PacketSplitting, TheGapIsNeverShorterThanTheLineAllows) {
    struct Case {
        std::uint32_t baud;
        int wanted;
        int effective;
    };
    // 3.5 characters of 10 bits, and at least two arrival reads (10 ms).
    for (const Case& c : {Case{115200, 20, 20}, Case{115200, 1, 10}, Case{9600, 5, 10},
                          Case{2400, 5, 15}, Case{1200, 20, 30}, Case{1200, 50, 50}}) {
        SCOPED_TRACE(c.baud);
        EXPECT_EQ(effectiveGap(milliseconds(c.wanted), c.baud), milliseconds(c.effective));
    }
}

// The receive memo on the fake port, with the poll, the arrival reads and the clock
// all driven by the test.
class PacketDisplay : public ::testing::Test {
protected:
    PacketDisplay() {
        s.term.setClock([this] { return now; });
    }
    // Bytes arrive and are read at ms (an arrival read).
    void arrive(int ms, std::string_view bytes) {
        now = at(ms);
        s.receive(bytes);
        s.term.monitor().CollectArrivals();
    }
    void poll(int ms) {
        now = at(ms);
        s.poll();
    }
    std::string memo() const { return s.text(f::Memo_Rec); }

    TerminalStation s;
    WallTime now = at(0);
};

TEST_F(PacketDisplay, HexPacketsStartLinesWithTheirTimeStamp) {
    s.host.setChecked(f::Check_RecHex, true);
    s.term.monitor().setView({.timestamps = true, .packets = true, .gap = milliseconds(20)});
    arrive(0, "\x01\x02");
    arrive(5, "\x03");
    arrive(40, "\x04");
    poll(50);
    arrive(55, "\x05");  // 15 ms after the last arrival: the same packet
    poll(100);
    arrive(130, "\x06");
    poll(150);
    EXPECT_EQ(memo(),
              "[14:03:27.000] 01 02 03 \r\n"
              "[14:03:27.040] 04 05 \r\n"
              "[14:03:27.130] 06 ");
    EXPECT_EQ(s.term.monitor().rxByteCount(), 6);
}

TEST_F(PacketDisplay, WhatThePollReadsItselfArrivesAtThePoll) {
    s.host.setChecked(f::Check_RecHex, true);
    s.term.monitor().setView({.timestamps = false, .packets = true, .gap = milliseconds(20)});
    s.receive("\xAA");
    poll(0);
    s.receive("\xBB");
    poll(50);
    EXPECT_EQ(memo(), "AA \r\nBB ");
}

TEST_F(PacketDisplay, TextGetsTimeStampsAndPacketsOnlyApplyToHex) {
    s.term.monitor().setView({.timestamps = false, .packets = true, .gap = milliseconds(20)});
    arrive(0, "ab");
    arrive(30, "cd");
    poll(50);
    EXPECT_EQ(memo(), "abcd");  // the plain stream: packets split the hex display only

    s.term.clearReceiveText();
    s.term.monitor().setView({.timestamps = true, .packets = false, .gap = milliseconds(20)});
    arrive(100, "line 1\r\n");
    arrive(130, "x");
    arrive(135, "y");
    poll(150);
    EXPECT_EQ(memo(), "[14:03:27.100] line 1\r\n[14:03:27.130] xy");
}

TEST_F(PacketDisplay, BothOffLeavesTheDisplayAsItWas) {
    s.host.setChecked(f::Check_RecHex, true);
    arrive(0, "\x01");  // no arrival reads while the view needs none: the poll reads it
    poll(50);
    s.receive("\x02");
    poll(100);
    EXPECT_EQ(memo(), "01 02 ");
}

TEST_F(PacketDisplay, ArrivalReadsWaitWhileTheReceivePollIsOff) {
    s.term.monitor().setView({.timestamps = true, .packets = true, .gap = milliseconds(20)});
    s.host.setTimer(TimerId::ReceivePoll, false);  // an exchange owns the line
    arrive(0, "reply");
    EXPECT_EQ(s.dev.rx.size(), 5u);
}

}  // namespace
}  // namespace srdo

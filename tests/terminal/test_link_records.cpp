// Latency figures and CSV rows of the link test's packets.
#include <gtest/gtest.h>

#include <sstream>

#include "terminal/LinkRecords.h"

namespace srdo {
namespace {

using std::chrono::milliseconds;

// A negative latency leaves the reply time unset, while 0 still counts as a reply. The result is
// stored as given, so the caller must keep it in step with the latency.
PacketRecord row(std::int64_t seq, int sentMs, int latencyMs, PacketResult r) {
    PacketRecord p{seq, WallTime{} + milliseconds(sentMs), std::nullopt, r};
    if (latencyMs >= 0) p.reply = p.sent + milliseconds(latencyMs);
    return p;
}

struct StatsCase {
    const char* name;
    std::vector<int> latencies;  // -1: lost
    std::size_t replies;
    double min, median, p95, max;
};

class Latency : public ::testing::TestWithParam<StatsCase> {};

// Turns each latency into a record, sent one second apart and numbered from 1, with -1 becoming a
// lost packet.
TEST_P(Latency, FiguresOverTheReplies) {
    const StatsCase& c = GetParam();
    std::deque<PacketRecord> records;
    for (std::size_t i = 0; i < c.latencies.size(); ++i)
        records.push_back(row(static_cast<std::int64_t>(i + 1), static_cast<int>(i) * 1000,
                              c.latencies[i],
                              c.latencies[i] < 0 ? PacketResult::Lost : PacketResult::Ok));
    const LatencyStats s = latencyStats(records);
    EXPECT_EQ(s.replies, c.replies);
    EXPECT_DOUBLE_EQ(s.min, c.min);
    EXPECT_DOUBLE_EQ(s.median, c.median);
    EXPECT_DOUBLE_EQ(s.p95, c.p95);
    EXPECT_DOUBLE_EQ(s.max, c.max);
}

// Runs from 200 down to 10, so the figures come out right only if the order of arrival doesn't
// matter.
std::vector<int> oneToTwenty() {
    std::vector<int> v;
    for (int i = 20; i >= 1; --i) v.push_back(i * 10);
    return v;
}

// Without replies every figure is 0. An even count averages the middle two, (20 + 30) / 2 = 25,
// but p95 is a value from the list: 95 % of 4 is 3.8, rounded up to the 4th value, 40.
INSTANTIATE_TEST_SUITE_P(
    Table, Latency,
    ::testing::Values(
        StatsCase{"none", {}, 0, 0, 0, 0, 0}, StatsCase{"all_lost", {-1, -1}, 0, 0, 0, 0, 0},
        StatsCase{"one", {42}, 1, 42, 42, 42, 42},
        StatsCase{"odd_count", {30, 10, 20}, 3, 10, 20, 30, 30},
        StatsCase{"even_count_means_the_middle_two", {40, 10, 30, 20}, 4, 10, 25, 40, 40},
        StatsCase{"lost_are_left_out", {100, -1, 300, -1, 200}, 3, 100, 200, 300, 300},
        // Nearest rank: 95 % of 20 is the 19th value.
        StatsCase{"p95_of_twenty", oneToTwenty(), 20, 10, 105, 190, 200}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PacketCsv, OneRowAPacketWithEmptyFieldsForALostOne) {
    std::deque<PacketRecord> records{row(1, 0, 125, PacketResult::Ok),
                                     row(2, 2000, -1, PacketResult::Lost),
                                     row(3, 4000, 7, PacketResult::Changed)};
    std::ostringstream out;
    writePacketCsv(out, records);
    // The expected stamps come from dateTimeText, so the test fixes the columns and their order
    // without spelling out a date format.
    const std::string t0 = dateTimeText(WallTime{});
    const std::string t1 = dateTimeText(WallTime{} + milliseconds(125));
    const std::string t2 = dateTimeText(WallTime{} + milliseconds(2000));
    const std::string t3 = dateTimeText(WallTime{} + milliseconds(4000));
    const std::string t4 = dateTimeText(WallTime{} + milliseconds(4007));
    // A lost packet keeps its commas, so the result stays in the fifth column; a changed one still
    // has its reply time and latency.
    EXPECT_EQ(out.str(), "sequence,send_time,reply_time,latency_ms,result\n1," + t0 + "," + t1 +
                             ",125.0,ok\n2," + t2 + ",,,lost\n3," + t3 + "," + t4 +
                             ",7.0,changed\n");
}

}  // namespace
}  // namespace srdo

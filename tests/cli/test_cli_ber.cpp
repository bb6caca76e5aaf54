// The link error-rate test between two srdo-cli processes over radio-sim's air link,
// scored against the link's own count of what it carried and lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <vector>

#include "CliChild.h"

namespace srdo {
namespace {

using namespace clitest;
namespace fs = std::filesystem;

struct AirCount {
    long long carried = -1;
    long long lost = -1;
    long long corrupted = -1;
};

// radio-sim's ground truth at exit: "A->B carried: n lost: n corrupted: n".
std::map<std::string, AirCount> groundTruth(const std::string& out) {
    std::map<std::string, AirCount> m;
    const std::regex line(R"((A->B|B->A) carried: (\d+) lost: (\d+) corrupted: (\d+))");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        m[(*it)[1]] = {std::stoll((*it)[2]), std::stoll((*it)[3]), std::stoll((*it)[4])};
    return m;
}

long long field(const std::string& out, const std::string& name) {
    const std::regex re(name + R"(: (\d+))");
    std::smatch m;
    return std::regex_search(out, m, re) ? std::stoll(m[1]) : -1;
}

std::string sucess(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex(R"(SUCESS: (\S+))")) ? m[1].str() : "";
}

class CliBer : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("srdo-cli-ber-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string link(const char* name) const { return (dir_ / name).string(); }

private:
    fs::path dir_;
};

// The rule, with the recording station on A and the echoing station on B, N packets:
// - the first automatic send judges no reply and the send that judges packet N is
//   packet N + 1, so the recorder puts N + 1 packets on the air: A->B carried + lost;
// - each packet is one air message and so is each echo (the text is far below the
//   largest message, and the sender waits for the echo before the next packet);
// - the echoer sends back every packet that reached it, except perhaps packet N + 1,
//   which may come after it was stopped: ECHOED is A->B carried, or one less;
// - without corruption an echo that comes back is a match, so RX CNT counts the echoes
//   of packets 1..N that B->A carried, and REC ERR is 0; the echo of packet N + 1 is
//   never scored but may have been carried: B->A carried is RX CNT, or RX CNT + 1;
// - packet N + 1 adds at most one to the link's counts in all: carried back or lost.
TEST_F(CliBer, CountsAgreeWithTheAirLinksGroundTruth) {
    constexpr long long kPackets = 200;
    const std::string text = "srdo error-rate test 0123456789";
    RadioSim sim({"--link", link("A"), "--link", link("B"), "--loss", "0.1", "--seed", "7"});
    ASSERT_EQ(sim.device(), link("A"));

    Child echo(kCli, {"--port", link("B"), "ber", "--echo", text});
    ASSERT_TRUE(echo.waitForErr("Testing COM1 " + link("B"), 5000)) << echo.err();
    const std::string csv = link("packets.csv");
    Child record(kCli, {"--port", link("A"), "ber", "--record", "--packets",
                        std::to_string(kPackets), "--csv", csv, text});
    // About a second a packet: the echo comes after seven quiet polls on each side.
    const int recordStatus = record.finish(0, 600000);
    const int echoStatus = echo.finish(SIGTERM, 5000);
    ASSERT_EQ(sim.finish(SIGTERM, 5000), 0);
    ASSERT_EQ(recordStatus, 0) << record.err();
    ASSERT_EQ(echoStatus, 0) << echo.err();

    const auto truth = groundTruth(sim.out());
    ASSERT_EQ(truth.size(), 2u) << sim.out();
    const AirCount ab = truth.at("A->B");
    const AirCount ba = truth.at("B->A");
    const long long tx = field(record.out(), "TX CNT");
    const long long rx = field(record.out(), "RX CNT");
    const long long recErr = field(record.out(), "REC ERR");
    const long long echoed = field(echo.out(), "ECHOED");

    SCOPED_TRACE(sim.out() + record.out() + echo.out());
    EXPECT_EQ(tx, kPackets);
    EXPECT_EQ(recErr, 0);
    EXPECT_EQ(ab.corrupted + ba.corrupted, 0);
    EXPECT_EQ(ab.carried + ab.lost, kPackets + 1);
    EXPECT_TRUE(echoed == ab.carried || echoed == ab.carried - 1) << echoed << " " << ab.carried;
    EXPECT_EQ(ba.carried + ba.lost, echoed);
    const long long extraCarried = ba.carried - rx;
    const long long extraLost = (ab.lost + ba.lost) - (kPackets - rx);
    EXPECT_TRUE(extraCarried == 0 || extraCarried == 1) << extraCarried;
    EXPECT_TRUE(extraLost == 0 || extraLost == 1) << extraLost;
    EXPECT_LE(extraCarried + extraLost, 1);
    // Some loss at 10 % each way, and not all of it.
    EXPECT_GT(rx, kPackets / 2);
    EXPECT_LT(rx, kPackets);

    char expected[32];
    std::snprintf(expected, sizeof expected, "%.4f",
                  static_cast<double>(static_cast<float>(rx * 100.0 / kPackets)));
    EXPECT_EQ(sucess(record.out()), expected);
    // One progress line a scored packet.
    long long progress = 0;
    for (auto at = record.err().find("TX CNT: "); at != std::string::npos;
         at = record.err().find("TX CNT: ", at + 1))
        ++progress;
    EXPECT_EQ(progress, kPackets);

    // The CSV: one row a judged packet, in order; its results are the counts above,
    // so they agree with the air link's own count in the same way.
    std::ifstream in(csv);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "sequence,send_time,reply_time,latency_ms,result");
    const std::regex row(
        R"((\d+),(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}),([^,]*),([^,]*),(ok|lost|changed))");
    long long rows = 0;
    std::map<std::string, long long> results;
    std::vector<double> latencies;
    while (std::getline(in, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        ++rows;
        EXPECT_EQ(std::stoll(m[1]), rows);
        ++results[m[5]];
        const bool lost = m[5] == "lost";
        EXPECT_EQ(m[3].str().empty(), lost) << line;
        EXPECT_EQ(m[4].str().empty(), lost) << line;
        if (!lost) {
            latencies.push_back(std::stod(m[4]));
            // At least the packet's time on the wire and back, and far less than the period.
            EXPECT_GT(latencies.back(), 0) << line;
            EXPECT_LT(latencies.back(), 2000) << line;
        }
    }
    EXPECT_EQ(rows, kPackets);
    EXPECT_EQ(results["ok"], rx);
    EXPECT_EQ(results["changed"], 0);
    EXPECT_EQ(results["lost"], kPackets - rx);
    const long long lostOnAir = ab.lost + ba.lost;
    EXPECT_TRUE(results["lost"] == lostOnAir || results["lost"] == lostOnAir - 1)
        << results["lost"] << " " << lostOnAir;
    // The summary's figures are those of the rows.
    std::sort(latencies.begin(), latencies.end());
    ASSERT_FALSE(latencies.empty());
    char summary[160];
    const std::size_t n = latencies.size();
    const double median = n % 2 ? latencies[n / 2] : (latencies[n / 2 - 1] + latencies[n / 2]) / 2;
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
    std::snprintf(summary, sizeof summary, "Latency ms: min %.1f  median %.1f  p95 %.1f  max %.1f",
                  latencies.front(), median, latencies[rank - 1], latencies.back());
    EXPECT_NE(record.out().find(summary), std::string::npos) << record.out() << summary;
}

TEST_F(CliBer, InterruptedRecorderPrintsTheScoreSoFar) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Child record(kCli, {"--port", pty.path(), "ber", "--record", "hello"});
    ASSERT_TRUE(record.waitForErr("Testing COM1 " + pty.path(), 5000)) << record.err();
    EXPECT_EQ(record.finish(SIGTERM, 5000), 3);
    EXPECT_EQ(record.out(),
              "TX CNT: 0\nRX CNT: 0\nREC ERR: 0\nSUCESS: 0.0000\n"
              "Latency ms: min -  median -  p95 -  max -\n");
}

TEST_F(CliBer, EmptyTextDoesNotStartTheTest) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const CliRun r = runCli({"--port", pty.path(), "ber", "--echo", ""});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Please input datas"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace srdo

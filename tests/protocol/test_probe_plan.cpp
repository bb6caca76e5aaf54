// A read's probe plan: which line settings a read tries, which requests go out at each, in
// which order and after how many receive ticks, and where it leaves the line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/protocol/EngineFixture.h"
#include "tests/support/RequestLines.h"

namespace srdo {
namespace {

class ProbePlanTest : public EngineFixture {
protected:
    ProbePlanTest() {
        subs.push_back(
            api.finished.connect([this](const RadioOutcome& o) { outcomes.push_back(o); }));
        subs.push_back(api.progress.connect([this](const RadioProgress& p) {
            if (p.phase != RadioPhase::Connecting) return;
            connectPositions.push_back(p.position);
            connectMaximum = p.maximum;
        }));
        // The port as the user left it: 9600-N-1.
        EXPECT_FALSE(link.openAndApply(1, LineChoice(1, 0)).failed());
    }

    // Read with the plan and tick until it has ended.
    const RadioOutcome& readWith(const ProbePlan& plan) {
        outcomes.clear();
        api.read(plan);
        for (int i = 0; i < 10000 && outcomes.empty(); ++i) {
            tick();
            ++requests.tick;
        }
        EXPECT_EQ(outcomes.size(), 1u);
        if (outcomes.empty()) outcomes.emplace_back();
        return outcomes.back();
    }
    std::vector<std::string> lines() const { return requests.lines(); }

    RequestLines requests{link, dev()};
    std::vector<Subscription> subs;
    std::vector<RadioOutcome> outcomes;
    std::vector<int> connectPositions;
    int connectMaximum = 0;
};

constexpr std::uint8_t kIdentify = IdentifyRequest[frame::CodeOffset];

struct SilentCase {
    const char* name;
    ProbePlan plan;
    std::vector<std::string> lines;  // the settings the identify requests went at
    std::vector<int> gaps;           // receive ticks from one attempt to the next
    std::string lineAfter;           // where the read leaves the line
    std::vector<int> positions;      // the connect phase's progress
};

class SilentRadio : public ProbePlanTest, public ::testing::WithParamInterface<SilentCase> {};

// No radio answers: every attempt the plan allows goes out, in the probe's order, one
// connect time-out apart, and the read ends without an answer.
TEST_P(SilentRadio, EveryAttemptOfThePlanGoesOutInOrder) {
    const SilentCase& c = GetParam();
    radioOptions().fault = RadioFault::Silent;
    dev().settingsLog.clear();
    const RadioOutcome& o = readWith(c.plan);
    EXPECT_EQ(o.failure, RadioFailure::NoAnswer);
    EXPECT_EQ(o.message, Msg::ConnectError);
    EXPECT_EQ(lines(), c.lines);
    for (const auto& s : requests.sent) EXPECT_EQ(s.code, kIdentify);
    EXPECT_EQ(requests.gaps(), c.gaps);
    EXPECT_EQ(requests.portLine(), c.lineAfter);
    EXPECT_EQ(connectPositions, c.positions);
    EXPECT_EQ(connectMaximum, RadioApi::ConnectAttempts);
}

std::vector<std::string> wholeProbe() {
    std::vector<std::string> out;
    for (const char* rate : {"9600", "4800", "2400", "1200", "19200"})
        for (const char* p : {"-N-1", "-O-1", "-E-1"}) out.push_back(std::string(rate) + p);
    out.push_back("9600-N-1");
    return out;
}

std::vector<int> upTo(int n) {
    std::vector<int> out;
    for (int i = 0; i <= n; ++i) out.push_back(i);
    return out;
}

ProbePlan followingTo4800Odd() {
    ProbePlan plan = ProbePlan::parities(7);
    plan.otherwiseFollow = LineChoice(2, 1);
    return plan;
}

// Time-outs: a connect attempt waits base + 26 receive ticks, the base being the baud
// row + 5 (6 at 9600, 4 at 19200 ... 10 at 38400, 12 at 115200).
INSTANTIATE_TEST_SUITE_P(
    Plans, SilentRadio,
    ::testing::Values(SilentCase{"Whole",
                                 ProbePlan::whole(),
                                 wholeProbe(),
                                 {32, 32, 32, 33, 33, 33, 34, 34, 34, 35, 35, 35, 31, 31, 31},
                                 "9600-N-1",
                                 upTo(15)},
                      SilentCase{"Look", ProbePlan::look(), {"9600-N-1"}, {}, "9600-O-1", {0, 1}},
                      SilentCase{"ParitiesOfRow5",
                                 ProbePlan::parities(5),
                                 {"38400-N-1", "38400-O-1", "38400-E-1"},
                                 {36, 36},
                                 "19200-N-1",
                                 {0, 1, 2, 3}},
                      SilentCase{"ParitiesOfRow7ThenFollow",
                                 followingTo4800Odd(),
                                 {"115200-N-1", "115200-O-1", "115200-E-1"},
                                 {38, 38},
                                 "4800-O-1",
                                 {0, 1, 2, 3}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProbePlanTest, LooksGoOnWhereTheLastLeftTheLine) {
    radioOptions().fault = RadioFault::Silent;
    for (int i = 0; i < 4; ++i) readWith(ProbePlan::look());
    EXPECT_EQ(lines(), (std::vector<std::string>{"9600-N-1", "9600-O-1", "9600-E-1", "4800-N-1"}));
}

TEST_F(ProbePlanTest, ARadioAtTheStartingRowIsReadThere) {
    radioOptions().baudIndex = 6;
    radioOptions().parity = Parity::Even;
    const RadioOutcome& o = readWith(ProbePlan::parities(6));
    ASSERT_TRUE(o.ok()) << static_cast<int>(o.failure);
    EXPECT_EQ(SerialText(o.reading.serialBaud, o.reading.serialParity), "57600-E-1");
    // The identify request at each parity until the radio answers, then the four read
    // steps at the setting it answered.
    std::vector<std::string> expected = {"57600-N-1", "57600-O-1", "57600-E-1"};
    expected.insert(expected.end(), ReadStepCount, "57600-E-1");
    EXPECT_EQ(lines(), expected);
    for (std::size_t i = 0; i < 3 && i < requests.sent.size(); ++i)
        EXPECT_EQ(requests.sent[i].code, kIdentify);
}

TEST_F(ProbePlanTest, AStartingRowThePortRefusesEndsTheReadAsLostBeforeAnything) {
    dev().rejectSettings = true;
    const RadioOutcome& o = readWith(ProbePlan::parities(5));
    EXPECT_EQ(o.failure, RadioFailure::PortLost);
    EXPECT_FALSE(o.message);
    EXPECT_TRUE(requests.sent.empty());
    EXPECT_TRUE(connectPositions.empty());
    EXPECT_FALSE(link.PortHandleValid());
}

}  // namespace
}  // namespace srdo

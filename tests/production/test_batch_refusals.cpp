// What a batch run tells of a port that will not open (once per cause), a start with no
// ID left, and what a radio holds after a write that failed part-way. On the in-process
// fake port, ticked, no waiting.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <utility>

#include "production/Batch.h"
#include "production/OutcomeText.h"
#include "sim/FakeSerialPort.h"

namespace srdo {
namespace {

constexpr const char* kDevice = "/dev/ttyUSB7";

// One run on one fake port, with each refusal it signals kept in order in said. The tests turn the
// device's switches between calls of ticks(), so every failed open has a known cause. No radio is
// put behind the port, so a port that opens stays at waiting.
class BatchRefusals : public ::testing::Test {
protected:
    void SetUp() override {
        device = &bus.add(kDevice);
        BatchConfig config;
        config.profile.channel = 5;
        config.idFrom = 100;
        config.ports = {ScanPort{kDevice, 3}};
        config.makePort = [this] { return std::make_unique<FakeSerialPort>(bus); };
        // The run is built here but started by the test, so a test can set the port's state first
        // and no refusal comes before the connection below exists.
        run = std::make_unique<BatchRun>(config);
        told = run->refused.connect(
            [this](std::size_t port, const PortRefusal& r) { said.emplace_back(port, r); });
    }
    // A second and more of retries: every refusal is tried again after a second.
    void ticks(int n = 350) {
        // 350 ticks of 10 ms are 3.5 s, enough for a refused port to be tried three times or more.
        for (int i = 0; i < n; ++i) run->tick();
    }

    // Declared before run, and so destroyed after it: the ports that the run makes work on this
    // bus.
    FakeBus bus;
    FakeDevice* device = nullptr;
    std::unique_ptr<BatchRun> run;
    std::vector<std::pair<std::size_t, PortRefusal>> said;
    // Last member, so first destroyed: the connection ends before the list its callback fills and
    // the run it listens to.
    Subscription told;
};

TEST_F(BatchRefusals, APortThatWillNotOpenSaysWhyOncePerCause) {
    device->present = false;
    ASSERT_TRUE(run->start());
    ticks();
    ASSERT_EQ(said.size(), 1u) << "three tries, one word";
    EXPECT_EQ(said[0].first, 0u);
    EXPECT_EQ(said[0].second.device, kDevice);
    EXPECT_EQ(said[0].second.error.kind, PortErrorKind::Absent);
    ASSERT_NE(run->refusal(0), nullptr);
    EXPECT_EQ(run->refusal(0)->error.kind, PortErrorKind::Absent);
    EXPECT_EQ(run->state(0), BatchPortState::Opening);

    // Another cause is told, once.
    device->present = true;
    // The cause goes from Absent to InUse with no open between, so a second entry can come only
    // from the change of cause.
    device->heldElsewhere = true;
    ticks();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1].second.error.kind, PortErrorKind::InUse);

    // Opened: nothing to tell while it is; the same cause after it is told again.
    device->heldElsewhere = false;
    ticks();
    EXPECT_EQ(run->state(0), BatchPortState::Waiting);
    EXPECT_EQ(run->refusal(0), nullptr);
    EXPECT_EQ(said.size(), 2u);
    // The hang-up sends the open port back to Opening. Absent was told at the start already, so a
    // third entry shows that a cause told before an open is not kept silent after it.
    device->hangUp();
    device->present = false;
    ticks();
    EXPECT_EQ(run->state(0), BatchPortState::Opening);
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[2].second.error.kind, PortErrorKind::Absent);
}

// The next ID comes from the typed start or from the report's highest ID plus one, and both ways
// must stop at 999999. No run is ticked here: start() alone decides.
TEST(BatchNoIdsLeft, AStartWithNoIdLeftIsRefusedInTheLanguageInForce) {
    std::string dir = (std::filesystem::temp_directory_path() / "srdo-ids-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    int n = 0;
    struct Case {
        const char* name;
        long idFrom;
        const char* lastInReport;  // the report's highest new ID; none: no report
        bool starts;
    };
    // With 999998 in the report the next ID is 999999, which can still be given. With 999999 it is
    // 1000000, which has no six-digit form, so the start is refused.
    const Case cases[] = {
        {"last ID typed", 999'999, nullptr, true},
        {"past the last", 1'000'000, nullptr, false},
        {"report below the last", 1, "999998", true},
        {"report at the last", 1, "999999", false},
    };
    for (const Case& c : cases) {
        for (const bool english : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (english ? " en" : " zh"));
            BatchConfig config;
            config.idFrom = c.idFrom;
            config.ports = {ScanPort{"/dev/ttyUSB9", 1}};
            if (c.lastInReport) {
                // The counter gives each language pass a report of its own, so no pass reads a
                // line that an earlier one appended.
                config.reportPath = dir + "/report" + std::to_string(++n) + ".csv";
                // It lives only inside this block: it must let go of the report before the run
                // below opens the same path, as one holder at a time is allowed.
                BatchReport report;
                ASSERT_TRUE(report.open(config.reportPath))
                    << reportProblemText(report.problem(), true);
                BatchRecord r;
                r.time = "2026-12-17T08:15:03Z";
                r.newId = c.lastInReport;
                r.result = "ok";
                r.ok = true;
                ASSERT_TRUE(report.append(r)) << reportProblemText(report.problem(), true);
            }
            BatchRun run(config);
            EXPECT_EQ(run.start(), c.starts);
            if (c.starts) {
                EXPECT_FALSE(run.problem()) << batchProblemText(run.problem(), true);
                continue;
            }
            EXPECT_EQ(run.nextId(), 1'000'000);
            EXPECT_EQ(batchProblemText(run.problem(), english),
                      english ? "no IDs left after 999999" : "999999 之后已无可用的ID");
            EXPECT_EQ(nextIdText(run.nextId(), english), english ? "none left" : "已用完");
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(BatchNoIdsLeft, TheNextIdIsSixDigitsUpToTheLast) {
    const std::pair<long, const char*> cases[] = {
        {0, "000000"}, {100, "000100"}, {999'999, "999999"}, {1'000'000, "none left"}};
    for (const auto& [id, shown] : cases) EXPECT_EQ(nextIdText(id, true), shown) << id;
}

TEST(ReachedRadio, TheStepsAcknowledgedOverWhatTheRadioHeld) {
    RadioReading before;
    before.channel = 1;
    before.id = {0x90, 0x00, 0x01};
    before.airRate = 1;
    before.serialBaud = 1;                                        // 9600-N-1
    // The fields stand as channel, ID, air rate, baud, parity, which is not the order in which
    // they are written to the radio.
    const RadioWriteSet written{5, {0x00, 0x01, 0x00}, 2, 2, 1};  // 4800-O-1
    struct Case {
        int acknowledged;
        int airRate;
        std::array<std::uint8_t, 3> id;
        int channel;
        const char* serial;
    };
    // The write steps go out as air rate, ID, channel, serial settings.
    const Case cases[] = {
        {0, 1, {0x90, 0x00, 0x01}, 1, "9600-N-1"}, {1, 2, {0x90, 0x00, 0x01}, 1, "9600-N-1"},
        {2, 2, {0x00, 0x01, 0x00}, 1, "9600-N-1"}, {3, 2, {0x00, 0x01, 0x00}, 5, "9600-N-1"},
        {4, 2, {0x00, 0x01, 0x00}, 5, "4800-O-1"},
    };
    // With 2 steps acknowledged, air rate 2 and ID 000100 come from the write set, while channel 1
    // and 9600-N-1 stay as read before. Serial settings change only with the fourth step.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acknowledged);
        const RadioReading r = reachedRadio(before, written, c.acknowledged);
        EXPECT_EQ(r.airRate, c.airRate);
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.channel, c.channel);
        EXPECT_EQ(SerialText(r.serialBaud, r.serialParity), c.serial);
    }
}

}  // namespace
}  // namespace srdo

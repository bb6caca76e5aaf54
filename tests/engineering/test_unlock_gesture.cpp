/*
 * Checks the hidden gesture that reveals the test functions of the main window: an arm click, then
 * a reveal click, both within a limited number of timer ticks after the start. Sequences are
 * written as short strings and played into the gesture object, whose signals a presenter turns
 * into visible and enabled controls on a fake host. The last test leaves the presenter out and
 * listens to the signals directly, to check their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/presenters/RegisterPresenter.h"
#include "engineering/UnlockGesture.h"
#include "tests/support/FakeHost.h"

namespace srdo {
namespace {

struct GestureCase {
    const char* name;
    int ticksFirst;      // Timer1 ticks before the sequence
    const char* clicks;  // A: Panel11, B: Panel10, t: one Timer1 tick
    bool reveals;
};

bool revealed(FakeHost& host) {
    return host.visible(ctl::form1::Test_M) && host.visible(ctl::form1::Panel2) &&
           host.enabled(ctl::form1::ComboAirBaud);
}

// Time passes only where a t stands. Any other letter than these three is skipped.
void play(UnlockGesture& g, const std::string& events) {
    for (char e : events) {
        if (e == 'A') g.armClick();
        if (e == 'B') g.revealClick();
        if (e == 't') g.tick();
    }
}

class UnlockGestureTable : public ::testing::TestWithParam<GestureCase> {};

TEST_P(UnlockGestureTable, RevealsOnlyForTheRightClicksInTime) {
    const GestureCase& c = GetParam();
    FakeHost host;
    host.loadLayoutDefaults();
    UnlockGesture g(host);
    UnlockPresenter face(host, g);
    for (int i = 0; i < c.ticksFirst; ++i) g.tick();
    play(g, c.clicks);

    EXPECT_EQ(revealed(host), c.reveals);
    // revealed() is false as soon as one of its three conditions fails, so this also rules out the
    // menu appearing alone.
    EXPECT_EQ(host.visible(ctl::form1::Test_M), c.reveals);
    // The form is refitted once for a reveal and not at all otherwise.
    EXPECT_EQ(host.fitCount[Win::Form1], c.reveals ? 1 : 0);
    // The air-rate list is enabled, never shown.
    EXPECT_FALSE(host.visible(ctl::form1::ComboAirBaud));
}

// Reveal clicks count only when odd and armed: in BABB the first is unarmed, the second even and
// the third reveals. Each A toggles the arm, and the fourth tick clears it.
INSTANTIATE_TEST_SUITE_P(
    Sequences, UnlockGestureTable,
    ::testing::Values(GestureCase{"ArmThenClick", 0, "AB", true},
                      GestureCase{"ArmSurvivesThreeTicks", 0, "AtttB", true},
                      GestureCase{"ArmClearedOnTheFourthTick", 0, "AttttB", false},
                      GestureCase{"EvenPanel10ClickDoesNothing", 0, "BAB", false},
                      GestureCase{"ThirdPanel10ClickReveals", 0, "BABB", true},
                      GestureCase{"SecondArmClickDisarms", 0, "AAB", false},
                      GestureCase{"ThirdArmClickArmsAgain", 0, "AAAB", true},
                      GestureCase{"Panel10AloneNeverReveals", 0, "BtBtBtB", false},
                      GestureCase{"Panel10BeforeArmDoesNotCount", 0, "BA", false},
                      GestureCase{"LastTickOfTheWindow", 81, "AB", true},
                      GestureCase{"WindowClosedOnThe82ndTick", 82, "AB", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UnlockGesture, The82ndTickStopsTimer1AndClosesTheWindowForGood) {
    FakeHost host;
    host.loadLayoutDefaults();
    UnlockGesture g(host);
    UnlockPresenter face(host, g);
    // After 81 ticks the window is still open, so the next single tick shows the exact edge.
    for (int i = 0; i < 81; ++i) g.tick();
    EXPECT_TRUE(host.timerOn(TimerId::UnlockWindow));
    EXPECT_TRUE(g.windowOpen());

    g.tick();
    EXPECT_FALSE(host.timerOn(TimerId::UnlockWindow));
    EXPECT_FALSE(g.windowOpen());

    // With the timer stopped the arm no longer expires, but nothing reveals.
    g.armClick();
    g.revealClick();
    EXPECT_TRUE(g.armed());
    EXPECT_FALSE(revealed(host));
}

TEST(UnlockGesture, ASecondGestureChangesNothingVisible) {
    FakeHost host;
    host.loadLayoutDefaults();
    UnlockGesture g(host);
    UnlockPresenter face(host, g);
    play(g, "AB");
    ASSERT_TRUE(revealed(host));
    play(g, "BAB");
    EXPECT_TRUE(revealed(host));
    EXPECT_FALSE(host.visible(ctl::form1::ComboAirBaud));
}

TEST(UnlockGesture, HiddenButtonRevealsMenuAndStripButLeavesTheAirRateListDisabled) {
    FakeHost host;
    host.loadLayoutDefaults();
    UnlockGesture g(host);
    UnlockPresenter face(host, g);
    // 100 ticks are past the closing at 82, so revealNow() depends neither on the window nor on
    // the arm.
    for (int i = 0; i < 100; ++i) g.tick();
    g.revealNow();
    EXPECT_TRUE(host.visible(ctl::form1::Test_M));
    EXPECT_TRUE(host.visible(ctl::form1::Panel2));
    EXPECT_FALSE(host.enabled(ctl::form1::ComboAirBaud));
    EXPECT_EQ(host.fitCount[Win::Form1], 1);
}

// The gesture alone: what it tells, in order, with no window behind it.
TEST(UnlockGesture, TellsTheAirRateListBeforeTheTestFunctions) {
    // The host serves the gesture alone here; no layout is loaded, as no control is looked at.
    FakeHost clock;
    UnlockGesture g(clock);
    std::vector<std::string> told;
    const Subscription a = g.airRateUnlocked.connect([&] { told.push_back("air rate"); });
    const Subscription t =
        g.testFunctionsRevealed.connect([&] { told.push_back("test functions"); });

    play(g, "AtB");
    EXPECT_EQ(told, (std::vector<std::string>{"air rate", "test functions"}));
    EXPECT_EQ(g.startupTicks(), 1u);
    told.clear();
    // Over both runs these are the second and third reveal clicks. The third is odd, so only the
    // lost arm holds it back.
    play(g, "BAAttttB");  // armed again, then expired on the fourth tick
    EXPECT_TRUE(told.empty());
    g.revealNow();
    EXPECT_EQ(told, std::vector<std::string>{"test functions"});
}

}  // namespace
}  // namespace srdo

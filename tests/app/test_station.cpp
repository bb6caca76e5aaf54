/*
 * Runs the station against a fake host and a fake device bus, checking what activation, exit and
 * timer ticks leave behind. Each test drives the station directly, then reads the host's timers
 * and texts or the device's counters. The receive poll timer is the state they share: activation
 * starts it, a running exchange keeps it off, and closing the port stops it.
 */
#include <gtest/gtest.h>

#include "StationFixture.h"

namespace srdo {
namespace {

class StationTest : public StationFixture {};

TEST_F(StationTest, ActivationStartsTheReceivePollWithOrWithoutAPort) {
    ASSERT_FALSE(host.timerOn(TimerId::ReceivePoll));
    station().FormActivate();
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    EXPECT_FALSE(station().link().PortHandleValid());
}

// The exchange is started with no port open and counts as running at once, so activation meets it
// halfway. Starting the poll here would give the port a second reader.
TEST_F(StationTest, ActivationLeavesTheReceivePollOffWhileAnExchangeRuns) {
    station().exchange().readParameters();
    ASSERT_TRUE(station().exchange().running());
    ASSERT_FALSE(host.timerOn(TimerId::ReceivePoll));
    station().FormActivate();
    EXPECT_FALSE(host.timerOn(TimerId::ReceivePoll));
    // The port stays the engine's: panel 3 keeps the link's word.
    EXPECT_EQ(host.text(ctl::form1::StatusPanel(3)), text(Txt::Connecting, true));
}

TEST_F(StationTest, ExitSequenceClosesAnOpenPort) {
    openThroughDialog();
    FakeDevice* dev = bus.find("/dev/fake0");
    station().ExitSequence();
    EXPECT_FALSE(station().link().PortHandleValid());
    // Exactly one close: a second one during the sequence would show here as 2.
    EXPECT_EQ(dev->closes, 1);
    EXPECT_FALSE(dev->isOpen);
    EXPECT_EQ(station().link().PortNumber(), 0);
    EXPECT_EQ(host.text(ctl::form1::StatusPanel(3)), "Disconnect");
    EXPECT_FALSE(host.timerOn(TimerId::ReceivePoll));
}

TEST_F(StationTest, ExitSequenceWithoutAPortTouchesNothing) {
    station().FormActivate();
    // A marker text: any write to the panel by the exit sequence would replace it. The poll also
    // keeps running, because without a port there is nothing to shut down.
    host.setText(ctl::form1::StatusPanel(3), "untouched");
    station().ExitSequence();
    EXPECT_EQ(host.text(ctl::form1::StatusPanel(3)), "untouched");
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
}

TEST_F(StationTest, TicksReachTheirHandlers) {
    // Timer1 counts the unlock gesture's window; the receive poll reads the port.
    station().onTimer(TimerId::UnlockWindow);
    // The second tick shows that the handler adds up, not just sets a flag: two ticks, count 2.
    station().onTimer(TimerId::UnlockWindow);
    EXPECT_EQ(station().unlockGesture().startupTicks(), 2u);
    openThroughDialog();
    bus.find("/dev/fake0")->deliver({'h', 'i'});
    station().onTimer(TimerId::ReceivePoll);
    EXPECT_EQ(host.text(ctl::form1::Memo_Rec), "hi");
}

TEST_F(StationTest, ThePortListNamesTheTableDevices) {
    station();
    const auto rows = host.items(ctl::serial_form::Comb_ComNo);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_NE(rows[0].find("/dev/fake0"), std::string::npos);
}

}  // namespace
}  // namespace srdo

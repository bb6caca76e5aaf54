/*
 * Checks the rules that the fakes themselves keep, since tests built on them depend on these.
 * FakeHost keeps control states, memo lines and deferred calls, and its time moves when a test
 * calls advance(). FakeSerialPort reaches devices through a shared FakeBus, where a path has to be
 * added before a port can open it.
 */
#include <gtest/gtest.h>

#include "sim/FakeSerialPort.h"
#include "tests/support/FakeHost.h"

namespace srdo {
namespace {

TEST(FakeHost, CheckBoxRunsItsHandlerOnlyWhenTheStateChanges) {
    FakeHost host;
    int runs = 0;
    host.onClick(ctl::form1::Check_AutoTrtt, [&] { ++runs; });
    host.setChecked(ctl::form1::Check_AutoTrtt, false);
    EXPECT_EQ(runs, 0);
    // The first call changes the state and runs the handler; the second finds the box already
    // checked, so runs stays at 1.
    host.setChecked(ctl::form1::Check_AutoTrtt, true);
    host.setChecked(ctl::form1::Check_AutoTrtt, true);
    EXPECT_EQ(runs, 1);
    // A click flips the state, here from checked to unchecked, and so counts as a change.
    host.click(ctl::form1::Check_AutoTrtt);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(host.checked(ctl::form1::Check_AutoTrtt));
}

TEST(FakeHost, MemoLinesAppendAndTrim) {
    FakeHost host;
    const Control memo = ctl::form1::Memo_Rec;
    host.appendText(memo, "a\r\nb");
    // Text is appended without a line break of its own: "c" joins "b", giving a, bc and d. The
    // closing newline adds no fourth line.
    host.appendText(memo, "c\nd\n");
    EXPECT_EQ(host.lineCount(memo), 3);
    host.removeFirstLines(memo, 2);
    EXPECT_EQ(host.lines(memo), std::vector<std::string>{"d"});
}

TEST(FakeHost, DeferredCallsRunInTimeOrder) {
    FakeHost host;
    std::string order;
    // Registered in reverse, so the order must come from the due times. At 69 only the call for 20
    // has run; one more step reaches 70 exactly, which is enough.
    host.after(70, [&] { order += "b"; });
    host.after(20, [&] { order += "a"; });
    host.advance(69);
    EXPECT_EQ(order, "a");
    host.advance(1);
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(host.pendingCalls(), 0);
}

TEST(FakeSerialPort, ClosedPortCallsFailWithoutEffect) {
    FakeBus bus;
    FakeSerialPort port(bus);
    std::uint8_t b[4] = {1, 2, 3, 4};
    LineSettings s;
    EXPECT_FALSE(port.write(b, 4));
    EXPECT_EQ(port.read(b, 4), 0u);
    EXPECT_FALSE(port.setSettings(s));
    EXPECT_FALSE(port.purge(PurgeFlags::RxClear));
    CommStatus st = port.poll();
    EXPECT_EQ(st.inQueue, 0u);
    EXPECT_EQ(st.errors, LineErrors::None);
    EXPECT_EQ(port.open("/dev/none"), PortErrorKind::Absent);
}

TEST(FakeSerialPort, OpenIsExclusiveAndHangUpIsReported) {
    FakeBus bus;
    FakeDevice& dev = bus.add("/dev/a");
    FakeSerialPort one(bus), two(bus);
    ASSERT_EQ(one.open("/dev/a"), PortErrorKind::None);
    EXPECT_EQ(two.open("/dev/a"), PortErrorKind::InUse);
    dev.deliver({1, 2, 3});
    EXPECT_EQ(one.poll().inQueue, 3u);
    dev.hangUp();
    EXPECT_TRUE(one.poll().lost);
    // Closing frees the path for the second port, even after the hang-up.
    one.close();
    EXPECT_EQ(two.open("/dev/a"), PortErrorKind::None);
}

}  // namespace
}  // namespace srdo

// What the port link and the device watch tell, as values, with no window behind them:
// the events in the order they come, between the timer switches and the close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/PortLink.h"
#include "serial/PortWatch.h"
#include "sim/FakeSerialPort.h"
#include "tests/support/FakeDevices.h"

namespace srdo {
namespace {

using testsupport::FakeDevices;
using testsupport::usbAdapter;

// Time for the link: the timer switches go to the same log as the events.
class LogClock : public Clock {
public:
    // Keeps a reference, so the vector must outlive the clock; the fixture and the watch test both
    // declare it first.
    explicit LogClock(std::vector<std::string>& log) : log_(log) {}
    // The state of each timer is kept, but only ReceivePoll is logged, so switching another timer
    // does not disturb the expected lists. Each call adds a line, even one that repeats the
    // current state.
    void setTimer(TimerId id, bool on) override {
        on_[static_cast<std::size_t>(id)] = on;
        if (id == TimerId::ReceivePoll) log_.push_back(on ? "poll on" : "poll off");
    }
    bool timerOn(TimerId id) const override { return on_[static_cast<std::size_t>(id)]; }
    // The callback is dropped, so work put off through this clock does not run in these tests.
    void after(int, std::function<void()>) override {}

private:
    std::vector<std::string>& log_;
    bool on_[static_cast<std::size_t>(TimerId::Count_)] = {};
};

// An absent row prints as "-": "rows - 7 2" is an event that names no port row, with baud row 7
// and parity row 2.
std::string rowText(const std::optional<int>& row) {
    return row ? std::to_string(*row) : "-";
}

std::string stateText(LinkState s) {
    switch (s) {
        case LinkState::Connecting:
            return "connecting";
        case LinkState::Disconnected:
            return "disconnected";
        case LinkState::Reconnected:
            return "reconnected";
    }
    // Reached for a value that has no case above. Leaving out a default label lets a compiler that
    // checks enum switches point here when a state is added.
    return "?";
}

// Every event of a link (and of a watch, when one is added) as one line of the log.
class EventLog {
public:
    // The handlers capture this, so the log must stay at its address while they are connected. All
    // of them append to the one vector, which is what makes the order across different signals
    // testable.
    explicit EventLog(PortLink& link) {
        subs_.push_back(link.portListFilled.connect([this](const std::vector<std::string>& rows) {
            lines.push_back("list " + std::to_string(rows.size()));
        }));
        subs_.push_back(link.rowsChosen.connect([this](const DialogRows& r) { rows(r); }));
        subs_.push_back(link.lineShown.connect([this](const LineShown& l) {
            lines.push_back("line " + std::to_string(l.rate) + " " + l.parity);
        }));
        subs_.push_back(link.stateChanged.connect([this](LinkState s) { state(s); }));
        subs_.push_back(link.notice.connect([this](const Notice& n) {
            lines.push_back("notice " + std::to_string(static_cast<int>(n.id)) + " " + n.arg);
        }));
        subs_.push_back(link.closed.connect([this] { lines.push_back("closed"); }));
    }
    // Uses the same wording for the watch's rows and states as for the link's, so a line does not
    // tell which of the two sent it.
    void watch(PortWatch& w) {
        subs_.push_back(w.portListChanged.connect([this](const PortListChange& c) {
            std::string moved;
            // The entries run together without a separator, which stays readable while each row is
            // a single digit.
            for (const int row : c.moved) moved += std::to_string(row);
            lines.push_back("moved " + moved);
        }));
        subs_.push_back(w.rowsChosen.connect([this](const DialogRows& r) { rows(r); }));
        subs_.push_back(w.stateChanged.connect([this](LinkState s) { state(s); }));
        subs_.push_back(w.reconnected.connect([this] { lines.push_back("reconnected"); }));
    }

    std::vector<std::string> lines;

private:
    void rows(const DialogRows& r) {
        lines.push_back("rows " + rowText(r.port) + " " + rowText(r.baud) + " " +
                        rowText(r.parity));
    }
    void state(LinkState s) { lines.push_back(stateText(s)); }

    std::vector<Subscription> subs_;
};

// The number must be formed as the notice handler forms it, since the tests join it into the
// expected line.
std::string msg(Msg id) {
    return std::to_string(static_cast<int>(id));
}

class LinkEvents : public ::testing::Test {
protected:
    LinkEvents() {
        for (int i = 0; i < 3; ++i) bus.add("/dev/ttyUSB" + std::to_string(i));
    }
    // Counts from 1, like the COM numbers. The result of find is dereferenced unchecked, so n must
    // name a row with a device on the bus, here 1 to 3.
    FakeDevice& com(int n) { return *bus.find(table.device(n)); }
    // The log from now on.
    std::vector<std::string> take() { return std::exchange(events.lines, {}); }

    // The order of the members matters: each is built from ones above it, and events subscribes
    // last, to a finished link.
    FakeBus bus;
    PortTable table{{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"}, false};
    FakeSerialPort port{bus};
    // Receives the timer switches, while the events collect in events.lines; the tests compare the
    // two separately.
    std::vector<std::string> log;
    LogClock clock{log};
    PortLink link{clock, port, table};
    EventLog events{link};
};

TEST_F(LinkEvents, TheProbeShowsItsRowsThenItsSettingThenConnecting) {
    link.fillPortList();
    link.OpenFirstFreePort();
    EXPECT_EQ(take(), (std::vector<std::string>{"list 9"})) << "an open alone tells nothing";
    link.ApplyProbeSettings();
    link.NextProbeSetting();
    EXPECT_EQ(take(), (std::vector<std::string>{"rows 0 1 0", "line 9600 N", "connecting",
                                                "rows 0 1 1", "line 9600 O", "connecting"}));
    // Past even at the last probe rate: round to the first.
    for (int i = 0; i < 11; ++i) link.NextProbeSetting();
    const std::vector<std::string> last = take();
    // Each step tells three lines, so 11 steps give 33 and the last step starts at index 30. The
    // assert guards the indexing below.
    ASSERT_EQ(last.size(), 33u);
    EXPECT_EQ(last[30], "rows 0 0 0");
    EXPECT_EQ(last[31], "line 19200 N");
}

TEST_F(LinkEvents, OkWithValuesOpensThenSaysConnectingThenTheSetting) {
    EXPECT_FALSE(link.openAndApply(3, LineChoice(2, 1)).failed());
    EXPECT_EQ(take(), (std::vector<std::string>{"connecting", "line 4800 O"}));
    // One call switches the poll on twice, and both switches are logged.
    EXPECT_EQ(log, (std::vector<std::string>{"poll on", "poll on"}));
    EXPECT_EQ(com(3).settings.baud, 4800u);
    // Another port: the open one is told closed first.
    EXPECT_FALSE(link.openAndApply(1, LineChoice(255, 255)).failed());
    EXPECT_EQ(take(),
              (std::vector<std::string>{"disconnected", "closed", "connecting", "line 9600 N"}));
    // No device behind the row: nothing changes, nothing is told.
    EXPECT_TRUE(link.openAndApply(9, LineChoice(1, 0)).failed());
    EXPECT_TRUE(take().empty());
    // COM1, opened by the call before, survives the failed open.
    EXPECT_TRUE(link.PortHandleValid());
}

TEST_F(LinkEvents, FollowingTheRadioShowsOnlyAChangedSetting) {
    ASSERT_FALSE(link.openAndApply(1, LineChoice(1, 0)).failed());
    take();
    link.FollowSerial(LineChoice(1, 0));
    EXPECT_TRUE(take().empty());
    link.FollowSerial(LineChoice(7, 2));
    EXPECT_EQ(take(), (std::vector<std::string>{"rows - 7 2", "line 115200 E"}));
    link.ClosePort();
    EXPECT_EQ(take(), (std::vector<std::string>{"disconnected", "closed"}));
    link.FollowSerial(LineChoice(2, 1));  // closed: the rows follow, nothing is programmed
    EXPECT_EQ(take(), (std::vector<std::string>{"rows - 2 1"}));
}

TEST_F(LinkEvents, RefusedSettingsAndALostPortAreToldAfterTheClose) {
    ASSERT_FALSE(link.openAndApply(2, LineChoice(1, 0)).failed());
    take();
    com(2).rejectSettings = true;
    link.ApplyLineSettings();
    EXPECT_EQ(take(), (std::vector<std::string>{"line 9600 N", "disconnected", "closed",
                                                "notice " + msg(Msg::PortSetError) + " "}));
    ASSERT_FALSE(link.openAndApply(1, LineChoice(1, 0)).failed());
    take();
    // The hang-up is followed by a Poll, in which the link finds the port lost and closes it.
    com(1).hangUp();
    link.Poll();
    EXPECT_EQ(take(),
              (std::vector<std::string>{"disconnected", "closed",
                                        "notice " + msg(Msg::PortLost) + " COM1 /dev/ttyUSB0"}));
}

TEST_F(LinkEvents, AScanRefusedForPermissionSaysWhichDevice) {
    // All three devices refuse, yet the scan gives a single notice, naming the first.
    for (int n = 1; n <= 3; ++n) com(n).permissionDenied = true;
    link.OpenFirstFreePort();
    EXPECT_FALSE(link.PortHandleValid());
    EXPECT_EQ(take(),
              (std::vector<std::string>{"notice " + msg(Msg::PermissionDenied) + " /dev/ttyUSB0"}));
}

// The watch says where each row's device went, and a reconnect in the order the window
// shows it: the port's row before the open, its setting after it, then the panel.
TEST(WatchEvents, RowsFollowTheirDevicesAndAReconnectShowsRowsSettingAndState) {
    // The two adapters differ in node and in the last field. b has the lower node, so a sorting
    // first rests on that last field.
    const SerialDevice b = usbAdapter("/dev/ttyUSB0", "0403", "6001", "FT232R USB UART", "B123");
    const SerialDevice a = usbAdapter("/dev/ttyUSB1", "0403", "6001", "FT232R USB UART", "A502");
    FakeBus bus;
    // The bus already has ttyUSB3, the node b comes back on; what the watch sees as plugged in is
    // set separately, through devices.
    for (const char* node : {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB3"}) bus.add(node);
    FakeSerialPort port{bus};
    FakeDevices devices{{b}};
    PortTable table{{}, devices.devices()};
    std::vector<std::string> timers;
    LogClock clock{timers};
    PortLink link{clock, port, table};
    PortWatch watch{clock, link, table, devices};
    EventLog events{link};
    events.watch(watch);

    devices.plug(a);  // sorts before b, which moves to the second row
    watch.onReadable();
    // One digit per old row, giving its new row: row 0 (b) went to 1, and rows 1 to 7 kept their
    // places.
    EXPECT_EQ(events.lines, (std::vector<std::string>{"moved 11234567"}));
    events.lines.clear();

    ASSERT_FALSE(link.openAndApply(2, LineChoice(7, 2)).failed());  // b
    // The link loses the port before the watch hears of the unplugging, so the watch meets a link
    // that is already closed.
    bus.find("/dev/ttyUSB0")->hangUp();
    link.Poll();
    devices.unplug("/dev/ttyUSB0");
    watch.onReadable();
    // Both logs are emptied here so that what follows belongs to the reconnect.
    events.lines.clear();
    timers.clear();
    // The same adapter under another node: the reconnect has to recognise it by its identity, not
    // its path.
    SerialDevice back = b;
    back.node = "/dev/ttyUSB3";
    devices.plug(back);
    watch.onReadable();
    // Takes the last five lines, leaving out whatever the watch tells before them; at least five
    // must exist for the iterator to be valid.
    const std::vector<std::string> tail(events.lines.end() - 5, events.lines.end());
    // PortNumber counts from 1 and rows from 0. The port row comes alone, then baud and parity
    // without it. The two closing lines are the state change and the reconnected signal, which
    // read alike.
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "rows " + std::to_string(link.PortNumber() - 1) + " - -", "rows - 7 2",
                        "line 115200 E", "reconnected", "reconnected"}));
    EXPECT_EQ(timers, std::vector<std::string>{"poll on"});
}

}  // namespace
}  // namespace srdo

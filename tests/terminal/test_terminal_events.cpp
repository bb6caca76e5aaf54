// The data terminal's classes alone, with no window behind them: what the user chose goes
// in as values and what happens comes out as events, in the order the window shows it.
// The terminal has a clock of its own here; the host is the port link's only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "serial/PortLink.h"
#include "sim/FakeSerialPort.h"
#include "terminal/DataTerminal.h"
#include "tests/support/FakeHost.h"

namespace srdo {
namespace {

// Timers switched by hand, deferred calls run when asked.
class HandClock : public Clock {
public:
    // Only notes the switch; no timer fires here, so a test has to call what a tick would run.
    void setTimer(TimerId id, bool on) override { on_[static_cast<std::size_t>(id)] = on; }
    bool timerOn(TimerId id) const override { return on_[static_cast<std::size_t>(id)]; }
    void after(int /*ms*/, std::function<void()> fn) override { later.push_back(std::move(fn)); }
    void runLater() {
        // The list is taken out first, so a callback that calls after() queues for the next round
        // and does not change the vector being walked.
        auto due = std::move(later);
        later.clear();
        for (auto& fn : due) fn();
    }
    std::vector<std::function<void()>> later;

private:
    std::array<bool, static_cast<std::size_t>(TimerId::Count_)> on_{};
};

// Turns the terminal's signals into lines of text in events. Most tests compare the whole list, so
// an event too many, missing or out of order fails them.
class TerminalEvents : public ::testing::Test {
protected:
    TerminalEvents() {
        link.OpenPortNumber(1);
        ReceiveMonitor& mon = term.monitor();
        DataSender& snd = term.sender();
        ErrorRateRun& test = term.test();
        keep(mon.textShown.connect([this](std::string_view t) { log("shown " + std::string(t)); }));
        keep(mon.rxCounted.connect([this](std::int64_t n) { log("rx " + std::to_string(n)); }));
        keep(mon.linesKept.connect([this](int n) { log("keep " + std::to_string(n)); }));
        keep(mon.displayStopped.connect([this](bool on) { log(on ? "stopped" : "going"); }));
        keep(mon.displayCleared.connect([this] { log("cleared"); }));
        keep(snd.txCounted.connect([this](std::int64_t n) { log("tx " + std::to_string(n)); }));
        // As the window wires Auto Send: a change of the box runs its handler.
        keep(snd.autoSendBox.connect([this](bool on) {
            // Logged before the handler runs, so what the handler causes stands after it. The
            // sender's signal thus leads back into the terminal, which switches the timer.
            log(on ? "box on" : "box off");
            term.setAutoSend(on);
        }));
        keep(snd.periodShown.connect([this](const PeriodNote& n) {
            log("period " + std::string(n.fieldBad ? "bad " : "") + std::to_string(n.taken) +
                " every " + std::to_string(n.everyMs));
        }));
        keep(term.input().periodPut.connect([this](std::string_view p) {
            log("put " + std::string(p));
            // Goes to the field that the period answer reads, so a period put by the terminal is
            // the one it finds when it asks again.
            periodField = p;
        }));
        keep(test.fieldShown.connect([this](BerField f, const std::string& t) {
            // Indexed by the value of BerField, so the names must stand in the enum's order.
            static const char* const names[] = {"TX", "RX", "OK%", "ERR"};
            log(std::string(names[static_cast<int>(f)]) + " " + t);
        }));
        keep(test.runningChanged.connect([this](bool on) { log(on ? "lowered" : "raised"); }));
        keep(test.autoSendLocked.connect([this](bool on) { log(on ? "locked" : "free"); }));
        keep(term.capture().statusShown.connect(
            [this](bool on, const std::string& f) { log(on ? "capture " + f : "no capture"); }));
        for (Signal<const Notice&>* s : {&snd.notice, &test.notice, &term.capture().notice})
            keep(s->connect([this](const Notice& n) {
                log("notice " + std::to_string(static_cast<int>(n.id)) + " " + n.arg);
            }));
    }
    void keep(Subscription s) { subs.push_back(std::move(s)); }
    void log(std::string e) { events.push_back(std::move(e)); }
    static std::string notice(Msg id, const std::string& arg = {}) {
        return "notice " + std::to_string(static_cast<int>(id)) + " " + arg;
    }
    void receive(std::string_view bytes) {
        dev.deliver(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    // The face's answers, as a window with these controls would give them.
    void answer(std::string text, bool record = false) {
        // Text and record are copied into the answers and stay fixed until the next call. The
        // period is read from the fixture each time, since starting a test run changes it.
        term.input().answerWith(TerminalAnswers{
            .text = [text] { return text; },
            .payload = [text] { return SendPayload::Of(text, false); },
            .period = [this] { return periodField; },
            .recording = [record] { return record; },
        });
    }

    // Declared in the order they depend on each other: the device must be on the bus before the
    // constructor opens port 1, and the subscriptions, declared after term, are dropped before it.
    FakeBus bus;
    FakeDevice& dev = bus.add("/dev/fake0");
    FakeSerialPort port{bus};
    PortTable table{{"/dev/fake0"}, false};
    FakeHost host;  // the port link's
    PortLink link{host, port, table};
    HandClock clock;
    DataTerminal term{clock, link};
    std::vector<Subscription> subs;
    std::vector<std::string> events;
    std::string periodField = "1000";
};

TEST_F(TerminalEvents, APollShowsAsChosenThenCountsThenBoundsTheDisplay) {
    const struct {
        ReceiveChoice choice;
        std::vector<std::string> events;
    } cases[] = {
        {{.hex = false, .autoClear = false}, {"shown AB", "rx 3", "keep 1000"}},
        {{.hex = true, .autoClear = true}, {"shown 41 00 42 ", "rx 6", "keep 100"}},
    };
    // The counter is not reset between cases, so three bytes each give 3 and 6, and the lone NUL
    // below gives 7. Text display drops the NUL between A and B but counts it.
    for (const auto& c : cases) {
        events.clear();
        receive(std::string_view("A\0B", 3));
        term.pollReceive(c.choice);
        EXPECT_EQ(events, c.events);
    }
    // Only NULs in text display: nothing to show, but counted and bounded.
    events.clear();
    receive(std::string_view("\0", 1));
    term.pollReceive({});
    EXPECT_EQ(events, (std::vector<std::string>{"rx 7", "keep 1000"}));
}

// The poll leaves no event at all, not even a line bound. Clearing the memo reports only that; the
// zeros come from resetCounts, receive side first.
TEST_F(TerminalEvents, AStoppedDisplayShowsAndCountsNothingUntilItGoesOn) {
    term.toggleDisplayPause();
    receive("xy");
    term.pollReceive({});
    term.toggleDisplayPause();
    term.clearReceiveText();
    term.resetCounts();
    EXPECT_EQ(events, (std::vector<std::string>{"stopped", "going", "cleared", "rx 0", "tx 0"}));
}

TEST_F(TerminalEvents, RefusedAutoSendTellsThenUnchecksTheBox) {
    answer("");
    term.setAutoSend(true);
    // The notice comes before the box changes. The "box off" then runs setAutoSend(false), which
    // adds no event of its own.
    EXPECT_EQ(events, (std::vector<std::string>{notice(Msg::StringEmpty), "box off"}));
    EXPECT_FALSE(clock.timerOn(TimerId::AutoSend));

    events.clear();
    answer("hi");
    term.setAutoSend(true);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(clock.timerOn(TimerId::AutoSend));
    term.setAutoSend(false);
    EXPECT_FALSE(clock.timerOn(TimerId::AutoSend));
}

TEST_F(TerminalEvents, ThePeriodFieldsTextIsTakenOnlyWhenItIsOne) {
    DataSender& snd = term.sender();
    snd.takePeriodText("150");
    // A text that is no number is flagged, and the event carries the last good period, 150, which
    // stays in force.
    snd.takePeriodText("fast");
    EXPECT_EQ(snd.periodMs(), 150);
    EXPECT_EQ(events,
              (std::vector<std::string>{"period 150 every 110", "period bad 150 every 110"}));
}

TEST_F(TerminalEvents, ATestStartedFromTheWindowPutsItsPeriodAndLocksAutoSend) {
    answer("PING", true);
    term.toggleErrorRateRun();
    // The field held 1000; the run puts 2000 there and only then reports the period. The box goes
    // on last, and its handler starts the timer. On stopping, the box goes off before the lock is
    // freed.
    const std::vector<std::string> started{
        "TX 0",    "RX 0",   "OK% 0.0000", "put 2000", "period 2000 every 1340",
        "lowered", "locked", "box on"};
    EXPECT_EQ(events, started);
    EXPECT_TRUE(clock.timerOn(TimerId::AutoSend));
    events.clear();
    term.toggleErrorRateRun();
    EXPECT_EQ(events, (std::vector<std::string>{"raised", "box off", "free"}));
    EXPECT_FALSE(clock.timerOn(TimerId::AutoSend));
}

TEST_F(TerminalEvents, ATestWithValuesScoresWithoutTheBox) {
    ASSERT_TRUE(term.test().start({.packet = "AB", .record = true, .period = "300"}));
    EXPECT_EQ(events,
              (std::vector<std::string>{"TX 0", "RX 0", "OK% 0.0000", "lowered", "locked"}));
    BerScore last;
    const Subscription s = term.test().scored.connect([&](const BerScore& b) { last = b; });
    // Each score judges the send before it, so the first call has nothing to judge. The second
    // finds the echo AB equal to the packet: 1 sent, 1 received, 100.0000 percent.
    term.test().ScoreEcho();  // the first send: nothing judged yet
    term.test().AppendEcho("AB");
    term.test().ScoreEcho();
    EXPECT_EQ(last.txCount, 1);
    EXPECT_EQ(last.rxCount, 1);
    EXPECT_EQ(last.success, "100.0000");
}

TEST_F(TerminalEvents, CaptureTellsItsFileAndItsFailures) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time from sharing a file.
    const fs::path file = fs::temp_directory_path() / ("srdo-events-" + std::to_string(getpid()));
    ASSERT_TRUE(term.capture().start(file.string(), ""));
    term.capture().stop();
    EXPECT_FALSE(term.capture().start("/nonexistent-dir/x.bin", ""));
    // Must hold before the indexing below. A start first reports no capture, then the file's name
    // or, when it cannot open the file, the notice.
    ASSERT_EQ(events.size(), 5U);
    EXPECT_EQ(events[0], "no capture");
    EXPECT_EQ(events[1], "capture " + file.filename().string());
    EXPECT_EQ(events[2], "no capture");
    EXPECT_EQ(events[3], "no capture");
    EXPECT_EQ(events[4].rfind(notice(Msg::CaptureOpenFailed), 0), 0U) << events[4];
    EXPECT_TRUE(clock.later.empty());
    fs::remove(file);
}

}  // namespace
}  // namespace srdo

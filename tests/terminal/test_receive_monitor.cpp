/*
 * Feeds bytes to a simulated port and checks what the receive side of the terminal makes of them:
 * the memo text, the byte counter, the status panel and the idle count. A test queues bytes with
 * receive, and nothing reaches the display until a poll reads them, so check boxes are set before
 * the poll and expectations follow it. The last fixture drives a second monitor directly, to see
 * which calls it makes on its echo hooks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TerminalStation.h"

namespace srdo {
namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::StrictMock;
namespace f = ctl::form1;

class ReceiveMonitorTest : public ::testing::Test {
protected:
    std::string memo() const { return s.text(f::Memo_Rec); }
    ReceiveMonitor& mon() { return s.term.monitor(); }

    TerminalStation s;
};

struct DisplayCase {
    const char* name;
    bool hex;
    std::string_view received;
    std::string memo;
};

class ReceiveDisplay : public ReceiveMonitorTest,
                       public ::testing::WithParamInterface<DisplayCase> {};

// Counter and panel follow the bytes read, not the characters shown: in text_goes_on_after_nul the
// memo shows two letters, yet both say 3.
TEST_P(ReceiveDisplay, ShowsWhatArrivedAndCountsEveryByte) {
    const DisplayCase& c = GetParam();
    s.host.setChecked(f::Check_RecHex, c.hex);
    s.receive(c.received);
    s.poll();
    EXPECT_EQ(memo(), c.memo);
    EXPECT_EQ(mon().rxByteCount(), static_cast<std::int64_t>(c.received.size()));
    EXPECT_EQ(s.panel(5), "RX : " + std::to_string(c.received.size()));
    EXPECT_TRUE(s.dev.rx.empty());
}

using namespace std::string_view_literals;
// The sv suffix keeps the length of literals that hold a NUL. Without it the view would end at the
// first NUL, and the bytes 00 41 would deliver nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveDisplay,
    ::testing::Values(DisplayCase{"text_with_line_break", false, "AB\r\nC", "AB\r\nC"},
                      DisplayCase{"hex", true, "\x55\xaa\x0f", "55 AA 0F "},
                      DisplayCase{"hex_shows_nul", true, "\x00\x41"sv, "00 41 "},
                      DisplayCase{"text_skips_leading_nul", false, "\x00\x41"sv, "A"},
                      DisplayCase{"text_goes_on_after_nul", false, "A\x00\x42"sv, "AB"},
                      DisplayCase{"text_only_nuls", false, "\x00\x00"sv, ""},
                      DisplayCase{"high_bytes_raw", false, "\xb5\xe7", "\xb5\xe7"}),
    [](const auto& p) { return std::string(p.param.name); });

// The blank after each hex pair belongs to the byte, so the next poll can append directly.
// Changing the box leaves the hex already shown as it is. The panel counts 1 + 1 + 2 = 4.
TEST_F(ReceiveMonitorTest, PollsAppendWithoutSeparator) {
    s.host.setChecked(f::Check_RecHex, true);
    s.receive("\x01");
    s.poll();
    s.receive("\x02");
    s.poll();
    EXPECT_EQ(memo(), "01 02 ");
    s.host.setChecked(f::Check_RecHex, false);
    s.receive("ok");
    s.poll();
    EXPECT_EQ(memo(), "01 02 ok");
    EXPECT_EQ(s.panel(5), "RX : 4");
}

TEST_F(ReceiveMonitorTest, EverythingWaitingIsReadShownAndCountedInOnePoll) {
    // Several read pieces' worth, as waits after a late tick at 115200 baud.
    std::string data;
    // Each line is 49 letters plus CR LF, so 100 lines make the 5100 bytes counted below. They
    // also just fit the display's bound; with more, the oldest would be trimmed and the memo would
    // differ from data.
    for (int i = 0; i < 100; ++i) data += std::string(49, static_cast<char>('a' + i % 26)) + "\r\n";
    s.receive(data);
    s.poll();
    EXPECT_EQ(memo(), data);
    EXPECT_EQ(mon().rxByteCount(), 5100);
    EXPECT_TRUE(s.dev.rx.empty());
    EXPECT_TRUE(s.dev.purgeLog.empty());  // nothing discarded
    EXPECT_EQ(mon().idlePolls(), 0);
}

// A stopped display still drains the port, so bytes that come in meanwhile do not turn up when it
// goes on. The panel keeps its starting text RX:0, because a counter update would have written RX
// : n.
TEST_F(ReceiveMonitorTest, StoppedDisplayReadsButNeitherShowsNorCounts) {
    s.term.toggleDisplayPause();
    EXPECT_TRUE(mon().displayPaused());
    EXPECT_EQ(s.text(f::Button1), "continue");
    s.receive("lost to view");
    s.poll();
    EXPECT_TRUE(s.dev.rx.empty());
    EXPECT_EQ(memo(), "");
    EXPECT_EQ(mon().rxByteCount(), 0);
    EXPECT_EQ(s.panel(5), "RX:0");

    s.term.toggleDisplayPause();
    EXPECT_EQ(s.text(f::Button1), "Stop Displsy");
    s.receive("later");
    s.poll();
    EXPECT_EQ(memo(), "later");
    EXPECT_EQ(mon().rxByteCount(), 5);
}

TEST_F(ReceiveMonitorTest, StopCaptionsInChinese) {
    s.host.english = false;
    s.term.toggleDisplayPause();
    EXPECT_EQ(s.text(f::Button1), "继续显示");
    s.term.toggleDisplayPause();
    EXPECT_EQ(s.text(f::Button1), "停止显示");
}

TEST_F(ReceiveMonitorTest, CounterResetClearsBothCountersAndPanels) {
    s.receive("12345");
    s.poll();
    s.host.setText(f::Memo_Trtt, "abc");
    s.term.sendOnce();
    ASSERT_EQ(s.term.sender().txByteCount(), 3);
    s.term.resetCounts();
    EXPECT_EQ(mon().rxByteCount(), 0);
    EXPECT_EQ(s.term.sender().txByteCount(), 0);
    EXPECT_EQ(s.panel(5), "RX : 0");
    EXPECT_EQ(s.panel(4), "TX : 0");
    EXPECT_EQ(memo(), "12345");  // the memo stays
}

TEST_F(ReceiveMonitorTest, ClearingTheMemoKeepsTheCounter) {
    s.receive("abc");
    s.poll();
    s.term.clearReceiveText();
    EXPECT_EQ(memo(), "");
    EXPECT_EQ(mon().rxByteCount(), 3);
}

TEST_F(ReceiveMonitorTest, ClosedPortDoesNothing) {
    s.link.ClosePort();
    s.poll();
    s.poll();
    EXPECT_EQ(memo(), "");
    EXPECT_EQ(mon().idlePolls(), 0);
}

// The first poll finds the device gone, closes the port and reports. The second meets a closed
// port and stays silent, so the list holds a single PortLost.
TEST_F(ReceiveMonitorTest, LostDeviceIsClosedAndReportedOnce) {
    s.receive("abc");
    s.dev.hangUp();
    s.poll();
    s.poll();
    EXPECT_FALSE(s.link.PortHandleValid());
    EXPECT_EQ(s.messages(), std::vector<Msg>{Msg::PortLost});
    EXPECT_EQ(mon().idlePolls(), 0);
}

struct BoundCase {
    bool autoClr;
    int limit;
};

class MemoBound : public ReceiveMonitorTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(MemoBound, TrimsTheOldestLinesSoTheNewestStay) {
    const BoundCase c = GetParam();
    s.host.setChecked(f::Check_AutoClr, c.autoClr);
    std::string lines;
    // One line short of the limit, so that "new" fills it exactly. With a limit of 100 these are
    // old0 to old98.
    for (int i = 0; i < c.limit - 1; ++i) lines += "old" + std::to_string(i) + "\r\n";
    s.receive(lines);
    s.poll();
    s.receive("new\r\n");
    s.poll();
    ASSERT_EQ(s.host.lineCount(f::Memo_Rec), c.limit);  // exactly the limit stays
    EXPECT_EQ(s.host.lines(f::Memo_Rec).front(), "old0");

    // Two more lines push out old0 and old1, so old2 comes first. The last one has no break and
    // still counts as a line.
    s.receive("newer\r\nnewest");
    s.poll();
    const auto shown = s.host.lines(f::Memo_Rec);
    ASSERT_EQ(static_cast<int>(shown.size()), c.limit);
    EXPECT_EQ(shown.front(), "old2");
    EXPECT_EQ(shown[shown.size() - 3], "new");
    EXPECT_EQ(shown.back(), "newest");
}

INSTANTIATE_TEST_SUITE_P(Limits, MemoBound,
                         ::testing::Values(BoundCase{true, ReceiveMonitor::kLinesAutoClr},
                                           BoundCase{false, ReceiveMonitor::kLinesKept}));

// Trimming works within a single poll as well: of L0 to L149 the first fifty go. The counter still
// takes all 640 bytes.
TEST_F(ReceiveMonitorTest, OnePollOfManyLinesKeepsItsLastLines) {
    std::string lines;
    for (int i = 0; i < 150; ++i) lines += "L" + std::to_string(i) + "\n";
    s.receive(lines);
    s.poll();
    const auto shown = s.host.lines(f::Memo_Rec);
    ASSERT_EQ(shown.size(), 100u);
    EXPECT_EQ(shown.front(), "L50");
    EXPECT_EQ(shown.back(), "L149");
    EXPECT_EQ(mon().rxByteCount(), static_cast<std::int64_t>(lines.size()));
}

TEST_F(ReceiveMonitorTest, HexStreamWithoutLineBreaksStaysBounded) {
    s.host.setChecked(f::Check_RecHex, true);
    // Each piece becomes 3000 characters of hex without a line break, so trimming whole lines
    // could not bound the memo unless the monitor broke the lines itself.
    std::string piece(1000, '\x5a');
    for (int i = 0; i < 150; ++i) {
        // Marks each piece by its last byte, so the final check can tell that the newest data
        // survived.
        piece.back() = static_cast<char>(i);
        s.receive(piece);
        s.poll();
    }
    const auto shown = s.host.lines(f::Memo_Rec);
    EXPECT_EQ(shown.size(), 100u);
    for (const auto& line : shown) {
        EXPECT_LE(line.size(), ReceiveMonitor::kLongestLine);
        EXPECT_EQ(line.size() % 3, 0u);  // whole bytes on every line
    }
    EXPECT_EQ(shown.back().substr(shown.back().size() - 6), "5A 95 ");  // the newest byte, 149
    EXPECT_EQ(mon().rxByteCount(), 150000);
}

// A line that ends in a lone CR is a line of the display: the text after it starts the
// count of the next line, so no break is added where the line is still short.
TEST_F(ReceiveMonitorTest, ALoneCrStartsANewLineCount) {
    // Together the halves pass the longest line by at least 19 characters, so a count that ran on
    // across the CR would put a break into b.
    const std::size_t half = ReceiveMonitor::kLongestLine / 2 + 10;
    const std::string a(half, 'a');
    const std::string b(half, 'b');
    s.receive(a + "\r" + b);
    s.poll();
    EXPECT_EQ(memo(), a + "\r" + b);  // no break added in b
    // A full line after the CR still breaks at the longest line.
    s.host.setText(f::Memo_Rec, "");
    mon().clearReceiveText();
    const std::string full(ReceiveMonitor::kLongestLine, 'c');
    s.receive("x\r" + full + "d");
    s.poll();
    EXPECT_EQ(memo(), "x\r" + full + "\r\nd");
}

class MockHooks : public EchoHooks {
public:
    MOCK_METHOD(void, AppendEcho, (std::string_view), (override));
    MOCK_METHOD(void, HandleReceiveQuiet, (), (override));
    MOCK_METHOD(void, ScoreEcho, (), (override));
};

// The hooks on a monitor of its own: the terminal's test would answer them otherwise.
class MonitorHooks : public ReceiveMonitorTest {
protected:
    // The fixture keeps the hooks, which are declared before the monitor and so outlive it. Tests
    // here poll this monitor directly, because s.poll() would let the terminal's own monitor take
    // the bytes.
    MonitorHooks() { monitor.setEchoHooks(&hooks); }
    StrictMock<MockHooks> hooks;
    ReceiveMonitor monitor{s.host, s.link};
};

TEST_F(MonitorHooks, SeventhAndLaterEmptyPollsReportAQuietLine) {
    {
        // Orders just the expectations made inside this block: the three quiet reports come before
        // the echo. Polls 1 to 6 must call nothing, which the strict mock enforces.
        InSequence seq;
        EXPECT_CALL(hooks, HandleReceiveQuiet()).Times(3);  // empty polls 7, 8, 9
        EXPECT_CALL(hooks, AppendEcho(std::string_view("x")));
    }
    for (int i = 0; i < 9; ++i) monitor.pollReceive({});
    EXPECT_EQ(monitor.idlePolls(), 9);
    s.receive("x");
    monitor.pollReceive({});
    EXPECT_EQ(monitor.idlePolls(), 0);
    for (int i = 0; i < 6; ++i) monitor.pollReceive({});
    ::testing::Mock::VerifyAndClearExpectations(&hooks);  // six empty polls: nothing yet
    EXPECT_CALL(hooks, HandleReceiveQuiet());             // the seventh
    monitor.pollReceive({});
}

TEST_F(MonitorHooks, EveryByteGoesToTheTestAlsoWhileTheDisplayIsStopped) {
    monitor.toggleDisplayPause();
    EXPECT_CALL(hooks, AppendEcho(std::string_view("A\0B\0", 4)));
    s.receive(std::string_view("A\0B\0", 4));
    monitor.pollReceive({});
    EXPECT_EQ(monitor.rxByteCount(), 0);
    EXPECT_CALL(hooks, AppendEcho(_)).Times(0);
    EXPECT_CALL(hooks, HandleReceiveQuiet()).Times(0);
    s.link.ClosePort();
    // Ten polls go past the seventh, so the quiet report stays away because the port is closed and
    // not because the count is low.
    for (int i = 0; i < 10; ++i) monitor.pollReceive({});
}

}  // namespace
}  // namespace srdo

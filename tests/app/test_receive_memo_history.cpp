// The receive memo is fed by the receive poll for as long as the port is open; it keeps
// no edit history, or every byte ever shown would stay in memory after the line bound
// has trimmed it away.
#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "tests/app/ShellFixture.h"

namespace srdo {
namespace {

class ReceiveMemoHistory : public ShellFixture {};

TEST_F(ReceiveMemoHistory, ShowingAndTrimmingLeaveNothingToUndo) {
    Station& st = shell().station();
    host().setIndex(ctl::serial_form::Comb_ComNo, 0);
    st.portDialog().Button1Click();
    ASSERT_TRUE(st.link().PortHandleValid());
    auto* memo = windows().Form1->findChild<QPlainTextEdit*>("Memo_Rec");
    ASSERT_NE(memo, nullptr);
    FakeDevice& dev = *bus.find("/dev/fake0");
    for (bool hex : {true, false}) {
        host().setChecked(ctl::form1::Check_RecHex, hex);
        for (int poll = 0; poll < 300; ++poll) {
            dev.deliver(
                std::vector<std::uint8_t>(200, static_cast<std::uint8_t>(hex ? poll : '\n')));
            st.onTimer(TimerId::ReceivePoll);
        }
    }
    EXPECT_LE(host().lineCount(ctl::form1::Memo_Rec), ReceiveMonitor::kLinesAutoClr);
    EXPECT_EQ(memo->document()->availableUndoSteps(), 0);
}

}  // namespace
}  // namespace srdo

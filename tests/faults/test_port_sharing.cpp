// Who may use the port, and what the windows say about it, when the user acts while
// something else has it: the register window's read-all against activations of the main
// window and clicks on Read and Write; a parameter exchange against the register window;
// the error-rate test and status panel 3 when the port closes under them.
#include <gtest/gtest.h>

#include "tests/faults/FaultRig.h"

namespace srdo::faults {
namespace {

namespace f1 = ctl::form1;

// A station whose radio answers registers, with the port opened by the dialog's OK and
// the main window's activation wired as the windows wire it.
class Sharing : public FakeStation {
public:
    Sharing() {
        host.onMainActivated = [this] { station.FormActivate(); };
        openWithDialog(1, 0);
        station.FormActivate();
    }
    // Ticks until the register window is done (or a bound is reached).
    void finishRegisters() {
        for (int i = 0; i < 20000 && station.registerActions().busy(); ++i) tick();
    }
    void finishExchange() {
        for (int i = 0; i < 3000 && station.exchange().running(); ++i) tick();
    }
};

// Whatever switches the receive poll on during a read-all, every register is read, the
// replies go to the register window and not to the receive memo, and the poll is on
// again at the end.
struct InterruptCase {
    const char* name;
    std::function<void(Sharing&)> act;
};

class ReadAllInterrupted : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(ReadAllInterrupted, KeepsEveryRegisterReply) {
    Sharing st;
    st.host.showWindow(Win::FormTest);
    st.station.registerClick(&RegisterPresenter::Button2Click);
    ASSERT_TRUE(st.station.registerActions().busy());
    for (int i = 0; i < 20000 && st.station.registerActions().busy(); ++i) {
        if (i % 7 == 3) GetParam().act(st);
        st.tick();
    }
    EXPECT_FALSE(st.station.registerActions().busy());
    EXPECT_EQ(st.count(Msg::ReadEnd), 1);
    EXPECT_EQ(st.count(Msg::ReadErrorAll), 0);
    EXPECT_EQ(st.host.text(ctl::form_test::Memo1).find("--"), std::string::npos);
    EXPECT_EQ(st.host.text(f1::Memo_Rec), "");
    EXPECT_TRUE(st.host.timerOn(TimerId::ReceivePoll));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReadAllInterrupted,
    ::testing::Values(
        InterruptCase{"ActivationHook", [](Sharing& st) { st.station.FormActivate(); }},
        // Closing the register window hands the activation to the main window.
        InterruptCase{"RegisterWindowClosed",
                      [](Sharing& st) {
                          st.host.hideWindow(Win::FormTest);
                          st.host.showWindow(Win::FormTest);
                      }},
        InterruptCase{"PollSwitchedOnDirectly",
                      [](Sharing& st) { st.host.setTimer(TimerId::ReceivePoll, true); }}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Read or Write during a read-all is refused with a message and sends nothing; once the
// register window is done, Read works as always.
TEST(PortSharing, ReadAndWriteWaitForTheRegisterWindow) {
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "Write" : "Read");
        Sharing st;
        st.setWriteValues();
        st.station.registerClick(&RegisterPresenter::Button2Click);
        st.tick();
        const auto before = st.dev.written.size();
        write ? st.station.Speed_WClick() : st.station.Speed_RClick();
        EXPECT_EQ(st.count(Msg::RegistersBusy), 1);
        EXPECT_FALSE(st.station.exchange().running());
        EXPECT_FALSE(st.host.windowVisible(Win::Form_Progress));
        st.finishRegisters();
        EXPECT_EQ(st.count(Msg::ReadEnd), 1);
        // Only register requests went out: the other 32, one per register.
        EXPECT_EQ(st.dev.written.size() - before,
                  static_cast<std::size_t>(RegisterCount - 1) * FrameBytes(ReadAllRequest.data()));

        st.station.Speed_RClick();
        st.finishExchange();
        EXPECT_EQ(st.count(Msg::ReadCorrect), 1);
        EXPECT_EQ(st.host.shown.size(), 3u);
    }
}

// A register request while parameters are read is refused; the read goes on to its end.
TEST(PortSharing, TheRegisterWindowWaitsForAParameterExchange) {
    using Click = void (RegisterPresenter::*)();
    for (Click click : {&RegisterPresenter::Button2Click, &RegisterPresenter::Button3Click,
                        &RegisterPresenter::Button4Click, &RegisterPresenter::Button1Click}) {
        Sharing st;
        st.station.Speed_RClick();
        for (int i = 0; i < 5; ++i) st.tick();
        st.station.registerClick(click);
        EXPECT_EQ(st.count(Msg::ParametersBusy), 1);
        EXPECT_FALSE(st.station.registerActions().busy());
        st.finishExchange();
        EXPECT_EQ(st.count(Msg::ReadCorrect), 1);
        EXPECT_EQ(st.host.shown.size(), 2u);
    }
}

// Closing the port, or losing it, ends a running error-rate test as its button would:
// ERR TEST raised, Auto Send unchecked and usable; a new start sends again.
TEST(PortSharing, ThePortClosingEndsTheErrorRateTest) {
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "device lost" : "port closed");
        Sharing st;
        st.host.setChecked(f1::CheckTrtt, true);
        st.host.setText(f1::Memo_Trtt, "ABC");
        st.station.terminal().toggleErrorRateRun();
        ASSERT_TRUE(st.station.terminal().test().active());
        ASSERT_TRUE(st.host.checked(f1::Check_AutoTrtt));
        for (int i = 0; i < 10; ++i) st.tick();
        if (lost) {
            st.dev.hangUp();
            for (int i = 0; i < 10; ++i) st.tick();
        } else {
            st.station.link().closeByUser();
        }
        ASSERT_FALSE(st.station.link().PortHandleValid());
        EXPECT_FALSE(st.station.terminal().test().active());
        EXPECT_FALSE(st.host.lowered(f1::PanelTrttTest));
        EXPECT_FALSE(st.host.checked(f1::Check_AutoTrtt));
        EXPECT_TRUE(st.host.enabled(f1::Check_AutoTrtt));

        st.dev.hungUp = false;
        st.openWithDialog(1, 0);
        ASSERT_TRUE(st.station.link().PortHandleValid());
        const auto before = st.dev.written.size();
        st.station.terminal().toggleErrorRateRun();
        for (int i = 0; i < 200; ++i) st.tick();  // one send period of the test
        EXPECT_TRUE(st.host.lowered(f1::PanelTrttTest));
        EXPECT_GT(st.dev.written.size(), before) << "nothing sent after a new start";
    }
}

// Status panel 3 says "Disconnect" whenever no port is open, however the port closed;
// a dialog OK on a row without a device keeps the open port and panel 3 as they were.
TEST(PortSharing, PanelThreeFollowsThePort) {
    struct Case {
        const char* name;
        std::function<void(Sharing&)> close;
        bool closes = true;
    };
    const Case cases[] = {
        {"dialog OK on a row without a device",
         [](Sharing& st) {
             st.host.setIndex(ctl::serial_form::Comb_ComNo, 1);
             st.station.portDialog().Button1Click();
         },
         false},
        {"line settings refused",
         [](Sharing& st) {
             st.dev.rejectSettings = true;
             st.openWithDialog(1, 0);
         }},
        {"close button", [](Sharing& st) { st.station.link().closeByUser(); }},
        {"device lost",
         [](Sharing& st) {
             st.dev.hangUp();
             for (int i = 0; i < 10; ++i) st.tick();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sharing st;
        ASSERT_EQ(st.host.text(f1::StatusPanel(3)), text(Txt::Connecting, true));
        c.close(st);
        EXPECT_EQ(st.station.link().PortHandleValid(), !c.closes);
        EXPECT_EQ(st.host.text(f1::StatusPanel(3)),
                  text(c.closes ? Txt::Disconnect : Txt::Connecting, true));
    }
}

}  // namespace
}  // namespace srdo::faults

// As an engineer: within the first seconds after start, click the two blank panels
// beside the status bar (the right one, then the left one at once); the window grows to
// take in the test strip and the Test menu appears. Test opens the register window,
// whose ReadOne reads register 00 of radio-sim and shows the reply; WriteOne writes a
// register of the radio, and ReadAll reads all 33 and says "Read End".
#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

class UserEngineering : public UserSession {
protected:
    // srdo on radio-sim, unlocked, its port opened through the dialog and the register
    // window opened from the Test menu; tests is empty when a step failed.
    struct Engineer {
        QString device;
        QProcess* srdo = nullptr;
        QString main;
        QString tests;
    };
    Engineer openRegisterWindow() {
        Engineer e;
        e.device = startRadio({});
        if (e.device.isEmpty()) return e;
        e.srdo = &start("srdo", {"--port", e.device});
        e.main = waitForWindow(*e.srdo, "^" + kMainCaption + "$", kStartMs);
        if (e.main.isEmpty()) return e;
        EXPECT_TRUE(unlock(e.main, menuBar(e.main))) << "the test strip did not appear";
        screenshot("unlocked");
        if (!openPortWithDialog(*e.srdo, e.main)) return e;
        // Test is the menu bar's last item, right of Help.
        keys(e.main, {"alt+h", "Right", "Return"});
        e.tests = waitForWindow(*e.srdo, "^测试$");
        if (!e.tests.isEmpty()) screenshot("register-window");
        return e;
    }
};

TEST_F(UserEngineering, UnlocksTheTestFunctionsAndReadsARegister) {
    const Engineer e = openRegisterWindow();
    ASSERT_FALSE(e.tests.isEmpty()) << "the register window did not open";
    const QString replyBefore = grab(e.tests, form_test::EditDisArea);
    click(e.tests, form_test::Button3);  // ReadOne, register 00
    EXPECT_TRUE(waitUntil([&] { return changed(e.tests, form_test::EditDisArea, 0, replyBefore); }))
        << "no reply shown";
    EXPECT_TRUE(waitForWindow(*e.srdo, "^srdo$", 500).isEmpty())
        << "a message box came up (No respond?)";
    screenshot("register-read");

    exitByMenu(*e.srdo, e.main);
}

TEST_F(UserEngineering, WritesARegisterAndReadsThemAll) {
    const Engineer e = openRegisterWindow();
    ASSERT_FALSE(e.tests.isEmpty()) << "the register window did not open";

    // WriteOne: register 1a takes 7F; the radio's acknowledgement is shown.
    click(e.tests, form_test::Edit3);
    keys(e.tests, {"ctrl+a"});
    type(e.tests, "1a");
    click(e.tests, form_test::Edit4);
    keys(e.tests, {"ctrl+a"});
    type(e.tests, "7F");
    const QString replyBefore = grab(e.tests, form_test::EditDisArea);
    click(e.tests, form_test::Button4);
    EXPECT_TRUE(waitUntil([&] { return changed(e.tests, form_test::EditDisArea, 0, replyBefore); }))
        << "no acknowledgement shown";
    EXPECT_TRUE(waitForWindow(*e.srdo, "^srdo$", 500).isEmpty())
        << "a message box came up (No respond?)";
    screenshot("register-written");

    // ReadAll: every register answers, so "Read End"; the values follow the message.
    const QString memoBefore = grab(e.tests, form_test::Memo1Area);
    click(e.tests, form_test::Button2);
    const QString box = waitForWindow(*e.srdo, "^srdo$", 15000);
    ASSERT_FALSE(box.isEmpty()) << "no Read End";
    screenshot("read-end");
    keys(box, {"Return"});
    EXPECT_TRUE(waitGone(*e.srdo, "^srdo$"));
    EXPECT_TRUE(waitUntil([&] { return changed(e.tests, form_test::Memo1Area, 0, memoBefore); }))
        << "the registers were not shown";
    screenshot("registers-read");
    exitByMenu(*e.srdo, e.main);

    // The radio's side: register 1A holds what the window wrote.
    const auto [code, out] = cli({"--port", e.device, "reg", "read", "1A"});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("55 AA 03 99 7F 01 1B")) << out.toStdString();
}

}  // namespace
}  // namespace srdo::e2e

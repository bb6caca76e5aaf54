// As an engineer: within the first seconds after start, click the two blank panels
// beside the status bar (the right one, then the left one at once); the window grows to
// take in the test strip and the Test menu appears. Test opens the register window,
// whose ReadOne reads register 00 of radio-sim and shows the reply.
#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

class UserEngineering : public UserSession {};

TEST_F(UserEngineering, UnlocksTheTestFunctionsAndReadsARegister) {
    const QString device = startRadio({});
    ASSERT_FALSE(device.isEmpty());
    QProcess& srdo = start("srdo", {"--port", device});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);
    EXPECT_TRUE(unlock(main, bar)) << "the test strip did not appear";
    screenshot("unlocked");

    ASSERT_TRUE(openPortWithDialog(srdo, main));

    // Test is the menu bar's last item, right of Help.
    keys(main, {"alt+h", "Right", "Return"});
    const QString tests = waitForWindow(srdo, "^测试$");
    ASSERT_FALSE(tests.isEmpty()) << "the register window did not open";
    screenshot("register-window");
    const QString replyBefore = grab(tests, form_test::EditDisArea);
    click(tests, form_test::Button3);  // ReadOne, register 00
    EXPECT_TRUE(waitUntil([&] { return changed(tests, form_test::EditDisArea, 0, replyBefore); }))
        << "no reply shown";
    EXPECT_TRUE(waitForWindow(srdo, "^srdo$", 500).isEmpty())
        << "a message box came up (No respond?)";
    screenshot("register-read");

    exitByMenu(srdo, main);
}

}  // namespace
}  // namespace srdo::e2e

// srdo on a real X display: its main window comes up with its caption, File > Exit
// ends it with status 1, and a read and a write reach the simulated radio.
#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

class MainWindowE2E : public UserSession {};

TEST_F(MainWindowE2E, ShowsTheMainWindowAndExitsWithStatus1) {
    QProcess& srdo = start("srdo", {});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty()) << "no window captioned " << kMainCaption.toStdString();
    exitByMenu(srdo, main);
    EXPECT_EQ(srdo.exitStatus(), QProcess::NormalExit);
}

// File > Write Paras is enabled only by a successful read: the write's result box
// shows that the read found the radio.
TEST_F(MainWindowE2E, ReadsAndWritesTheSimulatedRadio) {
    QProcess& srdo = start("srdo", {"--simulate"});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    for (const char* item : {"r", "w"}) {  // File > Read Paras, then File > Write Paras
        keys(main, {"alt+f", item});
        ASSERT_TRUE(acknowledgeBox(srdo)) << "no result box after File > " << item;
    }
    exitByMenu(srdo, main);
}

}  // namespace
}  // namespace srdo::e2e

// As a user of the data terminal, over radio-sim's air link (two transparent radios):
// type text into the send memo and press Manual Send, and the other station receives
// it; the other station sends, and the text shows in the receive memo with its count.
#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

class UserTerminal : public UserSession {};

TEST_F(UserTerminal, TypesAndSendsTextAndSeesWhatArrives) {
    const Srdo w = srdoOnAirLink({"--link", path("a"), "--link", path("b")});
    ASSERT_FALSE(w.main.isEmpty());
    QProcess& srdo = *w.srdo;
    const QString& main = w.main;
    const int bar = w.bar;

    // The other station listens.
    QProcess& other = start("srdo-cli", {"--port", path("b"), "monitor", "--seconds", "30"});
    QString heard;
    ASSERT_TRUE(waitForOutput(other, heard, "Monitoring"));

    click(main, form1::Memo_Trtt, bar);
    type(main, "hello over the air");
    screenshot("typed");
    click(main, form1::Button_ManulTrtt, bar);
    EXPECT_TRUE(waitForOutput(other, heard, "hello over the air")) << heard.toStdString();
    screenshot("sent");
    stop(other);

    // The other station answers; the receive memo and its counter show it.
    const QString memoBefore = grab(main, form1::Memo_RecArea, bar);
    const QString countBefore = grab(main, form1::StatusPanel5, bar);
    const auto [code, out] = cli({"--port", path("b"), "send", "a reply from the other station"});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(waitUntil([&] { return changed(main, form1::Memo_RecArea, bar, memoBefore); }))
        << "the receive memo shows nothing";
    EXPECT_TRUE(changed(main, form1::StatusPanel5, bar, countBefore))
        << "the RX count did not change";
    screenshot("received");

    exitByMenu(srdo, main);
}

}  // namespace
}  // namespace srdo::e2e

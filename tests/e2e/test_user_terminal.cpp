// As a user of the data terminal, over radio-sim's air link (two transparent radios):
// type text into the send memo and press Manual Send, and the other station receives
// it; the other station sends, and the text shows in the receive memo with its count.
#include <QThread>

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

namespace more {
constexpr Point Check_AutoTrtt{172, 438};
constexpr Point Edit_TrttPerio{364, 438};
constexpr Area LabelPeriodNote{584, 429, 113, 16};
}  // namespace more

// Auto Send runs; the user empties the period field, leaves it, then types 500 and
// presses Enter. No box comes at any key and the field keeps the focus; the emptied field
// is shown as bad beside itself while the sends go on at the period in force; the "5" the
// field holds on the way to "500" never sends; 500 counts from Enter on.
TEST_F(UserTerminal, AutoSendWithThePeriodFieldEmptied) {
    const Srdo w = srdoOnAirLink({"--link", path("a"), "--link", path("b")});
    ASSERT_FALSE(w.main.isEmpty());
    QProcess& srdo = *w.srdo;
    const QString& main = w.main;
    const int bar = w.bar;
    QProcess& other = start("srdo-cli", {"--port", path("b"), "monitor", "--seconds", "120"});
    QString heard;
    ASSERT_TRUE(waitForOutput(other, heard, "Monitoring"));
    auto sends = [&] {
        other.waitForReadyRead(100);
        heard += QString::fromUtf8(other.readAll());
        return static_cast<int>(heard.count(QLatin1Char('Q')));
    };
    // Sends in about ms milliseconds.
    auto sendsDuring = [&](int ms) {
        const int before = sends();
        QThread::msleep(static_cast<unsigned long>(ms));
        return sends() - before;
    };

    click(main, form1::Memo_Trtt, bar);
    type(main, "Q");
    click(main, more::Check_AutoTrtt, bar);  // the layout's 1000: a send every 670 ms
    ASSERT_TRUE(waitUntil([&] { return sends() >= 2; }, 15000)) << "Auto Send sends nothing";
    const QString noteBefore = grab(main, more::LabelPeriodNote, bar);

    click(main, more::Edit_TrttPerio, bar);
    keys(main, {"ctrl+a", "BackSpace"});
    EXPECT_TRUE(waitForWindow(srdo, "^srdo$", 2000).isEmpty()) << "a box for the empty field";
    keys(main, {"Tab"});  // the field is left empty
    EXPECT_TRUE(waitForWindow(srdo, "^srdo$", 2000).isEmpty()) << "a box on leaving the field";
    EXPECT_TRUE(waitUntil([&] { return changed(main, more::LabelPeriodNote, bar, noteBefore); }))
        << "nothing beside the field says the period is bad";
    screenshot("period-field-empty");
    EXPECT_GE(sendsDuring(3000), 2) << "the sends stopped while Auto Send stays checked";

    // 500, typed: the field holds "5" for a second on the way.
    click(main, more::Edit_TrttPerio, bar);
    keys(main, {"ctrl+a", "BackSpace"});
    type(main, "5");
    EXPECT_LE(sendsDuring(2000), 5) << "sends at the 5 ms the field held part-way";
    type(main, "00");
    EXPECT_TRUE(waitForWindow(srdo, "^srdo$", 1000).isEmpty()) << "a box while typing";
    // Nothing took the focus: what was typed is all in the field.
    clearClipboard();
    keys(main, {"ctrl+a", "ctrl+c"});
    EXPECT_EQ(clipboard().toStdString(), "500");
    keys(main, {"Return"});
    screenshot("period-500");
    // 500: a send every 34 ticks, about 340 ms; generous bounds for a busy machine.
    const int in4s = sendsDuring(4000);
    EXPECT_GE(in4s, 5) << "500 was not taken";
    EXPECT_LE(in4s, 40);
    stop(other);
    exitByMenu(srdo, main);
}

}  // namespace
}  // namespace srdo::e2e

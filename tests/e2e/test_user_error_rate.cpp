// The link error-rate test as two users run it: two srdo windows on the two stations of
// radio-sim's air link, the test functions unlocked on both, the same text typed on
// both, RECORD checked on one; ERR TEST on the echoing station, then on the recording
// one. Its counters fill, and the air link's own count at the end shows packets carried
// both ways.
#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

class UserErrorRate : public UserSession {
protected:
    struct Station {
        QProcess* srdo = nullptr;
        QString main;
        int bar = 0;
    };

    // srdo on device, moved to (x, y), unlocked, its port open and the text typed.
    Station open(const QString& device, int x, int y) {
        Station s;
        s.srdo = &start("srdo", {"--port", device});
        s.main = waitForWindow(*s.srdo, "^" + kMainCaption + "$", kStartMs);
        if (s.main.isEmpty()) return s;
        s.bar = menuBar(s.main);
        xdotool({"windowmove", "--sync", s.main, QString::number(x), QString::number(y)});
        EXPECT_TRUE(unlock(s.main, s.bar)) << "the test strip did not appear";
        EXPECT_TRUE(openPortWithDialog(*s.srdo, s.main));
        click(s.main, form1::Memo_Trtt, s.bar);
        type(s.main, "PING 0123456789");
        return s;
    }
};

TEST_F(UserErrorRate, TwoWindowsRunTheTestOverTheAirLink) {
    QProcess& air =
        start("radio-sim", {"--link", path("a"), "--link", path("b"), "--air-delay", "5"});
    QString said;
    ASSERT_TRUE(waitForOutput(air, said, path("b")));
    // Apart on the screen, the echoing station below and to the right.
    const Station recorder = open(path("a"), 0, 0);
    ASSERT_FALSE(recorder.main.isEmpty());
    const Station echo = open(path("b"), 560, 470);
    ASSERT_FALSE(echo.main.isEmpty());
    screenshot("both-ready");

    click(echo.main, form1::PanelTrttTest, echo.bar);
    click(recorder.main, form1::CheckTrtt, recorder.bar);
    const QString matchesBefore = grab(recorder.main, form1::Edit2Area, recorder.bar);
    click(recorder.main, form1::PanelTrttTest, recorder.bar);
    screenshot("running");
    // RX CNT shows the first echoes that came back unchanged (a packet about every second).
    EXPECT_TRUE(waitUntil(
        [&] { return changed(recorder.main, form1::Edit2Area, recorder.bar, matchesBefore); },
        20000))
        << "no echo came back";
    const QString sentNow = grab(recorder.main, form1::Edit1Area, recorder.bar);
    EXPECT_TRUE(waitUntil(
        [&] { return changed(recorder.main, form1::Edit1Area, recorder.bar, sentNow); }, 10000))
        << "the recording station stopped sending";
    screenshot("scored");
    click(recorder.main, form1::PanelTrttTest, recorder.bar);  // stop
    click(echo.main, form1::PanelTrttTest, echo.bar);
    screenshot("stopped");

    for (const Station* s : {&recorder, &echo}) exitByMenu(*s->srdo, s->main);
    // The air link's ground truth: messages carried each way.
    said += stop(air);
    const QRegularExpression carried("(A->B|B->A) carried: (\\d+)");
    int directions = 0;
    for (auto m = carried.globalMatch(said); m.hasNext();) {
        const auto one = m.next();
        EXPECT_GE(one.captured(2).toInt(), 2) << one.captured(0).toStdString();
        ++directions;
    }
    EXPECT_EQ(directions, 2) << said.toStdString();
}

}  // namespace
}  // namespace srdo::e2e

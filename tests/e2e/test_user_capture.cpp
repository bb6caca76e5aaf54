// As a user watching a binary protocol: turn on time stamps and packets in the receive
// memo's context menu, show hex, capture to a file with a log, and see each packet of the
// other station on a line of its own with its time; the capture file holds the bytes
// exactly. Then, on the test strip, the link test's chart window during a run.
#include <QFile>

#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

class UserCapture : public UserSession {
protected:
    // Right click on the receive memo, then the item `up` places above the menu's end.
    void receiveMenuItem(const QString& main, int bar, int up) {
        focus(main);
        xdotool({"mousemove", "--window", main, QString::number(form1::Memo_Rec.x),
                 QString::number(form1::Memo_Rec.y + bar), "click", "3"});
        QThread::msleep(500);
        for (int i = 0; i < up; ++i) xdotool({"key", "Up"});
        xdotool({"key", "Return"});
        QThread::msleep(300);
    }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(UserCapture, StampsPacketsAndCapturesThemExactly) {
    const Srdo w = srdoOnAirLink({"--link", path("a"), "--link", path("b")});
    ASSERT_FALSE(w.main.isEmpty());
    QProcess& srdo = *w.srdo;
    const QString& main = w.main;
    const int bar = w.bar;

    click(main, form1::Check_RecHex, bar);
    receiveMenuItem(main, bar, 3);  // Timestamps
    receiveMenuItem(main, bar, 2);  // Packets (Hex Display)
    const QString settings = contents(path("config/srdo/srdo.ini"));
    EXPECT_TRUE(settings.contains("timestamps=true")) << settings.toStdString();
    EXPECT_TRUE(settings.contains("packets=true")) << settings.toStdString();

    // File > Capture to File... by its accelerator: the file, then yes to the log.
    keys(main, {"alt+f", "c"});
    const QString dialog = waitForWindow(srdo, "^Capture to File$");
    ASSERT_FALSE(dialog.isEmpty());
    const QString raw = path("line.bin");
    type(dialog, raw);
    keys(dialog, {"Return"});
    ASSERT_TRUE(waitGone(srdo, "^Capture to File$"));
    const QString ask = waitForWindow(srdo, "^srdo$");
    ASSERT_FALSE(ask.isEmpty());
    keys(ask, {"Return"});
    ASSERT_TRUE(waitGone(srdo, "^srdo$"));

    // The other station sends three packets, 700 ms apart: bytes a text display would
    // lose or change.
    const QByteArray packet = QByteArray::fromHex("0102000D0AFF");
    const QString memoBefore = grab(main, form1::Memo_RecArea, bar);
    const auto [code, out] = cli({"--port", path("b"), "send", "--hex", "--count", "3", "--period",
                                  "700", "01 02 00 0D 0A FF"});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(waitUntil([&] { return contents(raw).size() == 3 * packet.size(); }))
        << contents(raw).toHex().toStdString();
    EXPECT_TRUE(changed(main, form1::Memo_RecArea, bar, memoBefore));
    screenshot("stamped-packets");

    keys(main, {"alt+f", "t"});  // File > Stop Capture, by its accelerator
    // A packet after the stop shows in the memo but no longer reaches the file.
    const QString memoStopped = grab(main, form1::Memo_RecArea, bar);
    EXPECT_EQ(cli({"--port", path("b"), "send", "--hex", "7E"}).first, 0);
    EXPECT_TRUE(waitUntil([&] { return changed(main, form1::Memo_RecArea, bar, memoStopped); }));
    EXPECT_EQ(contents(raw), packet + packet + packet);
    // The log: a line per read, the bytes as hex after "RX" (16 columns of three).
    const QString log = QString::fromUtf8(contents(raw + ".log"));
    QByteArray logged;
    for (const QString& line : log.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(QStringLiteral(" RX "));
        ASSERT_GE(at, 0) << line.toStdString();
        logged += QByteArray::fromHex(line.mid(at + 4, 16 * 3).toLatin1());
    }
    EXPECT_EQ(logged, packet + packet + packet) << log.toStdString();
    exitByMenu(srdo, main);
}

TEST_F(UserCapture, ChartWindowFollowsALinkTestRun) {
    startRadio({"--link", path("a"), "--link", path("b"), "--loss", "0.2", "--seed", "3"});
    QProcess& echo = start("srdo-cli", {"--port", path("b"), "ber", "--echo", "PING 0123456789"});
    QString heard;
    ASSERT_TRUE(waitForOutput(echo, heard, "Testing"));
    QProcess& srdo = start("srdo", {"--port", path("a")});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);
    ASSERT_TRUE(unlock(main, bar));
    ASSERT_TRUE(openPortWithDialog(srdo, main));
    click(main, form1::Memo_Trtt, bar);
    type(main, "PING 0123456789");
    click(main, form1::CheckTrtt, bar);
    click(main, form1::PanelTrttTest, bar);

    click(main, form1::Button_LinkChart, bar);
    const QString chart = waitForWindow(srdo, "^Link Test$");
    ASSERT_FALSE(chart.isEmpty());
    xdotool({"windowmove", "--sync", chart, "0", "560"});
    const Area plot{60, 40, 600, 300};
    const QString before = grab(chart, plot);
    // Packets come about every 0.9 s; the chart draws each one judged.
    EXPECT_TRUE(waitUntil([&] { return changed(chart, plot, 0, before); }, 20000));
    QThread::msleep(8000);
    screenshot("link-chart");
    click(main, form1::PanelTrttTest, bar);  // stop
    exitByMenu(srdo, main);
}

}  // namespace
}  // namespace srdo::e2e

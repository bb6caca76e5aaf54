// What the window remembers from one start to the next, as a user sees it: the language
// (also from a file that earlier runs wrote), and where the main window stood, kept on
// the screen that is there now.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

const QString kChineseCaption = QStringLiteral("数传电台演示软件");

class UserSettings : public UserSession {
protected:
    QString settingsPath() const { return path("config/srdo/srdo.ini"); }
    QString settings() const {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void writeSettings(const QByteArray& text) const {
        QDir().mkpath(path("config/srdo"));
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // srdo with args until its main window, titled caption, shows; then File > Exit.
    bool startAndExit(const QStringList& args, const QString& caption, const QString& step) {
        QProcess& srdo = start("srdo", args);
        const QString main = waitForWindow(srdo, "^" + caption + "$", kStartMs);
        if (main.isEmpty()) return false;
        screenshot(step);
        exitByMenu(srdo, main);
        return true;
    }
};

TEST_F(UserSettings, TheLanguageIsRememberedFromOneStartToTheNext) {
    // A file as earlier runs left it: one [%General] section per run, the newest last.
    writeSettings("[%General]\nlanguage=en\n\n[%General]\nlanguage=zh\n\n[send]\nperiodMs=1000\n");
    EXPECT_TRUE(startAndExit({}, kChineseCaption, "from-old-file"))
        << "the language of the old file was not taken";
    EXPECT_FALSE(settings().contains("General")) << settings().toStdString();

    EXPECT_TRUE(startAndExit({"--language", "en"}, kMainCaption, "chosen-en"));
    EXPECT_TRUE(startAndExit({}, kMainCaption, "remembered-en"));
    EXPECT_TRUE(startAndExit({"--language", "zh"}, kChineseCaption, "chosen-zh"));
    EXPECT_TRUE(startAndExit({}, kChineseCaption, "remembered-zh"))
        << "the next start without --language is not in Chinese";
    const QString kept = settings();
    EXPECT_EQ(kept.count("language="), 1) << kept.toStdString();
    EXPECT_FALSE(kept.contains("General")) << kept.toStdString();
}

// Where a window is on the screen: x, y and its size.
struct Placed {
    int x = 0, y = 0, w = 0, h = 0;
};

class UserWindowPlace : public UserSettings {
protected:
    Placed placed(const QString& window) const {
        const QString g = xdotool({"getwindowgeometry", window});
        const QRegularExpressionMatch at =
            QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(g);
        const Point s = size(window);
        return {at.captured(1).toInt(), at.captured(2).toInt(), s.x, s.y};
    }
    Point display() const {
        const QRegularExpressionMatch m =
            QRegularExpression("(\\d+)x(\\d+)")
                .match(xdotool({"getdisplaygeometry"}).replace(' ', 'x'));
        return {m.captured(1).toInt(), m.captured(2).toInt()};
    }
    // The colour of one pixel of a window (client coordinates) as ImageMagick names it.
    QString pixel(const QString& window, Point at, int dy) {
        const QString picture = grab(window, {at.x, at.y, 1, 1}, dy);
        QProcess c;
        c.start("convert", {picture, "-format", "%[hex:p{0,0}]", "info:"});
        c.waitForFinished(20000);
        return QString::fromUtf8(c.readAllStandardOutput()).trimmed();
    }
};

// Twice the scale on this screen: the window as laid out does not fit. It is placed
// whole on the screen, also from a place remembered on a larger screen, and it can be
// made smaller still (its controls scroll).
TEST_F(UserWindowPlace, AScaledWindowFromALargerScreenLiesWholeOnThisOne) {
    writeSettings("[windows]\nForm1=\"1500,900\"\n");
    setEnv("QT_SCALE_FACTOR", "2");
    QProcess& srdo = start("srdo", {});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    const Point screen = display();
    ASSERT_GT(screen.x, 0);
    Placed p;
    EXPECT_TRUE(waitUntil([&] {
        p = placed(main);
        return p.x >= 0 && p.y >= 0 && p.x + p.w <= screen.x && p.y + p.h <= screen.y;
    })) << "at "
        << p.x << "," << p.y << " size " << p.w << "x" << p.h << " on " << screen.x << "x"
        << screen.y;
    screenshot("scaled");
    xdotool({"windowsize", main, "500", "400"});
    EXPECT_TRUE(waitUntil([&] {
        const Point s = size(main);
        return s.x <= 500 && s.y <= 400;
    })) << "the window does not shrink: "
        << size(main).x << "x" << size(main).y;
    screenshot("scaled-smaller");
    exitByMenu(srdo, main);
}

// A place remembered off this screen (a monitor that is gone): the window comes back whole
// on the screen; made larger, the receive and send memos take the room.
TEST_F(UserWindowPlace, ARememberedPlaceOffScreenComesBackAndTheMemosTakeTheRoom) {
    writeSettings("[windows]\nForm1=\"-3000,2500\"\n");
    QProcess& srdo = start("srdo", {});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    const Point screen = display();
    const int bar = menuBar(main);
    Placed p;
    EXPECT_TRUE(waitUntil([&] {
        p = placed(main);
        return p.x >= 0 && p.y >= 0 && p.x + p.w <= screen.x && p.y + p.h <= screen.y;
    })) << "at "
        << p.x << "," << p.y;
    const Point laid = size(main);
    EXPECT_EQ(laid.y - bar, kClientHeight) << "the window is not as laid out";

    // Larger by 300 x 200: the memos' lower right corners move by as much.
    xdotool({"windowmove", main, "0", "0"});
    xdotool({"windowsize", main, QString::number(laid.x + 300), QString::number(laid.y + 200)});
    ASSERT_TRUE(waitUntil([&] { return size(main).x == laid.x + 300; }));
    screenshot("larger");
    // Inside the receive memo's new area and the send memo's: the memo's white, not the
    // group's green.
    const QString memoWhite = pixel(main, form1::Memo_Rec, bar);
    EXPECT_EQ(pixel(main, {960, 380}, bar), memoWhite) << "the receive memo did not grow";
    EXPECT_EQ(pixel(main, {960, 580}, bar), memoWhite) << "the send memo did not grow";
    exitByMenu(srdo, main);
    // The place kept is on the screen.
    const QString kept = settings();
    EXPECT_TRUE(kept.contains("Form1=\"0,0\"")) << kept.toStdString();
}

}  // namespace
}  // namespace srdo::e2e

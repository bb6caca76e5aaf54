// A user at the X display of SRDO_TEST_DISPLAY: the programs they start (srdo, radio-sim,
// srdo-cli), the mouse and keyboard through xdotool, and a screenshot after every step
// into the build folder, each checked not to be blank. Control places are those of the
// window layouts in ui/ (the main window's controls sit below its menu bar).
#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace srdo::e2e {

const QString kMainCaption = QStringLiteral("QL-7705M TRANSCEIVER TEST SOFTWARE");
// How long a starting srdo may take to show its main window: generous, as the rest of
// the suite may load the machine meanwhile (a slow start is no fault under test here).
constexpr int kStartMs = 90000;
// The main window's client area below the menu bar: the bounding box of its visible
// controls, the test strip (Panel2) hidden.
constexpr int kClientHeight = 485;

struct Point {
    int x;
    int y;
};
struct Area {
    int x, y, w, h;
};

// Places in the main window's client area (below the menu bar).
namespace form1 {
constexpr Point EditID{68, 149};
constexpr Point ComboChnn{68, 255};
constexpr Point ComboRadioParity{67, 415};
constexpr Point Memo_Trtt{484, 360};
constexpr Point Button_ManulTrtt{208, 371};
constexpr Point Panel10{638, 473};
constexpr Point Panel11{684, 473};
constexpr Point PanelTrttTest{40, 507};
constexpr Point Check_RecHex{168, 112};
constexpr Point Memo_Rec{484, 174};
constexpr Point Button_LinkChart{678, 507};
constexpr Point CheckTrtt{82, 507};
constexpr Area EditIDArea{18, 141, 101, 17};
constexpr Area EditModelVerArea{18, 86, 101, 17};
constexpr Area Memo_RecArea{274, 62, 400, 225};
constexpr Area StatusPanel5{452, 461, 146, 22};
constexpr Area Edit1Area{194, 499, 61, 17};  // TX CNT on the test strip
constexpr Area Edit2Area{322, 499, 69, 17};  // RX CNT
}  // namespace form1
// Places in the port settings dialog and the register test window.
namespace serial_form {
constexpr Point Comb_ComNo{124, 44};
constexpr Point Button1{51, 220};
}  // namespace serial_form
namespace form_test {
constexpr Point Button3{68, 120};
constexpr Point Button4{228, 120};
constexpr Point Edit3{284, 124};
constexpr Point Edit4{324, 124};
constexpr Point Button2{84, 229};
constexpr Area EditDisArea{26, 166, 333, 20};
constexpr Area Memo1Area{154, 218, 173, 53};
}  // namespace form_test

class UserSession : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = qEnvironmentVariable("SRDO_TEST_DISPLAY");
        if (display_.isEmpty())
            GTEST_SKIP() << "SRDO_TEST_DISPLAY is not set (scripts/test sets it)";
        shots_ = QStringLiteral(SRDO_BIN_DIR "/../e2e-screenshots");
        QDir().mkpath(shots_);
        ASSERT_TRUE(tmp_.isValid());
    }
    void TearDown() override {
        for (auto it = programs_.rbegin(); it != programs_.rend(); ++it) stop(**it);
    }

    QProcessEnvironment env() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display_);
        e.insert("QT_QPA_PLATFORM", "xcb");
        // Window titles are UTF-8 (the Chinese ones too); xdotool converts them through the
        // locale, and with none set (a bare root shell, a container) it cannot read them.
        e.insert("LC_ALL", "C.UTF-8");
        e.remove("SRDO_TEST_EXIT");
        // srdo's remembered display options live here, not in the user's configuration.
        e.insert("XDG_CONFIG_HOME", tmp_.filePath("config"));
        // A session bus that is not there fails at once. With no address at all, Qt's
        // accessibility bridge has libdbus autolaunch a bus while the first controls are
        // built, and the window waits for that child with no time limit.
        e.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp_.filePath("no-session-bus"));
        for (const auto& [name, value] : extraEnv_) e.insert(name, value);
        return e;
    }
    QString path(const QString& name) const { return tmp_.filePath(name); }
    // Set for the programs started from now on (QT_SCALE_FACTOR, ...).
    void setEnv(const QString& name, const QString& value) { extraEnv_.emplace_back(name, value); }

    // A program of the build, its output kept for reading.
    QProcess& start(const QString& program, const QStringList& args) {
        programs_.push_back(std::make_unique<QProcess>());
        QProcess& p = *programs_.back();
        p.setProcessEnvironment(env());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(SRDO_BIN_DIR "/") + program, args);
        EXPECT_TRUE(p.waitForStarted(10000)) << program.toStdString();
        return p;
    }
    // Where a running program stands: its kernel state, the stack of each of its threads
    // (gdb), and the display's windows, also those not mapped.
    QString whereIs(const QProcess& p) const {
        const QString pid = QString::number(p.processId());
        auto run = [this](const QString& tool, const QStringList& args) {
            QProcess r;
            r.setProcessEnvironment(env());
            r.setProcessChannelMode(QProcess::MergedChannels);
            r.start(tool, args);
            if (!r.waitForFinished(60000)) r.kill();
            return "$ " + tool + " " + args.join(' ') + "\n" + QString::fromUtf8(r.readAll());
        };
        QString status;
        QFile f("/proc/" + pid + "/status");
        if (f.open(QIODevice::ReadOnly)) status = QString::fromUtf8(f.readAll());
        return status + run("gdb", {"-batch", "-p", pid, "-ex", "thread apply all bt"}) +
               run("xdotool", {"search", "--all", "--pid", pid, "--name", ".*"}) +
               run("xwininfo", {"-root", "-tree"});
    }
    // Ends a program as a user closing it would (SIGTERM), then for certain.
    static QString stop(QProcess& p) {
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(5000)) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
        return QString::fromUtf8(p.readAll());
    }
    // Output of a program until it contains `text` (bounded wait); true when it came.
    static bool waitForOutput(QProcess& p, QString& seen, const QString& text, int ms = 10000) {
        const QDeadlineTimer deadline(ms);
        while (!seen.contains(text) && !deadline.hasExpired()) {
            p.waitForReadyRead(100);
            seen += QString::fromUtf8(p.readAll());
        }
        return seen.contains(text);
    }
    // radio-sim with args; gives the device it prints first.
    QString startRadio(const QStringList& args) {
        QProcess& sim = start("radio-sim", args);
        QString out;
        waitForOutput(sim, out, "\n");
        return out.section('\n', 0, 0).trimmed();
    }
    // A srdo-cli run to its end: exit code and output.
    std::pair<int, QString> cli(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(SRDO_BIN_DIR "/srdo-cli"), args);
        if (!p.waitForFinished(30000)) p.kill();
        return {p.exitCode(), QString::fromUtf8(p.readAll())};
    }

    QString xdotool(const QStringList& args) const {
        QProcess x;
        x.setProcessEnvironment(env());
        x.start(QStringLiteral("xdotool"), args);
        if (!x.waitForFinished(10000)) return {};
        return QString::fromUtf8(x.readAllStandardOutput()).trimmed();
    }
    // The first visible window of process p whose name matches, waiting up to ms. A program
    // that ends meanwhile ends the wait at once, and what it said is printed. A start that
    // shows no main window in kStartMs prints where the program stands, also kept beside
    // the screenshots.
    QString waitForWindow(QProcess& p, const QString& pattern, int ms = 30000) {
        const QDeadlineTimer deadline(ms);
        const QString pid = QString::number(p.processId());
        while (!deadline.hasExpired()) {
            const QString ids =
                xdotool({"search", "--all", "--pid", pid, "--onlyvisible", "--name", pattern});
            if (!ids.isEmpty()) return ids.section('\n', 0, 0);
            // Also what lets QProcess see that the program ended (no event loop runs here).
            if (p.state() != QProcess::Running || p.waitForFinished(50)) {
                std::fprintf(stderr, "%s ended (exit %d) before a window matching %s came: %s\n",
                             qPrintable(p.program()), p.exitCode(), qPrintable(pattern),
                             p.readAll().constData());
                return {};
            }
        }
        if (ms >= kStartMs) {
            const QString report = QStringLiteral("%1 showed no window matching %2 in %3 s\n%4")
                                       .arg(p.program(), pattern)
                                       .arg(ms / 1000)
                                       .arg(whereIs(p));
            std::fprintf(stderr, "%s", report.toUtf8().constData());
            QFile kept(shot("no-window").replace(".png", ".txt"));
            if (kept.open(QIODevice::WriteOnly)) kept.write(report.toUtf8());
        }
        return {};
    }
    bool waitUntil(const std::function<bool()>& done, int ms = 10000) const {
        const QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(50);
        }
        return true;
    }
    bool waitGone(const QProcess& p, const QString& pattern) const {
        const QString pid = QString::number(p.processId());
        return waitUntil([&] {
            return xdotool({"search", "--all", "--pid", pid, "--onlyvisible", "--name", pattern})
                .isEmpty();
        });
    }

    // Window size (width, height).
    Point size(const QString& window) const {
        const QString g = xdotool({"getwindowgeometry", window});
        const QRegularExpressionMatch m = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(g);
        return m.hasMatch() ? Point{m.captured(1).toInt(), m.captured(2).toInt()} : Point{0, 0};
    }
    // The height of the main window's menu bar, from its size before the strip shows.
    int menuBar(const QString& main) const { return size(main).y - kClientHeight; }

    void focus(const QString& window) const {
        xdotool({"windowraise", window});
        xdotool({"windowfocus", "--sync", window});
    }
    void click(const QString& window, Point at, int dy = 0) const {
        focus(window);
        xdotool({"mousemove", "--window", window, QString::number(at.x), QString::number(at.y + dy),
                 "click", "1"});
    }
    void keys(const QString& window, const QStringList& combos) const {
        focus(window);
        for (const QString& k : combos) xdotool({"key", "--clearmodifiers", k});
    }
    void type(const QString& window, const QString& text) const {
        focus(window);
        xdotool({"type", "--delay", "20", text});
    }
    // The clipboard's text, as the user's next paste would give it.
    QString clipboard() const {
        QProcess x;
        x.setProcessEnvironment(env());
        x.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
        if (!x.waitForFinished(10000)) return {};
        return QString::fromUtf8(x.readAllStandardOutput());
    }
    // An empty clipboard, so that a copy of nothing reads as nothing. xclip serves it
    // until the next copy or one paste.
    void clearClipboard() const {
        QProcess x;
        x.setProcessEnvironment(env());
        x.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-loops", "1", "-i"});
        x.waitForStarted(10000);
        x.closeWriteChannel();
        x.waitForFinished(10000);
    }
    // The width of the message box of p titled `title`, answered with Enter; 0 when none
    // came. The box fits its text: a refusal naming a field is far wider than "Read
    // correct!" or "Write correct!".
    int answerBox(QProcess& p, const QString& title = "srdo") {
        const QString box = waitForWindow(p, "^" + title + "$", 15000);
        if (box.isEmpty()) return 0;
        const int width = size(box).x;
        screenshot("box");
        keys(box, {"Return"});
        EXPECT_TRUE(waitGone(p, "^" + title + "$"));
        return width;
    }
    // Answers the result box of our program p (titled "srdo") with Enter; gives whether one came.
    bool acknowledgeBox(QProcess& p) {
        const QString box = waitForWindow(p, "^srdo$", 15000);
        if (box.isEmpty()) return false;
        keys(box, {"Return"});
        return waitGone(p, "^srdo$");
    }

    // srdo on station A of an air link (radio-sim with radioArgs), its port opened
    // through the dialog; main is empty when that failed.
    struct Srdo {
        QProcess* srdo = nullptr;
        QString main;
        int bar = 0;  // the menu bar's height
    };
    Srdo srdoOnAirLink(const QStringList& radioArgs) {
        startRadio(radioArgs);
        Srdo s{&start("srdo", {"--port", path("a")}), {}, 0};
        const QString main = waitForWindow(*s.srdo, "^" + kMainCaption + "$", kStartMs);
        if (main.isEmpty()) return s;
        s.bar = menuBar(main);
        if (openPortWithDialog(*s.srdo, main)) s.main = main;
        return s;
    }

    // Edit > Open Port, then OK with the rows as they are; gives whether the dialog went.
    bool openPortWithDialog(QProcess& srdo, const QString& main) {
        keys(main, {"alt+e", "o"});
        const QString dialog = waitForWindow(srdo, "^Port Property$");
        if (dialog.isEmpty()) return false;
        click(dialog, serial_form::Button1);
        return waitGone(srdo, "^Port Property$");
    }
    // The unlock gesture: Panel11, then Panel10 at once (within 300 ms), in the first
    // seconds after start; gives whether the window grew to take in the test strip.
    bool unlock(const QString& main, int bar) const {
        const int height = size(main).y;
        focus(main);
        xdotool({"mousemove", "--window", main, QString::number(form1::Panel11.x),
                 QString::number(form1::Panel11.y + bar), "click", "1", "mousemove", "--window",
                 main, QString::number(form1::Panel10.x), QString::number(form1::Panel10.y + bar),
                 "click", "1"});
        return waitUntil([&] { return size(main).y > height; });
    }
    // File > Exit: srdo ends with status 1.
    void exitByMenu(QProcess& srdo, const QString& main) {
        keys(main, {"alt+f", "x"});
        EXPECT_TRUE(srdo.waitForFinished(15000));
        EXPECT_EQ(srdo.exitCode(), 1);
    }

    // The next numbered file of this test beside the screenshots: DIR/TEST-NN-step.png.
    QString shot(const QString& step) {
        return QStringLiteral("%1/%2-%3-%4.png")
            .arg(shots_,
                 QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()))
            .arg(++shotNo_, 2, 10, QChar('0'))
            .arg(step);
    }
    // A screenshot of the whole display, checked not to be blank; gives its path. A window
    // is mapped before it has painted (a slow build paints late), so a blank picture is
    // taken again until the paint has come or 15 s have passed.
    QString screenshot(const QString& step) {
        const QString name = shot(step);
        int seen = 0;
        waitUntil(
            [&] {
                QProcess imp;
                imp.setProcessEnvironment(env());
                imp.start("import", {"-window", "root", name});
                EXPECT_TRUE(imp.waitForFinished(20000) && imp.exitCode() == 0)
                    << "import failed for " << name.toStdString();
                seen = colours(name);
                return seen > 16 || imp.exitCode() != 0;
            },
            15000);
        EXPECT_GT(seen, 16) << name.toStdString() << " looks blank";
        return name;
    }
    // Distinct colours in an image, or in an area of it (screen coordinates).
    int colours(const QString& image, const Area* a = nullptr) const {
        QStringList args{image};
        if (a)
            args << "-crop" << QStringLiteral("%1x%2+%3+%4").arg(a->w).arg(a->h).arg(a->x).arg(a->y)
                 << "+repage";
        args << "-format"
             << "%k"
             << "info:";
        QProcess c;
        c.start("convert", args);
        c.waitForFinished(20000);
        return QString::fromUtf8(c.readAllStandardOutput()).trimmed().toInt();
    }
    // An area of a window in screen coordinates.
    Area onScreen(const QString& window, Area a, int dy = 0) const {
        const QString g = xdotool({"getwindowgeometry", window});
        const QRegularExpressionMatch m =
            QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(g);
        return {a.x + m.captured(1).toInt(), a.y + dy + m.captured(2).toInt(), a.w, a.h};
    }
    // A picture of an area of a window as it is now.
    QString grab(const QString& window, Area a, int dy = 0) {
        const QString shot = tmp_.filePath(QStringLiteral("grab-%1.png").arg(++grabNo_));
        QProcess imp;
        imp.setProcessEnvironment(env());
        const Area s = onScreen(window, a, dy);
        imp.start("import", {"-window", "root", "-crop",
                             QStringLiteral("%1x%2+%3+%4").arg(s.w).arg(s.h).arg(s.x).arg(s.y),
                             "+repage", shot});
        imp.waitForFinished(20000);
        return shot;
    }
    // Pixels that differ between two pictures of the same size.
    static int differingPixels(const QString& a, const QString& b) {
        QProcess c;
        c.start("compare", {"-metric", "AE", a, b, "null:"});
        c.waitForFinished(20000);
        return QString::fromUtf8(c.readAllStandardError()).trimmed().section(' ', 0, 0).toInt();
    }
    // Whether an area of a window now looks other than in the picture `before`.
    bool changed(const QString& window, Area a, int dy, const QString& before) {
        return differingPixels(before, grab(window, a, dy)) > 0;
    }

    QString display_;

private:
    QString shots_;
    QTemporaryDir tmp_;
    int shotNo_ = 0;
    int grabNo_ = 0;
    std::vector<std::unique_ptr<QProcess>> programs_;
    std::vector<std::pair<QString, QString>> extraEnv_;
};

}  // namespace srdo::e2e

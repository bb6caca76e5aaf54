// A new user's missteps against radio-sim, each once a fault: text typed into a list
// and written, Write after a failed Read, Read during the register window's read-all,
// the port closed under a running error-rate test, the device lost after the port
// dialog opened it, a failed OK in the port dialog, the Chinese window's captions, and
// a device another program holds.
// The fields' texts are read as a user would copy them (Ctrl+A, Ctrl+C); a message box
// is told by its title and width, or read by Ctrl+C; the radio's side is read with
// srdo-cli.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <map>

#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

// Boxes of a few words ("Read correct!", "Read End") are narrower than this; those that
// name a field or say what to do are wider.
constexpr int kShortBox = 200;
bool shortBox(int width) {
    return width > 0 && width <= kShortBox;
}

namespace more {
constexpr Point ComboRadioSerBaud{40, 382};
constexpr Point Memo_Rec{474, 170};
constexpr Area StatusPanel3{200, 461, 100, 24};
constexpr Area PanelTrttTest{8, 495, 65, 25};
constexpr Point Check_TrttHex{479, 437};
}  // namespace more

class UserFaults : public UserSession {
protected:
    // What a field shows, copied from it.
    QString fieldText(const QString& window, Point at, int dy) {
        clearClipboard();
        click(window, at, dy);
        keys(window, {"ctrl+a", "ctrl+c"});
        return clipboard();
    }
    // Replaces what a field shows by typing, without Enter.
    void typeInto(const QString& window, Point at, int dy, const QString& text) {
        click(window, at, dy);
        keys(window, {"ctrl+a", "BackSpace"});
        if (!text.isEmpty()) type(window, text);
    }
    // Edit > Open Port, the port list's row `row` (0: COM1), OK; false without a dialog.
    bool okOnRow(QProcess& srdo, const QString& main, int row) {
        keys(main, {"alt+e", "o"});
        const QString dialog = waitForWindow(srdo, "^Port Property$");
        if (dialog.isEmpty()) return false;
        click(dialog, serial_form::Comb_ComNo);
        keys(dialog, {"Home"});
        for (int i = 0; i < row; ++i) keys(dialog, {"Down"});
        keys(dialog, {"Return"});
        click(dialog, serial_form::Button1);
        return true;
    }
    bool okOnSecondRow(QProcess& srdo, const QString& main) { return okOnRow(srdo, main, 1); }
    // What the box of p titled `title` says, copied from it (Ctrl+C); then answered.
    QString boxText(QProcess& p, const QString& title) {
        const QString box = waitForWindow(p, "^" + title + "$", 15000);
        if (box.isEmpty()) return {};
        clearClipboard();
        keys(box, {"ctrl+c"});
        QString copied;
        waitUntil([&] { return !(copied = clipboard()).isEmpty(); });
        keys(box, {"Return"});
        EXPECT_TRUE(waitGone(p, "^" + title + "$"));
        return copied;
    }
    // radio-sim joining two stations, srdo on station a with its port opened by the
    // dialog, and srdo-cli monitoring station b (args: its monitor options).
    struct OnAir {
        QProcess* srdo = nullptr;
        QProcess* other = nullptr;
        QString main;
        int bar = 0;
        QString heard;  // what the other station printed so far
    };
    OnAir onAirWithMonitor(const QStringList& args) {
        OnAir w;
        QString said;
        if (!waitForOutput(start("radio-sim", {"--link", path("a"), "--link", path("b")}), said,
                           path("b")))
            return w;
        w.other = &start("srdo-cli",
                         QStringList{"--port", path("b"), "monitor", "--seconds", "120"} + args);
        if (!waitForOutput(*w.other, w.heard, "Monitoring")) return w;
        const QString main = startSrdo(w.srdo, {"--port", path("a")});
        if (main.isEmpty()) return w;
        w.bar = menuBar(main);
        if (openPortWithDialog(*w.srdo, main)) w.main = main;
        return w;
    }

    // srdo on the given devices, its main window up.
    QString startSrdo(QProcess*& srdo, const QStringList& args) {
        srdo = &start("srdo", args);
        return waitForWindow(*srdo, "^" + kMainCaption + "$", kStartMs);
    }
};

// Fault 1: a list's field is what a write sends. Typed text that is no row is refused by
// name (also after Enter, which adds no row); an emptied field too; a typed row is
// written.
TEST_F(UserFaults, AWriteSendsWhatTheListFieldShows) {
    const QString device = startRadio({"--channel", "5", "--id", "123456"});
    ASSERT_FALSE(device.isEmpty());
    QProcess* srdo = nullptr;
    const QString main = startSrdo(srdo, {"--port", device});
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);
    ASSERT_TRUE(openPortWithDialog(*srdo, main));
    keys(main, {"alt+f", "r"});
    EXPECT_TRUE(shortBox(answerBox(*srdo)));
    EXPECT_EQ(fieldText(main, form1::ComboChnn, bar), "NO.5");

    const QString refused = "Select a channel (NO.1 to NO.8) before writing";
    typeInto(main, form1::ComboChnn, bar, "NO.9");
    keys(main, {"alt+f", "w"});
    EXPECT_GT(answerBox(*srdo), kShortBox) << "NO.9 typed, no Enter";

    typeInto(main, form1::ComboChnn, bar, "NO.9");
    keys(main, {"Return"});
    EXPECT_EQ(fieldText(main, form1::ComboChnn, bar), "NO.9");
    keys(main, {"alt+f", "w"});
    EXPECT_GT(answerBox(*srdo), kShortBox) << "NO.9 typed and Enter";
    // Enter added no row: the last row below the field is still NO.8.
    click(main, form1::ComboChnn, bar);
    keys(main, {"ctrl+a", "BackSpace", "alt+Down", "End", "Return"});
    EXPECT_EQ(fieldText(main, form1::ComboChnn, bar), "NO.8");

    typeInto(main, form1::ComboChnn, bar, "");
    keys(main, {"alt+f", "w"});
    EXPECT_GT(answerBox(*srdo), kShortBox) << "field emptied";

    typeInto(main, more::ComboRadioSerBaud, bar, "38400");
    typeInto(main, form1::ComboChnn, bar, "NO.7");
    keys(main, {"alt+f", "w"});
    EXPECT_GT(answerBox(*srdo), kShortBox);
    typeInto(main, more::ComboRadioSerBaud, bar, "9600");
    screenshot("typed-rows");
    keys(main, {"alt+f", "w"});
    EXPECT_TRUE(shortBox(answerBox(*srdo)));
    exitByMenu(*srdo, main);

    const auto [code, out] = cli({"--port", device, "read"});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("channel: 7")) << out.toStdString();
}

// Fault 2: after "Read error!" Write tells the user to read the radio, and no write
// starts.
TEST_F(UserFaults, AWriteAfterAFailedReadAsksForARead) {
    const QString good = startRadio({"--channel", "6"});
    const QString odd = startRadio({"--model", "5", "--channel", "3"});
    ASSERT_FALSE(good.isEmpty());
    ASSERT_FALSE(odd.isEmpty());
    QProcess* srdo = nullptr;
    const QString main = startSrdo(srdo, {"--port", good, "--port", odd});
    ASSERT_FALSE(main.isEmpty());
    keys(main, {"alt+f", "r"});  // opens COM1, the good radio
    EXPECT_TRUE(shortBox(answerBox(*srdo)));

    // COM2 in the port dialog, then Read: the radio's model is unknown.
    ASSERT_TRUE(okOnSecondRow(*srdo, main));
    ASSERT_TRUE(waitGone(*srdo, "^Port Property$"));
    keys(main, {"alt+f", "r"});
    EXPECT_TRUE(shortBox(answerBox(*srdo)));
    keys(main, {"alt+f", "w"});
    EXPECT_GT(answerBox(*srdo), kShortBox);
    EXPECT_TRUE(waitForWindow(*srdo, "^Write$", 500).isEmpty()) << "a write started";
    screenshot("refused");
    exitByMenu(*srdo, main);
}

// Fault 3: during Read All the user clicks into the main window, presses Read, and
// closes the register window; every register is read, Read is refused with a word, the
// receive memo stays empty.
TEST_F(UserFaults, ReadAllKeepsThePortWhileTheUserWorksInTheMainWindow) {
    // Each register waits 50 ms a baud row plus 100 for its reply: at 1200 Bd (row 4) a
    // loaded machine still schedules radio-sim in time. The dialog preselects the
    // remembered port's row.
    const QString device = startRadio({"--delay", "5", "--baud", "1200"});
    ASSERT_FALSE(device.isEmpty());
    QDir().mkpath(path("config/srdo"));
    QFile ini(path("config/srdo/srdo.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[port]\ndevice=" + device.toUtf8() + "\nbaudRow=4\n");
    ini.close();
    QProcess* srdo = nullptr;
    const QString main = startSrdo(srdo, {"--port", device});
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);
    ASSERT_TRUE(unlock(main, bar));
    ASSERT_TRUE(openPortWithDialog(*srdo, main));
    keys(main, {"alt+h", "Right", "Return"});
    const QString tests = waitForWindow(*srdo, "^测试$");
    ASSERT_FALSE(tests.isEmpty());

    constexpr Point ReadAll{84, 229};
    constexpr Point Memo1{240, 244};
    click(tests, ReadAll);
    click(main, more::Memo_Rec, bar);  // the main window is activated
    keys(main, {"alt+f", "r"});        // Read during Read All
    EXPECT_GT(answerBox(*srdo), kShortBox) << "Read was not refused";
    EXPECT_TRUE(waitForWindow(*srdo, "^Connect$|^Read$", 300).isEmpty()) << "an exchange started";
    click(tests, Memo1);                      // back to the register window
    click(main, more::Memo_Rec, bar);         // and to the main window again
    EXPECT_TRUE(shortBox(answerBox(*srdo)));  // "Read End", not "Read Error"
    screenshot("read-all-done");
    const QString registers = fieldText(tests, Memo1, 0);
    EXPECT_FALSE(registers.contains("--")) << registers.toStdString();
    EXPECT_EQ(registers.simplified().split(' ').size(), 33) << registers.toStdString();
    EXPECT_EQ(fieldText(main, more::Memo_Rec, bar), "") << "replies went to the receive memo";
    exitByMenu(*srdo, main);
}

// Fault 4: Close Port during a running error-rate test ends the test; opened again, a
// new start sends again.
TEST_F(UserFaults, ClosingThePortEndsTheErrorRateTest) {
    QProcess& air = start("radio-sim", {"--link", path("a"), "--link", path("b")});
    QString said;
    ASSERT_TRUE(waitForOutput(air, said, path("b")));
    QProcess* srdo = nullptr;
    const QString main = startSrdo(srdo, {"--port", path("a")});
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);
    ASSERT_TRUE(unlock(main, bar));
    ASSERT_TRUE(openPortWithDialog(*srdo, main));
    click(main, form1::Memo_Trtt, bar);
    type(main, "PING");
    const QString raised = grab(main, more::PanelTrttTest, bar);
    click(main, form1::CheckTrtt, bar);
    click(main, form1::PanelTrttTest, bar);
    EXPECT_TRUE(waitUntil([&] { return changed(main, more::PanelTrttTest, bar, raised); }))
        << "ERR TEST not pressed";
    screenshot("test-running");

    keys(main, {"alt+e", "c"});  // Edit > Close Port
    EXPECT_TRUE(waitUntil([&] { return !changed(main, more::PanelTrttTest, bar, raised); }))
        << "ERR TEST stays pressed with the port closed";
    screenshot("port-closed");

    ASSERT_TRUE(openPortWithDialog(*srdo, main));
    const QString sent = grab(main, form1::Edit1Area, bar);
    click(main, form1::PanelTrttTest, bar);
    EXPECT_TRUE(waitUntil([&] { return changed(main, form1::Edit1Area, bar, sent); }, 15000))
        << "nothing sent after the port was opened again";
    click(main, form1::PanelTrttTest, bar);
    exitByMenu(*srdo, main);
    said += stop(air);
    EXPECT_TRUE(QRegularExpression("A->B carried: [1-9]").match(said).hasMatch())
        << said.toStdString();
}

// Fault 5: the device vanishes after the port dialog opened the port: "Port lost" shows.
TEST_F(UserFaults, PortLostShowsAfterThePortDialogOpenedThePort) {
    QProcess& sim = start("radio-sim", {});
    QString out;
    waitForOutput(sim, out, "\n");
    const QString device = out.section('\n', 0, 0).trimmed();
    ASSERT_FALSE(device.isEmpty());
    QProcess* srdo = nullptr;
    const QString main = startSrdo(srdo, {"--port", device});
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(openPortWithDialog(*srdo, main));
    stop(sim);
    EXPECT_GT(answerBox(*srdo, "CommError"), 0) << "no Port lost box";
    exitByMenu(*srdo, main);
}

// Fault 5 as a user meets it: the port is a link to a pty that another program holds
// (here radio-sim; the link is the user's and dangles once the program has ended), opened
// with the port dialog's first row (9600 N) by Return; the program ends. "Port lost"
// shows, with and without a window manager.
class LinkedPtyLost : public UserFaults, public ::testing::WithParamInterface<const char*> {
protected:
    // A window manager has taken the display (it names its check window on the root).
    bool windowManagerRuns() const {
        QProcess x;
        x.setProcessEnvironment(env());
        x.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
        x.waitForFinished(10000);
        return x.readAllStandardOutput().contains("window id");
    }
};

TEST_P(LinkedPtyLost, PortLostShowsWhenTheHolderOfALinkedPtyEnds) {
    QProcess wm;  // ended with the test
    if (QString(GetParam()) == "openbox") {
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (openbox.isEmpty()) GTEST_SKIP() << "openbox is not installed";
        wm.setProcessEnvironment(env());
        wm.start(openbox, {});
        ASSERT_TRUE(waitUntil([&] { return windowManagerRuns(); })) << "openbox did not start";
    }
    QProcess& holder = start("radio-sim", {});
    QString said;
    ASSERT_TRUE(waitForOutput(holder, said, "\n"));
    const QString pty = said.section('\n', 0, 0).trimmed();
    const QString link = path("radio");
    ASSERT_TRUE(QFile::link(pty, link)) << pty.toStdString();
    QProcess* srdo = nullptr;
    const QString main = startSrdo(srdo, {"--port", link});
    ASSERT_FALSE(main.isEmpty());
    keys(main, {"alt+e", "o"});
    const QString dialog = waitForWindow(*srdo, "^Port Property$");
    ASSERT_FALSE(dialog.isEmpty());
    keys(dialog, {"Return"});
    ASSERT_TRUE(waitGone(*srdo, "^Port Property$"));

    stop(holder);
    EXPECT_TRUE(QFileInfo(link).isSymLink() && !QFileInfo::exists(link)) << "the link is gone";
    const QString box = waitForWindow(*srdo, "^CommError$", 15000);
    ASSERT_FALSE(box.isEmpty()) << "no Port lost box";
    keys(box, {"Return"});
    EXPECT_TRUE(waitGone(*srdo, "^CommError$"));
    exitByMenu(*srdo, main);
    stop(wm);
}
INSTANTIATE_TEST_SUITE_P(WindowManagers, LinkedPtyLost, ::testing::Values("none", "openbox"));

// The radio goes away and comes back at the same path (radio-sim restarted): "Port
// lost" once, then the port is opened again by itself, panel 3 says so, and the receive
// memo shows what came before and after the gap.
TEST_F(UserFaults, TheSameRadioBackAtItsPathIsOpenedAgainAndTheTerminalGoesOn) {
    const QStringList links{"--link", path("a"), "--link", path("b")};
    QString said;
    QProcess& first = start("radio-sim", links);
    ASSERT_TRUE(waitForOutput(first, said, path("a")));
    QProcess* srdo = nullptr;
    const QString main = startSrdo(srdo, {"--port", path("a")});
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);
    ASSERT_TRUE(openPortWithDialog(*srdo, main));
    const auto memoShows = [&](const QString& text) {
        return waitUntil([&] { return fieldText(main, more::Memo_Rec, bar) == text; }, 15000);
    };
    EXPECT_EQ(cli({"--port", path("b"), "send", "before the gap|"}).first, 0);
    EXPECT_TRUE(memoShows("before the gap|"));

    stop(first);
    EXPECT_GT(answerBox(*srdo, "CommError"), 0) << "no Port lost box";
    const QString lost = grab(main, more::StatusPanel3, bar);

    ASSERT_TRUE(waitForOutput(start("radio-sim", links), said, path("a")));
    EXPECT_TRUE(waitUntil([&] { return changed(main, more::StatusPanel3, bar, lost); }))
        << "panel 3 still says Disconnect";
    screenshot("reconnected");
    EXPECT_EQ(cli({"--port", path("b"), "send", "after the gap."}).first, 0);
    EXPECT_TRUE(memoShows("before the gap|after the gap."));
    EXPECT_TRUE(waitForWindow(*srdo, "^CommError$", 500).isEmpty()) << "a second Port lost";
    exitByMenu(*srdo, main);
}

// Fault 6: OK in the port dialog on a row whose device fails. With no port open panel 3
// says "Disconnect" while the error box is up, as at start; with a port open that port
// is kept: panel 3 goes on saying "Connect...", and the radio answers a read.
TEST_F(UserFaults, AFailedOpenOfAnotherRowKeepsTheWorkingPort) {
    const QString device = startRadio({});
    ASSERT_FALSE(device.isEmpty());
    QProcess* srdo = nullptr;
    const QString main = startSrdo(srdo, {"--port", device, "--port", path("absent")});
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);
    const QString atStart = grab(main, more::StatusPanel3, bar);
    ASSERT_TRUE(openPortWithDialog(*srdo, main));
    EXPECT_TRUE(changed(main, more::StatusPanel3, bar, atStart)) << "no Connect...";
    // What panel 3 shows once a port closed ("Disconnect"; at start "Disconnect...").
    const QString connecting = grab(main, more::StatusPanel3, bar);
    keys(main, {"alt+e", "c"});  // Edit > Close Port
    EXPECT_TRUE(waitUntil([&] { return changed(main, more::StatusPanel3, bar, connecting); }))
        << "Close Port kept Connect...";
    const QString disconnected = grab(main, more::StatusPanel3, bar);

    // The two cases: no port open, then the first row's port open.
    for (const bool portOpen : {false, true}) {
        SCOPED_TRACE(portOpen ? "a port open" : "no port open");
        if (portOpen) {
            ASSERT_TRUE(okOnRow(*srdo, main, 0));
            ASSERT_TRUE(waitGone(*srdo, "^Port Property$"));
            EXPECT_FALSE(changed(main, more::StatusPanel3, bar, connecting)) << "no Connect...";
        }
        ASSERT_TRUE(okOnRow(*srdo, main, 1));
        const QString box = waitForWindow(*srdo, "^CommError$");
        ASSERT_FALSE(box.isEmpty()) << "no Port open error!";
        screenshot(portOpen ? "open-failed-port-kept" : "open-failed");
        EXPECT_FALSE(changed(main, more::StatusPanel3, bar, portOpen ? connecting : disconnected))
            << (portOpen ? "panel 3 changed: the working port was closed"
                         : "panel 3 does not say Disconnect");
        keys(box, {"Return"});
        EXPECT_TRUE(waitGone(*srdo, "^CommError$"));
        const QString dialog = waitForWindow(*srdo, "^Port Property$");
        ASSERT_FALSE(dialog.isEmpty()) << "the dialog did not stay for another choice";
        keys(dialog, {"Escape"});
        ASSERT_TRUE(waitGone(*srdo, "^Port Property$"));
    }
    // The port that worked still does: the radio answers a read ("Read correct!").
    keys(main, {"alt+f", "r"});
    EXPECT_TRUE(shortBox(answerBox(*srdo))) << "no Read correct!";
    exitByMenu(*srdo, main);
}

// Fault 7: in Chinese the window takes in all of its controls: its last row is the
// status panels' lower edge, as in English, and RECORD is shown whole.
TEST_F(UserFaults, TheChineseWindowShowsItsControlsWhole) {
    std::map<QString, QString> lastRow;
    for (const QString language : {"en", "zh"}) {
        SCOPED_TRACE(language.toStdString());
        QProcess& srdo = start("srdo", {"--language", language});
        const QString caption =
            language == "en" ? kMainCaption : QStringLiteral("数传电台演示软件");
        const QString main = waitForWindow(srdo, "^" + caption + "$", kStartMs);
        ASSERT_FALSE(main.isEmpty());
        const Point s = size(main);
        EXPECT_TRUE(unlock(main, s.y - kClientHeight)) << "the test strip did not appear";
        const Point grown = size(main);
        lastRow[language] = grab(main, {10, grown.y - 3 - (grown.y - s.y), 80, 3});
        screenshot(language);
        keys(main, {"alt+f", "x"});
        EXPECT_TRUE(srdo.waitForFinished(15000));
    }
    EXPECT_EQ(differingPixels(lastRow["en"], lastRow["zh"]), 0)
        << "the Chinese window cuts its status bar";
}

// Fault 8: OK in the port dialog on a device another program holds: the box says "Port
// open error!" as ever and, under it, which process holds the device (pid and name).
TEST_F(UserFaults, ARefusedOpenNamesTheProcessHoldingTheDevice) {
    const QString device = startRadio({});
    const QString held = startRadio({});
    ASSERT_FALSE(device.isEmpty());
    ASSERT_FALSE(held.isEmpty());
    // flock holds the device's lock while its command (cat, until its input closes) runs.
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start("flock", {"-o", held, "sh", "-c", "echo held; exec cat"});
    QString said;
    ASSERT_TRUE(waitForOutput(holder, said, "held")) << said.toStdString();
    QProcess* srdo = nullptr;
    const QString main = startSrdo(srdo, {"--port", device, "--port", held});
    ASSERT_FALSE(main.isEmpty());

    ASSERT_TRUE(okOnSecondRow(*srdo, main));
    const QString box = waitForWindow(*srdo, "^CommError$");
    ASSERT_FALSE(box.isEmpty()) << "no Port open error!";
    screenshot("held-by-flock");
    // What the box says, copied from it as a user would (Ctrl+C): the text, and under it
    // the process that holds the device, by pid and name.
    clearClipboard();
    keys(box, {"ctrl+c"});
    QString copied;
    EXPECT_TRUE(waitUntil([&] { return !(copied = clipboard()).isEmpty(); }))
        << "Ctrl+C copied nothing";
    const QString expected = "Port open error!\n" + held + ": in use by process " +
                             QString::number(holder.processId()) + " (flock)";
    EXPECT_EQ(copied.toStdString(), expected.toStdString());
    EXPECT_GT(size(box).y, 80) << "no line under Port open error!";
    keys(box, {"Return"});
    EXPECT_TRUE(waitGone(*srdo, "^CommError$"));
    exitByMenu(*srdo, main);
    holder.closeWriteChannel();
    stop(holder);
}

// Fault 10: Hex Send with a text that holds a group that is no pair of hex digits names
// that group and sends nothing; a text of pairs goes out whole.
TEST_F(UserFaults, HexSendWithABadPairSaysWhichAndSendsNothing) {
    OnAir w = onAirWithMonitor({"--hex"});
    ASSERT_FALSE(w.main.isEmpty());
    click(w.main, more::Check_TrttHex, w.bar);
    struct Case {
        const char* memo;
        const char* bad;  // empty: sent
    };
    const Case cases[] = {
        {"55 AA 01 GG", "GG"}, {"0x55 0xAA", "0x"}, {"55 AA 0", "0"}, {"55 AA 01 02", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        typeInto(w.main, form1::Memo_Trtt, w.bar, c.memo);
        click(w.main, form1::Button_ManulTrtt, w.bar);
        if (*c.bad)
            EXPECT_EQ(boxText(*w.srdo, "srdo").toStdString(),
                      QString("Hex Send: '%1' is not a pair of hex digits; nothing was sent")
                          .arg(c.bad)
                          .toStdString());
        else
            EXPECT_TRUE(waitForOutput(*w.other, w.heard, "55 AA 01 02")) << w.heard.toStdString();
    }
    screenshot("hex-sent");
    // The other station got the one good send, and nothing of the refused ones.
    const QString bytes = w.heard.section("Monitoring", 1).section('\n', 1).simplified();
    EXPECT_EQ(bytes.toStdString(), "55 AA 01 02");
    exitByMenu(*w.srdo, w.main);
}

// Fault 10: Tab in the send box moves the focus on (what is typed next goes elsewhere);
// Ctrl+Tab types a tab, which is sent with the text.
TEST_F(UserFaults, TabInTheSendBoxMovesOnAndCtrlTabTypesATab) {
    OnAir w = onAirWithMonitor({});
    ASSERT_FALSE(w.main.isEmpty());
    click(w.main, form1::Memo_Trtt, w.bar);
    type(w.main, "AB");
    keys(w.main, {"ctrl+Tab"});
    type(w.main, "CD");
    keys(w.main, {"Tab"});
    type(w.main, "ZZ");
    screenshot("tabbed");
    EXPECT_EQ(fieldText(w.main, form1::Memo_Trtt, w.bar).toStdString(), "AB\tCD");
    click(w.main, form1::Button_ManulTrtt, w.bar);
    EXPECT_TRUE(waitForOutput(*w.other, w.heard, "AB\tCD")) << w.heard.toStdString();
    exitByMenu(*w.srdo, w.main);
}

// Fault 10: ERR TEST with no port open says "Port not opened" and stays raised, on the
// echoing and on the recording station.
TEST_F(UserFaults, ErrTestWithNoPortOpenSaysSoAndStaysRaised) {
    QProcess* srdo = nullptr;
    const QString main = startSrdo(srdo, {"--port", path("absent")});
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);
    ASSERT_TRUE(unlock(main, bar));
    click(main, form1::Memo_Trtt, bar);
    type(main, "PING");
    const QString raised = grab(main, more::PanelTrttTest, bar);
    for (const bool record : {false, true}) {
        SCOPED_TRACE(record ? "recording" : "echoing");
        if (record) click(main, form1::CheckTrtt, bar);
        click(main, form1::PanelTrttTest, bar);
        // The Auto Send's box, captioned "Write".
        EXPECT_EQ(boxText(*srdo, "Write").toStdString(), "Port not opened");
        EXPECT_TRUE(waitForWindow(*srdo, "^Write$", 500).isEmpty()) << "a second box";
        EXPECT_FALSE(changed(main, more::PanelTrttTest, bar, raised)) << "ERR TEST stays pressed";
    }
    screenshot("not-armed");
    exitByMenu(*srdo, main);
}

}  // namespace
}  // namespace srdo::e2e

/*
 * Checks the real Qt windows, first as built and then wired to a running shell. The Layouts tests
 * compare controls, texts and geometry with the fake host's defaults, the names in Control.h and
 * fixed numbers. The later tests click buttons, trigger menu actions and send activation events,
 * then read the result through the host, the widgets or the port link. Modal boxes block their
 * caller, so whatever answers a box has to be set up before the action that opens it. The receive
 * poll timer often serves as a probe: a test turns it off and sees whether an activation turned it
 * on again.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <fstream>
#include <map>
#include <stdexcept>

#include "ShellFixture.h"
#include "app/presenters/LanguageTexts.h"
#include "tests/support/FakeHost.h"
#include "ui_Form1.h"

namespace srdo {
namespace {

namespace f1 = ctl::form1;
namespace sf = ctl::serial_form;

// Delivers the event straight to the widget, so no window manager is needed and the result does
// not depend on which window really has the focus. sendEvent returns after the handlers have run
// and does not take ownership, so the event can live on the stack.
void activate(QWidget* w) {
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(w, &e);
}

TEST(Layouts, WindowsAreCreatedInOrderAndHidden) {
    Windows w;
    std::vector<QString> names;
    for (QWidget* win : w.creationOrder()) {
        names.push_back(win->objectName());
        EXPECT_FALSE(win->isVisible()) << win->objectName().toStdString();
        EXPECT_TRUE(win->isWindow());
    }
    EXPECT_EQ(names, (std::vector<QString>{"Form1", "Form2", "Serial_Form", "Form_Progress",
                                           "AboutBox", "FormTest"}));
    // The values of Win double as positions in creationOrder(): Serial_Form must have the value 2
    // because it is created third. Adding or moving a window means changing both in the same way.
    for (Win id : {Win::Form1, Win::Form2, Win::Serial_Form, Win::Form_Progress, Win::AboutBox,
                   Win::FormTest})
        EXPECT_EQ(w.window(id), w.creationOrder()[static_cast<std::size_t>(id)]);
}

// The layouts start with the values the behaviour classes are tested against.
TEST(Layouts, MatchTheLayoutDefaults) {
    // The same controls are read from the real windows and from FakeHost. A start value changed in
    // a layout has to be changed in loadLayoutDefaults() too, or tests on the fake would start
    // from a state the program never has.
    Windows w;
    QtHost qt(w, true);
    FakeHost fake;
    fake.loadLayoutDefaults();
    namespace ft = ctl::form_test;
    const Control lists[] = {f1::ComboChnn,        f1::ComboAirBaud, f1::ComboRadioSerBaud,
                             f1::ComboRadioParity, sf::Comb_ComNo,   sf::ComboBaudRate,
                             sf::ComboParity,      sf::Comb_DataBit, sf::Comb_StopBit};
    for (Control c : lists) {
        EXPECT_EQ(qt.items(c), fake.items(c)) << c.name;
        EXPECT_EQ(qt.index(c), fake.index(c)) << c.name;
        EXPECT_EQ(qt.text(c), fake.text(c)) << c.name;
    }
    const Control texts[] = {f1::EditModelVer,   f1::EditID,         f1::Edit_TrttPerio,
                             f1::Button1,        ft::Edit2,          ft::Edit3,
                             ft::Edit4,          ft::EditDis,        ft::Memo1,
                             f1::StatusPanel(0), f1::StatusPanel(1), f1::StatusPanel(2),
                             f1::StatusPanel(3), f1::StatusPanel(4), f1::StatusPanel(5)};
    // The six status panels are told apart by their part number, so it is printed beside the name.
    for (Control c : texts) EXPECT_EQ(qt.text(c), fake.text(c)) << c.name << " " << c.part;
    const Control states[] = {f1::Speed_R,       f1::Speed_W,       f1::FileRead,
                              f1::FileWrite,     f1::ComboAirBaud,  f1::ParaAriBaud,
                              f1::EditModelVer,  f1::Test_M,        f1::Panel2,
                              f1::Panel6,        f1::SpeedButton1,  f1::SpeedButton2,
                              f1::Check_RecHex,  f1::Check_AutoClr, f1::Check_AutoTrtt,
                              f1::Check_TrttHex, f1::CheckTrtt,     f1::PanelTrttTest};
    for (Control c : states) {
        EXPECT_EQ(qt.enabled(c), fake.enabled(c)) << c.name;
        EXPECT_EQ(qt.visible(c), fake.visible(c)) << c.name;
        EXPECT_EQ(qt.checked(c), fake.checked(c)) << c.name;
        EXPECT_EQ(qt.lowered(c), fake.lowered(c)) << c.name;
    }
    EXPECT_EQ(qt.maximum(ctl::progress::ProgressBar1), fake.maximum(ctl::progress::ProgressBar1));
    EXPECT_EQ(qt.position(ctl::progress::ProgressBar1), 0);
}

// Every control the presenters can name (app/presenters/Control.h) is in its window.
TEST(Layouts, EveryNamedControlExists) {
    // The header is read as text while the test runs, so a control added there is checked without
    // touching this test. The source tree must therefore still be in place at run time.
    std::ifstream header(SRDO_SOURCE_DIR "/app/presenters/Control.h");
    ASSERT_TRUE(header);
    const std::string text((std::istreambuf_iterator<char>(header)),
                           std::istreambuf_iterator<char>());
    const std::map<std::string, Win> wins = {{"Form1", Win::Form1},
                                             {"Form2", Win::Form2},
                                             {"Serial_Form", Win::Serial_Form},
                                             {"Form_Progress", Win::Form_Progress},
                                             {"AboutBox", Win::AboutBox},
                                             {"FormTest", Win::FormTest}};
    Windows w;
    QtHost qt(w, true);
    // Matches entries written like SRDO_CTL(Form1, Edit1), with one space after the comma. The
    // first word picks the window and the second is the object name looked up in it.
    const QRegularExpression entry(QStringLiteral(R"(SRDO_CTL\((\w+), (\w+)\))"));
    // A deque leaves its elements where they are when it grows. In a vector, growth would move the
    // strings and the names already handed to the host would point at freed memory.
    std::deque<std::string> names;  // the host keeps the names it was asked for
    for (auto it = entry.globalMatch(QString::fromStdString(text)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::string win = m.captured(1).toStdString();
        if (win == "win") continue;  // the macro's own definition
        ASSERT_TRUE(wins.count(win)) << win;
        const std::string& name = names.emplace_back(m.captured(2).toStdString());
        EXPECT_NE(qt.find(Control{wins.at(win), name}), nullptr) << win << "." << name;
    }
    // If the pattern stopped matching, the loop would run zero times and pass. The lower bound
    // turns that into a failure.
    EXPECT_GE(names.size(), 100u);
    for (int i = 0; i < 6; ++i) EXPECT_NE(qt.find(f1::StatusPanel(i)), nullptr) << i;
}

TEST(Layouts, EveryTranslatedControlExists) {
    Windows w;
    QtHost qt(w, true);
    // Each language's table is walked separately, so a control that only one of them names is
    // still looked up.
    for (const WindowText& t : englishWindowTexts())
        EXPECT_NE(qt.find(t.control), nullptr) << t.control.name;
    for (const WindowText& t : chineseWindowTexts())
        EXPECT_NE(qt.find(t.control), nullptr) << t.control.name;
}

TEST(Layouts, MainWindowPlacesAndFitsItsControls) {
    Windows w;
    MainWindow& main = *w.Form1;
    struct Case {
        const char* name;
        QRect geometry;
    };
    // Positions are relative to each control's parent, not to the window: Memo_Rec at 128,20 is
    // measured inside the control that holds it.
    const Case cases[] = {
        {"Panel1", {1, 0, 704, 33}},       {"Speed_O", {71, 5, 26, 25}},
        {"GroupBox3", {0, 40, 137, 129}},  {"EditID", {16, 99, 105, 21}},
        {"GroupBox1", {0, 184, 137, 273}}, {"GroupBox2", {144, 40, 561, 417}},
        {"Memo_Rec", {128, 20, 425, 229}}, {"StatusBar1", {0, 459, 617, 26}},
        {"Panel10", {616, 461, 45, 24}},   {"Panel11", {664, 461, 40, 24}},
        {"Panel2", {0, 487, 705, 41}},     {"Edit4", {481, 9, 54, 21}},
    };
    for (const Case& c : cases) {
        auto* wd = main.findChild<QWidget*>(c.name);
        ASSERT_NE(wd, nullptr) << c.name;
        EXPECT_EQ(wd->geometry(), c.geometry) << c.name;
    }
    // Status panels: widths 0, 100, 100, 100, 150, 150.
    const int widths[] = {0, 100, 100, 100, 150, 150};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(main.findChild<QLabel*>(QString("StatusBar1_%1").arg(i))->width(), widths[i]);
    // The parity caption lies below its group's lower edge: never seen.
    auto* group = main.findChild<QGroupBox*>("GroupBox1");
    // rect() starts at 0,0 and a child's geometry uses its parent's coordinates, so the two can be
    // compared without mapping.
    EXPECT_FALSE(
        group->rect().intersects(main.findChild<QWidget*>("ParaSerialParity")->geometry()));

    // The size ends at the outermost visible controls: GroupBox2 reaches 144 + 561 = 705 across
    // and StatusBar1 reaches 459 + 26 = 485 down. Panel2 is still hidden and does not count.
    EXPECT_EQ(main.centralWidget()->size(), QSize(705, 485));
    main.ui().Panel2->show();
    // Showing the panel does not resize the window by itself; the fit has to follow it. Panel2
    // then sets the lower edge: 487 + 41 = 528.
    main.fitToControls();
    EXPECT_EQ(main.centralWidget()->size(), QSize(705, 528));
    EXPECT_GE(main.height(), 528);
}

TEST(Layouts, ProgressWindowOffersNoWayToCloseIt) {
    Windows w;
    QWidget* p = w.Form_Progress.get();
    EXPECT_FALSE(p->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(p->windowFlags() & Qt::WindowSystemMenuHint);
    // This hint makes Qt take the title bar buttons from the flags given and not add its defaults,
    // so leaving out the close hint has an effect.
    EXPECT_TRUE(p->windowFlags() & Qt::CustomizeWindowHint);
    p->show();
    // close() returns false when the window refuses the close event. This covers ways of closing
    // that need no title bar button, such as a key of the window manager.
    EXPECT_FALSE(p->close());
    EXPECT_TRUE(p->isVisible());
}

class WindowsTest : public ShellFixture {};

TEST_F(WindowsTest, StartShowsOnlyTheMainWindowWithTheEnglishTexts) {
    EXPECT_FALSE(windows().Form1->isVisible());  // FormCreate hid it
    shell().start();
    EXPECT_TRUE(windows().Form1->isVisible());
    // The other five windows exist from the beginning but stay hidden until something asks for
    // them.
    for (Win w : {Win::Form2, Win::Serial_Form, Win::Form_Progress, Win::AboutBox, Win::FormTest})
        EXPECT_FALSE(host().windowVisible(w));
    EXPECT_EQ(windows().Form1->windowTitle(), "QL-7705M TRANSCEIVER TEST SOFTWARE");
    EXPECT_EQ(host().text(f1::GroupBox1), "Para Set");
    EXPECT_EQ(windows().Form1->ui().Speed_W->toolTip(), "Write Para");
    EXPECT_EQ(host().text(sf::Label3), "Parity");
    EXPECT_EQ(host().text(f1::StatusPanel(3)), "Disconnect...");
    EXPECT_TRUE(host().timerOn(TimerId::ReceivePoll));
    EXPECT_TRUE(host().timerOn(TimerId::UnlockWindow));
    // The timers for sending requests, polling for replies and automatic sending belong to work in
    // progress and must be off on an idle start.
    EXPECT_FALSE(host().timerOn(TimerId::RequestSend));
    EXPECT_FALSE(host().timerOn(TimerId::ReplyPoll));
    EXPECT_FALSE(host().timerOn(TimerId::AutoSend));
}

TEST_F(WindowsTest, ChineseStartChangesOnlyTheFourTexts) {
    shell(false).start();
    EXPECT_EQ(windows().Form1->windowTitle(), "数传电台演示软件");
    // Under the English start this title becomes "About Orvane", as the About test below finds;
    // the Chinese start leaves it alone.
    EXPECT_EQ(host().text(ctl::about::Window), "About");
    EXPECT_EQ(host().text(f1::GroupBox1), "电台参数");
    EXPECT_EQ(host().text(f1::FIle_M), "文件(&F)");
    EXPECT_EQ(host().items(f1::ComboRadioParity),
              (std::vector<std::string>{"无检验", "奇检验", "偶检验"}));
    EXPECT_EQ(host().text(sf::Window), "串口配置");
}

TEST_F(WindowsTest, LeavingTheDialogKeepsTheChoicesAndTheConnection) {
    shell().start();
    windows().Form1->ui().Speed_O->click();
    ASSERT_TRUE(host().windowVisible(Win::Serial_Form));
    // Makes the dialog the last active window. Without this, the main window coming back would not
    // count as an activation and the texts would not be set again.
    activate(windows().Serial_Form.get());
    // Setting the texts again also touches the lists, which could throw a selection back to its
    // first row. Rows other than the first are chosen here so that such a reset would show.
    host().setIndex(f1::ComboRadioParity, 2);
    host().setIndex(sf::ComboParity, 1);
    host().setIndex(sf::ComboBaudRate, 2);
    windows().Serial_Form->findChild<QPushButton*>("Button1")->click();  // OK: opens COM1
    ASSERT_TRUE(shell().station().link().PortHandleValid());
    // Hiding the dialog activated the main window: the texts went on again.
    EXPECT_FALSE(host().windowVisible(Win::Serial_Form));
    EXPECT_EQ(host().index(f1::ComboRadioParity), 2);
    EXPECT_EQ(host().index(sf::ComboParity), 1);
    EXPECT_EQ(host().text(f1::StatusPanel(3)), "Connect...");
    // Built from the choices above: baud row 2 is 4800, parity row 1 is O, and the stop bit was
    // left at 1.
    EXPECT_EQ(host().text(f1::StatusPanel(2)), "4800-O-1");
    EXPECT_EQ(host().text(sf::Label3), "Parity");
}

// OK in the port dialog on a device that cannot be opened: the box keeps its own text and
// says under it why, in the window's language; the dialog stays up for another choice.
struct RefusedOpenCase {
    // Also becomes the last part of the test's name, so it must be unique and contain only
    // letters, digits or underscores.
    const char* name;
    bool english;
    bool denied;  // else held by another program
    const char* text;
    const char* detail;  // the start of the line under the text
};

// ShellFixture already brings in the test base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class RefusedOpenTest : public ShellFixture,
                        public ::testing::WithParamInterface<RefusedOpenCase> {};

TEST_P(RefusedOpenTest, TheBoxNamesTheCauseUnderItsText) {
    const RefusedOpenCase& c = GetParam();
    shell(c.english).start();
    // The device is made to refuse before OK is clicked, because the open attempt happens inside
    // that click.
    FakeDevice& dev = bus.add("/dev/fake0");
    (c.denied ? dev.permissionDenied : dev.heldElsewhere) = true;
    windows().Form1->ui().Speed_O->click();
    ASSERT_TRUE(host().windowVisible(Win::Serial_Form));
    activate(windows().Serial_Form.get());
    QString text, detail;
    // Set up before the click: the box is modal, so click() does not return until somebody has
    // answered it. The two strings are filled in on the way and are ready when it does.
    answerNextBox(QMessageBox::Ok, nullptr, &text, &detail);
    windows().Serial_Form->findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    // Only the start is compared, because the denied case ends in a command with a login name,
    // which differs from one machine to the next.
    EXPECT_TRUE(detail.startsWith(QString::fromUtf8(c.detail))) << detail.toStdString();
    EXPECT_FALSE(detail.contains('\n')) << "one cause, one line";
    EXPECT_FALSE(shell().station().link().PortHandleValid());
    EXPECT_TRUE(host().windowVisible(Win::Serial_Form));
}

// Two causes in two languages. The in-use rows expect the wording for a holder that was not found,
// since a flag marks the device as held and no process has it open. A denied open names the device
// in the main text as well as in the detail.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOpenTest,
    ::testing::Values(
        RefusedOpenCase{"InUseEnglish", true, false, "Port open error!",
                        "/dev/fake0: in use by another program (the process holding it could not "
                        "be found)"},
        RefusedOpenCase{"InUseChinese", false, false, "打开通讯端口错误!",
                        "/dev/fake0: 正被其他程序占用 (找不到占用它的进程)"},
        RefusedOpenCase{"DeniedEnglish", true, true,
                        "Permission denied: /dev/fake0 (join the dialout group)",
                        "/dev/fake0: permission denied: join the dialout group (sudo usermod -aG "
                        "dialout "},
        RefusedOpenCase{"DeniedChinese", false, true, "没有权限: /dev/fake0 (请加入 dialout 组)",
                        "/dev/fake0: 没有权限: 请加入 dialout 组 (sudo usermod -aG dialout "}),
    [](const auto& c) { return std::string(c.param.name); });

// Every box, of however few words, is wide enough for its whole title beside the icon
// and buttons of a title bar (about four of them), in both languages.
TEST_F(WindowsTest, EveryMessageBoxShowsItsWholeTitle) {
    // The title is drawn by the window manager, so its width has to be estimated. Bold usually
    // needs more room than regular, which keeps the estimate on the wide side.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    for (const bool english : {true, false}) {
        // A second host on the same windows, made only to fix the language of the boxes.
        QtHost h(windows(), english);
        // Goes through the values from 0 up to Count_, so a new message is covered as soon as it
        // stands before Count_. The values must follow each other without gaps.
        for (int i = 0; i < static_cast<int>(Msg::Count_); ++i) {
            const auto id = static_cast<Msg>(i);
            SCOPED_TRACE(std::string(messageText(id, english, "x")));
            int width = 0;
            QString title;
            // The zero timer fires inside the box's own event loop, once message() is waiting
            // there. The captured locals are still alive then, because message() returns only
            // after the click. Should no box appear, width stays 0 and the check below fails.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                width = box->width();
                title = box->windowTitle();
                box->buttons().front()->click();
            });
            h.message(id, "x");
            // The 100 pixels are the room for the icon and the buttons: a title 180 pixels wide
            // needs a box of at least 280.
            EXPECT_GE(width, metrics.horizontalAdvance(title) + 100) << title.toStdString();
        }
    }
}

TEST_F(WindowsTest, ReturningFromAMessageOrAnotherProgramIsNoActivation) {
    shell().start();
    // Switched off by hand as a probe: an activation that counts turns the poll on again. The main
    // window was already the last active one, so the next event must leave it off.
    host().setTimer(TimerId::ReceivePoll, false);
    activate(windows().Form1.get());  // the main window was the last active one
    EXPECT_FALSE(host().timerOn(TimerId::ReceivePoll));
    // Back from another of our windows it is.
    activate(windows().FormTest.get());
    // The same event as before, but another of the program's windows was active in between, so
    // this time it counts.
    activate(windows().Form1.get());
    EXPECT_TRUE(host().timerOn(TimerId::ReceivePoll));
}

TEST_F(WindowsTest, AboutBoxShowsOnceAndHidesOnOkAndOnEnter) {
    shell().start();
    auto& ui = windows().Form1->ui();
    ui.BitBtn1->click();
    AboutWindow* about = windows().AboutBox.get();
    ASSERT_TRUE(about->isVisible());
    // Marks the About window as the last active one, so that closing it later counts as a return
    // to the main window and restarts the poll switched off below.
    activate(about);
    host().setTimer(TimerId::ReceivePoll, false);
    ui.Help_A_M->trigger();  // already up: left as it is
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Orvane");
    EXPECT_EQ(QApplication::topLevelWidgets().count(about), 1);
    about->findChild<QPushButton*>("OKButton")->click();
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(host().timerOn(TimerId::ReceivePoll));  // the main window was activated

    ui.Help_A_M->trigger();
    ASSERT_TRUE(about->isVisible());
    // The key goes to the window and not to its button, so Enter has to work wherever the focus
    // is.
    QTest::keyClick(about, Qt::Key_Return);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(WindowsTest, ProgressWindowShownAgainStaysUpWithTheNewTexts) {
    shell().start();
    namespace pg = ctl::progress;
    host().setText(pg::Window, "Connect");
    host().setMaximum(pg::ProgressBar1, 16);
    host().showWindow(Win::Form_Progress);
    QWidget* p = windows().Form_Progress.get();
    ASSERT_TRUE(p->isVisible());
    // Centred over the main window. The distance is the sum of the horizontal and vertical
    // offsets; 4 pixels leave room for rounding when odd sizes are halved.
    EXPECT_LE(
        (p->frameGeometry().center() - windows().Form1->frameGeometry().center()).manhattanLength(),
        4);
    host().setText(pg::Window, "Read");
    host().setText(pg::Label1, "Reading.Please wait...");
    host().setMaximum(pg::ProgressBar1, 4);
    host().setPosition(pg::ProgressBar1, 2);
    // Asking for a window that is already up must not hide it or reset it: the title, the label
    // and position 2 of 4 set just before are all read back afterwards.
    host().showWindow(Win::Form_Progress);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->windowTitle(), "Read");
    EXPECT_EQ(host().text(pg::Label1), "Reading.Please wait...");
    EXPECT_EQ(host().position(pg::ProgressBar1), 2);
}

TEST_F(WindowsTest, TestMenuOpensTheRegisterWindowOnceRevealed) {
    shell().start();
    auto& ui = windows().Form1->ui();
    EXPECT_FALSE(ui.Test_M->isVisible());
    // Goes straight to the revealed state, without the gesture and its time window.
    shell().station().unlockGesture().revealNow();
    EXPECT_TRUE(ui.Test_M->isVisible());
    // Asks whether the panel would be seen whenever Form1 is, so only the panel and what lies
    // between the two matter.
    EXPECT_TRUE(ui.Panel2->isVisibleTo(windows().Form1.get()));
    // The reveal must also refit the window: 528 is the lower edge of Panel2, 487 + 41, against
    // 485 while it is hidden.
    EXPECT_EQ(windows().Form1->centralWidget()->height(), 528);
    ui.Test_M->trigger();
    EXPECT_TRUE(windows().FormTest->isVisible());
    EXPECT_EQ(windows().FormTest->windowTitle(), "测试");  // the same in both languages
}

TEST_F(WindowsTest, TypingNeverChangesTheModelField) {
    shell().start();
    QLineEdit* model = windows().Form1->ui().EditModelVer;
    host().setText(f1::EditModelVer, "RE_ZED1.2");
    // A disabled field ignores keys anyway, and the test would then pass without proving anything.
    // Enabled, the field itself has to refuse both new letters and Backspace, while setText from
    // the program still works.
    model->setEnabled(true);  // even if something enabled it
    QTest::keyClicks(model, "xyz");
    QTest::keyClick(model, Qt::Key_Backspace);
    EXPECT_EQ(model->text(), "RE_ZED1.2");
}

TEST_F(WindowsTest, AnEscapingExceptionIsShownOnceAndTheProgramGoesOn) {
    shell().start();
    int boxes = 0;
    QString text;
    // Armed before the failure, because guarded() does not return until its box is closed. The
    // callback runs while that box is waiting.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        // A second failure while the box is up opens no second box.
        shell().guarded([] { throw std::runtime_error("again"); });
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++boxes;
        // Pressed only after the boxes are counted. It ends the outer guarded() call, so text and
        // boxes are filled in when the checks below read them.
        box->button(QMessageBox::Ok)->click();
    });
    shell().guarded([] { throw std::runtime_error("'x' is not a valid integer value"); });
    EXPECT_EQ(text, "'x' is not a valid integer value");
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(windows().Form1->isVisible());
}

TEST_F(WindowsTest, EveryExitPathClosesThePortAndEndsWithStatus1) {
    // Toolbar button, menu entry and window close: three ways out that must all end in the same
    // shutdown.
    const std::pair<const char*, std::function<void(MainWindow&)>> paths[] = {
        {"Speed_E", [](MainWindow& m) { m.ui().Speed_E->click(); }},
        {"FileExit", [](MainWindow& m) { m.ui().FileExit->trigger(); }},
        {"close", [](MainWindow& m) { m.close(); }},
    };
    for (const auto& [name, leave] : paths) {
        // Called by hand so that each path begins with a new shell. The framework calls it once
        // more after the test, so TearDown has to bear being run repeatedly.
        TearDown();
        // A value no exit path gives, so that a 1 left by the path before cannot pass for this
        // one's.
        exitStatus = -1;
        shell().start();
        // Presses OK in the port dialog's presenter without showing the dialog, which opens the
        // port on the rows as laid out.
        shell().station().portDialog().Button1Click();
        ASSERT_TRUE(shell().station().link().PortHandleValid()) << name;
        leave(*windows().Form1);
        EXPECT_EQ(exitStatus, 1) << name;
        // The link can still be asked because leaving does not end the test's process; the status
        // is only recorded. The device is checked as well, since the link could forget its handle
        // without closing it.
        EXPECT_FALSE(shell().station().link().PortHandleValid()) << name;
        EXPECT_FALSE(bus.find("/dev/fake0")->isOpen) << name;
    }
}

}  // namespace
}  // namespace srdo

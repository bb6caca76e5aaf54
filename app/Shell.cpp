#include "app/Shell.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>
#include <exception>

#include "app/ClickPanel.h"
#include "ui_Form1.h"

namespace srdo {

Shell::Shell(bool english, SerialPort& port, const PortTable& table)
    : exitProcess([](int status) { std::exit(status); }),
      windows_(std::make_unique<Windows>()),
      host_(std::make_unique<QtHost>(*windows_, english)),
      station_(std::make_unique<Station>(*host_, port, table)) {
    host_->onTick = [this](TimerId id) { guarded([&] { station_->onTimer(id); }); };
    for (QWidget* w : windows_->creationOrder()) w->installEventFilter(this);
    wire();
    host_->setTimer(TimerId::Timer1, true);
}

Shell::~Shell() {
    ending_ = true;
    for (QWidget* w : windows_->creationOrder()) w->removeEventFilter(this);
    station_.reset();
    host_.reset();
    windows_.reset();
}

void Shell::guarded(const std::function<void()>& fn) {
    QString what;
    try {
        fn();
        return;
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // One box at a time: a timer handler that keeps failing must not pile boxes up
    // inside each other while the first one waits for the user.
    if (showingError_) return;
    showingError_ = true;
    QMessageBox::critical(QApplication::activeWindow(), QCoreApplication::applicationName(), what);
    showingError_ = false;
}

void Shell::wire() {
    Station& st = *station_;
    auto& f1 = windows_->Form1->ui();
    auto on = [this](auto* sender, auto signal, std::function<void()> fn) {
        connect(sender, signal, this, [this, fn = std::move(fn)] { guarded(fn); });
    };

    // Toolbar and menus.
    on(f1.Speed_R, &QToolButton::clicked, [&st] { st.Speed_RClick(); });
    on(f1.FileRead, &QAction::triggered, [&st] { st.Speed_RClick(); });
    on(f1.Speed_W, &QToolButton::clicked, [&st] { st.Speed_WClick(); });
    on(f1.FileWrite, &QAction::triggered, [&st] { st.Speed_WClick(); });
    on(f1.Speed_O, &QToolButton::clicked, [&st] { st.dialog.Speed_OClick(); });
    on(f1.Seri_O_M, &QAction::triggered, [&st] { st.dialog.Seri_O_MClick(); });
    on(f1.Speed_C, &QToolButton::clicked, [&st] { st.link.Speed_CClick(); });
    on(f1.Seri_C_M, &QAction::triggered, [&st] { st.link.Speed_CClick(); });
    on(f1.BitBtn1, &QPushButton::clicked, [this] { Help_A_MClick(); });
    on(f1.Help_A_M, &QAction::triggered, [this] { Help_A_MClick(); });
    on(f1.Test_M, &QAction::triggered, [this] { Test_MClick(); });
    on(f1.Speed_E, &QToolButton::clicked, [this] { ExitSequence(); });
    on(f1.FileExit, &QAction::triggered, [this] { ExitSequence(); });
    windows_->Form1->onClose = [this] { ExitSequence(); };
    on(f1.SpeedButton1, &QToolButton::clicked, [this] { SpeedButton1Click(); });
    on(f1.SpeedButton2, &QToolButton::clicked, [&st] { st.unlock.SpeedButton2Click(); });
    on(f1.Panel10, &ClickPanel::clicked, [&st] { st.unlock.Panel10Click(); });
    on(f1.Panel11, &ClickPanel::clicked, [&st] { st.unlock.Panel11Click(); });

    // Data terminal. A check box's handler runs on every change of its state, also
    // when code sets it.
    on(f1.Button1, &QPushButton::clicked, [&st] { st.terminal.Button1Click(); });
    on(f1.Button_ClrRecMemo, &QPushButton::clicked,
       [&st] { st.terminal.Button_ClrRecMemoClick(); });
    on(f1.Button3, &QPushButton::clicked, [&st] { st.terminal.Button3Click(); });
    on(f1.Button_ManulTrtt, &QPushButton::clicked, [&st] { st.terminal.Button_ManulTrttClick(); });
    on(f1.Button_ClrTrttMemo, &QPushButton::clicked,
       [&st] { st.terminal.Button_ClrTrttMemoClick(); });
    on(f1.Check_AutoTrtt, &QCheckBox::toggled, [&st] { st.terminal.Check_AutoTrttClick(); });
    on(f1.PanelTrttTest, &ClickPanel::clicked, [&st] { st.terminal.PanelTrttTestClick(); });

    // Port settings dialog.
    auto* sf = windows_->Serial_Form.get();
    on(sf->findChild<QPushButton*>("Button1"), &QPushButton::clicked,
       [&st] { st.dialog.Button1Click(); });
    on(sf->findChild<QPushButton*>("Button2"), &QPushButton::clicked,
       [&st] { st.dialog.Button2Click(); });

    // Register test window.
    const std::pair<const char*, void (RegisterTest::*)()> registerButtons[] = {
        {"Button1", &RegisterTest::Button1Click}, {"Button2", &RegisterTest::Button2Click},
        {"Button3", &RegisterTest::Button3Click}, {"Button4", &RegisterTest::Button4Click},
        {"Button5", &RegisterTest::Button5Click}, {"Button6", &RegisterTest::Button6Click},
    };
    for (const auto& [name, handler] : registerButtons)
        on(windows_->FormTest->findChild<QPushButton*>(name), &QPushButton::clicked,
           [&st, h = handler] { st.registerClick(h); });
}

void Shell::start() {
    MainWindow* main = windows_->Form1.get();
    main->show();
    // The first showing is the first activation, whether or not a window manager
    // reports one; a later report finds the main window already active and runs nothing.
    mainActivated();
    main->activateWindow();
}

bool Shell::eventFilter(QObject* o, QEvent* e) {
    if (ending_) return false;
    if (e->type() == QEvent::WindowActivate) {
        if (o == windows_->Form1.get())
            mainActivated();
        else
            lastActive_ = o;
    } else if (e->type() == QEvent::Hide && o != windows_->Form1.get() && o == lastActive_) {
        // Hiding the active secondary window activates the main window before the
        // hiding call returns.
        mainActivated();
        windows_->Form1->activateWindow();
    }
    return false;
}

void Shell::mainActivated() {
    // Returning from a message box or from another program is no activation of ours.
    if (lastActive_ == windows_->Form1.get()) return;
    lastActive_ = windows_->Form1.get();
    FormActivate();
}

void Shell::FormActivate() {
    guarded([this] { station_->FormActivate(); });
}

void Shell::Help_A_MClick() {
    // One box: one already shown is left as it is.
    if (!host_->windowVisible(Win::AboutBox)) host_->showWindow(Win::AboutBox);
}

void Shell::Test_MClick() {
    host_->showWindow(Win::FormTest);
    windows_->FormTest->setFocus();
}

void Shell::ExitSequence() {
    station_->ExitSequence();
    exitProcess(1);
}

}  // namespace srdo

#include "app/Shell.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QToolButton>
#include <cstdlib>
#include <exception>
#include <fstream>

#include "app/ClickPanel.h"
#include "app/ReceiveSettings.h"
#include "ui_Form1.h"

namespace srdo {

Shell::Shell(bool english, SerialPort& port, const PortTable& table)
    : exitProcess([](int status) { std::exit(status); }),
      windows_(std::make_unique<Windows>()),
      host_(std::make_unique<QtHost>(*windows_, english)),
      station_(std::make_unique<Station>(*host_, port, table)) {
    host_->onTick = [this](TimerId id) { guarded([&] { station_->onTimer(id); }); };
    for (QWidget* w : windows_->creationOrder()) w->installEventFilter(this);
    addCaptureAndChart();
    wire();
    host_->setTimer(TimerId::Timer1, true);
    arrivals_.setTimerType(Qt::PreciseTimer);
    arrivals_.setInterval(static_cast<int>(kArrivalPoll.count()));
    connect(&arrivals_, &QTimer::timeout, this,
            [this] { guarded([this] { station_->terminal.monitor().CollectArrivals(); }); });
    setReceiveView(loadReceiveView());
    // The port that was open last, with its line settings, is what a later run starts from.
    portClosed_ = station_->link.closed.connect([this] {
        const PortLink& link = station_->link;
        const PortEntry* e = link.table().entry(link.PortNumber);
        if (!e || e->path.empty()) return;
        lastPort_.portKey = e->key();
        lastPort_.baudIndex = link.BaudIndex;
        lastPort_.parityIndex = link.ParityIndex;
    });
}

Shell::~Shell() {
    ending_ = true;
    arrivals_.stop();
    watch_.reset();
    chart_.reset();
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
    on(f1.PanelTrttTest, &ClickPanel::clicked, [this, &st] {
        st.terminal.PanelTrttTestClick();
        // A new run starts the chart afresh.
        if (chart_ && host_->lowered(ctl::form1::PanelTrttTest))
            chart_->setRecords(st.terminal.test().records());
    });
    st.terminal.test().onScored = [this](const PacketRecord& r) {
        if (chart_) chart_->add(r);
    };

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

void Shell::addCaptureAndChart() {
    MainWindow* main = windows_->Form1.get();
    auto& f1 = main->ui();
    const bool en = host_->englishMode();
    auto q = [en](Txt id) { return qtText(id, en); };
    auto* capture = new QAction(q(Txt::MenuCaptureToFile), main);
    capture->setObjectName(QStringLiteral("FileCapture"));
    auto* stop = new QAction(q(Txt::MenuStopCapture), main);
    stop->setObjectName(QStringLiteral("FileStopCapture"));
    f1.FIle_M->insertAction(f1.FileExit, capture);
    f1.FIle_M->insertAction(f1.FileExit, stop);
    f1.FIle_M->insertSeparator(f1.FileExit);
    connect(capture, &QAction::triggered, this,
            [this] { guarded([this] { FileCaptureClick(); }); });
    connect(stop, &QAction::triggered, this,
            [this] { guarded([this] { FileStopCaptureClick(); }); });

    // The window's own status bar holds the capture panel; it shows only while one runs.
    auto* panel = new QLabel;
    panel->setObjectName(QStringLiteral("StatusBar1_6"));
    main->statusBar()->addWidget(panel, 1);
    main->statusBar()->setSizeGripEnabled(false);
    main->statusBar()->setVisible(false);

    auto* chart = new QPushButton(q(Txt::ChartButton), f1.Panel2);
    chart->setObjectName(QStringLiteral("Button_LinkChart"));
    chart->setGeometry(656, 8, 45, 25);
    connect(chart, &QPushButton::clicked, this, [this] { guarded([this] { LinkChartClick(); }); });

    // Stop Capture is offered while a capture runs (a failed one has ended by itself).
    connect(f1.FIle_M, &QMenu::aboutToShow, this, [this] { updateCaptureItems(); });
    f1.Memo_Rec->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(f1.Memo_Rec, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { guarded([&] { receiveMenu(at); }); });
    updateCaptureItems();
}

void Shell::receiveMenu(const QPoint& at) {
    auto* memo = windows_->Form1->ui().Memo_Rec;
    const bool en = host_->englishMode();
    auto q = [en](Txt id) { return qtText(id, en); };
    std::unique_ptr<QMenu> menu(memo->createStandardContextMenu());
    menu->addSeparator();
    ReceiveView view = station_->terminal.monitor().view();
    QAction* stamps = menu->addAction(q(Txt::MenuTimestamps));
    stamps->setObjectName(QStringLiteral("ReceiveTimestamps"));
    stamps->setCheckable(true);
    stamps->setChecked(view.timestamps);
    QAction* packets = menu->addAction(q(Txt::MenuPackets));
    packets->setObjectName(QStringLiteral("ReceivePackets"));
    packets->setCheckable(true);
    packets->setChecked(view.packets);
    QAction* gap = menu->addAction(q(Txt::MenuPacketGap));
    gap->setObjectName(QStringLiteral("ReceivePacketGap"));
    QAction* chosen = menu->exec(memo->mapToGlobal(at));
    if (chosen == stamps) {
        view.timestamps = !view.timestamps;
    } else if (chosen == packets) {
        view.packets = !view.packets;
    } else if (chosen == gap) {
        bool ok = false;
        const int ms = QInputDialog::getInt(
            memo, q(Txt::MenuPacketGap).remove(QStringLiteral("...")), q(Txt::PacketGapPrompt),
            static_cast<int>(view.gap.count()), 1, 60'000, 1, &ok);
        if (!ok) return;
        view.gap = std::chrono::milliseconds(ms);
    } else {
        return;
    }
    setReceiveView(view);
}

void Shell::setReceiveView(const ReceiveView& view) {
    ReceiveMonitor& monitor = station_->terminal.monitor();
    if (!(monitor.view() == view)) saveReceiveView(view, settingsFile_);
    monitor.setView(view);
    if (view.timestamps || view.packets)
        arrivals_.start();
    else
        arrivals_.stop();
}

void Shell::useSettingsFile(const QString& file) {
    settingsFile_ = file;
    remembering_ = true;
    station_->terminal.monitor().setView(loadReceiveView(file));
    setReceiveView(station_->terminal.monitor().view());
    applyRemembered(loadRemembered(file));
}

void Shell::applyRemembered(const Remembered& r) {
    namespace f1 = ctl::form1;
    if (r.receiveHex) host_->setChecked(f1::Check_RecHex, *r.receiveHex);
    if (r.autoClear) host_->setChecked(f1::Check_AutoClr, *r.autoClear);
    if (r.sendHex) host_->setChecked(f1::Check_TrttHex, *r.sendHex);
    if (r.period) host_->setText(f1::Edit_TrttPerio, *r.period);
    // A port that is not there now leaves the dialog and the probe as they are.
    PortLink& link = station_->link;
    if (const int row = link.table().rowOf(r.portKey); row > 0) {
        using namespace ctl::serial_form;
        host_->setIndex(Comb_ComNo, row - 1);
        if (r.baudIndex) host_->setIndex(ComboBaudRate, *r.baudIndex);
        if (r.parityIndex) host_->setIndex(ComboParity, *r.parityIndex);
        link.preferPort(row, static_cast<std::uint8_t>(r.baudIndex.value_or(1)),
                        static_cast<std::uint8_t>(r.parityIndex.value_or(0)));
    }
    // A place off every screen (a monitor no longer there) is not taken.
    for (QWidget* w : windows_->creationOrder()) {
        const auto at = r.positions.find(w->objectName().toStdString());
        if (at != r.positions.end() && QGuiApplication::screenAt(at->second)) w->move(at->second);
    }
}

Remembered Shell::remembered() const {
    namespace f1 = ctl::form1;
    Remembered r = lastPort_;
    r.english = host_->englishMode();
    r.receiveHex = host_->checked(f1::Check_RecHex);
    r.autoClear = host_->checked(f1::Check_AutoClr);
    r.sendHex = host_->checked(f1::Check_TrttHex);
    r.period = host_->text(f1::Edit_TrttPerio);
    for (const QWidget* w : {static_cast<const QWidget*>(windows_->Form1.get()),
                             static_cast<const QWidget*>(windows_->Serial_Form.get()),
                             static_cast<const QWidget*>(windows_->FormTest.get())})
        r.positions[w->objectName().toStdString()] = w->pos();
    return r;
}

void Shell::watchDevices(PortTable& table, DeviceSource& source) {
    watch_ = std::make_unique<PortWatch>(*host_, station_->link, table, source);
    for (const int fd : watch_->fds()) {
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this,
                [this] { guarded([this] { watch_->onReadable(); }); });
    }
}

void Shell::updateCaptureItems() {
    auto* main = windows_->Form1.get();
    const bool running = station_->terminal.capture().running();
    if (auto* a = main->findChild<QAction*>(QStringLiteral("FileStopCapture")))
        a->setEnabled(running);
}

void Shell::FileCaptureClick() {
    auto* main = windows_->Form1.get();
    const bool en = host_->englishMode();
    auto q = [en](Txt id) { return qtText(id, en); };
    const QString raw =
        QFileDialog::getSaveFileName(main, q(Txt::MenuCaptureToFile).remove(QStringLiteral("...")),
                                     QString(), QStringLiteral("*.bin *.raw;;*"));
    if (raw.isEmpty()) return;
    const QString log = raw + QStringLiteral(".log");
    const auto answer =
        QMessageBox::question(main, QCoreApplication::applicationName(),
                              q(Txt::CaptureAskLog).replace(QStringLiteral("%1"), log));
    station_->terminal.capture().start(raw.toStdString(),
                                       answer == QMessageBox::Yes ? log.toStdString() : "");
    updateCaptureItems();
}

void Shell::FileStopCaptureClick() {
    station_->terminal.capture().stop();
    updateCaptureItems();
}

void Shell::LinkChartClick() {
    if (!chart_) {
        chart_ = std::make_unique<LinkChart>(host_->englishMode());
        chart_->onExport = [this] {
            guarded([this] {
                const QString path = QFileDialog::getSaveFileName(chart_.get(), QString(),
                                                                  QStringLiteral("link-test.csv"),
                                                                  QStringLiteral("CSV (*.csv)"));
                if (!path.isEmpty()) exportCsv(path);
            });
        };
    }
    chart_->setRecords(station_->terminal.test().records());
    chart_->show();
    chart_->raise();
}

bool Shell::exportCsv(const QString& path) {
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    if (out) writePacketCsv(out, station_->terminal.test().records());
    out.close();
    if (out) return true;
    host_->message(Msg::CsvWriteFailed, path.toStdString());
    return false;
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
    if (remembering_) saveRemembered(remembered(), settingsFile_);
    exitProcess(1);
}

}  // namespace srdo

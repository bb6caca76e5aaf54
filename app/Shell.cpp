#include "app/Shell.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QToolButton>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <variant>

#include "app/ClickPanel.h"
#include "app/ReceiveSettings.h"
#include "production/OutcomeText.h"
#include "production/Profile.h"
#include "ui_Form1.h"

namespace srdo {

namespace {

// A menu item's text as a dialog's title: without its mnemonic and dots.
QString dialogTitle(Txt item, bool english) {
    return qtText(item, english)
        .remove(QRegularExpression(QStringLiteral("\\(&.\\)")))
        .remove(QStringLiteral("..."));
}

}  // namespace

Shell::Shell(bool english, SerialPort& port, PortTable& table)
    : exitProcess([](int status) { std::exit(status); }),
      table_(table),
      windows_(std::make_unique<Windows>()),
      host_(std::make_unique<QtHost>(*windows_, english)),
      station_(std::make_unique<Station>(*host_, port, table)) {
    // Every handler runs through guarded(), which then looks at what the port is
    // watched for: a tick or a click may have sent a request or switched the poll.
    host_->onTick = [this](TimerId id) {
        guarded([&] {
            station_->onTimer(id);
            if (id == TimerId::ReceivePoll) restQuietPoll();
        });
    };
    portHoldOff_.setSingleShot(true);
    portHoldOff_.setTimerType(Qt::PreciseTimer);
    connect(&portHoldOff_, &QTimer::timeout, this, [this] { watchPort(); });
    // A closed descriptor is never watched; its number may come back for another port.
    portClosed_ = station_->link().closed.connect([this] { dropPortNotifier(); });
    for (QWidget* w : windows_->creationOrder()) w->installEventFilter(this);
    addCaptureAndChart();
    addProductionItems();
    wire();
    host_->setTimer(TimerId::UnlockWindow, true);
    setReceiveView(loadReceiveView());
    const QSignalBlocker quiet(verifyItem_);
    verifyItem_->setChecked(loadVerifyAfterWrite());
    // The port that was open last, with its line settings, is what a later run starts from.
    lastPortKept_ = station_->link().closed.connect([this] {
        const PortLink& link = station_->link();
        const PortEntry* e = link.table().entry(link.PortNumber());
        if (!e || e->path.empty() || e->path == forgotten_) return;
        lastPort_.portKey = e->key();
        lastPort_.baudIndex = link.BaudIndex();
        lastPort_.parityIndex = link.ParityIndex();
    });
}

Shell::~Shell() {
    ending_ = true;
    portHoldOff_.stop();
    watch_.reset();
    chart_.reset();
    batch_.reset();
    verifyDone_.reset();
    verifyBegun_.reset();
    verifyProgress_.reset();
    verify_.reset();
    portClosed_.reset();
    lastPortKept_.reset();
    delete portNotifier_;
    for (QWidget* w : windows_->creationOrder()) w->removeEventFilter(this);
    station_.reset();
    host_.reset();
    windows_.reset();
}

Shell::PortInterest Shell::portInterest() const {
    if (ending_ || !station_ || station_->link().Descriptor() < 0) return PortInterest::None;
    if (station_->radio().awaitingReply()) return PortInterest::Reply;
    // CollectArrivals reads only while the receive poll runs; then nothing else owns the
    // line.
    // A resting poll is woken by the port.
    if (host_->timerResting(TimerId::ReceivePoll) ||
        (arrivalReads_ && host_->timerOn(TimerId::ReceivePoll)))
        return PortInterest::Arrivals;
    return PortInterest::None;
}

void Shell::restQuietPoll() {
    // A quiet line costs nothing: the receive poll rests and the port is watched; the
    // first byte (or the device going) wakes it, and it ticks on in its own rhythm.
    // Only a port with a descriptor to watch can wake it.
    if (station_->terminal().monitor().quiet() && station_->link().Descriptor() >= 0 &&
        !station_->radio().awaitingReply())
        host_->restTimer(TimerId::ReceivePoll);
}

void Shell::dropPortNotifier() {
    if (!portNotifier_) return;
    portNotifier_->setEnabled(false);
    portNotifier_->deleteLater();
    portNotifier_ = nullptr;
}

void Shell::watchPort() {
    // Someone counts quiet polls again (a link test started): the poll ticks.
    if (host_->timerResting(TimerId::ReceivePoll) && !station_->terminal().monitor().quiet())
        host_->wakeTimer(TimerId::ReceivePoll);
    if (portInterest() == PortInterest::None) {
        if (portNotifier_) portNotifier_->setEnabled(false);
        return;
    }
    const int fd = station_->link().Descriptor();
    if (portNotifier_ && portNotifier_->socket() != fd) dropPortNotifier();
    if (!portNotifier_) {
        portNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(portNotifier_, &QSocketNotifier::activated, this, [this] { portReadable(); });
    }
    portNotifier_->setEnabled(!portHoldOff_.isActive());
}

void Shell::portReadable() {
    // Level-triggered: off until the bytes are taken or the hold-off has passed.
    if (portNotifier_) portNotifier_->setEnabled(false);
    std::chrono::microseconds wait{0};
    switch (portInterest()) {
        case PortInterest::Reply:
            guarded([&] { station_->radio().onReadable(); });
            wait = station_->radio().replyWait();  // the rest of a partial reply
            break;
        case PortInterest::Arrivals:
            // A stream is read at most every kArrivalPoll, as the arrival times are
            // kept; a quiet line costs nothing.
            host_->wakeTimer(TimerId::ReceivePoll);
            if (arrivalReads_) guarded([&] { station_->terminal().monitor().CollectArrivals(); });
            wait = kArrivalPoll;
            break;
        case PortInterest::None:
            break;
    }
    if (wait.count() > 0)
        portHoldOff_.start(static_cast<int>((wait.count() + 999) / 1000));  // whole ms, up
    watchPort();
}

void Shell::guarded(const std::function<void()>& fn) {
    QString what;
    try {
        fn();
        watchPort();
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
    on(f1.Speed_W, &QToolButton::clicked, [this] { writeClick(); });
    on(f1.FileWrite, &QAction::triggered, [this] { writeClick(); });
    on(f1.Speed_O, &QToolButton::clicked, [&st] { st.portDialog().Speed_OClick(); });
    on(f1.Seri_O_M, &QAction::triggered, [&st] { st.portDialog().Seri_O_MClick(); });
    on(f1.Speed_C, &QToolButton::clicked, [&st] { st.link().closeByUser(); });
    on(f1.Seri_C_M, &QAction::triggered, [&st] { st.link().closeByUser(); });
    on(f1.BitBtn1, &QPushButton::clicked, [this] { Help_A_MClick(); });
    on(f1.Help_A_M, &QAction::triggered, [this] { Help_A_MClick(); });
    on(f1.Test_M, &QAction::triggered, [this] { Test_MClick(); });
    on(f1.Speed_E, &QToolButton::clicked, [this] { ExitSequence(); });
    on(f1.FileExit, &QAction::triggered, [this] { ExitSequence(); });
    windows_->Form1->onClose = [this] { ExitSequence(); };
    on(f1.SpeedButton1, &QToolButton::clicked, [this] { SpeedButton1Click(); });
    on(f1.SpeedButton2, &QToolButton::clicked, [&st] { st.unlockGesture().revealNow(); });
    on(f1.Panel10, &ClickPanel::clicked, [&st] { st.unlockGesture().revealClick(); });
    on(f1.Panel11, &ClickPanel::clicked, [&st] { st.unlockGesture().armClick(); });

    // Data terminal. A check box's handler runs on every change of its state, also
    // when code sets it.
    on(f1.Button1, &QPushButton::clicked, [&st] { st.terminal().toggleDisplayPause(); });
    on(f1.Button_ClrRecMemo, &QPushButton::clicked, [&st] { st.terminal().clearReceiveText(); });
    on(f1.Button3, &QPushButton::clicked, [&st] { st.terminal().resetCounts(); });
    on(f1.Button_ManulTrtt, &QPushButton::clicked, [&st] { st.terminal().sendOnce(); });
    on(f1.Button_ClrTrttMemo, &QPushButton::clicked, [&st] { st.terminal().clearSendText(); });
    on(f1.Check_AutoTrtt, &QCheckBox::toggled,
       [&st] { st.terminalPresenter().Check_AutoTrttClick(); });
    // The period is taken when the field is left or Enter pressed, not at each key.
    on(f1.Edit_TrttPerio, &QLineEdit::editingFinished,
       [&st] { st.terminalPresenter().Edit_TrttPerioExit(); });
    on(f1.PanelTrttTest, &ClickPanel::clicked, [this, &st] {
        st.terminal().toggleErrorRateRun();
        // A new run starts the chart afresh.
        if (chart_ && host_->lowered(ctl::form1::PanelTrttTest))
            chart_->setRecords(st.terminal().test().records());
    });
    chartFeed_ = st.terminal().test().packetJudged.connect([this](const PacketRecord& r) {
        if (chart_) chart_->add(r);
    });

    // Port settings dialog.
    auto* sf = windows_->Serial_Form.get();
    on(sf->findChild<QPushButton*>("Button1"), &QPushButton::clicked,
       [&st] { st.portDialog().Button1Click(); });
    on(sf->findChild<QPushButton*>("Button2"), &QPushButton::clicked,
       [&st] { st.portDialog().Button2Click(); });
    on(sf->findChild<QPushButton*>("Button_NetPort"), &QPushButton::clicked,
       [this] { NetPortClick(); });

    // Register test window.
    const std::pair<const char*, void (RegisterPresenter::*)()> registerButtons[] = {
        {"Button1", &RegisterPresenter::Button1Click},
        {"Button2", &RegisterPresenter::Button2Click},
        {"Button3", &RegisterPresenter::Button3Click},
        {"Button4", &RegisterPresenter::Button4Click},
        {"Button5", &RegisterPresenter::Button5Click},
        {"Button6", &RegisterPresenter::Button6Click},
    };
    for (const auto& [name, handler] : registerButtons)
        on(windows_->FormTest->findChild<QPushButton*>(name), &QPushButton::clicked,
           [&st, h = handler] { st.registerClick(h); });
}

void Shell::NetPortClick() {
    // One at a time; one that was closed is on its way out.
    if (netPort_ && netPort_->isVisible()) {
        netPort_->raise();
        netPort_->activateWindow();
        return;
    }
    netPort_ = new NetPortDialog(windows_->Serial_Form.get(), host_->englishMode());
    netPort_->setAttribute(Qt::WA_DeleteOnClose);
    netPort_->onOk = [this](const NetPortChoice& c) {
        bool listed = false;
        guarded([&] { listed = station_->portDialog().addNetPortClick(table_, c); });
        return listed;
    };
    netPort_->show();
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

void Shell::addProductionItems() {
    MainWindow* main = windows_->Form1.get();
    auto& f1 = main->ui();
    auto item = [this, main](QMenu* menu, QAction* before, Txt t, const char* name,
                             std::function<void()> fn) {
        auto* a = new QAction(qtText(t, host_->englishMode()), main);
        a->setObjectName(QString::fromLatin1(name));
        if (before)
            menu->insertAction(before, a);
        else
            menu->addAction(a);
        connect(a, &QAction::triggered, this, [this, fn = std::move(fn)] { guarded(fn); });
        return a;
    };
    item(f1.FIle_M, f1.FileExit, Txt::MenuSaveProfile, "FileSaveProfile",
         [this] { FileSaveProfileClick(); });
    item(f1.FIle_M, f1.FileExit, Txt::MenuLoadProfile, "FileLoadProfile",
         [this] { FileLoadProfileClick(); });
    f1.FIle_M->insertSeparator(f1.FileExit);

    // The Edit menu holds the port items; these follow them.
    QMenu* edit = f1.Seri_M;
    edit->addSeparator();
    verifyItem_ = item(edit, nullptr, Txt::MenuVerifyAfterWrite, "EditVerifyAfterWrite", [] {});
    verifyItem_->setCheckable(true);
    connect(verifyItem_, &QAction::toggled, this,
            [this](bool on) { saveVerifyAfterWrite(on, settingsFile_); });
    item(edit, nullptr, Txt::MenuBatch, "EditBatch", [this] { EditBatchClick(); });

    Station& st = *station_;
    verify_ = std::make_unique<WriteJob>(*host_, st.link(), st.radio());
    // A verified write says nothing of its own success (writeClick): the read-back
    // waits only while some other box is open.
    verify_->startReadBackWhen([] { return QApplication::activeModalWidget() == nullptr; });
    verifyBegun_ =
        verify_->readBackBegun.connect([this](bool searching) { showReadBack(searching); });
    verifyDone_ = verify_->done.connect([this](const WriteResult& r) {
        verifyProgress_.reset();
        station_->exchange().RestoreDataTimers();
        host_->hideWindow(Win::Form_Progress);
        if (!r.readBack) return;
        // The form shows what the radio holds now, not what was sent to it.
        if (r.readBack->ok()) station_->parameters().showRadioParams();
        const auto said = writeMessages(r, host_->englishMode());
        for (const auto& m : said) host_->message(m.id, m.arg);
        if (r.ok()) host_->message(Msg::VerifyCorrect);
    });
}

void Shell::showReadBack(bool searching) {
    const bool en = host_->englishMode();
    host_->setText(ctl::progress::Window, text(Txt::VerifyCaption, en));
    host_->setText(ctl::progress::Label1,
                   text(searching ? Txt::RecoveryLabel : Txt::VerifyLabel, en));
    verifyProgress_ = station_->radio().progress.connect([this](const RadioProgress& p) {
        if (p.begun) host_->setMaximum(ctl::progress::ProgressBar1, p.maximum);
        host_->setPosition(ctl::progress::ProgressBar1, p.position);
    });
    host_->showWindow(Win::Form_Progress);
}

void Shell::writeClick() {
    Station& st = *station_;
    const bool verify = verifyAfterWrite() && !st.radio().running();
    if (verify) {
        const RadioCodec::Snapshot snap = st.writeSet();
        if (!snap.problem) verify_->verifyNextWrite(snap.values);
    }
    // One outcome: the read-back's, so the write's own "Write correct!" stays unsaid.
    st.Speed_WClick(verify);
    // A write that was refused or did not start is not read back later.
    if (verify && !st.radio().running() && !verify_->readingBack()) verify_->cancel();
}

void Shell::setVerifyAfterWrite(bool on) {
    verifyItem_->setChecked(on);
}

bool Shell::verifyAfterWrite() const {
    return verifyItem_->isChecked();
}

void Shell::FileSaveProfileClick() {
    const bool en = host_->englishMode();
    const QString path = QFileDialog::getSaveFileName(
        windows_->Form1.get(), dialogTitle(Txt::MenuSaveProfile, en),
        QStringLiteral("profile.json"), qtText(Txt::ProfileFilter, en));
    if (!path.isEmpty()) saveProfileTo(path);
}

void Shell::FileLoadProfileClick() {
    const bool en = host_->englishMode();
    const QString path =
        QFileDialog::getOpenFileName(windows_->Form1.get(), dialogTitle(Txt::MenuLoadProfile, en),
                                     QString(), qtText(Txt::ProfileFilter, en));
    if (!path.isEmpty()) loadProfileFrom(path);
}

bool Shell::saveProfileTo(const QString& path) {
    Station& st = *station_;
    // The values a write would send, but the ID (no part of a profile); a field a write
    // could not send is named instead.
    const WriteChoice chosen = st.parameters().chosen();
    for (int step : {2, 0, 3}) {  // channel, air rate, serial settings
        if (auto problem = st.codec().WriteValueProblem(step, chosen)) {
            host_->message(*problem);
            return false;
        }
    }
    namespace f = ctl::form1;
    const int airRate = host_->index(f::ComboAirBaud);
    if (airRate < 0) {  // a code the list has no row for, as a read reported it
        host_->message(Msg::InvalidAirRate);
        return false;
    }
    Profile p;
    p.channel = static_cast<std::uint8_t>(host_->index(f::ComboChnn) + 1);
    p.airRate = static_cast<std::uint8_t>(airRate);
    p.serialBaud = static_cast<std::uint8_t>(host_->index(f::ComboRadioSerBaud));
    p.serialParity = static_cast<std::uint8_t>(host_->index(f::ComboRadioParity));
    // The model of the radio read last, when one was read.
    if (KnownModelCode(st.lastModelCode())) p.model = st.lastModelCode();
    if (auto e = saveProfile(path.toStdString(), p)) {
        host_->message(Msg::ProfileProblem, profileErrorArg(*e, host_->englishMode()));
        return false;
    }
    return true;
}

bool Shell::loadProfileFrom(const QString& path) {
    Station& st = *station_;
    const bool en = host_->englishMode();
    auto loaded = loadProfile(path.toStdString());
    if (auto* e = std::get_if<ProfileError>(&loaded)) {
        host_->message(Msg::ProfileProblem, profileErrorArg(*e, en));
        return false;
    }
    const Profile& p = std::get<Profile>(loaded);
    // Against the radio read last: a profile for another model fills nothing.
    const std::uint8_t model = st.lastModelCode();
    if (KnownModelCode(model)) {
        if (auto e = checkModel(p, path.toStdString(), model)) {
            host_->message(Msg::ProfileProblem, profileErrorArg(*e, en));
            return false;
        }
    }
    namespace f = ctl::form1;
    host_->setIndex(f::ComboChnn, p.channel - 1);
    host_->setIndex(f::ComboAirBaud, p.airRate);
    host_->setIndex(f::ComboRadioSerBaud, p.serialBaud);
    host_->setIndex(f::ComboRadioParity, p.serialParity);
    return true;
}

void Shell::EditBatchClick() {
    if (!batch_) {
        batch_ = std::make_unique<BatchWindow>(host_->englishMode());
        batch_->say = [this](Msg id, const std::string& arg, const std::vector<std::string>& why) {
            host_->messageWithDetail(id, arg, why);
        };
        batch_->ports = [this] {
            // Every row of the port table but the one this window holds open.
            const Station& st = *station_;
            std::vector<ScanPort> ports;
            for (int n = 1; n <= 8; ++n) {
                const std::string dev = st.link().table().device(n);
                if (dev.empty()) continue;
                if (st.link().PortHandleValid() && st.link().PortNumber() == n) continue;
                ports.push_back(ScanPort{dev, n});
            }
            return ports;
        };
        batch_->heldByMain = [this]() -> std::optional<ScanPort> {
            const PortLink& link = station_->link();
            if (!link.PortHandleValid()) return std::nullopt;
            const std::string dev = link.table().device(link.PortNumber());
            if (dev.empty()) return std::nullopt;  // COM9, the dialog's empty row
            return ScanPort{dev, link.PortNumber()};
        };
        batch_->ended = [this] {
            if (exitAfterBatch_) ExitSequence();
        };
        batch_->setFields(batchFields_);
    }
    batch_->show();
    batch_->raise();
}

void Shell::receiveMenu(const QPoint& at) {
    auto* memo = windows_->Form1->ui().Memo_Rec;
    const bool en = host_->englishMode();
    auto q = [en](Txt id) { return qtText(id, en); };
    host_->flushMemos();  // Copy and Select All take everything received so far
    std::unique_ptr<QMenu> menu(memo->createStandardContextMenu());
    menu->addSeparator();
    ReceiveView view = station_->terminal().monitor().view();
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
    ReceiveMonitor& monitor = station_->terminal().monitor();
    if (!(monitor.view() == view)) saveReceiveView(view, settingsFile_);
    monitor.setView(view);
    arrivalReads_ = view.timestamps || view.packets;
    watchPort();
}

void Shell::useSettingsFile(const QString& file) {
    settingsFile_ = file;
    {
        const QSignalBlocker quiet(verifyItem_);
        verifyItem_->setChecked(loadVerifyAfterWrite(file));
    }
    remembering_ = true;
    station_->terminal().monitor().setView(loadReceiveView(file));
    setReceiveView(station_->terminal().monitor().view());
    applyRemembered(loadRemembered(file));
}

void Shell::applyRemembered(const Remembered& r) {
    namespace f1 = ctl::form1;
    if (r.receiveHex) host_->setChecked(f1::Check_RecHex, *r.receiveHex);
    if (r.autoClear) host_->setChecked(f1::Check_AutoClr, *r.autoClear);
    if (r.sendHex) host_->setChecked(f1::Check_TrttHex, *r.sendHex);
    if (r.period) station_->terminal().sender().setPeriod(*r.period);
    // The network ports added in earlier runs come after the --port paths.
    if (r.netPorts)
        for (const std::string& address : *r.netPorts)
            station_->portDialog().listPort(table_, address);
    // A port that is not there now leaves the dialog and the probe as they are.
    PortLink& link = station_->link();
    if (const int row = link.table().rowOf(r.portKey); row > 0) {
        using namespace ctl::serial_form;
        host_->setIndex(Comb_ComNo, row - 1);
        if (r.baudIndex) host_->setIndex(ComboBaudRate, *r.baudIndex);
        if (r.parityIndex) host_->setIndex(ComboParity, *r.parityIndex);
        link.preferPort(row, LineChoice(static_cast<std::uint8_t>(r.baudIndex.value_or(1)),
                                        static_cast<std::uint8_t>(r.parityIndex.value_or(0))));
    }
    // A place on a screen that is smaller now, or no longer there, is moved onto the
    // screen there is: the window lies whole on it.
    for (QWidget* w : windows_->creationOrder()) {
        const auto at = r.positions.find(w->objectName().toStdString());
        if (at != r.positions.end()) placeOnScreen(w, at->second);
    }
    batchFields_ = {r.batchProfile.value_or(""), r.batchNextId.value_or(""),
                    r.batchReport.value_or("")};
    if (batch_) batch_->setFields(batchFields_);
}

Remembered Shell::remembered() const {
    namespace f1 = ctl::form1;
    Remembered r = lastPort_;
    r.netPorts = table_.added();
    r.english = host_->englishMode();
    r.receiveHex = host_->checked(f1::Check_RecHex);
    r.autoClear = host_->checked(f1::Check_AutoClr);
    r.sendHex = host_->checked(f1::Check_TrttHex);
    // The period in force, not a text in the field that is none.
    if (const std::int32_t ms = station_->terminal().sender().periodMs(); ms >= 0)
        r.period = std::to_string(ms);
    for (const QWidget* w : {static_cast<const QWidget*>(windows_->Form1.get()),
                             static_cast<const QWidget*>(windows_->Serial_Form.get()),
                             static_cast<const QWidget*>(windows_->FormTest.get())})
        r.positions[w->objectName().toStdString()] = w->pos();
    const BatchWindow::Fields batch = batch_ ? batch_->fields() : batchFields_;
    r.batchProfile = batch.profile;
    r.batchNextId = batch.nextId;
    r.batchReport = batch.report;
    return r;
}

void Shell::watchDevices(PortTable& table, DeviceSource& source) {
    watch_ = std::make_unique<PortWatch>(*host_, station_->link(), table, source);
    station_->linkPresenter().watch(*watch_);
    for (const int fd : watch_->fds()) {
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this,
                [this] { guarded([this] { watch_->onReadable(); }); });
    }
}

void Shell::updateCaptureItems() {
    auto* main = windows_->Form1.get();
    const bool running = station_->terminal().capture().running();
    if (auto* a = main->findChild<QAction*>(QStringLiteral("FileStopCapture")))
        a->setEnabled(running);
}

void Shell::FileCaptureClick() {
    auto* main = windows_->Form1.get();
    const bool en = host_->englishMode();
    auto q = [en](Txt id) { return qtText(id, en); };
    const QString raw = QFileDialog::getSaveFileName(main, dialogTitle(Txt::MenuCaptureToFile, en),
                                                     QString(), QStringLiteral("*.bin *.raw;;*"));
    if (raw.isEmpty()) return;
    const QString log = raw + QStringLiteral(".log");
    const auto answer =
        QMessageBox::question(main, QCoreApplication::applicationName(),
                              q(Txt::CaptureAskLog).replace(QStringLiteral("%1"), log));
    station_->terminal().capture().start(raw.toStdString(),
                                         answer == QMessageBox::Yes ? log.toStdString() : "");
    updateCaptureItems();
}

void Shell::FileStopCaptureClick() {
    station_->terminal().capture().stop();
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
    chart_->setRecords(station_->terminal().test().records());
    chart_->show();
    chart_->raise();
}

bool Shell::exportCsv(const QString& path) {
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    if (out) writePacketCsv(out, station_->terminal().test().records());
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
    // Never with an ID in flight: a batch that runs is stopped first and the program ends
    // once its radio in progress is finished and recorded, or it keeps running and the
    // program with it.
    if (batch_ && batch_->running()) {
        batch_->show();
        batch_->raise();
        if (!batch_->stopping() && batch_->askStop() == BatchWindow::StopAnswer::KeepRunning)
            return;
        // The run may have ended by itself while the question was open.
        if (batch_->running()) {
            exitAfterBatch_ = true;
            batch_->stopClick();
            return;  // the run's end comes back here
        }
    }
    exitAfterBatch_ = false;
    station_->ExitSequence();
    if (remembering_) saveRemembered(remembered(), settingsFile_);
    exitProcess(1);
}

}  // namespace srdo

/*
 * Drives one batch run at a time from the window. Start checks the fields, builds a BatchRun,
 * subscribes to its signals and starts the timer; each tick advances the run, whose signals redraw
 * the port lines and append table rows. When the run reports it is done, finish() takes it down
 * and frees the fields again. A non-null run_ is what marks a run as going on, so code after a
 * nested event loop or a tick must expect it to be gone.
 */
#include "app/BatchWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <variant>

#include "app/BatchPresenter.h"
#include "app/QtHost.h"
#include "serial/UdevDevices.h"

namespace srdo {

namespace {

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

BatchWindow::BatchWindow(bool english)
    : english_(english),
      profile_(new QLineEdit),
      nextId_(new QLineEdit),
      report_(new QLineEdit),
      profileBrowse_(new QPushButton(qtText(Txt::BatchBrowse, english))),
      reportBrowse_(new QPushButton(qtText(Txt::BatchBrowse, english))),
      start_(new QPushButton(qtText(Txt::BatchStart, english))),
      stop_(new QPushButton(qtText(Txt::BatchStop, english))),
      states_(new QLabel),
      summary_(new QLabel),
      table_(new QTableWidget(0, static_cast<int>(batchColumns(english).size()))) {
    setObjectName(QStringLiteral("BatchWindow"));
    setWindowTitle(qtText(Txt::BatchTitle, english));
    profile_->setObjectName(QStringLiteral("BatchProfile"));
    profileBrowse_->setObjectName(QStringLiteral("BatchProfileBrowse"));
    nextId_->setObjectName(QStringLiteral("BatchNextId"));
    // Six digits as typed; "none left" only as the window writes it.
    nextId_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), nextId_));
    report_->setObjectName(QStringLiteral("BatchReport"));
    reportBrowse_->setObjectName(QStringLiteral("BatchReportBrowse"));
    start_->setObjectName(QStringLiteral("BatchStart"));
    stop_->setObjectName(QStringLiteral("BatchStop"));
    stop_->setEnabled(false);
    states_->setObjectName(QStringLiteral("BatchStates"));
    summary_->setObjectName(QStringLiteral("BatchSummary"));
    table_->setObjectName(QStringLiteral("BatchTable"));

    std::vector<QWidget*> order;  // the focus moves as a user reads the window
    // The outer lambda borrows order and is used only inside the constructor. The click handler
    // outlives it, so it captures field and save by value.
    auto withBrowse = [this, &order](QLineEdit* field, QPushButton* browse, bool save) {
        auto* row = new QHBoxLayout;
        order.push_back(field);
        order.push_back(browse);
        row->addWidget(field, 1);
        row->addWidget(browse);
        connect(browse, &QPushButton::clicked, this,
                [this, field, save] { this->browse(field, save); });
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(qtText(Txt::BatchProfile, english), withBrowse(profile_, profileBrowse_, false));
    // The withBrowse calls append to order as the rows are built, so this push has to stay between
    // them for the focus to follow the rows.
    order.push_back(nextId_);
    form->addRow(qtText(Txt::BatchNextId, english), nextId_);
    form->addRow(qtText(Txt::BatchReport, english), withBrowse(report_, reportBrowse_, true));
    order.insert(order.end(), {start_, stop_, table_});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addStretch(1);
    buttons->addWidget(summary_);

    QStringList heads;
    for (const std::string& h : batchColumns(english)) heads << q(h);
    table_->setHorizontalHeaderLabels(heads);
    // Every column as wide as what it holds; the result takes the rest.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(states_);
    layout->addWidget(table_, 1);
    resize(960, 440);
    // The widgets were created without a parent. setTabOrder needs both in the same window, so it
    // comes after the layout has adopted them.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    profile_->setFocus();

    // Ctrl+W closes the window as its title bar does (with the question while a run goes on).
    auto* closeKey = new QShortcut(QKeySequence::Close, this);
    connect(closeKey, &QShortcut::activated, this, [this] { close(); });
    connect(start_, &QPushButton::clicked, this, [this] { startClick(); });
    connect(stop_, &QPushButton::clicked, this, [this] { stopClick(); });
    ticks_.setTimerType(Qt::PreciseTimer);
    ticks_.setInterval(RadioUnit::kTickMs);
    connect(&ticks_, &QTimer::timeout, this, [this] { tick(); });
}

// The run is destroyed only after its own tick() has returned, never from within one of its
// signals. This also runs while the question of askStop() is open, so a run can end under it.
void BatchWindow::tick() {
    if (!run_) return;
    run_->tick();
    if (run_ && run_->done()) finish();
}

// Nothing may call back into a half-destroyed window: first the timer, then the handlers that
// capture this, then the run. The run goes before devices_, to which it was given a plain pointer.
BatchWindow::~BatchWindow() {
    ticks_.stop();
    subs_.clear();
    run_.reset();
}

void BatchWindow::browse(QLineEdit* field, bool save) {
    const QString filter =
        save ? QStringLiteral("CSV (*.csv)") : qtText(Txt::ProfileFilter, english_);
    // An existing report can be picked without an overwrite question, as choosing a file here only
    // fills in the field. A cancelled dialog gives an empty path and leaves the field alone.
    const QString path =
        save ? QFileDialog::getSaveFileName(this, QString(), field->text(), filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite)
             : QFileDialog::getOpenFileName(this, QString(), field->text(), filter);
    if (!path.isEmpty()) field->setText(path);
}

void BatchWindow::refuse(Msg id, const std::string& arg, const std::vector<std::string>& detail) {
    if (say) say(id, arg, detail);
}

// Checks go from profile to next ID to ports, and the first failure is the one reported. Up to the
// creation of run_ a refusal leaves the window's state untouched, so the user can correct the
// field and press Start again.
bool BatchWindow::startClick() {
    if (run_) return false;
    const std::string path = profile_->text().toStdString();
    auto loaded = loadProfile(path);
    if (auto* e = std::get_if<ProfileError>(&loaded)) {
        refuse(Msg::ProfileProblem, profileErrorArg(*e, english_));
        return false;
    }
    const NextIdChoice next = readNextIdField(nextId_->text().toStdString(), english_);
    if (next.noneLeft) {
        refuse(Msg::BatchProblem, batchProblemText({.noIdsLeft = true, .report = {}}, english_));
        return false;
    }
    if (!next.id) {
        refuse(Msg::BatchProblem, std::string(text(Txt::BatchBadId, english_)));
        return false;
    }
    BatchConfig config;
    config.profile = std::get<Profile>(loaded);
    config.profilePath = path;
    config.idFrom = *next.id;
    config.reportPath = report_->text().toStdString();
    // An unset ports callback counts as no devices and ends in the NoIdlePort message below.
    config.ports = ports ? ports() : std::vector<ScanPort>{};
    config.makePort = makePort;
    const std::optional<ScanPort> held = heldByMain ? heldByMain() : std::nullopt;
    if (config.ports.empty()) {
        // Not a word about a port left out: the one the main window holds is named.
        std::vector<std::string> why;
        if (held) why.push_back(heldByMainLine(*held, english_));
        refuse(Msg::NoIdlePort, {}, why);
        return false;
    }
    // Made at the first start and kept for later runs; the window owns it, the run only borrows
    // it.
    if (!devices_) devices_ = std::make_unique<UdevDevices>();
    config.devices = devices_.get();
    run_ = std::make_unique<BatchRun>(config);
    held_ = held;
    // The handlers are connected before start(), so that a signal raised while starting is not
    // missed.
    subs_.push_back(
        run_->stateChanged.connect([this](std::size_t, BatchPortState) { showStates(); }));
    // One empty line per port, in the order of config.ports. The refused handler and showStates()
    // index it by port number, so it must have its size before the run starts.
    refused_.assign(config.ports.size(), {});
    subs_.push_back(run_->refused.connect([this](std::size_t i, const PortRefusal& r) {
        refused_[i] = refusedPortLine(run_->config().ports[i].row, r, english_);
        showStates();
    }));
    // Rows are appended and no start clears the table, so a second run's radios follow those of
    // the first.
    subs_.push_back(run_->recorded.connect([this](const BatchRecord& r, const BatchOutcome& o) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        const std::vector<std::string> cells = batchRowCells(r, batchResultText(o, english_));
        for (std::size_t c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(q(cells[c]));
            if (c == 0) item->setToolTip(q(timeHint(r.time)));
            table_->setItem(row, static_cast<int>(c), item);
        }
        table_->scrollToBottom();
        showStates();
    }));
    if (!run_->start()) {
        // The problem text and the next ID are both read from the run, so they are taken before it
        // is reset. The message comes last, when running() is already false again.
        const std::string why = batchProblemText(run_->problem(), english_);
        // Shown as the report left it: a report at the last ID leaves none.
        nextId_->setText(q(nextIdText(run_->nextId(), english_)));
        subs_.clear();
        run_.reset();
        held_.reset();
        refuse(Msg::BatchProblem, why);
        return false;
    }
    setEditable(false);
    stop_->setEnabled(true);
    showStates();
    // The timer starts only after start() has succeeded; on the failure path there is nothing to
    // stop.
    ticks_.start();
    return true;
}

// Only asks the run to stop. The timer keeps ticking until the run is done, and finish() then
// cleans up; until that point running() stays true and Start stays disabled.
void BatchWindow::stopClick() {
    if (run_) run_->stop();
    stop_->setEnabled(false);
}

BatchWindow::StopAnswer BatchWindow::askStop() {
    if (ask) return ask();
    // A hidden window is not used as the parent of the box.
    QMessageBox box(isVisible() ? this : nullptr);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(qtText(Txt::BatchStopQuestion, english_));
    QPushButton* stop = box.addButton(qtText(Txt::BatchAskStop, english_), QMessageBox::AcceptRole);
    QPushButton* keep =
        box.addButton(qtText(Txt::BatchKeepRunning, english_), QMessageBox::RejectRole);
    // Enter and Escape leave the line working.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();  // the run goes on ticking meanwhile
    // Anything but a click on the stop button counts as keep running.
    return box.clickedButton() == stop ? StopAnswer::Stop : StopAnswer::KeepRunning;
}

void BatchWindow::closeEvent(QCloseEvent* e) {
    // The question is skipped when no run goes on or one is already stopping. The run may end
    // while the question is open; stopClick() then finds no run and only disables the button.
    if (running() && !stopping() && askStop() == StopAnswer::Stop) stopClick();
    // Hidden either way: a run that goes on stays reachable with its state.
    QWidget::closeEvent(e);
}

void BatchWindow::setEditable(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{profile_, profileBrowse_, nextId_, report_,
                                                      reportBrowse_, start_})
        w->setEnabled(on);
}

// Rebuilds all the port lines, the next ID and the summary from the run's present state, so
// handlers can call it for any change.
void BatchWindow::showStates() {
    if (!run_) return;
    std::vector<std::pair<int, std::string>> lines;
    const auto& ports = run_->config().ports;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const BatchPortState state = run_->state(i);
        // A port that would not open says why.
        if (state == BatchPortState::Opening && run_->refusal(i) && !refused_[i].empty())
            lines.emplace_back(ports[i].row, refused_[i]);
        else
            lines.emplace_back(ports[i].row, portLine(ports[i].row, run_->device(i),
                                                      batchStateText(state, english_)));
    }
    if (held_) lines.emplace_back(held_->row, heldByMainLine(*held_, english_));
    // The held port was added last and is sorted into place by row: ports on rows 1 and 3 with row
    // 2 held show as 1, 2, 3.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList shown;
    for (const auto& line : lines) shown << q(line.second);
    states_->setText(shown.join(QLatin1Char('\n')));
    // The field follows the run, so when the run ends it already holds the ID for the next start.
    nextId_->setText(q(nextIdText(run_->nextId(), english_)));
    summary_->setText(
        q(batchSummary(run_->programmed(), run_->failed(), run_->nextId(), english_)));
}

// The last display and the problem are taken while the run still exists. The window is then made
// idle before the message and ended() go out, so a handler that looks at running() gets false.
void BatchWindow::finish() {
    ticks_.stop();
    showStates();
    const BatchProblem problem = run_->problem();
    subs_.clear();
    run_.reset();
    held_.reset();
    setEditable(true);
    stop_->setEnabled(false);
    if (problem) refuse(Msg::BatchProblem, batchProblemText(problem, english_));
    if (ended) ended();
}

BatchWindow::Fields BatchWindow::fields() const {
    Fields f{profile_->text().toStdString(), nextId_->text().toStdString(),
             report_->text().toStdString()};
    // The none-left text depends on the language, so it is swapped for a fixed word that can be
    // read back in either one.
    if (readNextIdField(f.nextId, english_).noneLeft) f.nextId = kNoIdsLeft;
    return f;
}

void BatchWindow::setFields(const Fields& f) {
    profile_->setText(q(f.profile));
    // One past the last ID is how nextIdText() is asked for the none-left text. setText() is not
    // held to the validator, which only restricts typing.
    if (f.nextId == kNoIdsLeft)
        nextId_->setText(q(nextIdText(kLastId + 1, english_)));
    else if (f.nextId.empty() || ParseId(f.nextId))
        nextId_->setText(q(f.nextId));
    report_->setText(q(f.report));
}

}  // namespace srdo

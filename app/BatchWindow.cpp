#include "app/BatchWindow.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <variant>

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
      start_(new QPushButton(qtText(Txt::BatchStart, english))),
      stop_(new QPushButton(qtText(Txt::BatchStop, english))),
      states_(new QLabel),
      summary_(new QLabel),
      table_(new QTableWidget(0, 6)) {
    setObjectName(QStringLiteral("BatchWindow"));
    setWindowTitle(qtText(Txt::BatchTitle, english));
    profile_->setObjectName(QStringLiteral("BatchProfile"));
    nextId_->setObjectName(QStringLiteral("BatchNextId"));
    nextId_->setMaxLength(6);
    nextId_->setInputMask(QStringLiteral("999999;_"));
    report_->setObjectName(QStringLiteral("BatchReport"));
    start_->setObjectName(QStringLiteral("BatchStart"));
    stop_->setObjectName(QStringLiteral("BatchStop"));
    stop_->setEnabled(false);
    states_->setObjectName(QStringLiteral("BatchStates"));
    summary_->setObjectName(QStringLiteral("BatchSummary"));
    table_->setObjectName(QStringLiteral("BatchTable"));

    std::vector<QWidget*> order;  // the focus moves as a user reads the window
    auto withBrowse = [this, english, &order](QLineEdit* field, bool save) {
        auto* row = new QHBoxLayout;
        auto* browse = new QPushButton(qtText(Txt::BatchBrowse, english));
        order.push_back(field);
        order.push_back(browse);
        row->addWidget(field, 1);
        row->addWidget(browse);
        connect(browse, &QPushButton::clicked, this,
                [this, field, save] { this->browse(field, save); });
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(qtText(Txt::BatchProfile, english), withBrowse(profile_, false));
    order.push_back(nextId_);
    form->addRow(qtText(Txt::BatchNextId, english), nextId_);
    form->addRow(qtText(Txt::BatchReport, english), withBrowse(report_, true));
    order.insert(order.end(), {start_, stop_, table_});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(stop_);
    buttons->addStretch(1);
    buttons->addWidget(summary_);

    QStringList heads;
    for (Txt t : {Txt::BatchColTime, Txt::BatchColPort, Txt::BatchColDevice, Txt::BatchColOldId,
                  Txt::BatchColNewId, Txt::BatchColResult})
        heads << qtText(t, english);
    table_->setHorizontalHeaderLabels(heads);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(states_);
    layout->addWidget(table_, 1);
    resize(760, 420);
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    profile_->setFocus();

    connect(start_, &QPushButton::clicked, this, [this] { startClick(); });
    connect(stop_, &QPushButton::clicked, this, [this] { stopClick(); });
    ticks_.setTimerType(Qt::PreciseTimer);
    ticks_.setInterval(RadioUnit::kTickMs);
    connect(&ticks_, &QTimer::timeout, this, [this] {
        if (!run_) return;
        run_->tick();
        if (run_ && run_->done()) finish();
    });
}

BatchWindow::~BatchWindow() {
    ticks_.stop();
    subs_.clear();
    run_.reset();
}

void BatchWindow::browse(QLineEdit* field, bool save) {
    const QString filter =
        save ? QStringLiteral("CSV (*.csv)") : qtText(Txt::ProfileFilter, english_);
    const QString path =
        save ? QFileDialog::getSaveFileName(this, QString(), field->text(), filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite)
             : QFileDialog::getOpenFileName(this, QString(), field->text(), filter);
    if (!path.isEmpty()) field->setText(path);
}

bool BatchWindow::startClick() {
    if (run_) return false;
    const std::string path = profile_->text().toStdString();
    auto loaded = loadProfile(path);
    if (auto* e = std::get_if<ProfileError>(&loaded)) {
        if (say) say(Msg::ProfileProblem, profileErrorArg(*e, english_));
        return false;
    }
    const std::string id = nextId_->text().toStdString();
    if (!ParseId(id)) {
        if (say) say(Msg::BatchProblem, std::string(text(Txt::BatchBadId, english_)));
        return false;
    }
    BatchConfig config;
    config.profile = std::get<Profile>(loaded);
    config.profilePath = path;
    config.idFrom = std::stol(id);
    config.reportPath = report_->text().toStdString();
    config.ports = ports ? ports() : std::vector<ScanPort>{};
    config.english = english_;
    if (!devices_) devices_ = std::make_unique<UdevDevices>();
    config.devices = devices_.get();
    if (config.ports.empty()) {
        if (say) say(Msg::NoIdlePort, {});
        return false;
    }
    run_ = std::make_unique<BatchRun>(config);
    subs_.push_back(
        run_->stateChanged.connect([this](std::size_t, BatchPortState) { showStates(); }));
    subs_.push_back(run_->recorded.connect([this](const BatchRecord& r, const std::string& shown) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        const std::string cells[] = {r.time, r.port, r.device, r.oldId, r.newId, shown};
        for (int c = 0; c < 6; ++c) table_->setItem(row, c, new QTableWidgetItem(q(cells[c])));
        table_->scrollToBottom();
        showStates();
    }));
    if (!run_->start()) {
        const std::string why = run_->error();
        subs_.clear();
        run_.reset();
        if (say) say(Msg::BatchProblem, why);
        return false;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{profile_, nextId_, report_, start_})
        w->setEnabled(false);
    stop_->setEnabled(true);
    showStates();
    ticks_.start();
    return true;
}

void BatchWindow::stopClick() {
    if (run_) run_->stop();
    stop_->setEnabled(false);
}

void BatchWindow::showStates() {
    if (!run_) return;
    QString lines;
    const auto& ports = run_->config().ports;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (!lines.isEmpty()) lines += QLatin1Char('\n');
        lines += QStringLiteral("COM%1 %2: %3")
                     .arg(ports[i].row)
                     .arg(q(run_->device(i)), q(batchStateText(run_->state(i), english_)));
    }
    states_->setText(lines);
    nextId_->setText(q(idText(run_->nextId())));
    summary_->setText(q(fillText(text(Txt::BatchSummary, english_),
                                 {std::to_string(run_->programmed()), idText(run_->nextId())})));
}

void BatchWindow::finish() {
    ticks_.stop();
    showStates();
    const std::string why = run_->error();
    nextId_->setText(q(idText(run_->nextId())));
    subs_.clear();
    run_.reset();
    for (QWidget* w : std::initializer_list<QWidget*>{profile_, nextId_, report_, start_})
        w->setEnabled(true);
    stop_->setEnabled(false);
    if (!why.empty() && say) say(Msg::BatchProblem, why);
}

}  // namespace srdo

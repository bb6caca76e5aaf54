#include "app/LinkChart.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "app/QtHost.h"

namespace srdo {

namespace {

// A whole step of 1, 2 or 5 times a power of ten that gives at most ten ticks.
double tickStep(double span) {
    double step = 1;
    for (;;) {
        for (const double m : {1.0, 2.0, 5.0})
            if (span / (step * m) <= 10) return step * m;
        step *= 10;
    }
}

}  // namespace

LinkChart::LinkChart(bool english, QWidget* parent)
    : QWidget(parent, Qt::Window),
      english_(english),
      chart_(new QChart),
      latency_(new QLineSeries),
      lost_(new QScatterSeries),
      success_(new QLineSeries),
      x_(new QValueAxis),
      ms_(new QValueAxis),
      percent_(new QValueAxis),
      summary_(new QLabel),
      export_(new QPushButton(qtText(Txt::ExportCsv, english))) {
    setObjectName(QStringLiteral("LinkChart"));
    setWindowTitle(qtText(Txt::ChartTitle, english));
    export_->setObjectName(QStringLiteral("ExportCsv"));
    summary_->setObjectName(QStringLiteral("LatencySummary"));

    latency_->setName(qtText(Txt::ChartLatency, english));
    latency_->setPointsVisible(true);
    lost_->setName(QStringLiteral("lost"));
    lost_->setMarkerSize(7);
    lost_->setColor(Qt::red);
    success_->setName(qtText(Txt::ChartSuccess, english));
    chart_->addSeries(latency_);
    chart_->addSeries(lost_);
    chart_->addSeries(success_);
    x_->setTitleText(qtText(Txt::ChartPacket, english));
    x_->setLabelFormat(QStringLiteral("%d"));
    // Ticks on whole packets (the step is set with the range).
    x_->setTickType(QValueAxis::TicksDynamic);
    x_->setTickAnchor(0);
    ms_->setLabelFormat(QStringLiteral("%.0f"));
    ms_->setTitleText(qtText(Txt::ChartLatency, english));
    percent_->setTitleText(qtText(Txt::ChartSuccess, english));
    percent_->setRange(0, 100);
    chart_->addAxis(x_, Qt::AlignBottom);
    chart_->addAxis(ms_, Qt::AlignLeft);
    chart_->addAxis(percent_, Qt::AlignRight);
    for (QAbstractSeries* s :
         {static_cast<QAbstractSeries*>(latency_), static_cast<QAbstractSeries*>(lost_)}) {
        s->attachAxis(x_);
        s->attachAxis(ms_);
    }
    success_->attachAxis(x_);
    success_->attachAxis(percent_);

    auto* view = new QChartView(chart_);
    view->setRenderHint(QPainter::Antialiasing);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(summary_, 1);
    bottom->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view, 1);
    layout->addLayout(bottom);
    connect(export_, &QPushButton::clicked, this, [this] {
        if (onExport) onExport();
    });
    resize(720, 420);
    setRecords({});
}

int LinkChart::points() const {
    return static_cast<int>(shown_.size());
}

void LinkChart::setRecords(const std::deque<PacketRecord>& records) {
    latency_->clear();
    lost_->clear();
    success_->clear();
    shown_.clear();
    ok_ = 0;
    maxMs_ = 0;
    x_->setRange(1, 10);
    x_->setTickInterval(1);
    ms_->setRange(0, 100);
    for (const PacketRecord& r : records) add(r);
    summarise();
}

void LinkChart::add(const PacketRecord& r) {
    shown_.push_back(r);
    const auto x = static_cast<double>(r.sequence);
    if (const auto ms = r.latencyMs()) {
        latency_->append(x, *ms);
        maxMs_ = std::max(maxMs_, *ms);
    } else {
        lost_->append(x, 0);
    }
    if (r.result == PacketResult::Ok) ++ok_;
    success_->append(x, static_cast<double>(ok_) * 100.0 / static_cast<double>(shown_.size()));
    const auto first = static_cast<double>(shown_.front().sequence);
    const double last = std::max(x, first + 9);
    x_->setRange(first, last);
    x_->setTickInterval(tickStep(last - first));
    ms_->setRange(0, std::max(100.0, maxMs_ * 1.1));
    summarise();
}

void LinkChart::summarise() {
    const LatencyStats st = latencyStats(shown_);
    QString line = qtText(Txt::LatencySummary, english_);
    const double figures[] = {st.min, st.median, st.p95, st.max};
    for (int i = 0; i < 4; ++i)
        line = line.arg(st.replies ? QString::number(figures[i], 'f', 1) : QStringLiteral("-"));
    summary_->setText(line);
}

}  // namespace srdo

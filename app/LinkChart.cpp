/*
 * Draws the link test's packets and sums up their latency. LinkChart keeps the records and passes
 * each one on to LinkPlot, which turns it into series points and axis ranges and asks for a
 * repaint. Painting only reads those series, so a resize or expose needs no records. Both widgets
 * must be cleared together, as setRecords() does, or summary and plot would cover different
 * packets.
 */
#include "app/LinkChart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/QtHost.h"

namespace srdo {

namespace {

// A whole step of 1, 2 or 5 times a power of ten that gives at most ten ticks.
double tickStep(double span) {
    // Tries 1, 2, 5, 10, 20, 50 and so on until the span holds at most ten steps. A span of 220
    // gives 11 steps of 20, one too many, so the step is 50. It never goes below 1, which keeps
    // the labels whole numbers.
    double step = 1;
    for (;;) {
        for (const double m : {1.0, 2.0, 5.0})
            if (span / (step * m) <= 10) return step * m;
        step *= 10;
    }
}

const QColor kLatency(32, 159, 223);
const QColor kLost(Qt::red);
const QColor kSuccess(153, 202, 83);
const QColor kGrid(224, 224, 224);

}  // namespace

LinkPlot::LinkPlot(bool english, QWidget* parent) : QWidget(parent), english_(english) {
    setObjectName(QStringLiteral("LinkPlot"));
    setMinimumSize(320, 200);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

// With count_ back at 0, the next packet sets the left end of the axis anew.
void LinkPlot::clear() {
    s_ = LinkSeries{};
    ok_ = 0;
    count_ = 0;
    maxMs_ = 0;
    update();
}

void LinkPlot::add(const PacketRecord& r) {
    const auto x = static_cast<double>(r.sequence);
    if (count_ == 0) s_.first = x;
    ++count_;
    // A packet without a latency counts as lost. Success is judged apart from that, by the result:
    // a packet with a latency but another result than Ok gets a latency point and still lowers the
    // rate.
    if (const auto ms = r.latencyMs()) {
        s_.latency.push_back({x, *ms});
        maxMs_ = std::max(maxMs_, *ms);
    } else {
        s_.lost.push_back(x);
    }
    if (r.result == PacketResult::Ok) ++ok_;
    // The rate covers all packets so far: two Ok and then a lost one give 100, 100 and 66.7.
    s_.success.push_back({x, static_cast<double>(ok_) * 100.0 / static_cast<double>(count_)});
    // At least ten packet numbers are shown: a run from 1 keeps 10 as its right end until packet
    // 11.
    s_.last = std::max(x, s_.first + 9);
    // The axis never shrinks below 100 ms and leaves a tenth above the slowest packet: 200 ms
    // gives a top of 220.
    s_.msTop = std::max(100.0, maxMs_ * 1.1);
    update();
}

void LinkPlot::paintEvent(QPaintEvent* /*e*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const int line = fm.height();
    // Room for the legend above, the tick labels and the axis titles around the plot.
    const int left = fm.horizontalAdvance(QStringLiteral("00000")) + line + 12;
    const int right = fm.horizontalAdvance(QStringLiteral("100")) + line + 12;
    const QRectF area(left, 2 * line + 8, width() - left - right, height() - 4 * line - 20);
    // In a plot this small nothing is drawn, not even the legend.
    if (area.width() < 20 || area.height() < 20) return;

    const double xSpan = std::max(1.0, s_.last - s_.first);
    const auto px = [&](double x) { return area.left() + (x - s_.first) / xSpan * area.width(); };
    // Widget y grows downwards, so values are subtracted from the bottom: 25 ms on a 100 ms axis
    // lies a quarter of the height up.
    const auto pyMs = [&](double ms) { return area.bottom() - ms / s_.msTop * area.height(); };
    const auto pyPct = [&](double pct) { return area.bottom() - pct / 100.0 * area.height(); };

    // Grid, ticks and their labels: packet numbers below, ms on the left, % on the right.
    const double xStep = tickStep(xSpan);
    // Starts at the first multiple of the step inside the range: packets 1 to 100 have a step of
    // 10 and ticks at 10, 20 up to 100. The small margin keeps the last tick despite rounding.
    for (double x = std::ceil(s_.first / xStep) * xStep; x <= s_.last + 1e-9; x += xStep) {
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(px(x), area.top()), QPointF(px(x), area.bottom()));
        p.setPen(palette().color(QPalette::WindowText));
        const QString t = QString::number(static_cast<long long>(std::llround(x)));
        p.drawText(QRectF(px(x) - 40, area.bottom() + 4, 80, line), Qt::AlignHCenter, t);
    }
    const double msStep = tickStep(s_.msTop);
    for (double ms = 0; ms <= s_.msTop + 1e-9; ms += msStep) {
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(area.left(), pyMs(ms)), QPointF(area.right(), pyMs(ms)));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(
            QRectF(area.left() - left + line + 4, pyMs(ms) - line / 2.0, left - line - 10, line),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(ms, 'f', 0));
    }
    for (int pct = 0; pct <= 100; pct += 20)
        p.drawText(QRectF(area.right() + 6, pyPct(pct) - line / 2.0, right - line - 10, line),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::number(pct));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(area);

    // Axis titles.
    p.drawText(QRectF(area.left(), area.bottom() + line + 6, area.width(), line), Qt::AlignHCenter,
               qtText(Txt::ChartPacket, english_));
    // The origin moves to the middle of the left edge before turning, so a box centred on it runs
    // along the axis. restore() undoes the turn for what is drawn next.
    p.save();
    p.translate(4, area.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-area.height() / 2, 0, area.height(), line), Qt::AlignHCenter,
               qtText(Txt::ChartLatency, english_));
    p.restore();
    p.save();
    p.translate(width() - 4, area.center().y());
    p.rotate(90);
    p.drawText(QRectF(-area.height() / 2, 0, area.height(), line), Qt::AlignHCenter,
               qtText(Txt::ChartSuccess, english_));
    p.restore();

    // The series, clipped to the plot.
    p.save();
    // Four pixels of slack keep the round marks on the border whole; the largest has a radius of
    // 3.5.
    p.setClipRect(area.adjusted(-4, -4, 4, 4));
    // py chooses the scale, milliseconds or percent. Lost packets are not among the latency
    // points, so that line runs straight across the gap they leave.
    const auto polyline = [&](const std::vector<LinkSeries::Point>& pts, const QColor& c, auto&& py,
                              bool marks) {
        if (pts.empty()) return;
        QPainterPath path(QPointF(px(pts.front().x), py(pts.front().y)));
        for (const auto& q : pts) path.lineTo(px(q.x), py(q.y));
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        if (!marks) return;
        p.setBrush(c);
        for (const auto& q : pts) p.drawEllipse(QPointF(px(q.x), py(q.y)), 2.5, 2.5);
    };
    polyline(s_.latency, kLatency, pyMs, true);
    polyline(s_.success, kSuccess, pyPct, false);
    p.setPen(Qt::NoPen);
    p.setBrush(kLost);
    for (const double x : s_.lost) p.drawEllipse(QPointF(px(x), area.bottom()), 3.5, 3.5);
    p.restore();

    // The legend, centred above the plot.
    const struct {
        QString name;
        QColor colour;
    } entries[] = {{qtText(Txt::ChartLatency, english_), kLatency},
                   {QStringLiteral("lost"), kLost},
                   {qtText(Txt::ChartSuccess, english_), kSuccess}};
    // Adds up the same widths the drawing loop below steps by; change both together or the legend
    // is off centre.
    int total = 0;
    for (const auto& e : entries) total += line + 4 + fm.horizontalAdvance(e.name) + 16;
    int x = std::max(0, (width() - total) / 2);
    for (const auto& e : entries) {
        p.setPen(Qt::NoPen);
        p.setBrush(e.colour);
        p.drawRect(QRectF(x, 6 + line / 4.0, line / 2.0 + 2, line / 2.0 + 2));
        x += line + 4;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QPoint(x, 6 + fm.ascent()), e.name);
        x += fm.horizontalAdvance(e.name) + 16;
    }
}

// Qt::Window gives the chart a window of its own even when it has a parent.
LinkChart::LinkChart(bool english, QWidget* parent)
    : QWidget(parent, Qt::Window),
      english_(english),
      plot_(new LinkPlot(english, this)),
      summary_(new QLabel),
      export_(new QPushButton(qtText(Txt::ExportCsv, english))) {
    setObjectName(QStringLiteral("LinkChart"));
    setWindowTitle(qtText(Txt::ChartTitle, english));
    export_->setObjectName(QStringLiteral("ExportCsv"));
    summary_->setObjectName(QStringLiteral("LatencySummary"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(summary_, 1);
    bottom->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plot_, 1);
    layout->addLayout(bottom);
    // onExport is looked up at the click, so it can be set after construction.
    connect(export_, &QPushButton::clicked, this, [this] {
        if (onExport) onExport();
    });
    resize(720, 420);
    // Fills in the summary with dashes before any packet has come.
    setRecords({});
}

int LinkChart::points() const {
    return static_cast<int>(shown_.size());
}

void LinkChart::setRecords(const std::deque<PacketRecord>& records) {
    plot_->clear();
    shown_.clear();
    for (const PacketRecord& r : records) add(r);
    // add() has already done this for each packet; the call matters for an empty list.
    summarise();
}

void LinkChart::add(const PacketRecord& r) {
    shown_.push_back(r);
    plot_->add(r);
    summarise();
}

void LinkChart::summarise() {
    const LatencyStats st = latencyStats(shown_);
    QString line = qtText(Txt::LatencySummary, english_);
    const double figures[] = {st.min, st.median, st.p95, st.max};
    // Each arg() fills the lowest-numbered place marker left in the text, so the figures must stay
    // in the order min, median, p95, max. Without replies each becomes a dash.
    for (int i = 0; i < 4; ++i)
        line = line.arg(st.replies ? QString::number(figures[i], 'f', 1) : QStringLiteral("-"));
    summary_->setText(line);
}

}  // namespace srdo

// The link test's chart window (opened by CHART on the test strip): latency of each
// judged packet and the success rate so far, over the packet sequence, with the latency
// summary and an export of the packets to CSV. The plot is drawn by the window itself:
// a chart library would be loaded (and its graphics libraries with it) at every start.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "terminal/LinkRecords.h"

class QLabel;
class QPushButton;

namespace srdo {

class LinkPlot;

class LinkChart : public QWidget {
    Q_OBJECT
public:
    explicit LinkChart(bool english, QWidget* parent = nullptr);

    // Show these packets (a new run, or the window opened during one).
    void setRecords(const std::deque<PacketRecord>& records);
    // One more judged packet.
    void add(const PacketRecord& r);

    // Export CSV... was clicked.
    std::function<void()> onExport;

    int points() const;

private:
    void summarise();

    bool english_;
    LinkPlot* plot_;
    QLabel* summary_;
    QPushButton* export_;
    std::deque<PacketRecord> shown_;  // what the summary covers
};

// What the plot shows: the packets' latency (lost ones on the axis) and the success rate
// after each, over the packet numbers.
struct LinkSeries {
    struct Point {
        double x;
        double y;
    };
    std::vector<Point> latency;   // ms
    std::vector<double> lost;     // packet numbers
    std::vector<Point> success;   // percent
    double first = 1, last = 10;  // packet range shown
    double msTop = 100;           // latency axis 0..msTop
};

class LinkPlot : public QWidget {
    Q_OBJECT
public:
    LinkPlot(bool english, QWidget* parent);
    void clear();
    void add(const PacketRecord& r);
    const LinkSeries& series() const { return s_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool english_;
    LinkSeries s_;
    std::int64_t ok_ = 0;
    std::int64_t count_ = 0;
    double maxMs_ = 0;
};

}  // namespace srdo

// The link test's chart window (opened by CHART on the test strip): latency of each
// judged packet and the success rate so far, over the packet sequence, with the latency
// summary and an export of the packets to CSV.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>

#include "terminal/LinkRecords.h"

class QLabel;
class QPushButton;
class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace srdo {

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
    QChart* chart_;
    QLineSeries* latency_;
    QScatterSeries* lost_;
    QLineSeries* success_;
    QValueAxis* x_;
    QValueAxis* ms_;
    QValueAxis* percent_;
    QLabel* summary_;
    QPushButton* export_;
    std::deque<PacketRecord> shown_;  // what the summary covers
    std::int64_t ok_ = 0;
    double maxMs_ = 0;
};

}  // namespace srdo

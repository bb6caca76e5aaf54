// Edit > Batch Programming...: the profile, the next ID, the report, start and stop,
// each port's state and a table of the radios done with their result. It runs the same
// BatchRun as srdo-cli batch, ticked by a 10 ms timer.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "production/Batch.h"

namespace srdo {

class BatchWindow : public QWidget {
    Q_OBJECT
public:
    explicit BatchWindow(bool english);
    ~BatchWindow() override;

    // The devices to program on, as rows COMn; asked at every start.
    std::function<std::vector<ScanPort>()> ports;
    // Shows a message (the main window's way: dialog or system box).
    std::function<void(Msg, const std::string&)> say;

    // Start and Stop as the buttons do; start gives false when it did not start.
    bool startClick();
    void stopClick();
    bool running() const { return run_ != nullptr; }
    BatchRun* run() { return run_.get(); }
    QTableWidget* table() { return table_; }

private:
    void browse(QLineEdit* field, bool save);
    void showStates();
    void finish();

    bool english_;
    QLineEdit* profile_;
    QLineEdit* nextId_;
    QLineEdit* report_;
    QPushButton* start_;
    QPushButton* stop_;
    QLabel* states_;
    QLabel* summary_;
    QTableWidget* table_;
    QTimer ticks_;
    std::unique_ptr<DeviceSource> devices_;  // adapters coming and going, for the runs
    std::unique_ptr<BatchRun> run_;
    std::vector<Subscription> subs_;
};

}  // namespace srdo

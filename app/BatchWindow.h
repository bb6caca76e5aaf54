// Edit > Batch Programming...: the profile, the next ID, the report, start and stop,
// each port's state and a table of the radios done with their result. It runs the same
// BatchRun as srdo-cli batch, ticked by a 10 ms timer.
//
// Closing the window while a run goes on asks whether to stop it (the radio being
// programmed is finished and recorded) or keep it running; either way the window only
// hides, and Edit > Batch Programming... shows it again as it was.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "production/Batch.h"

namespace srdo {

class BatchWindow : public QWidget {
    Q_OBJECT
public:
    enum class StopAnswer { Stop, KeepRunning };
    // What the window remembers between runs: the three fields as they read.
    struct Fields {
        std::string profile;
        std::string nextId;  // six digits, empty, or kNoIdsLeft
        std::string report;
    };
    // How Fields::nextId says that no ID is left (any language).
    static constexpr const char* kNoIdsLeft = "none";

    explicit BatchWindow(bool english);
    ~BatchWindow() override;

    // The devices to program on, as rows COMn; asked at every start.
    std::function<std::vector<ScanPort>()> ports;
    // The port the main window has open, when it has one: listed as in use by it and
    // left alone. Asked at every start.
    std::function<std::optional<ScanPort>()> heldByMain;
    // Shows a message (the main window's way: dialog or system box), with lines under it.
    std::function<void(Msg, const std::string&, const std::vector<std::string>&)> say;
    // Asks whether a running batch is to stop or keep running; unset: a question box.
    std::function<StopAnswer()> ask;
    // A run has ended: every port stopped, the last radio recorded.
    std::function<void()> ended;
    // Makes the serial port of each batch port (tests: the fake); unset: the system's.
    std::function<std::unique_ptr<SerialPort>()> makePort;

    // Start and Stop as the buttons do; start gives false when it did not start.
    bool startClick();
    void stopClick();
    // One 10 ms tick of the run, as the window's timer gives it; the run's end follows.
    void tick();
    bool running() const { return run_ != nullptr; }
    bool stopping() const { return run_ && run_->stopping(); }
    // The question closing the window asks while a run goes on.
    StopAnswer askStop();
    BatchRun* run() { return run_.get(); }
    QTableWidget* table() { return table_; }

    Fields fields() const;
    // Fills the fields (what was remembered); a next ID that is not one is left out.
    void setFields(const Fields& f);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void browse(QLineEdit* field, bool save);
    void showStates();
    void finish();
    // The fields and Browse buttons take input only while no run goes on.
    void setEditable(bool on);
    void refuse(Msg id, const std::string& arg, const std::vector<std::string>& detail = {});

    bool english_;
    QLineEdit* profile_;
    QLineEdit* nextId_;
    QLineEdit* report_;
    QPushButton* profileBrowse_;
    QPushButton* reportBrowse_;
    QPushButton* start_;
    QPushButton* stop_;
    QLabel* states_;
    QLabel* summary_;
    QTableWidget* table_;
    QTimer ticks_;
    std::unique_ptr<DeviceSource> devices_;  // adapters coming and going, for the runs
    std::unique_ptr<BatchRun> run_;
    std::optional<ScanPort> held_;      // the main window's port during the run
    std::vector<std::string> refused_;  // a port's line while it would not open, by port
    std::vector<Subscription> subs_;
};

}  // namespace srdo

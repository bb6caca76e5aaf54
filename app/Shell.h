// The application shell: the six windows, the host over them and the station, the
// window signals wired to the handlers, the activation hook and the exit sequence.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "app/BatchWindow.h"
#include "app/LinkChart.h"
#include "app/NetPortDialog.h"
#include "app/QtHost.h"
#include "app/Remembered.h"
#include "app/Windows.h"
#include "app/presenters/Station.h"
#include "production/WriteJob.h"
#include "serial/PortWatch.h"

namespace srdo {

class Shell : public QObject {
    Q_OBJECT
public:
    // Creates the windows (hidden, in order) and the station on port; Timer1 runs.
    // table: the port list, which the port dialog's network ports join.
    Shell(bool english, SerialPort& port, PortTable& table);
    ~Shell() override;

    // Shows the main window; its first activation runs FormActivate.
    void start();

    // The receive memo's display options: applied, kept in the settings, and the
    // arrival reads run while they need them.
    void setReceiveView(const ReceiveView& view);
    // Remember the window's values between runs in file (empty: the user's
    // configuration): what it holds is applied at once (the receive display, the port
    // dialog's choice and the probe's first row, display and send options, window
    // places), and every exit stores them again.
    void useSettingsFile(const QString& file);
    // A device never to be remembered as the last port: the simulated radio's
    // pseudo-terminal, which is gone with the run.
    void neverRemember(const std::string& path) { forgotten_ = path; }
    // Devices coming and going: the port list follows them through a socket notifier
    // on each of the watch's descriptors, and a lost port is opened again when it
    // comes back. table must be the one the station was made with.
    void watchDevices(PortTable& table, DeviceSource& source);
    PortWatch* portWatch() { return watch_.get(); }
    // File > Capture to File...: a file dialog, then whether to log too.
    void FileCaptureClick();
    void FileStopCaptureClick();
    // CHART on the test strip: the link test's chart window.
    void LinkChartClick();
    // The chart's Export CSV...: to path (the dialog's answer); false after the message.
    bool exportCsv(const QString& path);
    LinkChart* linkChart() { return chart_.get(); }
    // The port dialog's Button_NetPort: the window that adds a network port.
    void NetPortClick();
    NetPortDialog* netPortDialog() { return netPort_; }

    // Write (button and menu item): with Verify after Write on, the radio is read back
    // once the write has ended well, and a mismatch is shown naming the fields.
    void writeClick();
    // File > Save Profile... and Load Profile...: a file dialog, then saveProfile/
    // loadProfile with its answer. Load fills the parameter controls; nothing is sent.
    void FileSaveProfileClick();
    void FileLoadProfileClick();
    bool saveProfileTo(const QString& path);
    bool loadProfileFrom(const QString& path);
    // Edit > Verify after Write (kept in the settings) and Edit > Batch Programming...
    void setVerifyAfterWrite(bool on);
    bool verifyAfterWrite() const;
    void EditBatchClick();
    BatchWindow* batchWindow() { return batch_.get(); }

    // Handlers of the shell itself.
    void Help_A_MClick();
    void Test_MClick();
    void SpeedButton1Click() {}
    void FormActivate();
    // Speed_EClick, FileExitClick and FormClose: close an open port, then end the
    // process with status 1, without a prompt; while a batch runs, first the batch
    // window's question: stop it (the process ends when its last radio is recorded) or
    // keep it running (and the process with it).
    void ExitSequence();

    // Runs a handler as the windows do: an exception that escapes it is shown in an
    // error box and the program goes on.
    void guarded(const std::function<void()>& fn);

    // How the process ends; tests replace it.
    std::function<void(int)> exitProcess;

    Windows& windows() { return *windows_; }
    QtHost& host() { return *host_; }
    Station& station() { return *station_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void wire();
    // What the new items of the main window add: the File menu's capture items, the
    // capture panel, CHART, the receive memo's menu.
    void addCaptureAndChart();
    void receiveMenu(const QPoint& at);
    void updateCaptureItems();
    // The File menu's profile items and the Edit menu.
    void addProductionItems();
    void showReadBack(bool searching);
    // The main window became the application's active window after another of its
    // windows (or none) held that place.
    void mainActivated();
    // What the port's descriptor is watched for: the reply the radio awaits (taken as
    // it arrives), or, while time stamps or packets are shown and the receive poll
    // runs, the data terminal's arrivals (read and timed as they come).
    enum class PortInterest { None, Reply, Arrivals };
    PortInterest portInterest() const;
    // Switch the notifier to what the port is watched for now; called after every
    // handler (ticks, clicks) and every arrival.
    void watchPort();
    void portReadable();
    void dropPortNotifier();
    // After a receive poll that found the line quiet: the poll rests, the port is watched.
    void restQuietPoll();
    void applyRemembered(const Remembered& r);
    // The values to store: the last port that was open, the controls, window places.
    Remembered remembered() const;

    PortTable& table_;
    std::unique_ptr<Windows> windows_;
    std::unique_ptr<QtHost> host_;
    std::unique_ptr<Station> station_;
    QPointer<QObject> lastActive_;  // the application window that last held activation
    bool ending_ = false;
    bool showingError_ = false;  // an exception box is up
    QString settingsFile_;
    bool arrivalReads_ = false;  // CollectArrivals while packets or time stamps are shown
    bool remembering_ = false;   // the values are stored at exit
    Remembered lastPort_;        // portKey, baudIndex, parityIndex of the last open port
    Subscription lastPortKept_;
    std::string forgotten_;
    std::unique_ptr<PortWatch> watch_;
    std::unique_ptr<LinkChart> chart_;
    Subscription chartFeed_;  // judged packets to the open chart
    QPointer<NetPortDialog> netPort_;
    std::unique_ptr<WriteJob> verify_;
    Subscription verifyDone_, verifyBegun_, verifyProgress_;
    QAction* verifyItem_ = nullptr;
    std::unique_ptr<BatchWindow> batch_;
    BatchWindow::Fields batchFields_;  // remembered, for the batch window when it is made
    bool exitAfterBatch_ = false;      // the program ends when the stopped batch ends
    QPointer<QSocketNotifier> portNotifier_;
    // No look at the port before this runs out: after a partial reply, the rest is on
    // the wire; after an arrival read, the next read of a stream is kArrivalPoll away.
    QTimer portHoldOff_;
    Subscription portClosed_;
};

}  // namespace srdo

// Devices that come and go while the program runs: the port table and the dialog's
// port list follow them (the open port's row stays), and an open port that was lost is
// opened again when the same adapter (same identity; a device without one: the same
// path) comes back, with the line settings it had. Driven by descriptors that become
// readable (udev monitor, inotify): the window watches them with a socket notifier,
// srdo-cli with poll(2).
//
// A port behind a serial server whose connection ended (the server stopped or
// restarted) is opened again once the server accepts a connection again: a trial
// connection every kServerRetry, moved on by the clock's calls (and by wait()). A
// connection that never stood is not tried again (its cause was told), nor one that
// ends again within kBounce of coming back: another client has taken the port, and it
// is left to it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Signal.h"
#include "serial/NetSerialPort.h"
#include "serial/PathWatch.h"
#include "serial/PortLink.h"
#include "serial/PortTable.h"
#include "serial/SerialDevice.h"

namespace srdo {

// The port list laid out again: its rows, and for each former row (0-based, below
// PortTable::kSlots) the row its device is in now; a row whose device is gone, or that
// had none, keeps its place. The row chosen in the list follows its device.
struct PortListChange {
    std::vector<std::string> rows;
    std::vector<int> moved;
};

class PortWatch {
public:
    static constexpr std::chrono::milliseconds kServerRetry{1000};
    static constexpr std::chrono::milliseconds kBounce{5000};
    // How often the clock moves a trial connection on.
    static constexpr int kServerPollMs = 50;

    PortWatch(Clock& clock, PortLink& link, PortTable& table, DeviceSource& source,
              NetSerialPort::Resolver resolver = NetSerialPort::systemResolver());
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    // Reopen a lost port when it comes back (on unless switched off here).
    void reopenLostPorts(bool on) { reconnect_ = on; }

    // The descriptors to watch for reading (-1 entries left out); they stay the same
    // for the life of the object.
    std::vector<int> fds();
    // One of them is readable: take what happened.
    void onReadable();
    // Waits up to timeoutMs for one of them, then takes what happened (srdo-cli); a
    // lost network port's trial connection is moved on too.
    void wait(int timeoutMs);

    // A lost port waits to come back.
    bool waiting() const { return lost_.has_value(); }
    // After a lost port was opened again.
    Signal<> reconnected;
    // The rows of the port list changed.
    Signal<const PortListChange&> portListChanged;
    // The dialog's lists are to show these rows (the port that came back, its setting).
    Signal<const DialogRows&> rowsChosen;
    // Reconnected, before `reconnected`.
    Signal<LinkState> stateChanged;

private:
    bool reconnect_ = true;
    struct LostPort {
        std::string key;   // identity, or the path
        std::string path;  // what was open
        LineChoice line;
    };

    void portLost();
    void apply(const std::vector<DeviceEvent>& events);
    // The table follows the devices (row keep stays) and the dialog's port list is told
    // (portListChanged).
    void follow(int keep);
    void tryReopen();
    // The lost port is opened again at its row with the line settings it had.
    void reopen();
    // A lost port behind a serial server: start or move on the trial connection, and
    // reopen once it stands.
    void retryServer();
    void scheduleServerRetry();
    void stopWaiting();

    Clock& clock_;
    PortLink& link_;
    PortTable& table_;
    DeviceSource& source_;
    PathWatch path_;
    std::vector<SerialDevice> devices_;
    std::optional<LostPort> lost_;
    bool network_ = false;  // lost_ is behind a serial server
    NetSerialPort trial_;   // whether its server takes a connection again
    std::chrono::steady_clock::time_point nextTrial_{};
    std::optional<std::chrono::steady_clock::time_point> reconnectedAt_;
    // The clock's later calls hold this, so that they do nothing once the watch is gone.
    std::shared_ptr<PortWatch*> self_ = std::make_shared<PortWatch*>(this);
    Subscription lostSub_;
    Subscription closedSub_;
};

}  // namespace srdo

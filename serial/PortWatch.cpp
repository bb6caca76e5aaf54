/*
 * Turns device events and lost-port signals into a changed port list and, where possible, a
 * reopened port. Events update devices_, then the table, and only then is a reopen tried, because
 * reopen() looks the port up in the table. lost_ holds what is waited for and network_ says who
 * tries: tryReopen() on events for a local device, retryServer() on clock calls or wait() for a
 * network port. Both end in reopen(), and stopWaiting() clears the shared state.
 */
#include "serial/PortWatch.h"

#include <poll.h>

#include <algorithm>

namespace srdo {

PortWatch::PortWatch(Clock& clock, PortLink& link, PortTable& table, DeviceSource& source,
                     NetSerialPort::Resolver resolver)
    : clock_(clock),
      link_(link),
      table_(table),
      source_(source),
      devices_(source.devices()),
      trial_(std::move(resolver)) {
    lostSub_ = link_.lost.connect([this] { portLost(); });
    // A closed port's row no longer needs to stay: a device gone meanwhile leaves it.
    closedSub_ = link_.closed.connect([this] { follow(0); });
}

// The trial connection's descriptor is not among these, so an event loop that watches only them
// relies on the clock calls to move the trial on.
std::vector<int> PortWatch::fds() {
    std::vector<int> out;
    for (const int fd : {source_.monitorFd(), path_.fd()})
        if (fd >= 0) out.push_back(fd);
    return out;
}

void PortWatch::onReadable() {
    apply(source_.takeEvents());
    // apply() may have reopened the port already; lost_ is then empty and this second try does
    // nothing.
    if (path_.takeEvents()) tryReopen();
}

void PortWatch::wait(int timeoutMs) {
    if (network_) {
        // Nothing to watch but the trial connection: wait on it, or for the next trial.
        const int fd = trial_.descriptor();
        if (fd >= 0) {
            pollfd p{fd, POLLIN | POLLOUT, 0};
            ::poll(&p, 1, timeoutMs);
        } else {
            // With 700 ms left and a timeoutMs of 200 this sleeps 200 ms; a trial already due
            // gives 0. The clamp needs timeoutMs to be 0 or more.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                nextTrial_ - std::chrono::steady_clock::now());
            ::poll(nullptr, 0,
                   static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, timeoutMs)));
        }
        retryServer();
        return;
    }
    std::vector<pollfd> p;
    for (const int fd : fds()) p.push_back({fd, POLLIN, 0});
    if (p.empty()) return;
    if (::poll(p.data(), p.size(), timeoutMs) > 0) onReadable();
}

void PortWatch::portLost() {
    const PortEntry* e = table_.entry(link_.PortNumber());
    if (!reconnect_ || !e || e->path.empty()) return;
    if (const auto net = link_.Network()) {
        const auto now = std::chrono::steady_clock::now();
        // A port that came back at 0 s and is lost at 3 s is left alone; lost at 6 s, it is tried
        // again.
        const bool bounced = reconnectedAt_ && now - *reconnectedAt_ < kBounce;
        if (!net->carried || bounced) return;
        lost_ = LostPort{e->key(), e->path, link_.line()};
        network_ = true;
        nextTrial_ = now + kServerRetry;
        scheduleServerRetry();
        return;
    }
    lost_ = LostPort{e->key(), e->path, link_.line()};
    path_.watch(e->path);
}

void PortWatch::scheduleServerRetry() {
    // The weak pointer is checked before the object is touched. Each call books the next one only
    // while network_ holds, so stopWaiting() ends the chain.
    clock_.after(kServerPollMs, [self = std::weak_ptr<PortWatch*>(self_)] {
        const auto alive = self.lock();
        if (!alive) return;
        PortWatch& w = **alive;
        w.retryServer();
        if (w.network_) w.scheduleServerRetry();
    });
}

void PortWatch::retryServer() {
    if (!lost_ || !network_) return;
    if (link_.PortHandleValid()) {  // the user opened a port meanwhile: that one stays
        stopWaiting();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!trial_.isOpen()) {
        if (now < nextTrial_) return;
        trial_.open(lost_->path);
    }
    trial_.pump();
    if (trial_.state() == NetSerialPort::State::Ready) {
        // The trial gives up its connection before the link opens its own to the same server.
        trial_.close();
        reopen();
        return;
    }
    if (trial_.lost()) {
        trial_.close();
        nextTrial_ = now + kServerRetry;
    }
}

void PortWatch::stopWaiting() {
    lost_.reset();
    network_ = false;
    trial_.close();
    path_.watch({});
}

void PortWatch::apply(const std::vector<DeviceEvent>& events) {
    if (events.empty()) return;
    applyEvents(devices_, events);
    follow(link_.PortHandleValid() ? link_.PortNumber() : 0);
    tryReopen();
}

void PortWatch::follow(int keep) {
    std::vector<std::string> before;
    for (int n = 1; n <= PortTable::kSlots; ++n) before.push_back(table_.device(n));
    if (!table_.follow(devices_, keep)) return;
    PortListChange change{table_.rows(), {}};
    // A row follows its device when it moved, else stays where it was.
    for (int was = 0; was < PortTable::kSlots; ++was) {
        int row = was;
        // Rows are matched by path: a device going from COM2 to COM3 gives moved[1] = 2.
        for (int n = 1; n <= PortTable::kSlots && !before[was].empty(); ++n)
            if (table_.device(n) == before[was]) row = n - 1;
        change.moved.push_back(row);
    }
    portListChanged.notify(change);
}

void PortWatch::tryReopen() {
    if (!lost_ || network_) return;
    if (link_.PortHandleValid()) {  // the user opened a port meanwhile: that one stays
        stopWaiting();
        return;
    }
    reopen();
}

void PortWatch::reopen() {
    const int row = table_.rowOf(lost_->key);
    if (row == 0) return;
    rowsChosen.notify(DialogRows{.port = row - 1});
    // On failure lost_ stays set, so a later event or trial can try again.
    if (link_.OpenPortNumber(row).failed()) {
        link_.ForgetPortNumber();  // not there yet: wait for the next event
        return;
    }
    // Copied because stopWaiting() empties lost_; network_ is likewise read before it is cleared.
    const LostPort was = *lost_;
    if (network_) reconnectedAt_ = std::chrono::steady_clock::now();
    stopWaiting();
    link_.SelectLineSetting(was.line);
    rowsChosen.notify(DialogRows{.baud = was.line.baudRow(), .parity = was.line.parityRow()});
    link_.ApplyLineSettings();
    // Applying the settings can leave the port closed; no reconnect is announced then.
    if (!link_.PortHandleValid()) return;
    clock_.setTimer(TimerId::ReceivePoll, true);
    stateChanged.notify(LinkState::Reconnected);
    reconnected.notify();
}

}  // namespace srdo

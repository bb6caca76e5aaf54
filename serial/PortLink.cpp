#include "serial/PortLink.h"

#include <algorithm>
#include <utility>

#include "serial/NetSerialPort.h"
#include "serial/PortErrorText.h"

namespace srdo {

namespace {

void setParity(srdo::LineSettings& s, const LineChoice& line) {
    s.parity = line.parity();
    s.parityCheck = line.check();
}

}  // namespace

PortLink::PortLink(Clock& clock, SerialPort& port, const PortTable& table)
    : clock_(clock), port_(port), table_(table) {}

std::uint8_t PortLink::ReplyTimeoutBase() const {
    // A reply crosses the network both ways: whole receive ticks of the round trip.
    const auto tick = std::chrono::milliseconds(timerInterval(TimerId::ReplyPoll));
    const auto ticks = (transit() + tick - std::chrono::milliseconds(1)) / tick;
    return static_cast<std::uint8_t>(replyTimeoutBase_ + ticks);
}

std::chrono::milliseconds PortLink::transit() const {
    const auto net = Network();
    if (!net) return {};
    const auto most =
        std::chrono::milliseconds(timerInterval(TimerId::ReplyPoll)) * kMaxTransitTicks;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(net->roundTrip);
    return std::min(ms, most);
}

std::optional<NetStatus> PortLink::Network() const {
    return port_.isOpen() ? port_.netStatus() : std::nullopt;
}

bool PortLink::Connecting() const {
    const auto net = Network();
    return net && net->connecting;
}

bool PortLink::LineFixed() const {
    const auto net = Network();
    return net && net->lineFixed;
}

void PortLink::showLine(LineShown requested) {
    if (const auto net = Network()) {
        requested.network = true;
        requested.lineFixed = net->lineFixed;
    }
    lineShown.notify(requested);
}

void PortLink::fillPortList() {
    portListFilled.notify(table_.rows());
}

void PortLink::closeHandle() {
    if (!port_.isOpen()) return;
    port_.close();
    announceClosed();
}

void PortLink::announceClosed() {
    // The status bar tells at every moment whether a port is open.
    stateChanged.notify(LinkState::Disconnected);
    closed.notify();
}

void PortLink::releasePort() {
    if (!port_.isOpen()) return;
    port_.purge(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    closeHandle();
}

void PortLink::OpenFirstFreePort() {
    // Whatever is open (a port the dialog opened as COM9) is closed first, never leaked.
    releasePort();
    refusals_.clear();
    std::vector<int> order;
    if (preferredRow_ >= 1 && preferredRow_ <= 8) order.push_back(preferredRow_);
    for (int n = 1; n <= 8; ++n)
        if (n != preferredRow_) order.push_back(n);
    for (const int n : order) {
        const std::string dev = table_.device(n);
        if (dev.empty()) continue;
        PortError e = port_.open(dev);
        if (!e.failed()) {
            const bool preferred = n == preferredRow_;
            portNumber_ = static_cast<std::uint8_t>(n);
            line_ = preferred ? preferredLine_ : LineChoice();
            preferredRow_ = 0;
            refusals_.clear();
            return;
        }
        refusals_.push_back({dev, std::move(e)});
    }
    // The caller reports that no port is free; a refusal for permission needs its own word.
    const auto denied = std::find_if(refusals_.begin(), refusals_.end(), [](const PortRefusal& r) {
        return r.error == PortErrorKind::PermissionDenied;
    });
    if (denied != refusals_.end()) notice.notify(Notice{Msg::PermissionDenied, denied->device, {}});
}

PortError PortLink::OpenPortNumber(int n) {
    const std::string dev = table_.device(n);
    refusals_.clear();
    // A port that works stays when the chosen one does not open. It is closed, without a
    // word, only to make way (a device cannot be opened twice, under another name either)
    // and opened again as it was when the chosen one fails.
    const std::string working = port_.isOpen() ? table_.device(portNumber_) : std::string();
    const bool keep = !working.empty();
    if (keep && dev.empty()) {  // no device to try: nothing changes
        refusals_.push_back({dev, portError(PortErrorKind::Absent)});
        return refusals_.back().error;
    }
    if (keep) {
        port_.purge(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
        port_.close();
    } else {
        releasePort();
    }
    PortError e = dev.empty() ? portError(PortErrorKind::Absent) : port_.open(dev);
    if (!e.failed()) {
        if (keep) announceClosed();  // the old port, still under its number
        preferredRow_ = 0;
        portNumber_ = static_cast<std::uint8_t>(n);
        return e;
    }
    refusals_.push_back({dev, e});
    if (keep) {
        if (!port_.open(working).failed() && port_.setSettings(settings_)) return e;
        port_.close();
        announceClosed();  // the port that worked could not be opened again
    }
    portNumber_ = static_cast<std::uint8_t>(n);
    return e;
}

void PortLink::ForgetPortNumber() {
    if (!port_.isOpen()) portNumber_ = 0;
}

void PortLink::preferPort(int row, LineChoice line) {
    preferredRow_ = row;
    preferredLine_ = line;
}

PortError PortLink::openAndApply(int n, LineChoice line) {
    const PortError e = OpenPortNumber(n);
    if (e.failed()) return e;
    clock_.setTimer(TimerId::ReceivePoll, true);
    stateChanged.notify(LinkState::Connecting);
    SelectLineSetting(line);
    ApplyLineSettings();
    clock_.setTimer(TimerId::ReceivePoll, true);
    return e;
}

void PortLink::ClosePort() {
    if (!port_.isOpen()) return;
    closeHandle();
    portNumber_ = 0;
    clock_.setTimer(TimerId::ReceivePoll, false);
}

bool PortLink::setAnyRate(std::uint32_t baud) {
    if (!port_.isOpen() || !port_.setRate(baud)) return false;
    settings_.baud = baud;
    return true;
}

void PortLink::closeByUser() {
    if (port_.isOpen()) ClosePort();
}

void PortLink::ApplyLineSettings() {
    port_.getSettings(settings_);
    settings_.dataBits = 8;
    const std::uint32_t rate = line_.rate();
    replyTimeoutBase_ = static_cast<std::uint8_t>(line_.baudRow() + 5);
    settings_.baud = rate;
    settings_.stopBits = 1;
    setParity(settings_, line_);
    // The requested settings are shown even when programming fails.
    showLine(LineShown{rate, line_.letter()});

    if (port_.setSettings(settings_)) {
        Purge(PURGE_TXCLEAR | PURGE_RXCLEAR);
        return;
    }
    if (checkLost()) return;
    if (const auto net = Network(); net && net->failure == NetFailure::LineFixed) {
        // The server keeps its own setting and the port stays usable at it.
        port_.getSettings(settings_);
        showLine(LineShown{settings_.baud, parityLetter(settings_.parity)});
        notice.notify(Notice{Msg::NetLineFixed, net->address, {line_.text()}});
        return;
    }
    // Closed before the message: ticks keep running while it is open.
    closeHandle();
    portNumber_ = 0;
    notice.notify(Notice{Msg::PortSetError, {}, {}});
}

void PortLink::SelectLineSetting(LineChoice line) {
    line_ = line;
}

void PortLink::ApplyProbeSettings() {
    port_.getSettings(settings_);
    settings_.dataBits = 8;
    if (!line_.hasParityRow()) {
        // Every parity tried at this rate: the next of the five probe rates.
        const std::size_t next = line_.baudRow() + 1u;
        line_ = LineChoice(static_cast<std::uint8_t>(next < kRadioBaudRows ? next : 0), 0);
        replyTimeoutBase_ = static_cast<std::uint8_t>(line_.baudRow() + 5);
    }
    if (line_.baudRow() < kRadioBaudRows) {
        settings_.baud = line_.rate();
        probeShown_.rate = settings_.baud;
    } else if (settings_.baud != 0) {
        // A rate the probe does not choose: the port keeps its own, and that one is shown.
        probeShown_.rate = settings_.baud;
    }
    setParity(settings_, line_);
    probeShown_.parity = line_.letter();
    rowsChosen.notify(DialogRows{portNumber_ - 1, line_.baudRow(), line_.parityRow()});
    showLine(probeShown_);
    stateChanged.notify(LinkState::Connecting);

    port_.setSettings(settings_);                   // a failure shows as a probe time-out
    if (LineFixed()) port_.getSettings(settings_);  // the server took the first setting
    Purge(PURGE_TXCLEAR | PURGE_RXCLEAR);
}

void PortLink::showProbe() {
    showLine(LineShown{settings_.baud, parityLetter(settings_.parity)});
    stateChanged.notify(LinkState::Connecting);
    Purge(PURGE_TXCLEAR | PURGE_RXCLEAR);
}

void PortLink::NextProbeSetting() {
    if (LineFixed()) {
        // The server fixes the line: the probe tries its setting again, and no other.
        showProbe();
        return;
    }
    line_ = LineChoice(line_.baudRow(), static_cast<std::uint8_t>(line_.parityRow() + 1));
    ApplyProbeSettings();
}

void PortLink::FollowSerial(LineChoice line) {
    if (line == line_) return;
    SelectLineSetting(line);
    rowsChosen.notify(DialogRows{.baud = line.baudRow(), .parity = line.parityRow()});
    if (port_.isOpen()) ApplyLineSettings();
}

std::string PortLink::portName() const {
    return portLabel(portNumber_, table_.device(portNumber_));
}

void PortLink::portLost() {
    const auto net = Network();
    lost.notify();
    // Named while the port still is the one that went.
    lastLoss_ = Loss{writeUnderway_ ? Msg::PortLostMidWrite : Msg::PortLost, portName()};
    std::vector<std::string> detail;
    if (net && !writeUnderway_ && net->failure != NetFailure::None) {
        // A port behind a server says why the connection failed or ended.
        lastLoss_ = Loss{netFailureMessage(net->failure), net->address};
        if (netFailureHasDetail(net->failure) && !port_.lastError().osText.empty())
            detail.push_back(port_.lastError().osText);
    }
    writeUnderway_ = false;
    ClosePort();
    notice.notify(Notice{lastLoss_->id, lastLoss_->port, std::move(detail)});
}

bool PortLink::checkLost() {
    if (!port_.isOpen() || !port_.lost()) return false;
    portLost();
    return true;
}

CommStatus PortLink::Poll() {
    CommStatus st = port_.poll();
    if (st.lost && port_.isOpen())
        portLost();
    else
        checkLost();
    if (!port_.isOpen()) st = {};
    lastCommErrors_ = st.errors;
    inQueueCount_ = st.inQueue;
    return st;
}

std::size_t PortLink::Read(std::uint8_t* buf, std::size_t n) {
    const std::size_t got = port_.read(buf, n);
    toSinks(Direction::Rx, buf, got);
    checkLost();
    return got;
}

bool PortLink::Write(const std::uint8_t* data, std::size_t n, std::size_t* taken) {
    std::size_t took = 0;
    const bool ok = port_.write(data, n, &took);
    if (taken) *taken = took;
    // What the port took was sent, also when it refused the rest.
    toSinks(Direction::Tx, data, ok ? n : took);
    checkLost();
    return ok;
}

void PortLink::Purge(PurgeFlags flags) {
    port_.purge(flags);
    checkLost();
}

void PortLink::addSink(ByteSink* sink) {
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void PortLink::removeSink(ByteSink* sink) {
    std::erase(sinks_, sink);
}

void PortLink::toSinks(Direction dir, const std::uint8_t* data, std::size_t n) {
    if (n == 0) return;
    // A sink may remove itself (a capture that failed) while it is told.
    const std::vector<ByteSink*> sinks = sinks_;
    for (ByteSink* s : sinks)
        if (std::find(sinks_.begin(), sinks_.end(), s) != sinks_.end()) s->bytes(dir, {data, n});
}

}  // namespace srdo

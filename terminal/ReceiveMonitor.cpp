#include "terminal/ReceiveMonitor.h"

#include <algorithm>
#include <limits>

#include "terminal/HexText.h"

namespace srdo {

ReceiveMonitor::ReceiveMonitor(Clock& clock, PortLink& link) : clock_(clock), link_(link) {}

void ReceiveMonitor::pollReceive(ReceiveChoice choice) {
    if (!link_.PortHandleValid() && collected_.empty()) return;
    std::string data = std::move(collected_);
    std::vector<Arrival> arrivals = std::move(arrivals_);
    collected_.clear();
    arrivals_.clear();
    const std::size_t before = data.size();
    if (link_.PortHandleValid()) data += readAll(kMaxPollBytes - std::min(before, kMaxPollBytes));
    if (data.size() > before) arrivals.push_back({before, wallClock_()});
    if (data.empty()) {
        // A device lost during the poll has been closed and reported by the link.
        if (link_.PortHandleValid()) quietPoll();
        return;
    }
    idlePolls_ = 0;
    received.notify(data);
    if (hooks_) hooks_->AppendEcho(data);
    if (displayPaused_) return;
    show(data, arrivals, choice);
}

void ReceiveMonitor::CollectArrivals() {
    // Only while the poll itself runs: a parameter exchange or the register window owns
    // the line otherwise.
    if (!clock_.timerOn(TimerId::ReceivePoll) || !link_.PortHandleValid() ||
        collected_.size() >= kMaxPollBytes)
        return;
    const std::size_t before = collected_.size();
    collected_ += readAll(kMaxPollBytes - before);
    if (collected_.size() > before) arrivals_.push_back({before, wallClock_()});
}

void ReceiveMonitor::setView(const ReceiveView& view) {
    view_ = view;
    splitter_.reset();
}

std::string ReceiveMonitor::readAll(std::size_t limit) {
    std::string data;
    while (data.size() < limit) {
        link_.Poll();
        if (!link_.PortHandleValid() || link_.InQueueCount() == 0) break;
        const std::size_t want = std::min(
            {static_cast<std::size_t>(link_.InQueueCount()), kReadPiece, limit - data.size()});
        const std::size_t had = data.size();
        data.resize(had + want);
        const std::size_t got =
            link_.Read(reinterpret_cast<std::uint8_t*>(data.data() + had), want);
        data.resize(had + got);
        if (got == 0) break;  // counted but not delivered: the next tick asks again
    }
    return data;
}

void ReceiveMonitor::quietPoll() {
    const std::int32_t before = idlePolls_;
    if (idlePolls_ < std::numeric_limits<std::int32_t>::max()) ++idlePolls_;
    if (hooks_ && before >= hooks_->quietPolls() - 1) hooks_->HandleReceiveQuiet();
}

void ReceiveMonitor::displayText(std::string_view bytes, bool hex, std::string& out) const {
    if (hex) {
        out += BytesToHexText(bytes);
        return;
    }
    // A NUL ends nothing: the text display leaves it out and shows what follows.
    for (char c : bytes)
        if (c != '\0') out += c;
}

void ReceiveMonitor::show(const std::string& data, const std::vector<Arrival>& arrivals,
                          ReceiveChoice choice) {
    const bool hex = choice.hex;
    std::string shown;
    if (!view_.splits(hex)) {
        displayText(data, hex, shown);
    } else {
        splitter_.setGap(effectiveGap(view_.gap, link_.lineSettings().baud));
        auto atLineStart = [&] {
            if (shown.empty()) return lastLineLength_ == 0;
            return shown.back() == '\n' || shown.back() == '\r';
        };
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            const std::size_t end = i + 1 < arrivals.size() ? arrivals[i + 1].offset : data.size();
            const std::string_view piece =
                std::string_view(data).substr(arrivals[i].offset, end - arrivals[i].offset);
            if (splitter_.arrive(arrivals[i].at)) {
                // A packet starts a line of its own; its time comes first.
                if (!atLineStart()) shown += "\r\n";
                if (view_.timestamps) shown += "[" + clockText(arrivals[i].at) + "] ";
            }
            displayText(piece, hex, shown);
        }
    }
    appendToMemo(shown);
    rxByteCount_ += static_cast<std::int64_t>(data.size());
    rxCounted.notify(rxByteCount_);

    // Trim the oldest lines, so that what just arrived stays in view.
    linesKept.notify(choice.autoClear ? kLinesAutoClr : kLinesKept);
}

void ReceiveMonitor::appendToMemo(std::string_view shown) {
    if (shown.empty()) return;
    std::string out;
    out.reserve(shown.size() + shown.size() / kLongestLine * 2 + 2);
    for (char ch : shown) {
        // The display breaks a line at LF and at a lone CR alike: both start a new line.
        if (ch == '\n' || ch == '\r') {
            lastLineLength_ = 0;
        } else {
            if (lastLineLength_ == kLongestLine) {
                out += "\r\n";
                lastLineLength_ = 0;
            }
            ++lastLineLength_;
        }
        out += ch;
    }
    textShown.notify(out);
}

void ReceiveMonitor::toggleDisplayPause() {
    displayPaused_ = !displayPaused_;
    displayStopped.notify(displayPaused_);
}

void ReceiveMonitor::clearReceiveText() {
    displayCleared.notify();
    lastLineLength_ = 0;
    splitter_.reset();
}

void ReceiveMonitor::ResetRxCount() {
    rxByteCount_ = 0;
    rxCounted.notify(0);
}

}  // namespace srdo

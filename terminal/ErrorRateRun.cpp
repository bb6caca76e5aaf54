#include "terminal/ErrorRateRun.h"

#include <algorithm>
#include <cstdio>

#include "terminal/StrToInt.h"

namespace srdo {

namespace {
std::string fourDecimals(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(value));
    return buf;
}
}  // namespace

int EchoQuietPolls(std::string_view period) {
    const std::optional<std::int32_t> p = StrToInt(period);
    if (!p || *p < 0) return ReceiveMonitor::kQuietPolls;
    const std::int64_t sendMs = (static_cast<std::int64_t>(*p) / DataSender::kPeriodDivisor + 1) *
                                timerInterval(TimerId::AutoSend);
    const std::int64_t polls = sendMs / 2 / timerInterval(TimerId::ReceivePoll);
    return static_cast<int>(std::clamp<std::int64_t>(polls, 1, ReceiveMonitor::kQuietPolls));
}

ErrorRateRun::ErrorRateRun(PortLink& link, ReceiveMonitor& monitor, DataSender& sender,
                           TerminalInput& input)
    : link_(link), monitor_(monitor), sender_(sender), input_(input) {}

void ErrorRateRun::show(BerField field, std::string text) {
    if (field == BerField::Success) success_ = text;
    fieldShown.notify(field, text);
}

void ErrorRateRun::record(PacketResult result) {
    const WallTime now = clock_();
    if (inFlight_) {
        PacketRecord r = *inFlight_;
        r.result = result;
        if (result != PacketResult::Lost) r.reply = lastReplyAt_;
        if (records_.size() == kMaxRecords) records_.pop_front();
        records_.push_back(r);
        packetJudged.notify(r);
    }
    lastReplyAt_.reset();
    // The packet just sent; only the recording station sends packets of its own.
    if (recording())
        inFlight_ = PacketRecord{sentCount_ + 1, now, std::nullopt, PacketResult::Lost};
    else
        inFlight_.reset();
}

bool ErrorRateRun::recording() const {
    return input_.recording();
}

void ErrorRateRun::autoSend(bool on) {
    if (!input_.fromValues())
        sender_.setAutoSendBox(on);
    else if (on)
        sender_.beginAuto();  // a closed port: the test runs without sending, as in the window
    else
        sender_.stopAuto();
}

void ErrorRateRun::toggleRun() {
    input_.useControls();
    if (running_) {
        stop();
        return;
    }
    // Without a port the test cannot run: it is not armed, on either station.
    if (!link_.PortHandleValid()) {
        notice.notify(Notice{Msg::PortNotOpenedAuto, {}, {}});
        return;
    }
    if (!begin(kBerTestPeriod)) {
        notice.notify(Notice{Msg::PleaseInputDatas, {}, {}});
        return;
    }
    // Auto Send refused to start (and said why): the recording station would never send.
    if (recording() && !sender_.autoSending()) stop();
}

bool ErrorRateRun::start(const BerStart& values) {
    input_.use(TerminalValues{
        .text = values.packet, .hex = false, .period = values.period, .record = values.record});
    return begin(values.period);
}

void ErrorRateRun::PortClosed() {
    if (active_ || running_) stop();
}

void ErrorRateRun::stop() {
    running_ = false;
    runningChanged.notify(false);
    active_ = false;
    echoBuffer_.clear();
    inFlight_.reset();  // sent, never judged: no row
    autoSend(false);
    autoSendLocked.notify(false);
}

bool ErrorRateRun::begin(std::string_view period) {
    show(BerField::TxCount, "0");
    show(BerField::RxCount, "0");
    // A percentage exists only on the recording station, and only from the second scoring.
    show(BerField::Success, recording() ? "0.0000" : "");
    percentShown_ = false;
    sentCount_ = 0;
    matchCount_ = 0;
    recErrCount_ = 0;
    echoDropped_ = 0;
    echoQuietPolls_ = EchoQuietPolls(period);
    if (input_.text().empty()) return false;
    active_ = true;
    echoBuffer_.clear();
    records_.clear();
    inFlight_.reset();
    lastReplyAt_.reset();
    sender_.setPeriod(period);
    running_ = true;
    runningChanged.notify(true);
    autoSendLocked.notify(true);
    // Checking Auto Send starts the automatic send (or reports a closed port); when it is
    // already checked the send goes on as it was.
    if (recording()) autoSend(true);
    return true;
}

void ErrorRateRun::AppendEcho(std::string_view received) {
    if (!active_ || received.empty()) return;
    echoBuffer_.append(received);
    lastReplyAt_ = clock_();
    if (recording()) return;
    // The echoing station's buffer is bounded: the oldest bytes go first, counted.
    if (echoBuffer_.size() > kMaxEchoBytes) {
        const std::size_t over = echoBuffer_.size() - kMaxEchoBytes;
        echoBuffer_.erase(0, over);
        echoDropped_ += static_cast<std::int64_t>(over);
    }
    // A line that does not go quiet: what was kept is echoed now rather than never.
    if (echoBuffer_.size() == kMaxEchoBytes) echo();
}

int ErrorRateRun::quietPolls() const {
    return active_ && !recording() ? echoQuietPolls_ : ReceiveMonitor::kQuietPolls;
}

void ErrorRateRun::HandleReceiveQuiet() {
    if (!active_ || echoBuffer_.empty()) return;
    if (recording()) {
        // Every further quiet poll does the same until the send has taken the reply.
        sender_.sendAtNextTick();
        return;
    }
    echo();
}

void ErrorRateRun::echo() {
    // The echo is not data of the user's and is not counted as sent.
    link_.Write(reinterpret_cast<const std::uint8_t*>(echoBuffer_.data()), echoBuffer_.size());
    const std::size_t bytes = echoBuffer_.size();
    echoBuffer_.clear();
    monitor_.restartIdleCount();
    echoed.notify(bytes);
}

void ErrorRateRun::ScoreEcho() {
    if (!active_) return;
    PacketResult result = PacketResult::Lost;
    if (echoBuffer_.empty()) {
        // No reply: neither a match nor an error (also when the memo was emptied meanwhile).
    } else if (echoBuffer_ == input_.text()) {
        ++matchCount_;
        show(BerField::RxCount, std::to_string(matchCount_));
        result = PacketResult::Ok;
    } else {
        ++recErrCount_;
        result = PacketResult::Changed;
    }
    record(result);
    show(BerField::RecErr, std::to_string(recErrCount_));
    show(BerField::TxCount, std::to_string(sentCount_));
    if (sentCount_ != 0 && recording()) {
        const auto percent = static_cast<float>(static_cast<double>(matchCount_) * 100.0 /
                                                static_cast<double>(sentCount_));
        show(BerField::Success, fourDecimals(percent));
        percentShown_ = true;
    } else if (!percentShown_) {
        show(BerField::Success, recording() ? "0.0000" : "");
    }
    echoBuffer_.clear();
    const bool judged = sentCount_ > 0;
    ++sentCount_;
    if (judged) scored.notify(BerScore{sentCount_ - 1, matchCount_, recErrCount_, success_});
}

}  // namespace srdo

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
                                timerInterval(TimerId::Timer_TrttData);
    const std::int64_t polls = sendMs / 2 / timerInterval(TimerId::Timer_RecData);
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
        if (onScored) onScored(r);
    }
    lastReplyAt_.reset();
    // The packet just sent; only the recording station sends packets of its own.
    if (recording())
        inFlight_ = PacketRecord{TestSentCount + 1, now, std::nullopt, PacketResult::Lost};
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

void ErrorRateRun::PanelTrttTestClick() {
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
    if (ErrTestActive || running_) stop();
}

void ErrorRateRun::stop() {
    running_ = false;
    runningChanged.notify(false);
    ErrTestActive = false;
    EchoBuffer.clear();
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
    TestSentCount = 0;
    TestMatchCount = 0;
    TestRecErrCount = 0;
    EchoDropped = 0;
    echoQuietPolls_ = EchoQuietPolls(period);
    if (input_.text().empty()) return false;
    ErrTestActive = true;
    EchoBuffer.clear();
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
    if (!ErrTestActive || received.empty()) return;
    EchoBuffer.append(received);
    lastReplyAt_ = clock_();
    if (recording()) return;
    // The echoing station's buffer is bounded: the oldest bytes go first, counted.
    if (EchoBuffer.size() > kMaxEchoBytes) {
        const std::size_t over = EchoBuffer.size() - kMaxEchoBytes;
        EchoBuffer.erase(0, over);
        EchoDropped += static_cast<std::int64_t>(over);
    }
    // A line that does not go quiet: what was kept is echoed now rather than never.
    if (EchoBuffer.size() == kMaxEchoBytes) echo();
}

int ErrorRateRun::quietPolls() const {
    return ErrTestActive && !recording() ? echoQuietPolls_ : ReceiveMonitor::kQuietPolls;
}

void ErrorRateRun::HandleReceiveQuiet() {
    if (!ErrTestActive || EchoBuffer.empty()) return;
    if (recording()) {
        // Every further quiet poll does the same until the send has taken the reply.
        sender_.sendAtNextTick();
        return;
    }
    echo();
}

void ErrorRateRun::echo() {
    // The echo is not data of the user's and is not counted as sent.
    link_.Write(reinterpret_cast<const std::uint8_t*>(EchoBuffer.data()), EchoBuffer.size());
    const std::size_t bytes = EchoBuffer.size();
    EchoBuffer.clear();
    monitor_.restartIdleCount();
    echoed.notify(bytes);
}

void ErrorRateRun::ScoreEcho() {
    if (!ErrTestActive) return;
    PacketResult result = PacketResult::Lost;
    if (EchoBuffer.empty()) {
        // No reply: neither a match nor an error (also when the memo was emptied meanwhile).
    } else if (EchoBuffer == input_.text()) {
        ++TestMatchCount;
        show(BerField::RxCount, std::to_string(TestMatchCount));
        result = PacketResult::Ok;
    } else {
        ++TestRecErrCount;
        result = PacketResult::Changed;
    }
    record(result);
    show(BerField::RecErr, std::to_string(TestRecErrCount));
    show(BerField::TxCount, std::to_string(TestSentCount));
    if (TestSentCount != 0 && recording()) {
        const auto percent = static_cast<float>(static_cast<double>(TestMatchCount) * 100.0 /
                                                static_cast<double>(TestSentCount));
        show(BerField::Success, fourDecimals(percent));
        percentShown_ = true;
    } else if (!percentShown_) {
        show(BerField::Success, recording() ? "0.0000" : "");
    }
    EchoBuffer.clear();
    const bool judged = TestSentCount > 0;
    ++TestSentCount;
    if (judged)
        scored.notify(BerScore{TestSentCount - 1, TestMatchCount, TestRecErrCount, success_});
}

}  // namespace srdo

#include "terminal/ErrorRateTest.h"

#include <cstdio>

namespace srdo {

namespace {
namespace f = ctl::form1;

std::string fourDecimals(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(value));
    return buf;
}
}  // namespace

ErrorRateTest::ErrorRateTest(Host& host, PortLink& link, ReceiveMonitor& monitor,
                             DataSender& sender)
    : host_(host), link_(link), monitor_(monitor), sender_(sender) {}

void ErrorRateTest::record(PacketResult result) {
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

bool ErrorRateTest::recording() const {
    return host_.checked(f::CheckTrtt);
}

void ErrorRateTest::PanelTrttTestClick() {
    if (host_.lowered(f::PanelTrttTest))
        stop();
    else
        start();
}

void ErrorRateTest::PortClosed() {
    if (ErrTestActive || host_.lowered(f::PanelTrttTest)) stop();
}

void ErrorRateTest::stop() {
    host_.setLowered(f::PanelTrttTest, false);
    ErrTestActive = false;
    EchoBuffer.clear();
    inFlight_.reset();  // sent, never judged: no row
    host_.setChecked(f::Check_AutoTrtt, false);
    host_.setEnabled(f::Check_AutoTrtt, true);
}

void ErrorRateTest::start() {
    host_.setText(f::Edit1, "0");
    host_.setText(f::Edit2, "0");
    // A percentage exists only on the recording station, and only from the second scoring.
    host_.setText(f::Edit3, recording() ? "0.0000" : "");
    percentShown_ = false;
    TestSentCount = 0;
    TestMatchCount = 0;
    TestRecErrCount = 0;
    if (host_.text(f::Memo_Trtt).empty()) {
        host_.message(Msg::PleaseInputDatas);
        return;
    }
    ErrTestActive = true;
    EchoBuffer.clear();
    records_.clear();
    inFlight_.reset();
    lastReplyAt_.reset();
    host_.setText(f::Edit_TrttPerio, kTestPeriod);
    host_.setLowered(f::PanelTrttTest, true);
    host_.setEnabled(f::Check_AutoTrtt, false);
    // Checking Auto Send starts the automatic send (or reports a closed port); when it is
    // already checked the send goes on as it was.
    if (recording()) host_.setChecked(f::Check_AutoTrtt, true);
}

void ErrorRateTest::AppendEcho(std::string_view received) {
    if (!ErrTestActive || received.empty()) return;
    EchoBuffer.append(received);
    lastReplyAt_ = clock_();
}

void ErrorRateTest::HandleReceiveQuiet() {
    if (!ErrTestActive || EchoBuffer.empty()) return;
    if (recording()) {
        // Every further quiet poll does the same until the send has taken the reply.
        sender_.AutoSendTicks = 1000;
        return;
    }
    // The echo is not data of the user's and is not counted as sent.
    link_.Write(reinterpret_cast<const std::uint8_t*>(EchoBuffer.data()), EchoBuffer.size());
    const std::size_t bytes = EchoBuffer.size();
    EchoBuffer.clear();
    monitor_.RxIdlePolls = 0;
    echoed.notify(bytes);
}

void ErrorRateTest::ScoreEcho() {
    if (!ErrTestActive) return;
    PacketResult result = PacketResult::Lost;
    if (EchoBuffer.empty()) {
        // No reply: neither a match nor an error (also when the memo was emptied meanwhile).
    } else if (EchoBuffer == host_.text(f::Memo_Trtt)) {
        ++TestMatchCount;
        host_.setText(f::Edit2, std::to_string(TestMatchCount));
        result = PacketResult::Ok;
    } else {
        ++TestRecErrCount;
        result = PacketResult::Changed;
    }
    record(result);
    host_.setText(f::Edit4, std::to_string(TestRecErrCount));
    host_.setText(f::Edit1, std::to_string(TestSentCount));
    if (TestSentCount != 0 && recording()) {
        const auto percent = static_cast<float>(static_cast<double>(TestMatchCount) * 100.0 /
                                                static_cast<double>(TestSentCount));
        host_.setText(f::Edit3, fourDecimals(percent));
        percentShown_ = true;
    } else if (!percentShown_) {
        host_.setText(f::Edit3, recording() ? "0.0000" : "");
    }
    EchoBuffer.clear();
    const bool judged = TestSentCount > 0;
    ++TestSentCount;
    if (judged)
        scored.notify(
            BerScore{TestSentCount - 1, TestMatchCount, TestRecErrCount, host_.text(f::Edit3)});
}

}  // namespace srdo

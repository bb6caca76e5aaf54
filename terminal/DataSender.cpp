/*
 * Sends the terminal input's payload to the port, on request or from timer ticks, and counts what
 * the port took. Every path ends in transmit. refusalOf is checked when a manual send or the
 * automatic send starts; the ticks after that check period and hex text themselves. Results leave
 * as signals, so a handler may call back in before the notifying method returns.
 */
#include "terminal/DataSender.h"

#include <limits>
#include <string>
#include <vector>

#include "core/Texts.h"
#include "terminal/StrToInt.h"

namespace srdo {

DataSender::DataSender(Clock& clock, PortLink& link, TerminalInput& input)
    : clock_(clock), link_(link), input_(input) {}

void DataSender::tell(Msg id, std::string_view arg) {
    notice.notify(Notice{id, std::string(arg), {}});
}

bool DataSender::transmit(const std::vector<std::uint8_t>& bytes) {
    // A send that stalls part-way still sent what the port took: that is counted.
    std::size_t taken = 0;
    // An empty payload writes nothing and succeeds when the port is open. If 4 of 10 bytes are
    // taken before a failure, the count rises by 4 and txCounted fires, but sent does not.
    const bool ok =
        bytes.empty() ? link_.PortHandleValid() : link_.Write(bytes.data(), bytes.size(), &taken);
    if (!ok && taken == 0) return false;
    txByteCount_ += static_cast<std::int64_t>(taken);
    txCounted.notify(txByteCount_);
    if (ok) sent.notify(taken);
    return ok;
}

bool DataSender::SendMemo() {
    return transmit(input_.payload().bytes);
}

namespace {
// The order decides which reason is told: a closed port hides an empty text, which hides bad hex.
SendRefusal refusalOf(bool portOpen, const SendPayload& payload) {
    if (!portOpen) return SendRefusal::PortClosed;
    if (!payload.given) return SendRefusal::NothingToSend;
    // Part of what was typed would be dropped: nothing goes out.
    if (!payload.badHex.empty()) return SendRefusal::BadHex;
    return SendRefusal::None;
}
}  // namespace

SendRefusal DataSender::send(const SendPayload& payload) {
    const SendRefusal r = refusalOf(link_.PortHandleValid(), payload);
    // None says the send was attempted; the result of the write is not passed on.
    if (r == SendRefusal::None) transmit(payload.bytes);
    return r;
}

SendRefusal DataSender::beginAuto() {
    const SendRefusal r = refusalOf(link_.PortHandleValid(), input_.payload());
    if (r == SendRefusal::None) clock_.setTimer(TimerId::AutoSend, true);
    return r;
}

SendRefusal DataSender::startAuto(const TerminalValues& values) {
    // The values are handed over before the check, so this happens even when the start is refused.
    input_.use(values);
    return beginAuto();
}

void DataSender::stopAuto() {
    clock_.setTimer(TimerId::AutoSend, false);
}

bool DataSender::autoSending() const {
    return clock_.timerOn(TimerId::AutoSend);
}

// None would also reach the last line, so callers rule it out first.
Msg DataSender::refusalMessage(SendRefusal r, bool automatic) {
    if (r == SendRefusal::NothingToSend) return Msg::StringEmpty;
    if (r == SendRefusal::BadHex) return Msg::BadHexPair;
    return automatic ? Msg::PortNotOpenedAuto : Msg::PortNotOpenedManual;
}

void DataSender::sendOnce() {
    input_.useControls();
    const SendPayload payload = input_.payload();
    const SendRefusal r = send(payload);
    if (r != SendRefusal::None) tell(refusalMessage(r, false), payload.badHex);
}

void DataSender::setAutoSend(bool checked) {
    input_.useControls();
    if (!checked) {
        stopAuto();
        return;
    }
    const SendRefusal r = beginAuto();
    if (r == SendRefusal::None) return;
    tell(refusalMessage(r, true), input_.payload().badHex);
    // The box's click handler may re-enter setAutoSend(false), which just stops the timer and
    // returns, so this cannot loop.
    setAutoSendBox(false);
    stopAuto();  // also where no handler is wired
}

void DataSender::autoSendTick() {
    // Ticks pile up while an invalid period holds sending back; stopping at the maximum avoids
    // signed overflow.
    if (autoSendTicks_ < std::numeric_limits<std::int32_t>::max()) ++autoSendTicks_;
    std::int32_t period = periodMs_;
    if (input_.fromValues()) {
        const std::string periodText = input_.period();
        const std::optional<std::int32_t> given = StrToInt(periodText);
        if (!given) {
            // One report covers a whole run of invalid texts; a valid period re-arms it.
            if (!periodReported_) {
                periodReported_ = true;  // before the message: ticks go on while it is open
                tell(Msg::InvalidPeriod, periodText);
            }
            return;
        }
        periodReported_ = false;
        period = *given;
    }
    // With period 1000, 1000 / 15 is 66: ticks 1 to 66 return here and the 67th sends.
    if (period / kPeriodDivisor >= autoSendTicks_) return;
    // Reset before the hex check, so a bad text is looked at again after a full period, not at
    // every tick.
    autoSendTicks_ = 0;
    const SendPayload payload = input_.payload();
    if (!payload.badHex.empty()) {
        if (badHexReported_ != payload.badHex) {
            badHexReported_ = payload.badHex;  // before the message: ticks go on meanwhile
            tell(Msg::BadHexPair, payload.badHex);
        }
        return;
    }
    badHexReported_.clear();
    // A partly taken send is not scored.
    if (transmit(payload.bytes) && hooks_) hooks_->ScoreEcho();
}

std::int64_t DataSender::sendIntervalMs(std::int32_t period) {
    // 1000 gives 67 ticks, 670 ms at 10 ms a tick. A negative period sends at every tick, while
    // the plain formula would turn -20 into 0 ticks.
    const std::int64_t ticks = period < 0 ? 1 : period / kPeriodDivisor + 1;
    return ticks * timerInterval(TimerId::AutoSend);
}

void DataSender::takePeriodText(std::string_view fieldText) {
    const std::optional<std::int32_t> period = StrToInt(fieldText);
    periodFieldBad_ = !period;
    // Bad text after 500 leaves 500 in force, and the note shows both the bad field and 340 ms.
    if (period) periodMs_ = *period;
    showPeriod();
}

void DataSender::setPeriod(std::string_view text) {
    input_.setPeriod(text);
    if (!input_.fromValues()) takePeriodText(input_.period());
}

void DataSender::showPeriod() {
    periodShown.notify(PeriodNote{periodFieldBad_, periodMs_, sendIntervalMs(periodMs_)});
}

void DataSender::clearSendText() {
    sendTextCleared.notify();
}

void DataSender::ResetTxCount() {
    txByteCount_ = 0;
    txCounted.notify(0);
}

void DataSender::PortClosed() {
    setAutoSendBox(false);
    stopAuto();
}

}  // namespace srdo

#include "terminal/DataSender.h"

#include <limits>
#include <string>
#include <vector>

#include "terminal/HexText.h"
#include "terminal/StrToInt.h"

namespace srdo {

namespace {
constexpr Control kMemo = ctl::form1::Memo_Trtt;
constexpr Control kAutoSend = ctl::form1::Check_AutoTrtt;
}  // namespace

DataSender::DataSender(Host& host, PortLink& link) : host_(host), link_(link) {}

bool DataSender::SendMemo() {
    std::vector<std::uint8_t> bytes;
    if (host_.checked(ctl::form1::Check_TrttHex)) {
        // The typed lines, not the memo's wrapped screen pieces, and every byte they spell.
        bytes = HexLinesToAllBytes(host_.lines(kMemo));
    } else {
        const std::string text = host_.text(kMemo);
        bytes.assign(text.begin(), text.end());
    }
    // A send that stalls part-way still sent what the port took: that is counted.
    std::size_t taken = 0;
    const bool ok =
        bytes.empty() ? link_.PortHandleValid() : link_.Write(bytes.data(), bytes.size(), &taken);
    if (!ok && taken == 0) return false;
    TxByteCount += static_cast<std::int64_t>(taken);
    host_.setText(ctl::form1::StatusPanel(4), "TX : " + std::to_string(TxByteCount));
    if (ok) sent.notify(taken);
    return ok;
}

void DataSender::Button_ManulTrttClick() {
    if (!link_.PortHandleValid()) {
        host_.message(Msg::PortNotOpenedManual);
        return;
    }
    if (host_.text(kMemo).empty()) {
        host_.message(Msg::StringEmpty);
        return;
    }
    SendMemo();
}

void DataSender::Check_AutoTrttClick() {
    if (!host_.checked(kAutoSend)) {
        host_.setTimer(TimerId::Timer_TrttData, false);
        return;
    }
    Msg refusal;
    if (!link_.PortHandleValid())
        refusal = Msg::PortNotOpenedAuto;
    else if (host_.text(kMemo).empty())
        refusal = Msg::StringEmpty;
    else {
        host_.setTimer(TimerId::Timer_TrttData, true);
        return;
    }
    host_.message(refusal);
    host_.setChecked(kAutoSend, false);
    host_.setTimer(TimerId::Timer_TrttData, false);  // also where no handler is wired
}

void DataSender::Timer_TrttDataTimer() {
    if (AutoSendTicks < std::numeric_limits<std::int32_t>::max()) ++AutoSendTicks;
    const std::string periodText = host_.text(ctl::form1::Edit_TrttPerio);
    const std::optional<std::int32_t> period = StrToInt(periodText);
    if (!period) {
        if (!periodReported_) {
            periodReported_ = true;  // before the message: ticks go on while it is open
            host_.message(Msg::InvalidPeriod, periodText);
        }
        return;
    }
    periodReported_ = false;
    if (*period / kPeriodDivisor >= AutoSendTicks) return;
    AutoSendTicks = 0;
    if (SendMemo() && hooks_) hooks_->ScoreEcho();
}

void DataSender::Button_ClrTrttMemoClick() {
    host_.setText(kMemo, "");
}

void DataSender::ResetTxCount() {
    TxByteCount = 0;
    host_.setText(ctl::form1::StatusPanel(4), "TX : 0");
}

void DataSender::PortClosed() {
    host_.setChecked(kAutoSend, false);
    host_.setTimer(TimerId::Timer_TrttData, false);
}

}  // namespace srdo

#include "protocol/ExchangeEngine.h"

#include <algorithm>

#include "protocol/Frames.h"

namespace srdo {

namespace {
// Receive ticks after a request: a step fails at base + 21, a connect attempt at base + 26.
constexpr int kStepTimeoutExtra = 21;
constexpr int kConnectTimeoutExtra = 26;
// A settling line gives up waiting for quiet after this many windows and goes on.
constexpr int kSettleWindowsMax = 4;
// The identify reply is LEN 4: eight bytes.
constexpr std::uint32_t kIdentifyReplyBytes = 8;
}  // namespace

ExchangeEngine::ExchangeEngine(Host& host, PortLink& link, RadioCodec& codec)
    : host_(host), link_(link), codec_(codec) {
    // A port that closes under a running exchange ends it: nothing would answer.
    link_.addCloseListener([this] {
        if (running_) endExchange();
    });
}

void ExchangeEngine::Speed_RClick() {
    startExchange(false);
}

void ExchangeEngine::Speed_WClick() {
    // Nothing is sent unless every value the write carries is a value the radio takes.
    if (auto problem = codec_.WriteValuesProblem()) {
        host_.message(*problem);
        return;
    }
    startExchange(true);
}

void ExchangeEngine::startExchange(bool write) {
    // A click during an exchange starts over with a new connect phase.
    if (!StartConnect()) return;
    link_.ApplyProbeSettings();
    if (!running_) return;  // the port went away while being programmed
    WriteMode = write;
    ReplyTicks = 0;
    // An earlier request went unanswered: its answer must not pass for the new probe's.
    if (unanswered_) startSettling();
}

bool ExchangeEngine::StartConnect() {
    if (link_.PortNumber == 0 || link_.PortNumber > 8) link_.OpenFirstFreePort();
    if (!link_.PortHandleValid()) {
        host_.message(Msg::NoIdlePort);
        return false;
    }
    ConnectAttemptsLeft = ConnectAttempts;
    SendReady = true;
    ConnectPhase = true;
    settling_ = false;
    running_ = true;
    commandTimers(true);
    showProgress(Txt::ConnectCaption, Txt::ConnectLabel, ConnectAttemptsLeft);
    return true;
}

void ExchangeEngine::Timer_SdCmdTimer() {
    if (!SendReady) return;
    SendReady = false;
    ReplyTicks = 0;

    std::uint8_t buf[frame::WriteRequestBytes] = {};
    std::size_t n = 0;
    if (ConnectPhase) {
        std::copy_n(IdentifyRequest.begin(), ReadRequestBytes, buf);
        n = ReadRequestBytes;
    } else if (WriteMode) {
        if (StepIndex < 0 || StepIndex >= WriteStepCount) return;
        const WriteRow& row = WriteTemplates[static_cast<std::size_t>(StepIndex)];
        std::copy(row.begin(), row.end(), buf);
        if (!codec_.EncodeWriteRequest(buf, StepIndex)) {
            // The user changed a value to one the radio does not take while writing.
            const Msg problem = codec_.WriteValueProblem(StepIndex).value_or(Msg::WriteError);
            endExchange();
            host_.message(problem);
            return;
        }
        n = FrameBytes(buf);
    } else {
        if (StepIndex < 0 || StepIndex >= ReadStepCount) return;
        const ReadRow& row = ReadCommands[static_cast<std::size_t>(StepIndex)];
        std::copy_n(row.begin(), ReadRequestBytes, buf);
        n = ReadRequestBytes;
    }
    // Only bytes that arrive after the request are taken as its reply.
    link_.Purge(PURGE_TXCLEAR);
    link_.Write(buf, n);
    link_.Purge(PURGE_RXCLEAR);
    unanswered_ = true;
}

void ExchangeEngine::Timer_RecCmdTimer() {
    if (!running_) return;
    ++ReplyTicks;
    if (!link_.PortHandleValid()) {
        endExchange();
        return;
    }
    link_.Poll();
    if (!running_) return;  // the device went away during the poll
    if (settling_) {
        settleTick();
        return;
    }
    if (link_.InQueueCount > frame::ReceiveBufferBytes) {
        link_.Purge(PURGE_RXCLEAR);
        return;
    }
    // A request is due but not sent yet: nothing waiting can be its reply.
    if (SendReady) return;
    if (ConnectPhase) {
        HandleConnectReply();
        return;
    }
    bool failed = false;
    if (ReplyTicks >= stepTimeoutTicks()) {
        failed = true;  // tested before the queue: a reply complete now is too late
    } else if (WriteMode) {
        if (link_.InQueueCount >= WriteAck.size()) {
            const std::size_t n = readReply();
            SendReady = CheckWriteAck(rx_, n);
            failed = FinishWriteStep();
        }
    } else if (StepIndex >= 0 && StepIndex < ReadStepCount) {
        const auto want = ReadReplyLengths[static_cast<std::size_t>(StepIndex)];
        if (link_.InQueueCount >= static_cast<std::uint32_t>(want)) {
            const std::size_t n = readReply();
            SendReady = codec_.DecodeReadReply(StepIndex, rx_, n);
            failed = FinishReadStep();
        }
    }
    if (failed) ReportExchangeFailure();
}

void ExchangeEngine::HandleConnectReply() {
    if (link_.InQueueCount >= kIdentifyReplyBytes) {
        const std::size_t n = readReply();
        // A parity error alone means the radio talks at another parity.
        SendReady = link_.LastCommErrors != CE_RXPARITY && HandleIdentifyReply(rx_, n);
        if (SendReady) {
            if (WriteMode)
                StartWriteSequence();
            else
                StartReadSequence();
            ReplyTicks = 0;
            ConnectPhase = false;
            return;
        }
        // A bad reply costs an attempt; the next probe waits for the time-out.
        if (--ConnectAttemptsLeft == 0) {
            giveUpConnect();
            return;
        }
    } else if (ReplyTicks >= link_.ReplyTimeoutBase + kConnectTimeoutExtra) {
        if (--ConnectAttemptsLeft == 0) {
            giveUpConnect();
            return;
        }
        // Next parity, and after even the next baud rate.
        ++link_.ParityIndex;
        SendReady = true;
        link_.ApplyProbeSettings();
        if (!running_) return;
    }
    host_.setPosition(ctl::progress::ProgressBar1, ConnectAttempts - ConnectAttemptsLeft);
}

bool ExchangeEngine::HandleIdentifyReply(const std::uint8_t* data, std::size_t n) {
    if (!ValidateFrame(data, n)) return false;
    codec_.RadioParams.ModelCode = data[frame::DataOffset];
    codec_.RadioParams.FirmwareVersion = data[frame::DataOffset + 1];
    if (codec_.RadioParams.ModelCode > 16) return false;
    host_.setText(ctl::form1::StatusPanel(0), VersionText(codec_.RadioParams.FirmwareVersion));
    return true;
}

void ExchangeEngine::StartReadSequence() {
    SendReady = true;
    WriteMode = false;
    StepIndex = 0;
    host_.setText(ctl::form1::EditModelVer, "");
    host_.setText(ctl::form1::EditID, "");
    host_.setIndex(ctl::form1::ComboAirBaud, -1);
    host_.setIndex(ctl::form1::ComboRadioParity, -1);
    host_.setIndex(ctl::form1::ComboRadioSerBaud, -1);
    running_ = true;
    commandTimers(true);
    showProgress(Txt::ReadCaption, Txt::ReadLabel, ReadStepCount);
}

void ExchangeEngine::StartWriteSequence() {
    running_ = true;
    commandTimers(true);
    // One more than the steps: the bar never looks full before the last acknowledgement.
    showProgress(Txt::WriteCaption, Txt::WriteLabel, WriteStepCount + 1);
    StepIndex = 0;
    SendReady = true;
    WriteMode = true;
}

bool ExchangeEngine::FinishReadStep() {
    if (!SendReady) return true;
    if (nextStep(ReadStepCount)) return false;
    codec_.ShowRadioParams();
    endExchange();
    host_.message(Msg::ReadCorrect);
    host_.setEnabled(ctl::form1::Speed_W, true);
    host_.setEnabled(ctl::form1::FileWrite, true);
    return false;
}

bool ExchangeEngine::FinishWriteStep() {
    if (!SendReady) return true;
    if (nextStep(WriteStepCount)) return false;
    endExchange();
    host_.message(Msg::WriteCorrect);

    // The radio now talks at the serial settings just written: the PC port follows.
    const auto written = codec_.serialWritten();
    if (!written) return false;
    if (written->baudIndex == link_.BaudIndex && written->parityIndex == link_.ParityIndex)
        return false;
    link_.BaudIndex = written->baudIndex;
    link_.ParityIndex = written->parityIndex;
    host_.setIndex(ctl::serial_form::ComboBaudRate, written->baudIndex);
    host_.setIndex(ctl::serial_form::ComboParity, written->parityIndex);
    if (link_.PortHandleValid()) link_.ApplyLineSettings();
    return false;
}

bool ExchangeEngine::nextStep(int stepCount) {
    if (StepIndex >= stepCount - 1) return false;
    ++StepIndex;
    host_.setPosition(ctl::progress::ProgressBar1, StepIndex);
    return true;  // SendReady stays set: the next send tick sends the next request
}

void ExchangeEngine::ReportExchangeFailure() {
    commandTimers(false);
    host_.hideWindow(Win::Form_Progress);
    const Msg failure = WriteMode ? Msg::WriteError : Msg::ReadError;
    const bool offersRetry =
        messageForm(failure, host_.englishMode()).buttons == Buttons::RetryCancel;
    const MsgResult answer = host_.message(failure);
    // Retry restarts the sequence at step 0 under the line setting in force, unless
    // the port closed while the question was open.
    if (offersRetry && answer == MsgResult::Retry && running_ && link_.PortHandleValid()) {
        if (WriteMode)
            StartWriteSequence();
        else
            StartReadSequence();
        ReplyTicks = 0;
        // The failed request's reply may still be on its way.
        startSettling();
        return;
    }
    if (running_) endExchange();
}

void ExchangeEngine::RestoreDataTimers() {
    host_.setTimer(TimerId::Timer_RecData, true);
    host_.setTimer(TimerId::Timer_TrttData, host_.checked(ctl::form1::Check_AutoTrtt));
}

void ExchangeEngine::showProgress(Txt caption, Txt label, int maximum) {
    const bool english = host_.englishMode();
    host_.setText(ctl::progress::Window, text(caption, english));
    host_.setText(ctl::progress::Label1, text(label, english));
    host_.setMaximum(ctl::progress::ProgressBar1, maximum);
    host_.setPosition(ctl::progress::ProgressBar1, 0);
    host_.showWindow(Win::Form_Progress);
}

void ExchangeEngine::commandTimers(bool on) {
    host_.setTimer(TimerId::Timer_SdCmd, on);
    host_.setTimer(TimerId::Timer_RecCmd, on);
    if (on) {
        host_.setTimer(TimerId::Timer_RecData, false);
        host_.setTimer(TimerId::Timer_TrttData, false);
    }
}

void ExchangeEngine::endExchange() {
    commandTimers(false);
    RestoreDataTimers();
    StepIndex = 0;
    SendReady = false;
    ConnectPhase = false;
    settling_ = false;
    running_ = false;
    host_.hideWindow(Win::Form_Progress);
}

void ExchangeEngine::giveUpConnect() {
    endExchange();
    host_.message(Msg::ConnectError);
}

void ExchangeEngine::startSettling() {
    settling_ = true;
    SendReady = false;
    quietTicks_ = 0;
    settleTicks_ = 0;
}

void ExchangeEngine::settleTick() {
    // Throw away whatever arrives until the line has been quiet for as long as a reply
    // may take; a line that never goes quiet is given up on after a few windows.
    ++settleTicks_;
    if (link_.InQueueCount > 0) {
        link_.Purge(PURGE_RXCLEAR);
        quietTicks_ = 0;
    } else {
        ++quietTicks_;
    }
    const int window = link_.ReplyTimeoutBase + kConnectTimeoutExtra;
    if (quietTicks_ >= window || settleTicks_ >= kSettleWindowsMax * window) {
        settling_ = false;
        unanswered_ = false;
        SendReady = true;
    }
}

std::size_t ExchangeEngine::readReply() {
    const std::size_t want = std::min<std::size_t>(link_.InQueueCount, sizeof rx_);
    unanswered_ = false;
    return link_.Read(rx_, want);
}

int ExchangeEngine::stepTimeoutTicks() const {
    return link_.ReplyTimeoutBase + kStepTimeoutExtra;
}

}  // namespace srdo

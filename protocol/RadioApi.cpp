#include "protocol/RadioApi.h"

#include <algorithm>

namespace srdo {

namespace {
// Receive ticks after a request: a step fails at base + 21, a connect attempt at base + 26.
constexpr int kStepTimeoutExtra = 21;
constexpr int kConnectTimeoutExtra = 26;
// A settling line gives up waiting for quiet after this many windows and goes on.
constexpr int kSettleWindowsMax = 4;
// The write bar has one more place than steps: it never looks full before the last
// acknowledgement.
constexpr int kWriteBarMaximum = WriteStepCount + 1;
}  // namespace

PhaseTexts phaseTexts(RadioPhase phase) {
    switch (phase) {
        case RadioPhase::Reading:
            return {Txt::ReadCaption, Txt::ReadLabel};
        case RadioPhase::Writing:
            return {Txt::WriteCaption, Txt::WriteLabel};
        case RadioPhase::Idle:
        case RadioPhase::Settling:
        case RadioPhase::Connecting:
            break;
    }
    return {Txt::ConnectCaption, Txt::ConnectLabel};
}

std::string SerialText(std::uint8_t baudIndex, std::uint8_t parityIndex) {
    return LineChoice(baudIndex, parityIndex).text();
}

RadioApi::RadioApi(Clock& clock, PortLink& link, RadioCodec& codec)
    : clock_(clock), link_(link), codec_(codec) {
    // A port that closes under a running exchange ends it: nothing would answer.
    onClose_ = link_.closed.connect([this] {
        if (running()) finish(RadioFailure::PortLost, std::nullopt);
    });
}

void RadioApi::read(const ProbePlan& plan) {
    plan_ = plan;
    if (plan_.startAt) {
        link_.SelectLineSetting(*plan_.startAt);
        link_.ApplyLineSettings();
        if (!link_.PortHandleValid()) {
            RadioOutcome o;
            o.failure = RadioFailure::PortLost;
            finished.notify(o);
            return;
        }
    }
    start(false);
}

void RadioApi::write(const RadioWriteSet& values) {
    if (auto problem = WriteSetProblem(values)) {
        RadioOutcome o;
        o.failure = RadioFailure::InvalidValue;
        o.write = true;
        o.message = *problem;
        finished.notify(o);
        return;
    }
    values_ = values;
    plan_ = {};
    start(true);
}

void RadioApi::cancel() {
    if (running()) finish(RadioFailure::Cancelled, std::nullopt);
}

void RadioApi::cancelWhenAnswered() {
    if (!running()) return;
    // A settling line waits for an earlier answer to pass; the request due after it ends
    // the exchange instead of going out.
    if (!awaitingReply() && phase_ != RadioPhase::Settling) {
        cancel();
        return;
    }
    windingDown_ = true;
}

bool RadioApi::openPort() {
    if (link_.PortNumber() == 0 || link_.PortNumber() > 8) link_.OpenFirstFreePort();
    return link_.PortHandleValid();
}

void RadioApi::start(bool write) {
    if (!openPort()) {
        // No timer is switched and no progress begins.
        RadioOutcome o;
        o.failure = RadioFailure::NoPort;
        o.write = write;
        o.message = Msg::NoIdlePort;
        finished.notify(o);
        return;
    }
    // A call during an exchange starts over with a new connect phase.
    write_ = write;
    windingDown_ = false;
    attemptsLeft_ = ConnectAttempts;
    sendDue_ = true;
    phase_ = RadioPhase::Connecting;
    step_ = 0;
    commandTimers(true);
    shownPosition_ = -1;
    emitProgress(true, 0, connectMaximum());
    link_.ApplyProbeSettings();
    if (!running()) return;  // the port went away while being programmed
    replyTicks_ = 0;
    // An earlier request went unanswered: its answer must not pass for the new probe's.
    if (unanswered_) {
        startSettling(RadioPhase::Connecting);
        return;
    }
    // The first probe goes now, not at the first send tick: the same bytes, and its
    // time-out is counted in receive ticks from here as from that tick.
    sendTick();
}

void RadioApi::sendTick() {
    if (!sendDue_) return;
    if (windingDown_) {
        cancel();
        return;
    }
    sendDue_ = false;
    replyTicks_ = 0;

    std::uint8_t buf[frame::WriteRequestBytes] = {};
    std::size_t n = 0;
    if (phase_ == RadioPhase::Connecting) {
        std::copy_n(IdentifyRequest.begin(), ReadRequestBytes, buf);
        n = ReadRequestBytes;
    } else if (phase_ == RadioPhase::Writing) {
        if (step_ < 0 || step_ >= WriteStepCount) return;
        const WriteRow& row = WriteTemplates[static_cast<std::size_t>(step_)];
        std::copy(row.begin(), row.end(), buf);
        // The values taken when the write started: a control changed meanwhile does
        // not change what is written half-way.
        EncodeWriteRequest(buf, step_, values_);
        if (step_ == 3) codec_.noteSerialWritten(values_);
        n = FrameBytes(buf);
        // From the first write request on, a lost port may leave the radio half written.
        link_.setWriteUnderway(true);
    } else if (phase_ == RadioPhase::Reading) {
        if (step_ < 0 || step_ >= ReadStepCount) return;
        const ReadRow& row = ReadCommands[static_cast<std::size_t>(step_)];
        std::copy_n(row.begin(), ReadRequestBytes, buf);
        n = ReadRequestBytes;
    } else {
        return;
    }
    // Only bytes that arrive after the request are taken as its reply: the receive queue
    // is emptied before the write, as a purge after it could cut a quick reply's front.
    link_.Purge(PURGE_TXCLEAR);
    link_.Purge(PURGE_RXCLEAR);
    link_.Write(buf, n);
    unanswered_ = true;
    awaiting_ = true;
    rxCount_ = 0;
    replyErrors_ = LineErrors::None;
}

void RadioApi::receiveTick() {
    if (!running()) return;
    if (link_.PortHandleValid() && link_.Connecting()) {
        // The serial server has not taken the line yet: the request waits in the port and
        // no time-out runs. The poll moves the connection on and finds a failure.
        link_.Poll();
        return;
    }
    ++replyTicks_;
    if (!link_.PortHandleValid()) {
        finish(RadioFailure::PortLost, std::nullopt);
        return;
    }
    pollReply();
    if (!running()) return;  // the device went away during the poll
    if (phase_ == RadioPhase::Settling) {
        settleTick();
        return;
    }
    if (link_.InQueueCount() > frame::ReceiveBufferBytes) {
        link_.Purge(PURGE_RXCLEAR);
        return;
    }
    // A request is due but not sent yet: nothing waiting can be its reply.
    if (sendDue_) return;
    if (phase_ == RadioPhase::Connecting) {
        // A reply complete in the tick that reaches the connect time-out still counts.
        if (!takeReply()) connectTimeout();
        return;
    }
    // Tested before the queue: a reply complete now is too late.
    if (replyTicks_ >= stepTimeoutTicks()) {
        if (windingDown_) {
            cancel();
            return;
        }
        stepFailed(RadioFailure::NoAnswer);
        return;
    }
    takeReply();
}

ReplyShape RadioApi::replyShape() const {
    if (phase_ == RadioPhase::Connecting) return ReadReplyShape(0);
    if (phase_ == RadioPhase::Writing) return WriteAckShape;
    return ReadReplyShape(step_);
}

ReplySearch RadioApi::gatherReply() {
    const std::size_t waiting =
        std::min<std::size_t>(link_.InQueueCount(), frame::ReceiveBufferBytes);
    if (waiting > 0) {
        // A line that keeps sending: only the newest bytes can still begin a frame.
        if (rxCount_ + waiting > sizeof rx_) {
            const std::size_t keep = sizeof rx_ - waiting;
            std::copy(rx_ + rxCount_ - keep, rx_ + rxCount_, rx_);
            rxCount_ = keep;
        }
        rxCount_ += link_.Read(rx_ + rxCount_, waiting);
    }
    return FindReply(rx_, rxCount_, replyShape());
}

bool RadioApi::takeReply() {
    if (!awaiting_ || replyShape().bytes == 0) return false;
    const ReplySearch found = gatherReply();
    if (!running()) return true;  // the device went away during the read
    if (found.result == ReplyScan::Wait) {
        lacking_ = found.lacking;
        return false;
    }
    // The request has had its answer, right or wrong: nothing more is taken for it.
    unanswered_ = false;
    awaiting_ = false;
    if (windingDown_) {
        cancel();
        return true;
    }
    const std::uint8_t* reply = rx_ + found.at;
    const std::size_t n = rxCount_ - found.at;
    if (phase_ == RadioPhase::Connecting) {
        judgeIdentifyReply(reply, found.result == ReplyScan::Match);
        return true;
    }
    if (phase_ == RadioPhase::Writing) {
        sendDue_ = CheckWriteAck(reply, n);
    } else {
        // Refuses a frame of another code or length, which answered another request.
        sendDue_ = codec_.DecodeReadReply(step_, reply, n);
        if (sendDue_ && step_ == 0) modelRead.notify(reading());
        if (!running()) return true;
    }
    if (sendDue_)
        stepDone();
    else
        stepFailed(RadioFailure::BadReply);
    return true;
}

void RadioApi::pollReply() {
    link_.Poll();
    replyErrors_ |= link_.LastCommErrors();
}

void RadioApi::onReadable() {
    replyWait_ = std::chrono::microseconds{0};
    if (!awaitingReply() || !link_.PortHandleValid()) return;
    // A time-out is decided by the receive tick alone; a reply it has not yet refused
    // is on time (the tick that counts the time-out clears awaiting_ first).
    pollReply();
    if (!awaitingReply()) return;  // the device went away during the poll
    if (link_.InQueueCount() > frame::ReceiveBufferBytes || replyShape().bytes == 0) {
        // The receive tick throws the flood away; nothing to look at before it.
        replyWait_ = std::chrono::milliseconds(timerInterval(TimerId::ReplyPoll));
        return;
    }
    if (!takeReply()) {
        const std::uint32_t baud =
            link_.lineSettings().baud != 0 ? link_.lineSettings().baud : 9600;
        replyWait_ = std::chrono::microseconds(lacking_ * 10ull * 1000000ull / baud);
        return;
    }
    // A good reply: the next request goes out now, not at the next send tick.
    if (sendDue_ && (phase_ == RadioPhase::Connecting || phase_ == RadioPhase::Reading ||
                     phase_ == RadioPhase::Writing))
        sendTick();
}

void RadioApi::judgeIdentifyReply(const std::uint8_t* reply, bool identifies) {
    // A parity error alone means the radio talks at another parity; a frame of another
    // code or length answered something else.
    bool good = identifies && replyErrors_ != CE_RXPARITY;
    if (good) good = codec_.TakeIdentity(reply[frame::DataOffset], reply[frame::DataOffset + 1]);
    sendDue_ = good;
    if (good) {
        identified.notify(reading());
        if (!running()) return;
        beginSteps();
        replyTicks_ = 0;
        return;
    }
    // A bad reply costs an attempt; the next probe waits for the time-out.
    if (--attemptsLeft_ == 0) {
        finish(RadioFailure::NoAnswer, Msg::ConnectError);
        return;
    }
    showAttempts();
}

void RadioApi::showAttempts() {
    const int used = ConnectAttempts - attemptsLeft_;
    emitProgress(false, used, connectMaximum());
    if (running() && phase_ == RadioPhase::Connecting && plan_.attempts && used >= *plan_.attempts)
        finish(RadioFailure::NoAnswer, Msg::ConnectError);
}

void RadioApi::connectTimeout() {
    if (replyTicks_ >= link_.ReplyTimeoutBase() + kConnectTimeoutExtra) {
        awaiting_ = false;
        if (windingDown_) {
            cancel();
            return;
        }
        // A line the server fixes has one setting to try: a few attempts at it are enough.
        const bool fixedTried =
            link_.LineFixed() && ConnectAttempts - attemptsLeft_ + 1 >= kFixedLineAttempts;
        if (--attemptsLeft_ == 0 || fixedTried) {
            finish(RadioFailure::NoAnswer, Msg::ConnectError);
            return;
        }
        // Next parity, and after even the next baud rate.
        link_.NextProbeSetting();
        sendDue_ = true;
        if (!running()) return;
    }
    showAttempts();
}

void RadioApi::beginSteps() {
    phase_ = write_ ? RadioPhase::Writing : RadioPhase::Reading;
    step_ = 0;
    sendDue_ = true;
    commandTimers(true);
    shownPosition_ = -1;
    emitProgress(true, 0, write_ ? kWriteBarMaximum : ReadStepCount);
}

void RadioApi::stepDone() {
    const int count = write_ ? WriteStepCount : ReadStepCount;
    if (step_ < count - 1) {
        // sendDue_ stays set: the next send tick sends the next request.
        ++step_;
        emitProgress(false, step_, write_ ? kWriteBarMaximum : ReadStepCount);
        return;
    }
    if (!write_) {
        codec_.ClampRecord();
        finish(RadioFailure::None, Msg::ReadCorrect);
        return;
    }
    finish(RadioFailure::None, Msg::WriteCorrect);
    if (running()) return;  // a listener started another exchange
    // The radio now talks at the serial settings just written: the PC port follows.
    link_.FollowSerial({values_.serialBaud, values_.serialParity});
}

void RadioApi::stepFailed(RadioFailure failure) {
    // Nothing more is taken for the failed request, also while the question is open.
    awaiting_ = false;
    commandTimers(false);
    RadioOutcome o;
    o.failure = failure;
    o.write = write_;
    o.message = write_ ? Msg::WriteError : Msg::ReadError;
    o.reading = reading();
    // Retry restarts the sequence at step 0 under the line setting in force, unless
    // the port closed while the question was open.
    // A copy: the question may end the exchange (the port closed), and with it the hook.
    const auto ask = retryQuestion_;
    if (ask && ask(o) && running() && link_.PortHandleValid()) {
        beginSteps();
        replyTicks_ = 0;
        // The failed request's reply may still be on its way.
        startSettling(phase_);
        return;
    }
    if (running()) finish(failure, o.message);
}

void RadioApi::finish(RadioFailure failure, std::optional<Msg> message) {
    commandTimers(false);
    link_.setWriteUnderway(false);
    RadioOutcome o;
    o.failure = failure;
    o.write = write_;
    o.message = message;
    o.reading = reading();
    if (write_) {
        o.reading.serialBaud = values_.serialBaud;
        o.reading.serialParity = values_.serialParity;
    }
    step_ = 0;
    sendDue_ = false;
    awaiting_ = false;
    windingDown_ = false;
    phase_ = RadioPhase::Idle;
    const bool unanswered = failure == RadioFailure::NoAnswer || failure == RadioFailure::Cancelled;
    if (!write_ && unanswered && plan_.otherwiseFollow) link_.FollowSerial(*plan_.otherwiseFollow);
    finished.notify(o);
}

RadioReading RadioApi::reading() const {
    const srdo::RadioParams& p = codec_.params();
    RadioReading r;
    r.model = p.ModelCode;
    r.firmware = p.FirmwareVersion;
    r.version = VersionText(p.FirmwareVersion);
    r.channel = p.ChannelNumber;
    r.id = p.IdReceived;
    r.idDecimal = IdIsDecimal(p.IdReceived);
    r.airRate = p.AirRateCode;
    r.serialBaud = link_.BaudIndex();
    r.serialParity = link_.ParityIndex();
    r.portNumber = link_.PortNumber();
    r.device = link_.table().device(link_.PortNumber());
    return r;
}

void RadioApi::emitProgress(bool begun, int position, int maximum) {
    if (!begun && position == shownPosition_) return;
    shownPosition_ = position;
    progress.notify(RadioProgress{.phase = phase_ == RadioPhase::Settling ? afterSettle_ : phase_,
                                  .begun = begun,
                                  .position = position,
                                  .maximum = maximum});
}

void RadioApi::commandTimers(bool on) {
    clock_.setTimer(TimerId::RequestSend, on);
    clock_.setTimer(TimerId::ReplyPoll, on);
    if (on) {
        clock_.setTimer(TimerId::ReceivePoll, false);
        clock_.setTimer(TimerId::AutoSend, false);
    }
}

void RadioApi::startSettling(RadioPhase then) {
    afterSettle_ = then;
    phase_ = RadioPhase::Settling;
    sendDue_ = false;
    awaiting_ = false;
    quietTicks_ = 0;
    settleTicks_ = 0;
}

void RadioApi::settleTick() {
    // Throw away whatever arrives until the line has been quiet for as long as a reply
    // may take; a line that never goes quiet is given up on after a few windows.
    ++settleTicks_;
    if (link_.InQueueCount() > 0) {
        link_.Purge(PURGE_RXCLEAR);
        quietTicks_ = 0;
    } else {
        ++quietTicks_;
    }
    const int window = link_.ReplyTimeoutBase() + kConnectTimeoutExtra;
    if (quietTicks_ >= window || settleTicks_ >= kSettleWindowsMax * window) {
        phase_ = afterSettle_;
        unanswered_ = false;
        sendDue_ = true;
    }
}

int RadioApi::connectMaximum() const {
    return link_.LineFixed() ? kFixedLineAttempts : ConnectAttempts;
}

int RadioApi::stepTimeoutTicks() const {
    return link_.ReplyTimeoutBase() + kStepTimeoutExtra;
}

}  // namespace srdo

#include "protocol/ExchangeEngine.h"

#include <utility>

namespace srdo {

ExchangeEngine::ExchangeEngine(Clock& clock, RadioCodec& codec, RadioApi& api)
    : clock_(clock), codec_(codec), api_(api) {}

void ExchangeEngine::say(Msg id, std::string arg) {
    notice.notify(Notice{id, std::move(arg), {}});
}

void ExchangeEngine::readParameters() {
    watch();
    api_.read(ProbePlan::whole());
}

void ExchangeEngine::writeParameters(const WriteChoice& chosen, bool quietSuccess) {
    // The values are taken now: a list changed while the write runs changes nothing.
    // Nothing is sent unless every value is one the radio takes.
    const RadioCodec::Snapshot snap = codec_.TakeWriteSet(chosen);
    if (snap.problem) {
        say(*snap.problem);
        return;
    }
    watch();
    quietSuccess_ = quietSuccess;
    api_.write(snap.values);
}

void ExchangeEngine::watch() {
    asked_ = false;
    quietSuccess_ = false;
    progress_ = api_.progress.connect([this](const RadioProgress& p) { onProgress(p); });
    identified_ =
        api_.identified.connect([this](const RadioReading& r) { identified.notify(r.version); });
    modelRead_ =
        api_.modelRead.connect([this](const RadioReading& r) { modelRead.notify(r.model); });
    finished_ = api_.finished.connect([this](const RadioOutcome& o) { onFinished(o); });
    api_.askRetryThrough([this](const RadioOutcome& o) { return askRetry(o); });
}

void ExchangeEngine::onProgress(const RadioProgress& p) {
    // A read starts from empty fields: what the last read reported no longer stands.
    if (p.begun && p.phase == RadioPhase::Reading) codec_.ForgetRead();
    progress.notify(p);
}

bool ExchangeEngine::askRetry(const RadioOutcome& o) {
    progressEnded.notify();
    const Msg failure = o.message.value_or(o.write ? Msg::WriteError : Msg::ReadError);
    // The face offers Retry only where its box has that button.
    const bool retry = answer_ && answer_(Notice{failure, {}, {}}) == MsgResult::Retry;
    // Without a retry the exchange ends with this failure, which has now been shown.
    asked_ = !retry;
    return retry;
}

void ExchangeEngine::onFinished(const RadioOutcome& o) {
    // This exchange is over; a click during a message below watches a new one.
    progress_.reset();
    identified_.reset();
    modelRead_.reset();
    finished_.reset();
    api_.askRetryThrough(nullptr);
    const bool asked = std::exchange(asked_, false);
    const bool quiet = std::exchange(quietSuccess_, false) && o.ok();

    if (o.failure == RadioFailure::NoPort || o.failure == RadioFailure::InvalidValue) {
        // Nothing started: no timer was switched and no progress shown.
        if (o.message) say(*o.message);
        return;
    }
    const bool read = o.ok() && !o.write;
    bool idShown = true;
    if (read) {
        const ShownParams shown = codec_.ShowRadioParams();
        idShown = shown.idDecimal;
        paramsRead.notify(shown);
    }
    RestoreDataTimers();
    progressEnded.notify();
    if (o.message && !asked && !quiet) say(*o.message);
    if (!read) return;
    writeEnabled.notify();
    if (!idShown) say(Msg::IdNotDecimal, IdHex(o.reading.id));
}

void ExchangeEngine::RestoreDataTimers() {
    clock_.setTimer(TimerId::ReceivePoll, true);
    clock_.setTimer(TimerId::AutoSend, autoSendChecked_ && autoSendChecked_());
}

}  // namespace srdo

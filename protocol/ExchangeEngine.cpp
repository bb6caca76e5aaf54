#include "protocol/ExchangeEngine.h"

#include <utility>

namespace srdo {

namespace f = ctl::form1;

ExchangeEngine::ExchangeEngine(Host& host, RadioCodec& codec, RadioApi& api)
    : host_(host), codec_(codec), api_(api) {}

void ExchangeEngine::Speed_RClick() {
    watch();
    api_.read();
}

void ExchangeEngine::Speed_WClick(bool quietSuccess) {
    // The values are taken now: a list changed while the write runs changes nothing.
    // Nothing is sent unless every value is one the radio takes.
    const RadioCodec::Snapshot snap = codec_.TakeWriteSet();
    if (snap.problem) {
        host_.message(*snap.problem);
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
    identified_ = api_.identified.connect(
        [this](const RadioReading& r) { host_.setText(f::StatusPanel(0), r.version); });
    modelRead_ = api_.modelRead.connect([this](const RadioReading&) { codec_.ShowModel(); });
    finished_ = api_.finished.connect([this](const RadioOutcome& o) { onFinished(o); });
    api_.retryQuestion = [this](const RadioOutcome& o) { return askRetry(o); };
}

void ExchangeEngine::onProgress(const RadioProgress& p) {
    if (!p.begun) {
        host_.setPosition(ctl::progress::ProgressBar1, p.position);
        return;
    }
    if (p.phase == RadioPhase::Reading) {
        // A read starts from empty fields; ComboChnn keeps its selection.
        codec_.ForgetRead();
        host_.setText(f::EditModelVer, "");
        host_.setText(f::EditID, "");
        host_.setIndex(f::ComboAirBaud, -1);
        host_.setIndex(f::ComboRadioParity, -1);
        host_.setIndex(f::ComboRadioSerBaud, -1);
    }
    const PhaseTexts shown = phaseTexts(p.phase);
    const bool english = host_.englishMode();
    host_.setText(ctl::progress::Window, text(shown.caption, english));
    host_.setText(ctl::progress::Label1, text(shown.label, english));
    host_.setMaximum(ctl::progress::ProgressBar1, p.maximum);
    host_.setPosition(ctl::progress::ProgressBar1, 0);
    host_.showWindow(Win::Form_Progress);
}

bool ExchangeEngine::askRetry(const RadioOutcome& o) {
    host_.hideWindow(Win::Form_Progress);
    const Msg failure = o.message.value_or(o.write ? Msg::WriteError : Msg::ReadError);
    const bool offersRetry =
        messageForm(failure, host_.englishMode()).buttons == Buttons::RetryCancel;
    const bool retry = host_.message(failure) == MsgResult::Retry && offersRetry;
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
    api_.retryQuestion = nullptr;
    const bool asked = std::exchange(asked_, false);
    const bool quiet = std::exchange(quietSuccess_, false) && o.ok();

    if (o.failure == RadioFailure::NoPort || o.failure == RadioFailure::InvalidValue) {
        // Nothing started: no timer was switched and no progress shown.
        if (o.message) host_.message(*o.message);
        return;
    }
    const bool read = o.ok() && !o.write;
    const bool idShown = read ? codec_.ShowRadioParams() : true;
    RestoreDataTimers();
    host_.hideWindow(Win::Form_Progress);
    if (o.message && !asked && !quiet) host_.message(*o.message);
    if (!read) return;
    host_.setEnabled(f::Speed_W, true);
    host_.setEnabled(f::FileWrite, true);
    if (!idShown) host_.message(Msg::IdNotDecimal, IdHex(o.reading.id));
}

void ExchangeEngine::RestoreDataTimers() {
    host_.setTimer(TimerId::Timer_RecData, true);
    host_.setTimer(TimerId::Timer_TrttData, host_.checked(f::Check_AutoTrtt));
}

}  // namespace srdo

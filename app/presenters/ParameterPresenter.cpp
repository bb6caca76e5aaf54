/*
 * Shows the exchange engine's progress and results in the main window's parameter fields and the
 * progress window, and gathers those fields into a WriteChoice. The values live in the host's
 * controls, not here: signals write them, and chosen() reads them back on demand. The engine also
 * calls back for two answers, whether to retry and whether automatic sending is on.
 */
#include "app/presenters/ParameterPresenter.h"

namespace srdo {

namespace f = ctl::form1;

ParameterPresenter::ParameterPresenter(Host& host, ExchangeEngine& engine, RadioCodec& codec,
                                       const PortLink& link)
    : host_(host), engine_(engine), codec_(codec), link_(link) {
    progress_ = engine.progress.connect([this](const RadioProgress& p) { onProgress(p); });
    identified_ = engine.identified.connect(
        [this](const std::string& version) { host_.setText(f::StatusPanel(0), version); });
    modelRead_ = engine.modelRead.connect([this](std::uint8_t model) {
        // The connect phase has just written the version text to panel 0.
        host_.setText(f::EditModelVer, host_.text(f::StatusPanel(0)));
        // For model 10 the list's enabled state stays as it was.
        if (model != 10) host_.setEnabled(f::ComboAirBaud, true);
    });
    progressEnded_ = engine.progressEnded.connect([this] { host_.hideWindow(Win::Form_Progress); });
    paramsRead_ = engine.paramsRead.connect([this](const ShownParams& s) { showParams(s); });
    writeEnabled_ = engine.writeEnabled.connect([this] {
        host_.setEnabled(f::Speed_W, true);
        host_.setEnabled(f::FileWrite, true);
    });
    notice_ = engine.notice.connect([this](const Notice& n) { host_.message(n.id, n.arg); });
    engine.askThrough([this](const Notice& n) {
        // The English box has OK only: whatever it gave, there is no retry.
        const bool offersRetry =
            messageForm(n.id, host_.englishMode()).buttons == Buttons::RetryCancel;
        // The message comes first in the condition, so the box is shown even when its form offers
        // no retry.
        const bool retry = host_.message(n.id, n.arg) == MsgResult::Retry && offersRetry;
        return retry ? MsgResult::Retry : MsgResult::Cancel;
    });
    // Asked on each call, so the engine gets the box's state of that moment.
    engine.readAutoSendFrom([this] { return host_.checked(f::Check_AutoTrtt); });
}

// Both callbacks capture this object, so the engine must let go of them before it is gone. The
// engine has to outlive the presenter for that.
ParameterPresenter::~ParameterPresenter() {
    engine_.askThrough(nullptr);
    engine_.readAutoSendFrom(nullptr);
}

void ParameterPresenter::onProgress(const RadioProgress& p) {
    // A report within a running phase moves the bar only; the code below sets up a new phase.
    if (!p.begun) {
        host_.setPosition(ctl::progress::ProgressBar1, p.position);
        return;
    }
    if (p.phase == RadioPhase::Reading) {
        // A read starts from empty fields; ComboChnn keeps its selection.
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
    // Shown last, so the window comes up with its texts set and the bar at 0.
    host_.showWindow(Win::Form_Progress);
}

void ParameterPresenter::showParams(const ShownParams& s) {
    select(f::ComboChnn, s.channel);
    select(f::ComboAirBaud, s.airRate);
    // The radio answered at the PC port's settings, so those are its serial settings.
    select(f::ComboRadioSerBaud, link_.BaudIndex());
    select(f::ComboRadioParity, link_.ParityIndex());
    host_.setText(f::EditID, s.id);
}

// Fills the same fields as the paramsRead signal, but from the codec and at the caller's request.
// The result tells whether the codec marked the ID as decimal.
bool ParameterPresenter::showRadioParams() {
    const ShownParams shown = codec_.ShowRadioParams();
    showParams(shown);
    return shown.idDecimal;
}

WriteChoice ParameterPresenter::chosen() const {
    WriteChoice c;
    c.channel = row(f::ComboChnn);
    c.airRate = row(f::ComboAirBaud);
    c.airRateSelected = host_.index(f::ComboAirBaud) >= 0;
    // True when the user can operate the list, which takes both being visible and being enabled.
    c.airRateReachable = host_.visible(f::ComboAirBaud) && host_.enabled(f::ComboAirBaud);
    c.serialBaud = row(f::ComboRadioSerBaud);
    c.serialParity = row(f::ComboRadioParity);
    c.id = host_.text(f::EditID);
    return c;
}

// Gives -1 for a row outside the list as well as for no selection, such as a typed text that names
// no row.
int ParameterPresenter::row(Control c) const {
    const int i = host_.index(c);
    return i >= 0 && i < static_cast<int>(host_.items(c).size()) ? i : -1;
}

// A value without a row clears the selection: 5 in a list of five rows becomes -1.
void ParameterPresenter::select(Control c, int r) {
    host_.setIndex(c, r >= 0 && r < static_cast<int>(host_.items(c).size()) ? r : -1);
}

}  // namespace srdo

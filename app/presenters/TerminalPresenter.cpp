/*
 * Connects the data terminal's signals to main window controls and gives the terminal callbacks
 * for reading them. The constructor does nearly all of the work; afterwards data flows out through
 * the subscriptions and in through the answers, receiveChoice and the two control handlers. No
 * control value is stored here, so a change the user makes counts from the next read.
 */
#include "app/presenters/TerminalPresenter.h"

#include "terminal/HexText.h"

namespace srdo {

namespace {
namespace f = ctl::form1;

// RecErr leaves the switch to reach the final return, so the function returns a control on every
// path.
Control scoreField(BerField field) {
    switch (field) {
        case BerField::TxCount:
            return f::Edit1;
        case BerField::RxCount:
            return f::Edit2;
        case BerField::Success:
            return f::Edit3;
        case BerField::RecErr:
            break;
    }
    return f::Edit4;
}
}  // namespace

TerminalPresenter::TerminalPresenter(Host& host, DataTerminal& terminal)
    : host_(host), terminal_(terminal) {
    ReceiveMonitor& monitor = terminal.monitor();
    DataSender& sender = terminal.sender();
    ErrorRateRun& test = terminal.test();
    Capture& capture = terminal.capture();
    // The handlers capture this, so their subscriptions are kept in the presenter and live as long
    // as it does.
    auto keep = [this](Subscription s) { subscriptions_.push_back(std::move(s)); };

    // Receive side.
    keep(monitor.textShown.connect(
        [this](std::string_view t) { host_.appendText(f::Memo_Rec, t); }));
    keep(monitor.rxCounted.connect(
        [this](std::int64_t n) { host_.setText(f::StatusPanel(5), "RX : " + std::to_string(n)); }));
    // Drops the oldest lines, and only the surplus: with a limit of 1000 and 1010 lines in the
    // memo, the first 10 go.
    keep(monitor.linesKept.connect([this](int limit) {
        const int lines = host_.lineCount(f::Memo_Rec);
        if (lines > limit) host_.removeFirstLines(f::Memo_Rec, lines - limit);
    }));
    // The caption names what the next press will do, so a stopped display shows Continue.
    keep(monitor.displayStopped.connect([this](bool stopped) {
        const Txt caption = stopped ? Txt::Continue : Txt::StopDisplsy;
        host_.setText(f::Button1, text(caption, host_.englishMode()));
    }));
    keep(monitor.displayCleared.connect([this] { host_.setText(f::Memo_Rec, ""); }));

    // Send side.
    keep(sender.txCounted.connect(
        [this](std::int64_t n) { host_.setText(f::StatusPanel(4), "TX : " + std::to_string(n)); }));
    // Setting the box from code also counts as a state change, so Check_AutoTrttClick can run in
    // answer to it.
    keep(sender.autoSendBox.connect([this](bool on) { host_.setChecked(f::Check_AutoTrtt, on); }));
    keep(sender.periodShown.connect([this](const PeriodNote& n) { showPeriod(n); }));
    keep(sender.sendTextCleared.connect([this] { host_.setText(f::Memo_Trtt, ""); }));
    keep(terminal.input().periodPut.connect(
        [this](std::string_view period) { host_.setText(f::Edit_TrttPerio, period); }));
    // These run whenever the terminal asks, so they give the controls' contents at that moment and
    // not those at construction.
    terminal.input().answerWith(TerminalAnswers{
        .text = [this] { return host_.text(f::Memo_Trtt); },
        .payload =
            [this] {
                const std::string t = host_.text(f::Memo_Trtt);
                SendPayload p;
                // Goes by the raw text and not by the bytes, so a memo with characters but no
                // usable hex still counts as given.
                p.given = !t.empty();
                if (host_.checked(f::Check_TrttHex)) {
                    // The typed lines, not the memo's wrapped screen pieces, and every
                    // byte they spell.
                    const std::vector<std::string> lines = host_.lines(f::Memo_Trtt);
                    p.bytes = HexLinesToAllBytes(lines);
                    // Found from the same lines as the bytes, so both describe one reading of the
                    // memo. It is set only in hex mode.
                    p.badHex = FirstBadHexPair(lines);
                } else {
                    // Without Hex Send the string's bytes go out unchanged, line breaks included.
                    p.bytes.assign(t.begin(), t.end());
                }
                return p;
            },
        .period = [this] { return host_.text(f::Edit_TrttPerio); },
        .recording = [this] { return host_.checked(f::CheckTrtt); },
    });

    // Error-rate test.
    keep(test.fieldShown.connect(
        [this](BerField field, const std::string& t) { host_.setText(scoreField(field), t); }));
    keep(test.runningChanged.connect(
        [this](bool running) { host_.setLowered(f::PanelTrttTest, running); }));
    // The signal says locked while the control wants enabled, hence the negation.
    keep(test.autoSendLocked.connect(
        [this](bool locked) { host_.setEnabled(f::Check_AutoTrtt, !locked); }));

    // Capture.
    keep(capture.statusShown.connect([this](bool running, const std::string& file) {
        // The panel shows the caption and file name while a capture runs, and is emptied when it
        // ends.
        host_.setText(f::StatusPanel(6),
                      running ? std::string(text(Txt::CaptureStatus, host_.englishMode())) + file
                              : std::string());
    }));

    // The three sources share one handler, so their messages look alike. The list holds pointers
    // because an initializer list cannot hold references.
    for (Signal<const Notice&>* s : {&sender.notice, &test.notice, &capture.notice})
        keep(s->connect([this](const Notice& n) { tell(n); }));
}

ReceiveChoice TerminalPresenter::receiveChoice() const {
    return ReceiveChoice{.hex = host_.checked(f::Check_RecHex),
                         .autoClear = host_.checked(f::Check_AutoClr)};
}

// Passes on the box's present state instead of toggling, so a repeated call with the same state
// asks for the same thing.
void TerminalPresenter::Check_AutoTrttClick() {
    terminal_.setAutoSend(host_.checked(f::Check_AutoTrtt));
}

void TerminalPresenter::Edit_TrttPerioExit() {
    terminal_.sender().takePeriodText(host_.text(f::Edit_TrttPerio));
}

// Shows the period's state in the field's colour, the note beside it and the field's hint. The
// colours are set in both cases, so a good period also clears the red left by a bad one.
void TerminalPresenter::showPeriod(const PeriodNote& n) {
    const bool en = host_.englishMode();
    const std::string taken = std::to_string(n.taken);
    const std::string every = std::to_string(n.everyMs);
    const Control field = f::Edit_TrttPerio;
    const Control note = f::LabelPeriodNote;
    host_.setColour(field, n.fieldBad ? Colour::Red : Colour::WindowText);
    host_.setColour(note, n.fieldBad ? Colour::Red : Colour::WindowText);
    // A bad field keeps its text for correction. The hint quotes that text next to the period
    // taken and the interval in use, and the return keeps the normal note from overwriting the
    // warning.
    if (n.fieldBad) {
        host_.setText(note, text(Txt::PeriodInvalid, en));
        host_.setText(Hint(field),
                      fillText(text(Txt::PeriodBadHint, en), {host_.text(field), taken, every}));
        return;
    }
    host_.setText(note, fillText(text(Txt::PeriodEvery, en), {every}));
    host_.setText(Hint(field), fillText(text(Txt::PeriodHint, en), {taken, every}));
}

// An empty detail selects the plain message box, so no empty detail part is shown.
void TerminalPresenter::tell(const Notice& n) {
    if (n.detail.empty())
        host_.message(n.id, n.arg);
    else
        host_.messageWithDetail(n.id, n.arg, n.detail);
}

}  // namespace srdo

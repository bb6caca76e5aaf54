// The data terminal of the main window: the receive monitor, the data sender and the
// link error-rate test, wired to each other and to the port. The window (or srdo-cli)
// calls the handlers below from its timers and controls, with the values the user chose;
// what happens comes back as the members' events (app/presenters/TerminalPresenter shows them in
// the window). Everything runs on one thread. The face must run Check_AutoTrttClick
// whenever Auto Send's box changes, also when the sender's autoSendBox changed it.
//
// A program sends and tests with values instead of the send controls (sender().send,
// sender().startAuto, test().start): then nothing is asked of the face and Auto Send's
// box is not used, so no click handler needs wiring:
//     DataTerminal term(clock, link);
//     term.sender().startAuto({.text = "hello", .period = "500"});
//     every 50 ms: term.Timer_RecDataTimer(choice);  (while Timer_RecData is on)
//     every 10 ms: term.Timer_TrttDataTimer();       (while Timer_TrttData is on)
#pragma once

#include <memory>
#include <string_view>

#include "core/Clock.h"
#include "core/Signal.h"
#include "serial/PortLink.h"
#include "terminal/Capture.h"
#include "terminal/DataSender.h"
#include "terminal/ErrorRateRun.h"
#include "terminal/ReceiveMonitor.h"
#include "terminal/TerminalInput.h"

namespace srdo {

class DataTerminal {
public:
    // Registers a close listener on link: when the port closes, the automatic send stops,
    // Auto Send is unchecked and a running error-rate test ends. The listener is inert once this
    // object is gone.
    DataTerminal(Clock& clock, PortLink& link);
    DataTerminal(const DataTerminal&) = delete;
    DataTerminal& operator=(const DataTerminal&) = delete;

    // Timer ticks.
    void Timer_RecDataTimer(ReceiveChoice choice) { monitor_.Timer_RecDataTimer(choice); }
    void Timer_TrttDataTimer() { sender_.Timer_TrttDataTimer(); }

    // Receive side: stop/continue display, counter reset (both counters), clear memo.
    void Button1Click() { monitor_.Button1Click(); }
    void Button3Click();
    void Button_ClrRecMemoClick() { monitor_.Button_ClrRecMemoClick(); }

    // Send side.
    bool SendMemo() { return sender_.SendMemo(); }
    void Button_ManulTrttClick() { sender_.Button_ManulTrttClick(); }
    void Check_AutoTrttClick(bool checked) { sender_.Check_AutoTrttClick(checked); }
    void Button_ClrTrttMemoClick() { sender_.Button_ClrTrttMemoClick(); }

    // Error-rate test.
    void PanelTrttTestClick() { test_.PanelTrttTestClick(); }
    void AppendEcho(std::string_view received) { test_.AppendEcho(received); }
    void HandleReceiveQuiet() { test_.HandleReceiveQuiet(); }
    void ScoreEcho() { test_.ScoreEcho(); }

    // Capture to file, and the clock of time stamps, log lines and latencies.
    Capture& capture() { return capture_; }
    void setClock(const WallClock& clock);

    // State, read through accessors and changed by named operations: rxByteCount(),
    // displayPaused(), idlePolls() (monitor); txByteCount(), autoSendTicks() (sender);
    // active(), echoBuffer() and the test counts (test).
    // The send side's questions to the face (the send text, Hex Send, period, RECORD).
    TerminalInput& input() { return input_; }
    ReceiveMonitor& monitor() { return monitor_; }
    DataSender& sender() { return sender_; }
    ErrorRateRun& test() { return test_; }
    const ReceiveMonitor& monitor() const { return monitor_; }
    const DataSender& sender() const { return sender_; }
    const ErrorRateRun& test() const { return test_; }

private:
    TerminalInput input_;  // the face's answers, or a program's values
    ReceiveMonitor monitor_;
    DataSender sender_;
    ErrorRateRun test_;
    Subscription onClose_;  // the port's close, for as long as we live
    Capture capture_;
};

}  // namespace srdo

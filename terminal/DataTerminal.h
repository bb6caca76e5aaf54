// The data terminal of the main window: the receive monitor, the data sender and the
// link error-rate test, wired to each other and to the port. The window (or srdo-cli)
// calls the handlers below from its timers and controls, with the values the user chose;
// what happens comes back as the members' events (app/presenters/TerminalPresenter shows them in
// the window). Everything runs on one thread. The face must run setAutoSend
// whenever Auto Send's box changes, also when the sender's autoSendBox changed it.
//
// A program sends and tests with values instead of the send controls (sender().send,
// sender().startAuto, test().start): then nothing is asked of the face and Auto Send's
// box is not used, so no click handler needs wiring:
//     DataTerminal term(clock, link);
//     term.sender().startAuto({.text = "hello", .period = "500"});
//     every 50 ms: term.pollReceive(choice);  (while the receive poll is on)
//     every 10 ms: term.autoSendTick();       (while the automatic send is on)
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
    void pollReceive(ReceiveChoice choice) { monitor_.pollReceive(choice); }
    void autoSendTick() { sender_.autoSendTick(); }

    // Receive side: stop/continue display, counter reset (both counters), clear memo.
    void toggleDisplayPause() { monitor_.toggleDisplayPause(); }
    void resetCounts();
    void clearReceiveText() { monitor_.clearReceiveText(); }

    // Send side.
    bool SendMemo() { return sender_.SendMemo(); }
    void sendOnce() { sender_.sendOnce(); }
    void setAutoSend(bool checked) { sender_.setAutoSend(checked); }
    void clearSendText() { sender_.clearSendText(); }

    // Error-rate test.
    void toggleErrorRateRun() { test_.toggleRun(); }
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

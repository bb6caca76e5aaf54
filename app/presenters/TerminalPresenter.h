// The data terminal's face in the main window: it shows what the terminal's classes tell
// (the receive memo, Button1's caption, the TX and RX panels, the send memo and period
// field, the test strip, the capture panel, the messages) and reads the controls whose
// values they take: the receive check boxes at each poll, and the send memo, Hex Send,
// the period field and RECORD at each use of the terminal's input.
#pragma once

#include <vector>

#include "app/presenters/Host.h"
#include "core/Signal.h"
#include "terminal/DataTerminal.h"

namespace srdo {

class TerminalPresenter {
public:
    TerminalPresenter(Host& host, DataTerminal& terminal);
    TerminalPresenter(const TerminalPresenter&) = delete;
    TerminalPresenter& operator=(const TerminalPresenter&) = delete;

    // Hex Display and Auto Cls as they are now, for the receive poll.
    ReceiveChoice receiveChoice() const;
    // Auto Send's state changed (by the user or by code): its handler with that state.
    void Check_AutoTrttClick();
    // The period field was left or Enter pressed in it: the handler with its text.
    void Edit_TrttPerioExit();

private:
    void showPeriod(const PeriodNote& note);
    void tell(const Notice& n);

    Host& host_;
    DataTerminal& terminal_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace srdo

// One station: the port and every behaviour class, wired to one host. The Qt windows
// drive a Station; the host's timers call onTimer on every tick.
#pragma once

#include <cstdint>

#include "app/presenters/Host.h"
#include "app/presenters/LanguageTexts.h"
#include "app/presenters/LinkPresenter.h"
#include "app/presenters/ParameterPresenter.h"
#include "app/presenters/PortDialogPresenter.h"
#include "app/presenters/RegisterPresenter.h"
#include "app/presenters/TerminalPresenter.h"
#include "engineering/RegisterActions.h"
#include "engineering/UnlockGesture.h"
#include "protocol/ExchangeEngine.h"
#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"
#include "serial/PortLink.h"
#include "serial/PortTable.h"
#include "serial/SerialPort.h"
#include "terminal/DataTerminal.h"

namespace srdo {

class Station {
public:
    // Fills the port dialog's port list from table.
    Station(Host& host, SerialPort& port, const PortTable& table);
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Runs the tick handler of timer id. While the register window holds the port, a
    // port timer that came on does not tick: it is held until the register window ends.
    void onTimer(TimerId id);

    // Every activation of the main window: the receive poll runs again (not while a
    // parameter exchange or the register window owns the port; the register window
    // switches it on when it ends) and the window texts are applied.
    void FormActivate();

    // Read and Write of the main window; refused, with a message, while the register
    // window uses the port.
    void Speed_RClick();
    // Takes the parameter fields as they are now. quietSuccess: see
    // ExchangeEngine::writeParameters.
    void Speed_WClick(bool quietSuccess = false);
    // A button of the register window; refused, with a message, while a parameter
    // exchange uses the port.
    void registerClick(void (RegisterPresenter::*handler)());
    // The first step of every user exit: an open port is closed. The caller then ends
    // the process.
    void ExitSequence();

    // The state the window texts must follow.
    ShellState shellState() const;

    // The values a Write would send now, from the parameter fields as they are.
    RadioCodec::Snapshot writeSet() const;
    // The model code of the radio read last (not a known model before any read).
    std::uint8_t lastModelCode() const;

    Host& host() { return host_; }
    PortLink& link() { return link_; }
    const PortLink& link() const { return link_; }
    // The port's panels, list rows and messages.
    LinkPresenter& linkPresenter() { return linkPresenter_; }
    PortDialogPresenter& portDialog() { return portDialog_; }
    const RadioCodec& codec() const { return codec_; }
    // Reading and writing the radio, for any caller.
    RadioApi& radio() { return radio_; }
    // The parameter exchange of Read and Write.
    ExchangeEngine& exchange() { return exchange_; }
    // The parameter fields and the progress window.
    ParameterPresenter& parameters() { return parameters_; }
    DataTerminal& terminal() { return terminal_; }
    // The data terminal in the main window.
    TerminalPresenter& terminalPresenter() { return terminalPresenter_; }
    UnlockGesture& unlockGesture() { return unlockGesture_; }
    RegisterActions& registerActions() { return registerActions_; }
    // The hidden test functions in the main window.
    UnlockPresenter& unlockPresenter() { return unlockPresenter_; }
    // The register window.
    RegisterPresenter& registerPresenter() { return registerPresenter_; }

private:
    Host& host_;
    PortLink link_;
    LinkPresenter linkPresenter_;
    PortDialogPresenter portDialog_;
    RadioCodec codec_;
    RadioApi radio_;
    ExchangeEngine exchange_;
    ParameterPresenter parameters_;
    DataTerminal terminal_;
    TerminalPresenter terminalPresenter_;
    UnlockGesture unlockGesture_;
    RegisterActions registerActions_;
    UnlockPresenter unlockPresenter_;
    RegisterPresenter registerPresenter_;
};

}  // namespace srdo

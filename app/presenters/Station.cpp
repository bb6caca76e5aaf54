/*
 * Builds the behaviour classes around one port and routes timer ticks and main window clicks to
 * them. The parameter exchange and the register window share that port, so the entry points here
 * keep them apart: Read and Write ask whether the register actions are busy, and register buttons
 * ask whether an exchange is running.
 */
#include "app/presenters/Station.h"

namespace srdo {

// Members are built in the order the header declares them, so link_ and codec_ must stay declared
// ahead of the members that take them.
Station::Station(Host& h, SerialPort& port, const PortTable& table)
    : host_(h),
      link_(h, port, table),
      linkPresenter_(h, link_),
      portDialog_(h, link_),
      radio_(h, link_, codec_),
      exchange_(h, codec_, radio_),
      parameters_(h, exchange_, codec_, link_),
      terminal_(h, link_),
      terminalPresenter_(h, terminal_),
      unlockGesture_(h),
      registerActions_(h, link_),
      unlockPresenter_(h, unlockGesture_),
      registerPresenter_(h, registerActions_) {
    link_.fillPortList();
}

void Station::onTimer(TimerId id) {
    // Asked before the dispatch, so a held tick reaches no handler.
    if (registerActions_.hold(id)) return;
    switch (id) {
        case TimerId::RequestSend:
            exchange_.sendTick();
            break;
        case TimerId::ReplyPoll:
            exchange_.receiveTick();
            break;
        case TimerId::AutoSend:
            terminal_.autoSendTick();
            break;
        case TimerId::ReceivePoll:
            terminal_.pollReceive(terminalPresenter_.receiveChoice());
            break;
        case TimerId::UnlockWindow:
            unlockGesture_.tick();
            break;
        // Not a real timer. Listing it instead of writing a default lets the compiler warn when a
        // new TimerId has no case.
        case TimerId::Count_:
            break;
    }
}

ShellState Station::shellState() const {
    return ShellState{.portOpen = link_.PortHandleValid(),
                      .displayStopped = terminal_.monitor().displayPaused()};
}

void Station::FormActivate() {
    // During an exchange the engine owns the port; it restores the receive poll itself.
    if (!exchange_.running() && !registerActions_.hold(TimerId::ReceivePoll))
        host_.setTimer(TimerId::ReceivePoll, true);
    // The period note comes after the window texts because its wording depends on the language
    // too.
    ApplyLanguageTexts(host_, shellState());
    terminal_.sender().showPeriod();
}

void Station::Speed_RClick() {
    if (registerActions_.busy()) {
        host_.message(Msg::RegistersBusy);
        return;
    }
    exchange_.readParameters();
}

void Station::Speed_WClick(bool quietSuccess) {
    if (registerActions_.busy()) {
        host_.message(Msg::RegistersBusy);
        return;
    }
    // The fields are read here, at the click, so the exchange gets the values shown at that
    // moment.
    exchange_.writeParameters(parameters_.chosen(), quietSuccess);
}

void Station::registerClick(void (RegisterPresenter::*handler)()) {
    if (exchange_.running()) {
        host_.message(Msg::ParametersBusy);
        return;
    }
    (registerPresenter_.*handler)();
}

RadioCodec::Snapshot Station::writeSet() const {
    return codec_.TakeWriteSet(parameters_.chosen());
}

std::uint8_t Station::lastModelCode() const {
    return codec_.params().ModelCode;
}

void Station::ExitSequence() {
    // ClosePort is called only for an open port, so a second call after a successful close does
    // nothing.
    if (link_.PortHandleValid()) link_.ClosePort();
}

}  // namespace srdo

#include "app/presenters/Station.h"

namespace srdo {

Station::Station(Host& h, SerialPort& port, const PortTable& table)
    : host(h),
      link(h, port, table),
      linkPresenter(h, link),
      dialog(h, link),
      radio(h, link, codec),
      engine(h, codec, radio),
      parameters(h, engine, codec, link),
      terminal(h, link),
      terminalPresenter(h, terminal),
      unlock(h),
      registerTest(h, link),
      unlockPresenter(h, unlock),
      registerPresenter(h, registerTest) {
    link.fillPortList();
}

void Station::onTimer(TimerId id) {
    if (registerTest.hold(id)) return;
    switch (id) {
        case TimerId::RequestSend:
            engine.sendTick();
            break;
        case TimerId::ReplyPoll:
            engine.receiveTick();
            break;
        case TimerId::AutoSend:
            terminal.autoSendTick();
            break;
        case TimerId::ReceivePoll:
            terminal.pollReceive(terminalPresenter.receiveChoice());
            break;
        case TimerId::UnlockWindow:
            unlock.tick();
            break;
        case TimerId::Count_:
            break;
    }
}

ShellState Station::shellState() const {
    return ShellState{.portOpen = link.PortHandleValid(),
                      .displayStopped = terminal.monitor().displayPaused()};
}

void Station::FormActivate() {
    // During an exchange the engine owns the port; it restores the receive poll itself.
    if (!engine.running() && !registerTest.hold(TimerId::ReceivePoll))
        host.setTimer(TimerId::ReceivePoll, true);
    ApplyLanguageTexts(host, shellState());
    terminal.sender().showPeriod();
}

void Station::Speed_RClick() {
    if (registerTest.busy()) {
        host.message(Msg::RegistersBusy);
        return;
    }
    engine.readParameters();
}

void Station::Speed_WClick(bool quietSuccess) {
    if (registerTest.busy()) {
        host.message(Msg::RegistersBusy);
        return;
    }
    engine.writeParameters(parameters.chosen(), quietSuccess);
}

void Station::registerClick(void (RegisterPresenter::*handler)()) {
    if (engine.running()) {
        host.message(Msg::ParametersBusy);
        return;
    }
    (registerPresenter.*handler)();
}

void Station::ExitSequence() {
    if (link.PortHandleValid()) link.ClosePort();
}

}  // namespace srdo

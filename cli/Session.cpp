#include "cli/Session.h"

namespace srdo {

Session::Session(const CliOptions& opts, const std::atomic<bool>& stop, bool scanSystem)
    : options(opts),
      table(opts.ports, scanSystem),
      station(host, port, table),
      stop_(stop),
      loop_(host, [this](TimerId id) {
          station.onTimer(id);
          if (afterTick) afterTick(id);
      }) {
    host.english = opts.english;
    // A check box runs its click handler whenever its state changes, also from code.
    host.onClick(ctl::form1::Check_AutoTrtt, [this] { station.terminal.Check_AutoTrttClick(); });
}

Session::~Session() {
    // The exit sequence: an open port is closed.
    station.ExitSequence();
}

bool Session::openPort() {
    host.setIndex(ctl::serial_form::Comb_ComNo, 0);
    host.setIndex(ctl::serial_form::ComboBaudRate, options.lineBaudIndex());
    host.setIndex(ctl::serial_form::ComboParity, options.lineParityIndex());
    station.dialog.Button1Click();
    return station.link.PortHandleValid();
}

bool Session::run(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return loop_.runUntil(done, limit, &stop_);
}

}  // namespace srdo

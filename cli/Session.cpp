#include "cli/Session.h"

#include "serial/PortErrorText.h"

namespace srdo {

Session::Session(const CliOptions& opts, const std::atomic<bool>& stop, bool scanSystem)
    : Session(opts, stop, std::make_unique<SystemPort>(), nullptr,
              PortTable(opts.ports, scanSystem && opts.ports.empty())) {}

Session::Session(const CliOptions& opts, const std::atomic<bool>& stop, SerialPort& given,
                 const std::vector<std::string>& devices)
    : Session(opts, stop, nullptr, &given, PortTable(devices, false)) {}

Session::Session(const CliOptions& opts, const std::atomic<bool>& stop,
                 std::unique_ptr<SystemPort> own, SerialPort* given, PortTable rows)
    : options(opts),
      ownPort_(std::move(own)),
      port(given ? *given : *ownPort_),
      table(std::move(rows)),
      link(clock, port, table),
      radio(clock, link, codec),
      terminal(clock, link),
      watch(clock, link, table, devices),
      stop_(stop),
      loop_(clock, [this](TimerId id) {
          onTimer(id);
          if (afterTick) afterTick(id);
      }) {
    console.english = opts.english;
    console.follow(link);
    console.follow(terminal);
    watch.reopenLostPorts(opts.reconnect);
    // A reply is taken as it arrives, not at the next receive tick.
    loop_.watch({.descriptor = [this] { return radio.awaitingReply() ? link.Descriptor() : -1; },
                 .readable = [this] { radio.onReadable(); },
                 .holdOff = [this] { return TickLoop::Clock::duration(radio.replyWait()); },
                 // A server's connection and answers are taken as they come, not at the next tick:
                 // the first request goes out as soon as the server has taken the line.
                 .moveOn =
                     [this] {
                         if (!ownPort_ || !link.Connecting()) return false;
                         ownPort_->pump();
                         return link.Connecting();
                     }});
}

Session::~Session() {
    // The exit sequence: an open port is closed.
    if (link.PortHandleValid()) link.ClosePort();
}

void Session::onTimer(TimerId id) {
    switch (id) {
        case TimerId::RequestSend:
            radio.sendTick();
            break;
        case TimerId::ReplyPoll:
            radio.receiveTick();
            break;
        case TimerId::AutoSend:
            terminal.autoSendTick();
            break;
        case TimerId::ReceivePoll:
            // The display as the window starts with it: the console shows the monitor's
            // bytes, not its text.
            terminal.pollReceive(kStartReceiveChoice);
            break;
        case TimerId::UnlockWindow:
        case TimerId::Count_:
            break;
    }
}

bool Session::openPort() {
    // COM1: the port the options name (--port) or the first the system has.
    const PortError opened = link.openAndApply(1, options.line());
    const bool english = console.englishMode();
    // The message with the refusals' causes under it.
    if (opened.failed())
        console.tell(openFailureNotice(link.refusals(), table.device(1), opened, english));
    if (!link.PortHandleValid()) {
        // Opened, but the line settings were refused.
        if (!opened.failed())
            for (const std::string& line : settingsErrorLines(table.device(1), port.lastError(),
                                                              link.lineSettings().baud, english))
                console.explain(line);
        return false;
    }
    if (!awaitServer()) return false;
    if (!options.anyBaud) return true;
    if (link.setAnyRate(*options.anyBaud)) return true;
    for (const std::string& line :
         settingsErrorLines(table.device(1), port.lastError(), *options.anyBaud, english))
        console.explain(line);
    link.ClosePort();
    return false;
}

bool Session::awaitServer() {
    if (!ownPort_ || !ownPort_->network()) return true;
    const std::string address = table.device(1);
    const bool english = console.englishMode();
    console.explain(Txt::NetWaiting, address);
    // Bounded by the port itself: the connect time, then the wait for the server's answers.
    run([this] {
        ownPort_->pump();
        return ownPort_->ready() || ownPort_->lost();
    });
    if (ownPort_->ready() && !ownPort_->lost()) return true;
    const NetSerialPort& net = ownPort_->net();
    console.explain(netFailureText(address, net.failure(), net.lastError().osText, english));
    link.ClosePort();
    return false;
}

void Session::explainRefusals() {
    for (const std::string& line : refusalLines(link.refusals(), console.englishMode()))
        console.explain(line);
}

bool Session::run(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return loop_.runUntil(done, limit, &stop_);
}

void Session::tickUntil(std::chrono::milliseconds interval, const std::function<void()>& tick,
                        const std::function<bool()>& done, const std::function<void()>& stopped) {
    loop_.tickEvery(interval, tick);
    if (!loop_.runUntil(done, TickLoop::kForever, &stop_)) {
        stopped();
        loop_.runUntil(done, TickLoop::kForever);
    }
    loop_.stopTicking();
}

}  // namespace srdo

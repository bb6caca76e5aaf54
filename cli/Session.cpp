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
    : options_(opts),
      ownPort_(std::move(own)),
      port_(given ? *given : *ownPort_),
      table_(std::move(rows)),
      link_(clock_, port_, table_),
      radio_(clock_, link_, codec_),
      terminal_(clock_, link_),
      watch_(clock_, link_, table_, devices_),
      stop_(stop),
      loop_(clock_, [this](TimerId id) {
          onTimer(id);
          if (afterTick_) afterTick_(id);
      }) {
    console_.setEnglish(opts.english);
    console_.follow(link_);
    console_.follow(terminal_);
    watch_.reopenLostPorts(opts.reconnect);
    // A reply is taken as it arrives, not at the next receive tick.
    loop_.watch({.descriptor = [this] { return radio_.awaitingReply() ? link_.Descriptor() : -1; },
                 .readable = [this] { radio_.onReadable(); },
                 .holdOff = [this] { return TickLoop::Clock::duration(radio_.replyWait()); },
                 // A server's connection and answers are taken as they come, not at the next tick:
                 // the first request goes out as soon as the server has taken the line.
                 .moveOn =
                     [this] {
                         if (!ownPort_ || !link_.Connecting()) return false;
                         ownPort_->pump();
                         return link_.Connecting();
                     }});
}

Session::~Session() {
    // The exit sequence: an open port is closed.
    if (link_.PortHandleValid()) link_.ClosePort();
}

void Session::onTimer(TimerId id) {
    switch (id) {
        case TimerId::RequestSend:
            radio_.sendTick();
            break;
        case TimerId::ReplyPoll:
            radio_.receiveTick();
            break;
        case TimerId::AutoSend:
            terminal_.autoSendTick();
            break;
        case TimerId::ReceivePoll:
            // The display as the window starts with it: the console shows the monitor's
            // bytes, not its text.
            terminal_.pollReceive(kStartReceiveChoice);
            break;
        case TimerId::UnlockWindow:
        case TimerId::Count_:
            break;
    }
}

bool Session::openPort() {
    // COM1: the port the options name (--port) or the first the system has.
    const PortError opened = link_.openAndApply(1, options_.line());
    const bool english = console_.englishMode();
    // The message with the refusals' causes under it.
    if (opened.failed())
        console_.tell(openFailureNotice(link_.refusals(), table_.device(1), opened, english));
    if (!link_.PortHandleValid()) {
        // Opened, but the line settings were refused.
        if (!opened.failed())
            for (const std::string& line : settingsErrorLines(table_.device(1), port_.lastError(),
                                                              link_.lineSettings().baud, english))
                console_.explain(line);
        return false;
    }
    if (!awaitServer()) return false;
    if (!options_.anyBaud) return true;
    if (link_.setAnyRate(*options_.anyBaud)) return true;
    for (const std::string& line :
         settingsErrorLines(table_.device(1), port_.lastError(), *options_.anyBaud, english))
        console_.explain(line);
    link_.ClosePort();
    return false;
}

bool Session::awaitServer() {
    if (!ownPort_ || !ownPort_->network()) return true;
    const std::string address = table_.device(1);
    const bool english = console_.englishMode();
    console_.explain(Txt::NetWaiting, address);
    // Bounded by the port itself: the connect time, then the wait for the server's answers.
    run([this] {
        ownPort_->pump();
        return ownPort_->ready() || ownPort_->lost();
    });
    if (ownPort_->ready() && !ownPort_->lost()) return true;
    const NetSerialPort& net = ownPort_->net();
    console_.explain(netFailureText(address, net.failure(), net.lastError().osText, english));
    link_.ClosePort();
    return false;
}

void Session::explainRefusals() {
    for (const std::string& line : refusalLines(link_.refusals(), console_.englishMode()))
        console_.explain(line);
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

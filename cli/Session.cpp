#include "cli/Session.h"

#include "serial/PortErrorText.h"
#include "station/LinkPresenter.h"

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
      station(host, port, table),
      watch(host, station.link, table, devices),
      stop_(stop),
      loop_(host, [this](TimerId id) {
          station.onTimer(id);
          if (afterTick) afterTick(id);
      }) {
    host.english = opts.english;
    watch.reopenLostPorts(opts.reconnect);
    station.linkPresenter.watch(watch);
    // A reply is taken as it arrives, not at the next receive tick.
    loop_.watch(
        {.descriptor =
             [this] { return station.radio.awaitingReply() ? station.link.Descriptor() : -1; },
         .readable = [this] { station.radio.onReadable(); },
         .holdOff = [this] { return TickLoop::Clock::duration(station.radio.replyWait()); },
         // A server's connection and answers are taken as they come, not at the next tick:
         // the first request goes out as soon as the server has taken the line.
         .moveOn =
             [this] {
                 if (!ownPort_ || !station.link.Connecting()) return false;
                 ownPort_->pump();
                 return station.link.Connecting();
             }});
}

Session::~Session() {
    // The exit sequence: an open port is closed.
    station.ExitSequence();
}

bool Session::openPort() {
    // COM1: the port the options name (--port) or the first the system has.
    const PortError opened =
        station.dialog.open(1, static_cast<std::uint8_t>(options.lineBaudIndex()),
                            static_cast<std::uint8_t>(options.lineParityIndex()));
    // The message with the refusals' causes under it.
    if (opened.failed()) station.dialog.showOpenFailure(opened, 1);
    PortLink& link = station.link;
    const bool english = host.englishMode();
    if (!link.PortHandleValid()) {
        // Opened, but the line settings were refused.
        if (!opened.failed())
            for (const std::string& line : settingsErrorLines(table.device(1), port.lastError(),
                                                              link.LineSettings.baud, english))
                host.explain(line);
        return false;
    }
    if (!awaitServer()) return false;
    if (!options.anyBaud) return true;
    if (ownPort_ && ownPort_->setRate(*options.anyBaud)) {
        link.LineSettings.baud = *options.anyBaud;
        return true;
    }
    for (const std::string& line :
         settingsErrorLines(table.device(1), port.lastError(), *options.anyBaud, english))
        host.explain(line);
    link.ClosePort();
    return false;
}

bool Session::awaitServer() {
    if (!ownPort_ || !ownPort_->network()) return true;
    const std::string address = table.device(1);
    const bool english = host.englishMode();
    if (!host.quiet) host.explain(fillText(text(Txt::NetWaiting, english), {address}));
    // Bounded by the port itself: the connect time, then the wait for the server's answers.
    run([this] {
        ownPort_->pump();
        return ownPort_->ready() || ownPort_->lost();
    });
    if (ownPort_->ready() && !ownPort_->lost()) return true;
    const NetSerialPort& net = ownPort_->net();
    host.explain(netFailureText(address, net.failure(), net.lastError().osText, english));
    station.link.ClosePort();
    return false;
}

void Session::explainRefusals() {
    for (const std::string& line : refusalLines(station.link, host.englishMode()))
        host.explain(line);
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

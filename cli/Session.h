// One run of srdo-cli: the serial port, the port table, the behaviour classes the
// commands use (the port link, the radio API, the data terminal, the device watch) on one
// clock, the console that tells what they say, and the tick loop that drives them.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/Console.h"
#include "cli/TickLoop.h"
#include "core/TickClock.h"
#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"
#include "serial/PortLink.h"
#include "serial/PortTable.h"
#include "serial/PortWatch.h"
#include "serial/SystemPort.h"
#include "serial/UdevDevices.h"
#include "terminal/DataTerminal.h"

namespace srdo {

class Session {
public:
    // stop: set by SIGINT/SIGTERM; every wait ends when it is set. scanSystem: the
    // machine's serial devices are the ports when no --port is given. Given ports are the
    // only ones: a script that names a device never gets another one.
    Session(const CliOptions& opts, const std::atomic<bool>& stop, bool scanSystem = true);
    // The same over a port of the caller's whose rows are the given devices (the tests'
    // in-process radio, which answers however busy the machine is). Rates beyond the
    // baud table are refused on it.
    Session(const CliOptions& opts, const std::atomic<bool>& stop, SerialPort& port,
            const std::vector<std::string>& devices);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // Open the first row of the port table at the line settings of the options, with the
    // receive poll on, as the port settings dialog's OK button does, then at a rate beyond the baud
    // table when one was given. False (the message and its cause shown) when it failed.
    bool openPort();
    // A port behind a serial server: wait until the server has answered (the port then
    // carries data as a device does); false, with the cause told, when it failed.
    bool awaitServer();
    // Says why each device of the last failed open was refused (in use by whom, ...).
    void explainRefusals();
    // Run the timers until done() or limit or a stop signal; true when done() came.
    bool run(const std::function<bool()>& done,
             std::chrono::milliseconds limit = TickLoop::kForever);
    // Run the timers and call tick every `interval` (the first time at once) until done().
    // A stop signal calls stopped() once, and the run goes on until done(): what is in
    // progress is finished.
    void tickUntil(std::chrono::milliseconds interval, const std::function<void()>& tick,
                   const std::function<bool()>& done, const std::function<void()>& stopped);
    bool interrupted() const { return stop_.load(); }

    const CliOptions& options() const { return options_; }
    Console& console() { return console_; }
    const Console& console() const { return console_; }
    // The behaviour classes' timers and deferred calls, run by the tick loop.
    TickClock& clock() { return clock_; }
    const SerialPort& port() const { return port_; }
    const PortTable& table() const { return table_; }
    PortLink& link() { return link_; }
    RadioCodec& codec() { return codec_; }
    // Reading and writing the radio.
    RadioApi& radio() { return radio_; }
    DataTerminal& terminal() { return terminal_; }
    const DataTerminal& terminal() const { return terminal_; }
    // Devices coming and going; reopens a lost port with --reconnect.
    PortWatch& watch() { return watch_; }
    // fn is called after every timer tick (commands watch progress here); one at a time.
    void afterEachTick(std::function<void(TimerId)> fn) { afterTick_ = std::move(fn); }

private:
    Session(const CliOptions& opts, const std::atomic<bool>& stop, std::unique_ptr<SystemPort> own,
            SerialPort* given, PortTable rows);
    // The tick handler of timer id.
    void onTimer(TimerId id);

    const CliOptions& options_;
    Console console_;
    TickClock clock_;
    std::unique_ptr<SystemPort> ownPort_;  // the system's port, unless one was given
    SerialPort& port_;
    PortTable table_;
    PortLink link_;
    RadioCodec codec_;
    RadioApi radio_;
    DataTerminal terminal_;
    UdevDevices devices_;
    PortWatch watch_;
    std::function<void(TimerId)> afterTick_;
    const std::atomic<bool>& stop_;
    TickLoop loop_;
};

}  // namespace srdo

/*
 * Runs one radio on one port: opening goes through the link and its one-row table, each tick
 * serves the API's running timers before the clock moves on, and readings get the caller's row and
 * device.
 */
#include "production/RadioUnit.h"

namespace srdo {

// Members are built in declaration order, so table_ copies the device name before device_ moves it
// away.
RadioUnit::RadioUnit(std::string device, int row, std::unique_ptr<SerialPort> serial)
    : port_(serial ? std::move(serial) : std::make_unique<SystemPort>()),
      table_({device}, false),
      link_(clock_, *port_, table_),
      api_(clock_, link_, codec_),
      device_(std::move(device)),
      row_(row) {}

bool RadioUnit::open() {
    if (!link_.PortHandleValid()) link_.OpenFirstFreePort();
    return link_.PortHandleValid();
}

bool RadioUnit::openAt(const std::string& device) {
    // The device changes only while the port is closed; on an open port the new name is ignored.
    if (device != device_ && !link_.PortHandleValid()) {
        device_ = device;
        table_ = PortTable({device}, false);
    }
    return open();
}

void RadioUnit::tick() {
    if (clock_.timerOn(TimerId::RequestSend)) api_.sendTick();
    if (clock_.timerOn(TimerId::ReplyPoll)) api_.receiveTick();
    clock_.advance(kTickMs);
}

RadioReading RadioUnit::named(RadioReading r) const {
    r.portNumber = static_cast<std::uint8_t>(row_);
    r.device = device_;
    return r;
}

}  // namespace srdo

#include "production/RadioUnit.h"

namespace srdo {

RadioUnit::RadioUnit(std::string device, int row, std::unique_ptr<SerialPort> serial)
    : port(serial ? std::move(serial) : std::make_unique<SystemPort>()),
      table({device}, false),
      link(clock, *port, table),
      api(clock, link, codec),
      device_(std::move(device)),
      row_(row) {}

bool RadioUnit::open() {
    if (!link.PortHandleValid()) link.OpenFirstFreePort();
    return link.PortHandleValid();
}

bool RadioUnit::openAt(const std::string& device) {
    if (device != device_ && !link.PortHandleValid()) {
        device_ = device;
        table = PortTable({device}, false);
    }
    return open();
}

void RadioUnit::tick() {
    if (clock.timerOn(TimerId::RequestSend)) api.sendTick();
    if (clock.timerOn(TimerId::ReplyPoll)) api.receiveTick();
    clock.advance(kTickMs);
}

RadioReading RadioUnit::named(RadioReading r) const {
    r.portNumber = static_cast<std::uint8_t>(row_);
    r.device = device_;
    return r;
}

}  // namespace srdo

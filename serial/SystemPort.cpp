#include "serial/SystemPort.h"

#include "serial/NetAddress.h"

namespace srdo {

SystemPort::SystemPort(NetSerialPort::Resolver resolver) : net_(std::move(resolver)) {}

PortError SystemPort::open(const std::string& device) {
    // One port at a time, as on a single serial port object.
    if (isOpen()) return active().open(device);
    active_ = isNetAddress(device) ? static_cast<SerialPort*>(&net_) : &posix_;
    return active_->open(device);
}

bool SystemPort::setRate(std::uint32_t baud) {
    if (!network()) return posix_.setRate(baud);
    LineSettings s;
    if (!net_.getSettings(s)) return false;
    s.baud = baud;
    return net_.setSettings(s);
}

}  // namespace srdo

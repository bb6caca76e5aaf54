// The ports of this machine as the engine sees them: a serial device through termios,
// or a radio behind a serial server (rfc2217://HOST:PORT, tcp://HOST:PORT). open() picks
// by the name given; every other call goes to the port that is open, so the engine
// cannot tell the two apart.
#pragma once

#include "serial/NetSerialPort.h"
#include "serial/PosixSerialPort.h"

namespace srdo {

class SystemPort : public SerialPort {
public:
    explicit SystemPort(NetSerialPort::Resolver resolver = NetSerialPort::systemResolver());

    PortError open(const std::string& device) override;
    bool isOpen() const override { return active().isOpen(); }
    bool getSettings(LineSettings& out) override { return active().getSettings(out); }
    bool setSettings(const LineSettings& s) override { return active().setSettings(s); }
    bool purge(PurgeFlags flags) override { return active().purge(flags); }
    CommStatus poll() override { return active().poll(); }
    std::size_t read(std::uint8_t* buf, std::size_t n) override { return active().read(buf, n); }
    bool write(const std::uint8_t* data, std::size_t n, std::size_t* taken = nullptr) override {
        return active().write(data, n, taken);
    }
    void close() override { active().close(); }
    bool lost() const override { return active().lost(); }
    const PortError& lastError() const override { return active().lastError(); }
    int descriptor() const override { return active().descriptor(); }
    std::optional<NetStatus> netStatus() const override { return active().netStatus(); }

    // Any rate the port takes (beyond the baud table), the other settings kept.
    bool setRate(std::uint32_t baud) override;

    // The port carries data: a device once open, a network port once the server answered
    // (or did not answer in time).
    bool ready() const {
        return network() ? net_.state() == NetSerialPort::State::Ready : isOpen();
    }
    // Move a network port's connection on (a device needs nothing).
    void pump() {
        if (network()) net_.pump();
    }

    // The open port is a network one.
    bool network() const { return active_ == &net_; }
    // The network port (its state, failure and round trip).
    const NetSerialPort& net() const { return net_; }

private:
    SerialPort& active() const { return *active_; }

    PosixSerialPort posix_;
    NetSerialPort net_;
    SerialPort* active_ = &posix_;
};

}  // namespace srdo

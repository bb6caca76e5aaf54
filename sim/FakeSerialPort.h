// An in-process serial port for tests: devices live on a FakeBus under a path, each
// with the bytes waiting for the PC, a log of what the PC wrote and programmed, and an
// optional peer (the radio model) that sees every write and line setting exactly.
// Time passes only through FakeDevice::advance, so tests tick without sleeping.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serial/SerialPort.h"

namespace srdo {

class FakeDevice {
public:
    // The other end of the line.
    class Peer {
    public:
        virtual ~Peer() = default;
        // Bytes the PC wrote. A reply may be delivered from here (a radio answering at
        // once) or later from advance().
        virtual void onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) = 0;
        virtual void onSettings(FakeDevice& /*dev*/, const LineSettings& /*s*/) {}
        virtual void advance(FakeDevice& /*dev*/, int /*ms*/) {}
    };

    // Bytes arriving at the PC.
    void deliver(const std::vector<std::uint8_t>& bytes) {
        rx.insert(rx.end(), bytes.begin(), bytes.end());
    }
    void advance(int ms) {
        if (peer) peer->advance(*this, ms);
    }
    // The device vanishes while open (USB adapter pulled).
    void hangUp() { hungUp = true; }

    bool present = true;         // false: opening it fails as absent
    bool heldElsewhere = false;  // opening it fails as in use
    bool permissionDenied = false;
    bool rejectSettings = false;  // programming the line settings fails
    bool failWrites = false;
    // A write stalls after this many bytes went out (and fails); none: no stall.
    std::optional<std::size_t> stallAfter;
    LineSettings settings{9600, false, Parity::None, 8, 1};  // what the port holds now
    std::deque<std::uint8_t> rx;                             // waiting for the PC
    LineErrors pendingErrors = LineErrors::None;  // reported (and cleared) by the next poll
    std::vector<std::uint8_t> written;
    std::vector<LineSettings> settingsLog;
    std::vector<PurgeFlags> purgeLog;
    int opens = 0;
    int closes = 0;
    bool isOpen = false;
    bool hungUp = false;
    Peer* peer = nullptr;
};

class FakeBus {
public:
    FakeDevice& add(const std::string& path) {
        auto& d = devices[path];
        if (!d) d = std::make_unique<FakeDevice>();
        return *d;
    }
    FakeDevice* find(const std::string& path) {
        auto it = devices.find(path);
        return it == devices.end() ? nullptr : it->second.get();
    }

private:
    std::map<std::string, std::unique_ptr<FakeDevice>> devices;
};

class FakeSerialPort : public SerialPort {
public:
    explicit FakeSerialPort(FakeBus& bus) : bus_(bus) {}
    ~FakeSerialPort() override { close(); }

    PortError open(const std::string& device) override;
    bool isOpen() const override { return dev_ != nullptr; }
    bool getSettings(LineSettings& out) override;
    bool setSettings(const LineSettings& s) override;
    bool purge(PurgeFlags flags) override;
    CommStatus poll() override;
    std::size_t read(std::uint8_t* buf, std::size_t n) override;
    bool write(const std::uint8_t* data, std::size_t n, std::size_t* taken = nullptr) override;
    void close() override;
    bool lost() const override { return dev_ && dev_->hungUp; }
    const PortError& lastError() const override { return error_; }

    FakeDevice* device() { return dev_; }
    const std::string& path() const { return path_; }

private:
    FakeBus& bus_;
    FakeDevice* dev_ = nullptr;
    std::string path_;
    PortError error_;
    // Records why a call failed; always false.
    bool fail(PortErrorKind kind, int err);
    PortError refused(PortErrorKind kind, int err);
};

}  // namespace srdo

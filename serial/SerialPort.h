// The serial port service: one port, opened exclusively, with the calls the rest of the
// system relies on. PosixSerialPort implements it on termios; sim/FakeSerialPort in
// process for the tests. Every call on a closed port fails without effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace srdo {

enum class Parity : std::uint8_t { None, Odd, Even };

// The port's line settings. Fields the system does not set keep what the port reported.
struct LineSettings {
    std::uint32_t baud = 0;
    bool parityCheck = false;  // input parity checking
    Parity parity = Parity::None;
    std::uint8_t dataBits = 0;
    std::uint8_t stopBits = 0;  // 1 or 2

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

enum class OpenError { None, Absent, InUse, PermissionDenied, Other };

// Error flags of a status poll.
inline constexpr std::uint32_t CE_RXOVER = 1;
inline constexpr std::uint32_t CE_OVERRUN = 2;
inline constexpr std::uint32_t CE_RXPARITY = 4;
inline constexpr std::uint32_t CE_FRAME = 8;
inline constexpr std::uint32_t CE_BREAK = 16;

// Purge flags.
inline constexpr int PURGE_TXABORT = 1;
inline constexpr int PURGE_RXABORT = 2;
inline constexpr int PURGE_TXCLEAR = 4;
inline constexpr int PURGE_RXCLEAR = 8;

struct CommStatus {
    std::uint32_t errors = 0;   // CE_* flags since the previous poll
    std::uint32_t inQueue = 0;  // bytes waiting
    bool lost = false;          // the device went away (hang-up, EIO)
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Open a device exclusively. Fails when a port is already open on this object.
    virtual OpenError open(const std::string& device) = 0;
    virtual bool isOpen() const = 0;
    virtual bool getSettings(LineSettings& out) = 0;
    virtual bool setSettings(const LineSettings& s) = 0;
    virtual bool purge(int flags) = 0;
    // Bytes waiting and error flags; reports nothing on a closed port.
    virtual CommStatus poll() = 0;
    // Read up to n of the waiting bytes; returns how many were read.
    virtual std::size_t read(std::uint8_t* buf, std::size_t n) = 0;
    // Returns when the driver has taken every byte; false when it could not. taken, when
    // given, says how many bytes the driver took, also when the write failed part-way.
    virtual bool write(const std::uint8_t* data, std::size_t n, std::size_t* taken = nullptr) = 0;
    virtual void close() = 0;
    // The device vanished since it was opened (seen by poll, read or write).
    virtual bool lost() const = 0;
};

}  // namespace srdo

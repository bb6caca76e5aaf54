// The serial port on Linux termios: exclusive open (flock plus TIOCEXCL), raw line
// discipline without flow control, status poll from FIONREAD and the driver's error
// counters, non-blocking reads of what waits, and writes that hand over every byte.
// A device that goes away (hang-up, EIO) is reported as lost, never as "no data".
#pragma once

#include <array>
#include <string>

#include "serial/ParityMarks.h"
#include "serial/SerialPort.h"

struct termios;

namespace srdo {

class PosixSerialPort : public SerialPort {
public:
    // stallTimeoutMs: a write gives up when the driver takes no byte for this long.
    explicit PosixSerialPort(int stallTimeoutMs = 2000) : stallTimeoutMs_(stallTimeoutMs) {}
    ~PosixSerialPort() override { close(); }
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    PortError open(const std::string& device) override;
    bool isOpen() const override { return fd_ >= 0; }
    bool getSettings(LineSettings& out) override;
    bool setSettings(const LineSettings& s) override;
    bool purge(PurgeFlags flags) override;
    CommStatus poll() override;
    std::size_t read(std::uint8_t* buf, std::size_t n) override;
    bool write(const std::uint8_t* data, std::size_t n, std::size_t* taken = nullptr) override;
    void close() override;
    bool lost() const override { return fd_ >= 0 && lost_; }
    const PortError& lastError() const override { return error_; }
    int descriptor() const override { return fd_; }

    const std::string& device() const { return device_; }
    // Any baud rate the driver takes, also beyond the speed codes (230400, 921600,
    // 250000 ...); the other line settings stay. Refused (kind Refused, the line as it
    // was) when the driver does not run within 2 % of it.
    bool setRate(std::uint32_t baud) override;
    // The rate the driver holds now; 0 when it cannot be read.
    std::uint32_t rate() const;

private:
    bool hungUp();  // the other end went away; sets lost_
    LineErrors errorsSinceLastPoll();
    // Records why a call failed (errno err); always false, for `return fail(...)`.
    bool fail(PortErrorKind kind, int err);
    // A call failed with errno err: EIO means the device went away.
    bool failOn(int err);

    int fd_ = -1;
    bool lost_ = false;
    PortError error_;
    bool haveCounters_ = false;
    std::array<int, 5> counters_{};  // the driver's error counts, in LineErrors bit order
    std::string device_;
    int stallTimeoutMs_;
    bool marking_ = false;  // the driver marks bytes with errors (PARMRK)
    ParityMarks marks_;
};

// The kind of an errno from open(2).
PortErrorKind openErrorKindOf(int err);

// Raw line discipline: no echo, no line editing, no signals, no character
// translation, no flow control, reads return what waits. Line settings unchanged.
void makeRaw(termios& t);
// Raw line discipline plus the line settings s. False when s has no termios form
// (a rate outside 1200..115200, data bits outside 5..8, stop bits other than 1 or 2).
bool toTermios(const LineSettings& s, termios& t);
// The line settings a termios record holds; baud 0 for a rate outside the table.
LineSettings fromTermios(const termios& t);

}  // namespace srdo

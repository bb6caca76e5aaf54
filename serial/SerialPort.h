// The serial port service: one port, opened exclusively, with the calls the rest of the
// system relies on. PosixSerialPort implements it on termios; sim/FakeSerialPort in
// process for the tests. Every call on a closed port fails without effect.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>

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

// Why a port call failed. Absent: no such device node. Gone: the node is there but no
// device answers behind it (unplugged). NotSerial: a file, a folder, /dev/null.
enum class PortErrorKind : std::uint8_t {
    None,
    Absent,
    Gone,
    InUse,
    PermissionDenied,
    NotSerial,
    Refused,  // the device did not take the line settings
    Lost,     // the device went away while open
    Other
};

// The one error of the port layer: what kind, and the cause as the system gave it.
struct PortError {
    PortErrorKind kind = PortErrorKind::None;
    int code = 0;        // errno of the failing call; 0 when no system call failed
    std::string osText;  // the system's text for code, empty when code is 0

    bool failed() const { return kind != PortErrorKind::None; }
    friend bool operator==(const PortError& e, PortErrorKind k) { return e.kind == k; }
};

// A port error of kind from errno err, with the system's text.
inline PortError portError(PortErrorKind kind, int err = 0) {
    return {kind, err, err != 0 ? std::generic_category().message(err) : std::string{}};
}

// Flags of an enum class that is a bit mask: |, & and ~ keep the type, any() tests.
template <typename E>
struct IsFlagMask : std::false_type {};
template <typename E>
concept FlagMask = IsFlagMask<E>::value;

template <FlagMask E>
constexpr E operator|(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}
template <FlagMask E>
constexpr E operator&(E a, E b) {
    using U = std::underlying_type_t<E>;
    return static_cast<E>(static_cast<U>(a) & static_cast<U>(b));
}
template <FlagMask E>
constexpr E& operator|=(E& a, E b) {
    return a = a | b;
}
template <FlagMask E>
constexpr bool any(E e) {
    return static_cast<std::underlying_type_t<E>>(e) != 0;
}
template <FlagMask E>
constexpr std::underlying_type_t<E> bits(E e) {
    return static_cast<std::underlying_type_t<E>>(e);
}

// Errors the line reported since the previous status poll.
enum class LineErrors : std::uint32_t {
    None = 0,
    RxOver = 1,    // the receive buffer overflowed
    Overrun = 2,   // the UART lost a character
    RxParity = 4,  // a byte with a parity error
    Frame = 8,     // a framing error
    Break = 16     // a break was received
};
template <>
struct IsFlagMask<LineErrors> : std::true_type {};

// The queues a purge empties. Abort stops a transfer under way; Clear empties the queue.
enum class PurgeFlags : std::uint8_t {
    None = 0,
    TxAbort = 1,
    RxAbort = 2,
    TxClear = 4,
    RxClear = 8
};
template <>
struct IsFlagMask<PurgeFlags> : std::true_type {};

struct CommStatus {
    LineErrors errors = LineErrors::None;  // since the previous poll
    std::uint32_t inQueue = 0;             // bytes waiting
    bool lost = false;                     // the device went away (hang-up, EIO)
};

// What went wrong with a port behind a serial server, beyond the system's text.
enum class NetFailure : std::uint8_t {
    None,
    BadAddress,      // the text is no network address (see AddressProblem)
    HostNotFound,    // the name did not resolve
    Refused,         // nothing listens there
    Unreachable,     // no route, or no answer within the connect time
    ClosedByServer,  // the server ended the connection (another client took the port)
    LineFixed,       // a raw TCP port: the server fixes the line settings
};

// How the connection of a port behind a serial server stands.
struct NetStatus {
    std::string address;  // as given: rfc2217://HOST:PORT or tcp://HOST:PORT
    // The look-up, the connection or the negotiation is still under way: data written
    // meanwhile waits, and nothing can have answered it yet.
    bool connecting = false;
    // The connection stood (data could pass) before it ended or failed.
    bool carried = false;
    NetFailure failure = NetFailure::None;
    // The time from a request to the server until its answer: the connect time, then the
    // latest line command's answer.
    std::chrono::microseconds roundTrip{0};
    // The server fixes the line settings (raw TCP, or a server without line control).
    bool lineFixed = false;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Open a device exclusively. Fails (kind Other) when a port is already open on this
    // object.
    virtual PortError open(const std::string& device) = 0;
    virtual bool isOpen() const = 0;
    virtual bool getSettings(LineSettings& out) = 0;
    virtual bool setSettings(const LineSettings& s) = 0;
    // Any rate the port takes, beyond the baud table, the other settings kept. A port that
    // takes only the table's rates refuses.
    virtual bool setRate(std::uint32_t /*baud*/) { return false; }
    virtual bool purge(PurgeFlags flags) = 0;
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
    // Why the last call that failed failed (open, getSettings, setSettings, purge, write,
    // or the loss seen by poll or read); kind None until one failed. An open that
    // succeeds clears it.
    virtual const PortError& lastError() const = 0;
    // The open port's file descriptor, for a host that waits for the port to become
    // readable; -1 when closed or when the port has none (the in-process fake).
    virtual int descriptor() const { return -1; }
    // A port behind a serial server says how its connection stands; a device of this
    // machine has none.
    virtual std::optional<NetStatus> netStatus() const { return std::nullopt; }
};

}  // namespace srdo

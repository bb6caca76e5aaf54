// The Telnet side of a serial server (RFC 854/855) with the COM-PORT-OPTION of RFC 2217:
// taking the commands out of what the server sends, escaping what we send, and the
// option negotiation of a client that wants BINARY both ways, SGA and COM-PORT-OPTION.
// Plain bytes in and out; the network port drives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "serial/SerialPort.h"

namespace srdo::telnet {

inline constexpr std::uint8_t IAC = 255;
inline constexpr std::uint8_t DONT = 254;
inline constexpr std::uint8_t DO = 253;
inline constexpr std::uint8_t WONT = 252;
inline constexpr std::uint8_t WILL = 251;
inline constexpr std::uint8_t SB = 250;
inline constexpr std::uint8_t SE = 240;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPort = 44;

// COM-PORT-OPTION commands, client to server; the server answers with the same + 100.
enum class ComPort : std::uint8_t {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    NotifyLineState = 6,
    NotifyModemState = 7,
    SetLineStateMask = 10,
    SetModemStateMask = 11,
    PurgeData = 12,
};
inline constexpr std::uint8_t kServerReply = 100;
// PURGE-DATA values.
inline constexpr std::uint8_t kPurgeReceive = 1;
inline constexpr std::uint8_t kPurgeTransmit = 2;
inline constexpr std::uint8_t kPurgeBoth = 3;
// LINESTATE bits the server reports (NOTIFY-LINESTATE).
inline constexpr std::uint8_t kLineOverrun = 0x02;
inline constexpr std::uint8_t kLineParity = 0x04;
inline constexpr std::uint8_t kLineFraming = 0x08;
inline constexpr std::uint8_t kLineBreak = 0x10;

// A command taken out of the data: an option verb (WILL/WONT/DO/DONT with its option),
// a subnegotiation (SB option payload SE, payload unescaped), or another single command
// (NOP, GA, ...: verb only).
struct Event {
    std::uint8_t verb = 0;  // WILL, WONT, DO, DONT, SB, or the single command's byte
    std::uint8_t option = 0;
    std::vector<std::uint8_t> payload;  // SB only

    friend bool operator==(const Event&, const Event&) = default;
};

// What a server sends, taken apart. A command split over reads is kept until it is
// whole; IAC IAC is one data byte 0xFF, also inside a subnegotiation.
class Decoder {
public:
    // A subnegotiation longer than this keeps its first kMaxPayload bytes.
    static constexpr std::size_t kMaxPayload = 512;

    void feed(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
              std::vector<Event>& events);

private:
    enum class State : std::uint8_t { Data, Iac, Verb, SubOption, Sub, SubIac };
    State state_ = State::Data;
    Event pending_;
};

// Data for the server: every 0xFF doubled.
void appendEscaped(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);
// IAC verb option.
std::vector<std::uint8_t> optionCommand(std::uint8_t verb, std::uint8_t option);
// IAC SB COM-PORT-OPTION command value... IAC SE, the value escaped.
std::vector<std::uint8_t> comPortCommand(ComPort command, std::span<const std::uint8_t> value);
// The commands that program the line (baud, data size, parity, stop size), in that order.
std::vector<std::uint8_t> lineCommands(const LineSettings& s);

// An answer of the server to a COM-PORT-OPTION command, from an SB event.
struct ComPortReply {
    ComPort command;
    std::vector<std::uint8_t> value;
};
std::optional<ComPortReply> comPortReply(const Event& e);
// The line errors of a NOTIFY-LINESTATE value.
LineErrors lineErrorsOf(std::uint8_t lineState);

// The client's side of the option negotiation (the "Q method" of RFC 1143, reduced to
// what a client that asks first needs): it asks for BINARY both ways, SGA both ways and
// offers COM-PORT-OPTION; it refuses every other option once, and never answers an
// answer, so no negotiation loops.
class Options {
public:
    // The requests sent when the connection opens.
    std::vector<std::uint8_t> start();
    // The reply to an option verb of the server (possibly nothing).
    std::vector<std::uint8_t> take(const Event& e);

    // The server agreed to COM-PORT-OPTION (DO); refused (DONT) is settled too.
    bool comPortAgreed() const { return local_[kComPort] == Q::Yes; }
    bool comPortSettled() const { return local_[kComPort] != Q::Asked; }
    bool binaryBothWays() const { return local_[kBinary] == Q::Yes && remote_[kBinary] == Q::Yes; }

private:
    enum class Q : std::uint8_t { No, Asked, Yes };
    static bool wantLocal(std::uint8_t option);
    static bool wantRemote(std::uint8_t option);
    Q local_[256]{};   // options we do (WILL): BINARY, SGA, COM-PORT-OPTION
    Q remote_[256]{};  // options the server does (DO): BINARY, SGA
};

}  // namespace srdo::telnet

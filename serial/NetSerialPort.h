// A port behind a serial server: rfc2217://HOST:PORT (Telnet with the COM-PORT-OPTION,
// the line set through the server) or tcp://HOST:PORT (raw bytes, the line fixed by the
// server). Nothing in it blocks: open() starts the look-up and the connection, and every
// call (or pump(), each tick) moves them on; the bytes written while the connection is
// being made wait and go out, in order, once it stands.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Texts.h"
#include "serial/NetAddress.h"
#include "serial/SerialPort.h"
#include "serial/Telnet.h"

namespace srdo {

// The message that names a failure (not None); its %1 is the address.
Msg netFailureMessage(NetFailure failure);
// The system's or the resolver's words add to that message (a look-up or a route).
bool netFailureHasDetail(NetFailure failure);

class NetSerialPort : public SerialPort {
public:
    using Clock = std::chrono::steady_clock;
    // A look-up: the addresses of host, or the resolver's error text when there are none.
    struct Found {
        std::vector<std::vector<std::uint8_t>> addresses;  // each a struct sockaddr
        std::string error;
    };
    // Runs on a thread of its own; the tests give their own instead of DNS.
    using Resolver = std::function<Found(const std::string& host, std::uint16_t port)>;
    static Resolver systemResolver();

    // A connection that has not stood up within this time fails (Unreachable).
    static constexpr std::chrono::milliseconds kConnectTime{4000};
    // The server's answers to the Telnet options and to the line commands are waited for
    // this long at most; a server that never answers does not hold the port.
    static constexpr std::chrono::milliseconds kAnswerTime{500};
    // A raw TCP connection closed within this time of its start first waits for it to
    // pass: the server may still be opening its device (see drainBeforeClose).
    static constexpr std::chrono::milliseconds kRawSettle{200};

    // The time the port's waits are measured by (the tests give their own).
    using Now = std::function<Clock::time_point()>;

    explicit NetSerialPort(Resolver resolver = systemResolver(), Now now = Clock::now);
    ~NetSerialPort() override;
    NetSerialPort(const NetSerialPort&) = delete;
    NetSerialPort& operator=(const NetSerialPort&) = delete;

    enum class State : std::uint8_t { Closed, Resolving, Connecting, Negotiating, Ready, Failed };

    // SerialPort. open() fails at once only for a malformed address; a failure after
    // that shows in state(), failure() and lastError(), and the port reads as lost.
    PortError open(const std::string& address) override;
    bool isOpen() const override { return state_ != State::Closed; }
    bool getSettings(LineSettings& out) override;
    // Sent as RFC 2217 commands. A raw TCP port takes the first setting asked for as the
    // server's and refuses any other (LineFixed): the server fixes the line.
    bool setSettings(const LineSettings& s) override;
    bool purge(PurgeFlags flags) override;
    CommStatus poll() override;
    std::size_t read(std::uint8_t* buf, std::size_t n) override;
    // Takes every byte (into the send queue when the socket is full or not yet up).
    bool write(const std::uint8_t* data, std::size_t n, std::size_t* taken = nullptr) override;
    void close() override;
    bool lost() const override { return state_ == State::Failed; }
    const PortError& lastError() const override { return error_; }
    int descriptor() const override { return fd_; }
    std::optional<NetStatus> netStatus() const override;

    // Move the look-up, the connection and the negotiation on; read what came; send what
    // waits. Every other call does it too.
    void pump();
    State state() const { return state_; }
    NetFailure failure() const { return failure_; }
    const std::optional<NetAddress>& address() const { return address_; }
    // The round trip to the server: the connect time, then the latest time a line
    // command took to be answered. Zero before the connection stands.
    std::chrono::microseconds roundTrip() const { return roundTrip_; }
    // The server agreed to the COM-PORT-OPTION (a raw port never has it).
    bool lineControl() const { return options_.comPortAgreed(); }
    // Bytes waiting to be sent (not yet taken by the socket).
    std::size_t sendQueued() const { return out_.size(); }

private:
    struct Lookup;
    void fail(NetFailure why, int err, std::string text = {});
    void startConnect();
    void finishConnect();
    void readSocket();
    void flush();
    void take(const telnet::Event& e);
    void sendControl(const std::vector<std::uint8_t>& bytes);
    // Before the connection ends, what was written reaches the server (at most
    // kAnswerTime): the queue is sent, then RFC 2217 asks the rate, whose answer comes
    // after every earlier byte was taken; raw TCP ends its side and waits for the server's.
    void drainBeforeClose();
    // The line commands for line_, timed for the round trip.
    void sendLine();
    bool negotiated() const;

    Resolver resolver_;
    Now now_;
    std::shared_ptr<Lookup> lookup_;
    State state_ = State::Closed;
    NetFailure failure_ = NetFailure::None;
    PortError error_;
    std::optional<NetAddress> address_;
    std::vector<std::vector<std::uint8_t>> candidates_;
    std::size_t nextCandidate_ = 0;
    int fd_ = -1;
    Clock::time_point connectStart_{};
    Clock::time_point negotiateStart_{};
    std::chrono::steady_clock::time_point connectedAt_{};
    std::chrono::microseconds roundTrip_{0};
    // The line command whose answer is awaited, and when it went out.
    std::optional<Clock::time_point> lineAsked_;
    telnet::Decoder decoder_;
    telnet::Options options_;
    LineSettings line_{.baud = 9600, .parity = Parity::None, .dataBits = 8, .stopBits = 1};
    bool lineDirty_ = false;     // settings to send once the negotiation is done
    bool lineSet_ = false;       // a raw port took its one setting
    bool lineSent_ = false;      // the line went to the server in the negotiation
    bool unsent_ = false;        // data was written: close() lets it reach the server
    bool rateAnswered_ = false;  // the server answered a rate command
    bool carried_ = false;       // the connection reached Ready since the open
    LineErrors lineErrors_ = LineErrors::None;
    std::vector<std::uint8_t> in_;    // data received, commands taken out
    std::size_t inRead_ = 0;          // bytes of in_ already read
    std::vector<std::uint8_t> out_;   // bytes for the socket, escaped and commands
    std::vector<std::uint8_t> held_;  // data written before the negotiation ended
};

}  // namespace srdo

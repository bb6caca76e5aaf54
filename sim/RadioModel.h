// The simulated radio: answers every request of the command catalogue as a radio
// would, at its own serial settings, after a reply delay, with optional faults.
// Hosts: RadioPeer (in process, on a FakeDevice) and radio-sim (on a pseudo-terminal).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "serial/SerialPort.h"

namespace srdo {

enum class RadioFault {
    None,
    Silent,        // never answers
    BadChecksum,   // every reply carries a wrong checksum
    Garbage,       // answers with bytes that are no frame
    Truncated,     // replies lose their last byte
    Late,          // replies come after lateMs instead of replyDelayMs
    ParityError,   // replies arrive with the receive-parity error flag
    IgnoreWrites,  // acknowledges writes of the parameters without applying them
};

struct RadioOptions {
    std::uint8_t modelCode = 1;
    std::uint8_t firmware = 0x12;  // RE_ZED1.2
    std::uint8_t airRate = 1;
    std::uint8_t channel = 1;
    std::array<std::uint8_t, 3> id{0x12, 0x34, 0x56};  // packed BCD
    std::uint8_t baudIndex = 1;  // the radio's serial rate: 0..4 of 19200, 9600, 4800, 2400, 1200
    Parity parity = Parity::None;
    int replyDelayMs = 5;
    int lateMs = 400;
    RadioFault fault = RadioFault::None;
    // On a pseudo-terminal the parity-enable bit cannot be seen: match baud and the
    // odd bit only.
    bool matchOddBitOnly = false;
    std::array<std::uint8_t, 33> registers{};
};

// State of the transmitter test.
enum class TxTest { Off, Running, TxFrequency };

class RadioModel {
public:
    // Reply bytes as the radio put them on the line, with the serial settings it used.
    struct Sent {
        std::vector<std::uint8_t> bytes;
        LineSettings at;
        LineErrors errors = LineErrors::None;  // error flags the PC sees with these bytes
    };

    explicit RadioModel(RadioOptions opts = {});

    // Bytes the PC sent under its line settings pc, at time nowMs. The radio
    // understands them only while pc matches its own baud and parity.
    void receive(const std::uint8_t* data, std::size_t n, const LineSettings& pc, long long nowMs);
    // Reply bytes due by nowMs, in order.
    std::vector<std::uint8_t> takeDue(long long nowMs);
    // Error flags that go with the bytes just taken (RxParity under ParityError).
    LineErrors takeErrors();
    // The replies due by nowMs one by one, each with the settings it was sent at.
    std::vector<Sent> takeDueReplies(long long nowMs);
    // When the next reply falls due; -1 when none is waiting.
    long long nextDue() const { return outbox_.empty() ? -1 : outbox_.front().due; }
    // Whether the radio understands bytes sent under the PC's line settings pc.
    bool hears(const LineSettings& pc) const;

    // Current values (changed by write requests).
    const RadioOptions& options() const { return opts_; }
    RadioOptions& options() { return opts_; }
    // The radio's own serial settings now.
    LineSettings lineSettings() const;
    // Requests understood and answered so far.
    int requestsSeen() const { return requests_; }
    TxTest txTest() const { return txTest_; }

private:
    struct Pending {
        long long due = 0;
        std::vector<std::uint8_t> bytes;
        // Serial settings that take effect once this reply has gone out.
        bool changesSettings = false;
        std::uint8_t newBaudIndex = 0;
        Parity newParity = Parity::None;
    };
    void handleFrame(const std::vector<std::uint8_t>& frame, long long nowMs);
    // Queue a reply frame of command code `code` carrying data, or WriteAck.
    Pending& answer(std::uint8_t code, const std::vector<std::uint8_t>& data, long long nowMs);
    Pending& acknowledge(long long nowMs);
    // Queue reply bytes with the faults applied, after the replies already waiting.
    Pending& queue(std::vector<std::uint8_t> bytes, long long nowMs);

    RadioOptions opts_;
    std::vector<std::uint8_t> inbox_;  // bytes of a request not yet complete
    std::deque<Pending> outbox_;
    LineErrors errors_ = LineErrors::None;
    int requests_ = 0;
    TxTest txTest_ = TxTest::Off;
};

}  // namespace srdo

/*
 * Splits a Telnet byte stream into data and commands, builds the commands a client sends, and
 * tracks which options both sides have agreed on. Received bytes pass through Decoder::feed(); its
 * verb events suit Options::take(), whose result is the reply to send, and its SB events suit
 * comPortReply(). Decoder and Options keep state between calls, so each connection needs its own
 * pair, with start() run before the first take(). The other functions depend on their arguments
 * alone.
 */
#include "serial/Telnet.h"

namespace srdo::telnet {

// Appends to data and events without clearing them. The state and pending_ outlive the call, so a
// command cut anywhere between two reads resumes at its next byte.
void Decoder::feed(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
                   std::vector<Event>& events) {
    for (std::uint8_t b : in) {
        switch (state_) {
            case State::Data:
                if (b == IAC)
                    state_ = State::Iac;
                else
                    data.push_back(b);
                break;
            case State::Iac:
                if (b == IAC) {
                    data.push_back(IAC);
                    state_ = State::Data;
                } else if (b >= WILL && b <= DONT) {
                    // The range test relies on WILL, WONT, DO and DONT being the consecutive codes
                    // 251 to 254.
                    pending_ = Event{b, 0, {}};
                    state_ = State::Verb;
                } else if (b == SB) {
                    pending_ = Event{SB, 0, {}};
                    state_ = State::SubOption;
                } else {
                    // NOP, GA, a stray SE ...: a command of its own, no data.
                    events.push_back(Event{b, 0, {}});
                    state_ = State::Data;
                }
                break;
            case State::Verb:
                pending_.option = b;
                events.push_back(std::move(pending_));
                state_ = State::Data;
                break;
            case State::SubOption:
                pending_.option = b;
                state_ = State::Sub;
                break;
            case State::Sub:
                // Bytes past kMaxPayload are dropped but still scanned, so the closing IAC SE is
                // found and the stream stays in step.
                if (b == IAC)
                    state_ = State::SubIac;
                else if (pending_.payload.size() < kMaxPayload)
                    pending_.payload.push_back(b);
                break;
            case State::SubIac:
                if (b == IAC) {
                    if (pending_.payload.size() < kMaxPayload) pending_.payload.push_back(IAC);
                    state_ = State::Sub;
                } else if (b == SE) {
                    // The moved-from pending_ is not read again: the Iac state assigns a fresh
                    // Event before any later use.
                    events.push_back(std::move(pending_));
                    state_ = State::Data;
                } else {
                    // IAC and another command inside a subnegotiation: a server that
                    // broke off. The subnegotiation ends here and the command is read.
                    events.push_back(std::move(pending_));
                    state_ = State::Iac;
                    // The event must be pushed first, since this byte may start a new command that
                    // overwrites pending_. The recursion goes one level deep, because b is handled
                    // in state Iac.
                    const std::uint8_t again[] = {b};
                    feed(again, data, events);
                }
                break;
        }
    }
}

void appendEscaped(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
    for (std::uint8_t b : data) {
        out.push_back(b);
        if (b == IAC) out.push_back(IAC);
    }
}

std::vector<std::uint8_t> optionCommand(std::uint8_t verb, std::uint8_t option) {
    return {IAC, verb, option};
}

std::vector<std::uint8_t> comPortCommand(ComPort command, std::span<const std::uint8_t> value) {
    // Only the value is escaped; the framing IACs must stay single to be read as commands.
    std::vector<std::uint8_t> out{IAC, SB, kComPort, static_cast<std::uint8_t>(command)};
    appendEscaped(value, out);
    out.push_back(IAC);
    out.push_back(SE);
    return out;
}

std::vector<std::uint8_t> lineCommands(const LineSettings& s) {
    // Four bytes, most significant first: 115200 is 0x0001C200 and goes out as 00 01 C2 00.
    const std::uint8_t baud[] = {
        static_cast<std::uint8_t>(s.baud >> 24), static_cast<std::uint8_t>(s.baud >> 16),
        static_cast<std::uint8_t>(s.baud >> 8), static_cast<std::uint8_t>(s.baud)};
    // RFC 2217 parity values: 1 none, 2 odd, 3 even; stop size 1 one bit, 2 two bits.
    const std::uint8_t parity[] = {static_cast<std::uint8_t>(s.parity == Parity::Odd    ? 2
                                                             : s.parity == Parity::Even ? 3
                                                                                        : 1)};
    // Unset data bits (0) are sent as 8, and any stop count other than 2 as one bit.
    const std::uint8_t size[] = {s.dataBits != 0 ? s.dataBits : std::uint8_t{8}};
    const std::uint8_t stop[] = {static_cast<std::uint8_t>(s.stopBits == 2 ? 2 : 1)};
    std::vector<std::uint8_t> out = comPortCommand(ComPort::SetBaudRate, baud);
    for (const auto& part :
         {comPortCommand(ComPort::SetDataSize, size), comPortCommand(ComPort::SetParity, parity),
          comPortCommand(ComPort::SetStopSize, stop)})
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::optional<ComPortReply> comPortReply(const Event& e) {
    if (e.verb != SB || e.option != kComPort || e.payload.empty()) return std::nullopt;
    const std::uint8_t code = e.payload.front();
    // Codes up to 100 are client commands or no command at all; 101 becomes SetBaudRate. The
    // result can hold a value without an enumerator, such as 8 from 108, so callers need a default
    // case.
    if (code <= kServerReply) return std::nullopt;
    return ComPortReply{static_cast<ComPort>(code - kServerReply),
                        std::vector<std::uint8_t>(e.payload.begin() + 1, e.payload.end())};
}

// Bits without a counterpart in LineErrors are ignored, and RxOver is never set here.
LineErrors lineErrorsOf(std::uint8_t s) {
    LineErrors e = LineErrors::None;
    if (s & kLineOverrun) e |= LineErrors::Overrun;
    if (s & kLineParity) e |= LineErrors::RxParity;
    if (s & kLineFraming) e |= LineErrors::Frame;
    if (s & kLineBreak) e |= LineErrors::Break;
    return e;
}

bool Options::wantLocal(std::uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead || option == kComPort;
}

bool Options::wantRemote(std::uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead;
}

std::vector<std::uint8_t> Options::start() {
    std::vector<std::uint8_t> out;
    for (std::uint8_t opt : {kBinary, kSuppressGoAhead, kComPort}) {
        // Asked is recorded so that take() recognises the server's DO as an answer and stays
        // silent. Before start() the state is No, which comPortSettled() already reports as
        // settled.
        local_[opt] = Q::Asked;
        const auto c = optionCommand(WILL, opt);
        out.insert(out.end(), c.begin(), c.end());
    }
    for (std::uint8_t opt : {kBinary, kSuppressGoAhead}) {
        remote_[opt] = Q::Asked;
        const auto c = optionCommand(DO, opt);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

std::vector<std::uint8_t> Options::take(const Event& e) {
    const std::uint8_t opt = e.option;
    switch (e.verb) {
        case DO:
            // Repeating what is already agreed gets no reply, which keeps two sides from
            // acknowledging each other endlessly.
            if (local_[opt] == Q::Yes) return {};
            if (!wantLocal(opt)) {
                // Refused once; asked again, refused again (a server may retry).
                return optionCommand(WONT, opt);
            }
            {
                // A DO after our own WILL completes the agreement; one that comes unasked is
                // accepted with WILL.
                const bool asked = local_[opt] == Q::Asked;
                local_[opt] = Q::Yes;
                return asked ? std::vector<std::uint8_t>{} : optionCommand(WILL, opt);
            }
        case DONT:
            if (local_[opt] == Q::No) return {};
            {
                // Only an option that was on is acknowledged with WONT. A DONT while Asked is the
                // refusal of our offer and needs no reply.
                const bool wasOn = local_[opt] == Q::Yes;
                local_[opt] = Q::No;
                return wasOn ? optionCommand(WONT, opt) : std::vector<std::uint8_t>{};
            }
        case WILL:
            if (remote_[opt] == Q::Yes) return {};
            // COM-PORT-OPTION is refused in this direction, as only the client offers it.
            if (!wantRemote(opt)) return optionCommand(DONT, opt);
            {
                const bool asked = remote_[opt] == Q::Asked;
                remote_[opt] = Q::Yes;
                return asked ? std::vector<std::uint8_t>{} : optionCommand(DO, opt);
            }
        case WONT:
            if (remote_[opt] == Q::No) return {};
            {
                const bool wasOn = remote_[opt] == Q::Yes;
                remote_[opt] = Q::No;
                return wasOn ? optionCommand(DONT, opt) : std::vector<std::uint8_t>{};
            }
        // Subnegotiations and single commands change no option state.
        default:
            return {};
    }
}

}  // namespace srdo::telnet

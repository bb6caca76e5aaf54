/*
 * Simulates a radio's serial side: receive cuts the PC's bytes into valid frames, handleFrame
 * carries out each request on opts_, and the reply waits in outbox_ until takeDueReplies or
 * takeDue finds it due. The configured fault is applied at different points along that path:
 * silence before a request is handled, ignored writes while it is handled, damaged or late replies
 * on queueing, and parity errors on delivery. Changed serial settings take effect when their
 * acknowledgement is taken, not when the request arrives.
 */
#include "sim/RadioModel.h"

#include <algorithm>
#include <iterator>

#include "protocol/Frames.h"
#include "serial/LineRates.h"

namespace srdo {

namespace {

constexpr std::uint8_t kParityOddBits = 0x20;
constexpr std::uint8_t kParityEvenBits = 0x30;
constexpr std::uint8_t kProbeRates = 5;  // serial baud codes 0..4

// An index outside the table gives 0 instead of reading past its end.
std::uint32_t baudOf(std::uint8_t baudIndex) {
    return baudIndex < std::size(kBaudRates) ? kBaudRates[baudIndex] : 0;
}

// Decode the byte of a serial-settings request; false for a code the radio has no row for.
bool decodeSerialCode(std::uint8_t code, std::uint8_t& baud, Parity& parity) {
    // The low four bits are the baud index and the high four the parity: 0x23 gives index 3 with
    // odd parity, while 0x35 is refused because index 5 is out of range. The outputs may be
    // written even on false, so callers must check the result first.
    baud = code & 0x0F;
    switch (code & 0xF0) {
        case 0x00:
            parity = Parity::None;
            break;
        case kParityOddBits:
            parity = Parity::Odd;
            break;
        case kParityEvenBits:
            parity = Parity::Even;
            break;
        default:
            return false;
    }
    return baud < kProbeRates;
}

}  // namespace

RadioModel::RadioModel(RadioOptions opts) : opts_(opts) {}

LineSettings RadioModel::lineSettings() const {
    LineSettings s;
    s.baud = baudOf(opts_.baudIndex);
    s.parity = opts_.parity;
    s.parityCheck = opts_.parity != Parity::None;
    s.dataBits = 8;
    s.stopBits = 1;
    return s;
}

bool RadioModel::hears(const LineSettings& pc) const {
    if (pc.baud != baudOf(opts_.baudIndex)) return false;
    // For a line that shows the odd bit alone: a PC reading as None is heard by a radio set to
    // Even, but Odd must match Odd.
    if (opts_.matchOddBitOnly) return (pc.parity == Parity::Odd) == (opts_.parity == Parity::Odd);
    return pc.parity == opts_.parity;
}

void RadioModel::receive(const std::uint8_t* data, std::size_t n, const LineSettings& pc,
                         long long nowMs) {
    if (!hears(pc)) {
        // Noise to the radio, and whatever request it had begun is broken.
        inbox_.clear();
        return;
    }
    // Bytes of an unfinished frame stay here between calls, so a request may arrive split over
    // several writes.
    inbox_.insert(inbox_.end(), data, data + n);
    // Take every whole frame; skip bytes that cannot start one.
    std::size_t at = 0;
    while (inbox_.size() - at >= 2) {
        const std::uint8_t* p = inbox_.data() + at;
        const std::size_t left = inbox_.size() - at;
        if (p[0] != frame::Header0 || p[1] != frame::Header1) {
            // Skipping one byte at a time, here and after a bad length or checksum, lets a real
            // header inside the rejected bytes still be found.
            ++at;
            continue;
        }
        if (left <= frame::LenOffset) break;
        const unsigned len = p[frame::LenOffset];
        // The length is checked before it is used, so a wild value can't make the loop wait for
        // bytes that never come.
        if (len < frame::MinLen || len > frame::MaxLen) {
            ++at;
            continue;
        }
        const std::size_t size = len + frame::Overhead;
        if (left < size) break;  // the rest comes with a later write
        if (!ValidateFrame(p, size)) {
            ++at;
            continue;
        }
        // The frame is handed over as a copy, since p points into inbox_.
        handleFrame(std::vector<std::uint8_t>(p, p + size), nowMs);
        at += size;
    }
    // A lone 0x55 at the end may begin the next frame.
    if (at < inbox_.size() && inbox_.size() - at == 1 && inbox_.back() != frame::Header0) ++at;
    inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(at));
}

void RadioModel::handleFrame(const std::vector<std::uint8_t>& f, long long nowMs) {
    // Returning this early means a silent radio neither changes its state nor counts the request.
    if (opts_.fault == RadioFault::Silent) return;
    const unsigned len = f[frame::LenOffset];
    const std::uint8_t code = f[frame::CodeOffset];
    const std::uint8_t* d = f.data() + frame::DataOffset;
    // The length field counts two bytes besides the data, matching the size + 2 that answer()
    // writes.
    const unsigned dataBytes = len - 2;  // after the command code

    switch (code) {
        case cmd::Identify:
            answer(code, {opts_.modelCode, opts_.firmware}, nowMs);
            break;
        case cmd::ReadAirRate:
            answer(code, {opts_.airRate}, nowMs);
            break;
        case cmd::ReadChannel:
            answer(code, {opts_.channel}, nowMs);
            break;
        case cmd::ReadId:
            answer(code, {opts_.id[0], opts_.id[1], opts_.id[2]}, nowMs);
            break;
        case cmd::SetChannel:
            // Under IgnoreWrites the request is still acknowledged, so the PC notices the
            // unchanged value only by reading it back.
            if (opts_.fault != RadioFault::IgnoreWrites) opts_.channel = d[0];
            acknowledge(nowMs);
            break;
        case cmd::SetId:
            if (dataBytes < 3) return;
            if (opts_.fault != RadioFault::IgnoreWrites) std::copy_n(d, 3, opts_.id.begin());
            acknowledge(nowMs);
            break;
        case cmd::SetSerial: {
            // The new settings ride on the queued acknowledgement, so it leaves at the old rate
            // and the switch follows it. The reference points into outbox_ and is used before
            // anything else touches the queue.
            Pending& ack = acknowledge(nowMs);
            std::uint8_t baud = 0;
            Parity parity = Parity::None;
            // Settings the radio has no row for leave it where it is.
            if (decodeSerialCode(d[0], baud, parity) && opts_.fault != RadioFault::IgnoreWrites) {
                ack.changesSettings = true;
                ack.newBaudIndex = baud;
                ack.newParity = parity;
            }
            break;
        }
        case cmd::Control:
            if (dataBytes < 2) return;
            if (d[0] == cmd::SetAirRate) {
                if (opts_.fault != RadioFault::IgnoreWrites) opts_.airRate = d[1];
            } else if (d[0] == cmd::TxTest) {
                txTest_ = d[1] == 0x03 ? TxTest::TxFrequency : TxTest::Running;
            } else if (d[0] == cmd::EndTxTest) {
                txTest_ = TxTest::Off;
            } else {
                return;  // no such control request
            }
            acknowledge(nowMs);
            break;
        case cmd::ReadRegister:
            // A register beyond the table reads as 0; a write to one is acknowledged but stores
            // nothing.
            answer(code, {d[0] < opts_.registers.size() ? opts_.registers[d[0]] : std::uint8_t{0}},
                   nowMs);
            break;
        case cmd::WriteRegister:
            if (dataBytes < 2) return;
            if (d[0] < opts_.registers.size()) opts_.registers[d[0]] = d[1];
            acknowledge(nowMs);
            break;
        default:
            return;  // unknown command: no answer
    }
    // Counts requests that got a reply queued; the early returns above skip it.
    ++requests_;
}

RadioModel::Pending& RadioModel::answer(std::uint8_t code, const std::vector<std::uint8_t>& data,
                                        long long nowMs) {
    std::vector<std::uint8_t> f{frame::Header0, frame::Header1,
                                static_cast<std::uint8_t>(data.size() + 2), code};
    f.insert(f.end(), data.begin(), data.end());
    // Makes room for the two checksum bytes, which must exist before StampChecksum runs. An
    // Identify reply has 2 data bytes, so its length field is 4 and the whole frame is 8 bytes.
    f.resize(f.size() + 2);
    StampChecksum(f.data());
    return queue(std::move(f), nowMs);
}

RadioModel::Pending& RadioModel::acknowledge(long long nowMs) {
    return queue(std::vector<std::uint8_t>(WriteAck.begin(), WriteAck.end()), nowMs);
}

RadioModel::Pending& RadioModel::queue(std::vector<std::uint8_t> bytes, long long nowMs) {
    // Damage is done to a finished reply, so the request itself has already taken effect. Garbage
    // keeps the reply's length, while Truncated drops its last byte.
    switch (opts_.fault) {
        case RadioFault::BadChecksum:
            ++bytes.back();
            break;
        case RadioFault::Garbage:
            std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xA5});
            break;
        case RadioFault::Truncated:
            bytes.pop_back();
            break;
        default:
            break;
    }
    const int delay = opts_.fault == RadioFault::Late ? opts_.lateMs : opts_.replyDelayMs;
    // A negative delay counts as zero. If the last queued reply is due at 150, one asked for at
    // 120 with a delay of 10 moves from 130 to 150.
    long long due = nowMs + std::max(delay, 0);
    // The radio answers in the order it was asked.
    if (!outbox_.empty()) due = std::max(due, outbox_.back().due);
    Pending p;
    p.due = due;
    p.bytes = std::move(bytes);
    outbox_.push_back(std::move(p));
    return outbox_.back();
}

std::vector<RadioModel::Sent> RadioModel::takeDueReplies(long long nowMs) {
    std::vector<Sent> out;
    while (!outbox_.empty() && outbox_.front().due <= nowMs) {
        Pending p = std::move(outbox_.front());
        outbox_.pop_front();
        Sent s;
        s.bytes = std::move(p.bytes);
        // Recorded before any change below, so an acknowledgement carries the old settings and a
        // later reply from this same call carries the new ones.
        s.at = lineSettings();
        if (opts_.fault == RadioFault::ParityError) s.errors = LineErrors::RxParity;
        out.push_back(std::move(s));
        // New serial settings once the acknowledgement has gone out.
        if (p.changesSettings) {
            opts_.baudIndex = p.newBaudIndex;
            opts_.parity = p.newParity;
        }
    }
    return out;
}

std::vector<std::uint8_t> RadioModel::takeDue(long long nowMs) {
    std::vector<std::uint8_t> bytes;
    // Flattens the replies for callers that don't need the line settings of each; their errors
    // collect in errors_ until takeErrors.
    for (Sent& s : takeDueReplies(nowMs)) {
        bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
        errors_ |= s.errors;
    }
    return bytes;
}

LineErrors RadioModel::takeErrors() {
    const LineErrors e = errors_;
    // Cleared on reading, so each error is reported once.
    errors_ = LineErrors::None;
    return e;
}

}  // namespace srdo

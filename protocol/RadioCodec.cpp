#include "protocol/RadioCodec.h"

#include <algorithm>

#include "protocol/Frames.h"
#include "protocol/RadioId.h"

namespace srdo {

namespace {

// Rows of the parameter lists: the radio values they stand for.
constexpr int kChannelRows = 8;     // NO.1 .. NO.8
constexpr int kAirRateRows = 5;     // air rate codes 0..4
constexpr int kSerialBaudRows = 5;  // baud codes 0..4, the five probe rates
constexpr int kParityRows = 3;      // none, odd, even
constexpr std::size_t kIdDigits = 6;

bool isSixDigits(const std::string& t) {
    if (t.size() != kIdDigits) return false;
    for (char ch : t)
        if (ch < '0' || ch > '9') return false;
    return true;
}

}  // namespace

bool IdIsDecimal(const std::array<std::uint8_t, 3>& id) {
    return RadioId(id).decimal();
}

std::string IdDigits(const std::array<std::uint8_t, 3>& id) {
    return RadioId(id).digits();
}

std::string IdHex(const std::array<std::uint8_t, 3>& id) {
    return RadioId(id).hex();
}

std::optional<std::array<std::uint8_t, 3>> ParseId(const std::string& t) {
    const auto id = RadioId::fromDigits(t);
    if (!id) return std::nullopt;
    return id->bytes();
}

std::optional<Msg> WriteSetProblem(const RadioWriteSet& v) {
    if (v.channel < 1 || v.channel > kChannelRows) return Msg::InvalidChannel;
    // 5 is a code a radio may report; a write gives it back unchanged.
    if (v.airRate > kAirRateRows) return Msg::InvalidAirRate;
    if (v.serialBaud >= kSerialBaudRows) return Msg::InvalidSerialBaud;
    if (v.serialParity >= kParityRows) return Msg::InvalidSerialParity;
    return std::nullopt;
}

void EncodeWriteRequest(std::uint8_t* buf, int step, const RadioWriteSet& v) {
    std::uint8_t* data = buf + frame::DataOffset;
    switch (step) {
        case 0:  // data[0] stays the set-air-rate code of the template
            data[1] = v.airRate;
            break;
        case 1:
            std::copy(v.id.begin(), v.id.end(), data);
            break;
        case 2:
            data[0] = v.channel;
            data[1] = data[2] = data[3] = 0x00;
            break;
        case 3:
            data[0] = SerialCode(v.serialBaud, v.serialParity);
            break;
        default:
            return;
    }
    StampChecksum(buf);
}

std::string VersionText(std::uint8_t firmware) {
    return "RE_ZED" + std::to_string(firmware >> 4) + "." + std::to_string(firmware & 0x0F);
}

bool KnownModelCode(std::uint8_t code) {
    return code == 1 || code == 2 || code == 3 || code == 10 || code == 16;
}

std::uint8_t SerialCode(std::uint8_t baudCode, std::uint8_t parityIndex) {
    const std::uint8_t parityBits = parityIndex == 1 ? 0x20 : parityIndex == 2 ? 0x30 : 0x00;
    return static_cast<std::uint8_t>(baudCode + parityBits);
}

bool RadioCodec::DecodeReadReply(int step, const std::uint8_t* data, std::size_t n) {
    if (!ValidateFrame(data, n)) return false;
    // Only the answer to this step's request: its command code and its length. Another
    // frame, however valid, carries another value.
    const ReplyShape shape = ReadReplyShape(step);
    if (data[frame::CodeOffset] != shape.code || FrameBytes(data) != shape.bytes) return false;
    const std::uint8_t* value = data + frame::DataOffset;
    switch (step) {
        case 0:
            params_.ModelCode = value[0];
            params_.FirmwareVersion = value[1];
            return KnownModelCode(params_.ModelCode);
        case 1:
            params_.AirRateCode = value[0];
            return true;
        case 2:
            params_.ChannelNumber = value[0];
            return true;
        case 3:
            // A byte beyond 0x99 is no BCD pair at all; a single bad nibble is kept.
            for (std::size_t i = 0; i < params_.IdBytes.size(); ++i) {
                params_.IdReceived[i] = value[i];
                params_.IdBytes[i] = value[i] > 0x99 ? 0 : value[i];
            }
            return true;
        default:
            return false;
    }
}

bool RadioCodec::TakeIdentity(std::uint8_t model, std::uint8_t firmware) {
    params_.ModelCode = model;
    params_.FirmwareVersion = firmware;
    return model <= 16;
}

void RadioCodec::ClampRecord() {
    if (params_.ChannelNumber > 8) params_.ChannelNumber = 1;
    if (params_.AirRateCode > 5) params_.AirRateCode = 1;
}

ShownParams RadioCodec::ShowRadioParams() {
    ClampRecord();
    const RadioParams& p = params_;
    airRateRead_ = p.AirRateCode;
    // A nibble above 9 would show as two characters, and the six-character field would
    // cut the text to another ID that the next write would send: such an ID is not shown.
    const bool decimal = IdIsDecimal(p.IdBytes);
    return ShownParams{.channel = p.ChannelNumber - 1,
                       .airRate = p.AirRateCode,
                       .idDecimal = decimal,
                       .id = decimal ? IdDigits(p.IdBytes) : std::string()};
}

std::optional<Msg> RadioCodec::WriteValueProblem(int step, const WriteChoice& c) const {
    switch (step) {
        case 0: {
            const int rate = c.airRate;
            // No row for the code the radio reported (5): that code goes back.
            if (rate < 0 && !c.airRateSelected && airRateRead_) return std::nullopt;
            if (rate >= 0 && rate < kAirRateRows) return std::nullopt;
            // A list the user cannot reach gets its value from a read only: without a
            // read that showed its record, reading is what the user can do.
            return c.airRateReachable || airRateRead_ ? Msg::InvalidAirRate : Msg::ReadRadioFirst;
        }
        case 1:
            if (!isSixDigits(c.id)) return Msg::InvalidId;
            return std::nullopt;
        case 2:
            if (c.channel < 0 || c.channel >= kChannelRows) return Msg::InvalidChannel;
            return std::nullopt;
        case 3:
            if (c.serialBaud < 0 || c.serialBaud >= kSerialBaudRows) return Msg::InvalidSerialBaud;
            if (c.serialParity < 0 || c.serialParity >= kParityRows)
                return Msg::InvalidSerialParity;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<Msg> RadioCodec::WriteValuesProblem(const WriteChoice& chosen) const {
    for (int step : {2, 0, 3, 1})  // channel, air rate, serial settings, ID
        if (auto problem = WriteValueProblem(step, chosen)) return problem;
    return std::nullopt;
}

RadioWriteSet RadioCodec::currentValues(const WriteChoice& c) const {
    RadioWriteSet v;
    v.channel = static_cast<std::uint8_t>(c.channel + 1);
    v.airRate = c.airRate >= 0 ? static_cast<std::uint8_t>(c.airRate) : airRateRead_.value_or(0);
    v.serialBaud = static_cast<std::uint8_t>(c.serialBaud);
    v.serialParity = static_cast<std::uint8_t>(c.serialParity);
    v.id = ParseId(c.id).value_or(std::array<std::uint8_t, 3>{});
    return v;
}

RadioCodec::Snapshot RadioCodec::TakeWriteSet(const WriteChoice& chosen) const {
    Snapshot snap;
    snap.problem = WriteValuesProblem(chosen);
    if (!snap.problem) snap.values = currentValues(chosen);
    return snap;
}

bool RadioCodec::EncodeWriteRequest(std::uint8_t* buf, int step, const WriteChoice& chosen) {
    if (step < 0 || step >= WriteStepCount || WriteValueProblem(step, chosen)) return false;
    const RadioWriteSet v = currentValues(chosen);
    srdo::EncodeWriteRequest(buf, step, v);
    if (step == 3) noteSerialWritten(v);
    return true;
}

}  // namespace srdo

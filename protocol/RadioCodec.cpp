#include "protocol/RadioCodec.h"

#include "protocol/Frames.h"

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

RadioCodec::RadioCodec(Host& host, PortLink& link) : host_(host), link_(link) {}

bool RadioCodec::DecodeReadReply(int step, const std::uint8_t* data, std::size_t n) {
    if (!ValidateFrame(data, n)) return false;
    const std::uint8_t* value = data + frame::DataOffset;
    switch (step) {
        case 0:
            RadioParams.ModelCode = value[0];
            RadioParams.FirmwareVersion = value[1];
            if (!KnownModelCode(RadioParams.ModelCode)) return false;
            // The connect phase has just written the version text to panel 0.
            host_.setText(ctl::form1::EditModelVer, host_.text(ctl::form1::StatusPanel(0)));
            if (RadioParams.ModelCode != 10) host_.setEnabled(ctl::form1::ComboAirBaud, true);
            return true;
        case 1:
            RadioParams.AirRateCode = value[0];
            return true;
        case 2:
            RadioParams.ChannelNumber = value[0];
            return true;
        case 3:
            // A byte beyond 0x99 is no BCD pair at all; a single bad nibble is kept.
            for (std::size_t i = 0; i < RadioParams.IdBytes.size(); ++i)
                RadioParams.IdBytes[i] = value[i] > 0x99 ? 0 : value[i];
            return true;
        default:
            return false;
    }
}

void RadioCodec::ShowRadioParams() {
    srdo::RadioParams& p = RadioParams;
    if (p.ChannelNumber > 8) p.ChannelNumber = 1;
    select(ctl::form1::ComboChnn, p.ChannelNumber - 1);
    if (p.AirRateCode > 5) p.AirRateCode = 1;
    select(ctl::form1::ComboAirBaud, p.AirRateCode);
    // The radio answered at the PC port's settings, so those are its serial settings.
    select(ctl::form1::ComboRadioSerBaud, link_.BaudIndex);
    select(ctl::form1::ComboRadioParity, link_.ParityIndex);
    std::string id;
    for (std::uint8_t b : p.IdBytes) id += std::to_string(b >> 4) + std::to_string(b & 0x0F);
    host_.setText(ctl::form1::EditID, id);
}

int RadioCodec::row(Control c) const {
    const int i = host_.index(c);
    return i >= 0 && i < static_cast<int>(host_.items(c).size()) ? i : -1;
}

void RadioCodec::select(Control c, int r) {
    host_.setIndex(c, r >= 0 && r < static_cast<int>(host_.items(c).size()) ? r : -1);
}

std::optional<Msg> RadioCodec::serialProblem() const {
    const int baud = row(ctl::form1::ComboRadioSerBaud);
    if (baud < 0 || baud >= kSerialBaudRows) return Msg::InvalidSerialBaud;
    const int parity = row(ctl::form1::ComboRadioParity);
    if (parity < 0 || parity >= kParityRows) return Msg::InvalidSerialParity;
    return std::nullopt;
}

std::optional<Msg> RadioCodec::WriteValueProblem(int step) const {
    switch (step) {
        case 0: {
            const int rate = row(ctl::form1::ComboAirBaud);
            if (rate < 0 || rate >= kAirRateRows) return Msg::InvalidAirRate;
            return std::nullopt;
        }
        case 1:
            if (!isSixDigits(host_.text(ctl::form1::EditID))) return Msg::InvalidId;
            return std::nullopt;
        case 2: {
            const int chan = row(ctl::form1::ComboChnn);
            if (chan < 0 || chan >= kChannelRows) return Msg::InvalidChannel;
            return std::nullopt;
        }
        case 3:
            return serialProblem();
        default:
            return std::nullopt;
    }
}

std::optional<Msg> RadioCodec::WriteValuesProblem() const {
    for (int step : {2, 0, 3, 1})  // channel, air rate, serial settings, ID
        if (auto problem = WriteValueProblem(step)) return problem;
    return std::nullopt;
}

bool RadioCodec::EncodeWriteRequest(std::uint8_t* buf, int step) {
    if (step < 0 || step >= WriteStepCount || WriteValueProblem(step)) return false;
    std::uint8_t* data = buf + frame::DataOffset;
    switch (step) {
        case 0:  // data[0] stays the set-air-rate code of the template
            data[1] = static_cast<std::uint8_t>(row(ctl::form1::ComboAirBaud));
            break;
        case 1: {
            const std::string t = host_.text(ctl::form1::EditID);
            for (std::size_t i = 0; i < 3; ++i)
                data[i] = static_cast<std::uint8_t>((t[2 * i] - '0') * 16 + (t[2 * i + 1] - '0'));
            break;
        }
        case 2:
            data[0] = static_cast<std::uint8_t>(row(ctl::form1::ComboChnn) + 1);
            data[1] = data[2] = data[3] = 0x00;
            break;
        default: {
            const SerialChoice choice{static_cast<std::uint8_t>(row(ctl::form1::ComboRadioSerBaud)),
                                      static_cast<std::uint8_t>(row(ctl::form1::ComboRadioParity))};
            data[0] = SerialCode(choice.baudIndex, choice.parityIndex);
            serialWritten_ = choice;
            break;
        }
    }
    StampChecksum(buf);
    return true;
}

}  // namespace srdo

// Between the radio's bytes and the main window's parameter controls: read replies are
// checked and kept in RadioParams, the record is shown in the controls after a read, and
// the controls fill the write requests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Host.h"
#include "serial/PortLink.h"

namespace srdo {

struct RadioParams {
    std::uint8_t ModelCode = 0;
    std::uint8_t FirmwareVersion = 0;  // high four bits major, low four bits minor
    std::uint8_t AirRateCode = 0;
    std::uint8_t ChannelNumber = 0;         // 1..8
    std::array<std::uint8_t, 3> IdBytes{};  // six digits in packed BCD, first digit high
};

// "RE_ZED" and the firmware version: 0x12 gives RE_ZED1.2, 0x1A gives RE_ZED1.10.
std::string VersionText(std::uint8_t firmware);
// The model codes a read accepts.
bool KnownModelCode(std::uint8_t code);
// The byte of WriteSerialRequest: the serial baud code plus 0x20 for odd or 0x30 for even.
std::uint8_t SerialCode(std::uint8_t baudCode, std::uint8_t parityIndex);

class RadioCodec {
public:
    RadioCodec(Host& host, PortLink& link);

    // Check the reply of read step 0..3 (n bytes received) and keep its values.
    // False for a frame that fails ValidateFrame and, at step 0, for an unknown model.
    bool DecodeReadReply(int step, const std::uint8_t* data, std::size_t n);
    // Put the record and the PC port's serial settings into the parameter controls.
    void ShowRadioParams();
    // Fill the write request of step 0..3 from the controls and stamp it. buf holds a
    // copy of the step's WriteTemplates row and has room for frame::WriteRequestBytes.
    // False, and nothing to send, when the step's value is not valid (WriteValueProblem).
    bool EncodeWriteRequest(std::uint8_t* buf, int step);

    // The message naming the field whose value write step 0..3 would send is not valid.
    std::optional<Msg> WriteValueProblem(int step) const;
    // The first field, in the order channel, air rate, serial baud, parity, ID, that a
    // write could not send; nothing when every value is valid.
    std::optional<Msg> WriteValuesProblem() const;

    // The radio's serial settings that the last WriteSerialRequest carried, as rows of
    // the baud and parity lists (BaudIndex and ParityIndex values).
    struct SerialChoice {
        std::uint8_t baudIndex = 0;
        std::uint8_t parityIndex = 0;
    };
    std::optional<SerialChoice> serialWritten() const { return serialWritten_; }

    srdo::RadioParams RadioParams;

private:
    std::optional<Msg> serialProblem() const;
    // A list's row when it is one of the list's rows; -1 otherwise.
    int row(Control c) const;
    void select(Control c, int row);

    Host& host_;
    PortLink& link_;
    std::optional<SerialChoice> serialWritten_;
};

}  // namespace srdo

// Between the radio's bytes and the parameter values: read replies are checked and kept in
// the record (params()), which is given as the parameter fields show it after a read, and the
// values the user chose (as the face read them from its fields) fill the write requests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Texts.h"
#include "serial/LineChoice.h"

namespace srdo {

struct RadioParams {
    std::uint8_t ModelCode = 0;
    std::uint8_t FirmwareVersion = 0;  // high four bits major, low four bits minor
    std::uint8_t AirRateCode = 0;
    std::uint8_t ChannelNumber = 0;            // 1..8
    std::array<std::uint8_t, 3> IdBytes{};     // six digits in packed BCD, first digit high
    std::array<std::uint8_t, 3> IdReceived{};  // the ID bytes as they came, none cleared
};

// The values a write sends, taken once when the write starts.
struct RadioWriteSet {
    std::uint8_t channel = 1;          // 1..8
    std::array<std::uint8_t, 3> id{};  // packed BCD, sent as given
    std::uint8_t airRate = 0;          // air data rate code 0..4, or 5 when the radio said so
    std::uint8_t serialBaud = 1;       // the radio's serial baud code 0..4 (row of the baud table)
    std::uint8_t serialParity = 0;     // 0 none, 1 odd, 2 even
};

// What the parameter fields hold when a write is asked for, as the face reads them: rows
// of the lists (-1: no row selected, or a row the list does not have) and the ID's text.
struct WriteChoice {
    int channel = -1;               // row of the channel list: 0 is NO.1
    int airRate = -1;               // row of the air-rate list: the air-rate code
    bool airRateSelected = false;   // the air-rate list has a selection, a row of it or not
    bool airRateReachable = false;  // the user can reach the air-rate list (shown and enabled)
    int serialBaud = -1;            // row of the radio's serial baud list
    int serialParity = -1;          // row of the radio's parity list
    std::string id;                 // the ID field's text
};

// The record of a read as the parameter fields show it: rows to select (-1: none) and the
// ID's text. The radio's serial settings are the PC port's, which the face knows.
struct ShownParams {
    int channel = -1;
    int airRate = -1;
    // An ID whose nibbles are not all digits is not shown: the field is emptied.
    bool idDecimal = true;
    std::string id;
};

// Every nibble of the packed BCD ID is a digit 0..9.
bool IdIsDecimal(const std::array<std::uint8_t, 3>& id);
// The ID as digits, each nibble written as a decimal number ("123456").
std::string IdDigits(const std::array<std::uint8_t, 3>& id);
// The ID's bytes in hexadecimal: "12 3A 56".
std::string IdHex(const std::array<std::uint8_t, 3>& id);
// Six decimal digits as packed BCD; nothing for any other text.
std::optional<std::array<std::uint8_t, 3>> ParseId(const std::string& digits);
// The first value of the set, in the order channel, air rate, serial baud, parity, that
// the radio does not take; nothing when every value is valid.
std::optional<Msg> WriteSetProblem(const RadioWriteSet& values);
// Fill the write request of step 0..3 from values and stamp it. buf holds a copy of the
// step's WriteTemplates row and has room for frame::WriteRequestBytes.
void EncodeWriteRequest(std::uint8_t* buf, int step, const RadioWriteSet& values);

// "RE_ZED" and the firmware version: 0x12 gives RE_ZED1.2, 0x1A gives RE_ZED1.10.
std::string VersionText(std::uint8_t firmware);
// The model codes a read accepts.
bool KnownModelCode(std::uint8_t code);
// The byte of WriteSerialRequest: the serial baud code plus 0x20 for odd or 0x30 for even.
std::uint8_t SerialCode(std::uint8_t baudCode, std::uint8_t parityIndex);

class RadioCodec {
public:
    // Check the reply of read step 0..3 (n bytes received) and keep its values.
    // False for a frame that fails ValidateFrame, that does not carry the step's command
    // code or is not the step's reply length, and, at step 0, for an unknown model.
    bool DecodeReadReply(int step, const std::uint8_t* data, std::size_t n);
    // The radio answered the connect probe with this model code and firmware version:
    // kept in the record. False for a model code beyond 16, which no radio has.
    bool TakeIdentity(std::uint8_t model, std::uint8_t firmware);
    // A channel above 8 is kept as 1, an air-rate code above 5 as 1 (in the record).
    void ClampRecord();
    // The record, clamped, as the parameter fields show it; from now on a write may send
    // the air-rate code shown back while the air-rate list has no selection.
    ShownParams ShowRadioParams();
    // A read starts: what the last read reported no longer stands, and until it shows
    // its record the fields hold no read values.
    void ForgetRead() { airRateRead_.reset(); }
    // The values chosen as a write set, or the message naming the first field that a
    // write could not send (WriteValuesProblem).
    struct Snapshot {
        RadioWriteSet values;
        std::optional<Msg> problem;
    };
    Snapshot TakeWriteSet(const WriteChoice& chosen) const;
    // Fill the write request of step 0..3 from the values chosen and stamp it. buf holds
    // a copy of the step's WriteTemplates row and has room for frame::WriteRequestBytes.
    // False, and nothing to send, when the step's value is not valid (WriteValueProblem).
    bool EncodeWriteRequest(std::uint8_t* buf, int step, const WriteChoice& chosen);

    // The message naming the field whose value write step 0..3 would send is not valid.
    std::optional<Msg> WriteValueProblem(int step, const WriteChoice& chosen) const;
    // The first field, in the order channel, air rate, serial baud, parity, ID, that a
    // write could not send; nothing when every value is valid.
    std::optional<Msg> WriteValuesProblem(const WriteChoice& chosen) const;

    // The radio's serial settings that the last WriteSerialRequest carried.
    std::optional<LineChoice> serialWritten() const { return serialWritten_; }
    void noteSerialWritten(const RadioWriteSet& v) {
        serialWritten_ = LineChoice(v.serialBaud, v.serialParity);
    }

    // The record: what the radio's replies carried, as kept (clamped once shown).
    const RadioParams& params() const { return params_; }

private:
    RadioParams params_;
    // The values chosen as a write set (meaningful where WriteValueProblem is empty).
    RadioWriteSet currentValues(const WriteChoice& chosen) const;

    std::optional<LineChoice> serialWritten_;
    // The air-rate code the last read reported (set once a read showed its record); a write sends
    // it back while the air-rate list has no selection (a code of 5 selects no row).
    std::optional<std::uint8_t> airRateRead_;
};

}  // namespace srdo

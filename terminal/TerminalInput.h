// What the send side of the data terminal and the link error-rate test read each time
// they use it: the send text, Hex Send, the automatic send period and RECORD. In the
// window these are its controls, read anew at every use (each send reads the memo and
// Hex Send, each tick the period field, each step of the test RECORD), so what the user
// changes while sending runs counts from the next use on. A program (srdo-cli) gives
// them as values instead (use()); a click in the window hands them back to the controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Host.h"

namespace srdo {

// One send's bytes.
struct SendPayload {
    std::vector<std::uint8_t> bytes;
    // Some text was given: only the empty text is nothing to send (a hex text that
    // spells no byte is given and sends 0 bytes).
    bool given = false;
    // With hex: the first group typed that is no pair of hex digits; such a text sends
    // nothing (empty: every group is a pair).
    std::string badHex;

    // The text byte for byte, or with hex the bytes its hex digits spell, paired within
    // each line (lines end at LF).
    static SendPayload Of(std::string_view text, bool hex);
};

// The data terminal's settings as values.
struct TerminalValues {
    std::string text;  // what is sent; the error-rate test also expects it back
    bool hex = false;  // send the bytes the text's hex digits spell
    // The automatic send period in ms, as the period field takes it (StrToInt).
    std::string period = "1000";
    bool record = false;  // the error-rate test: recording (true) or echoing station
};

class TerminalInput {
public:
    explicit TerminalInput(Host& host) : host_(host) {}

    // From now on these values are read, not the window's controls.
    void use(TerminalValues values) { values_ = std::move(values); }
    // The window's controls are read again.
    void useControls() { values_.reset(); }
    // Values given by a program are read (not the controls).
    bool fromValues() const { return values_.has_value(); }

    // The send text as it is (Memo_Trtt).
    std::string text() const;
    // What one send sends now (Memo_Trtt with Check_TrttHex).
    SendPayload payload() const;
    // The automatic send period's text (Edit_TrttPerio).
    std::string period() const;
    // The error-rate test's role (CheckTrtt).
    bool recording() const;
    // The error-rate test's start sets the period: the window's field shows it.
    void setPeriod(std::string_view period);

private:
    Host& host_;
    std::optional<TerminalValues> values_;
};

}  // namespace srdo

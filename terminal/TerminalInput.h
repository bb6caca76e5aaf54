// What the send side of the data terminal and the link error-rate test read each time
// they use it: the send text, Hex Send, the automatic send period and RECORD. In the
// window the face answers them from its controls at the moment of each use (each send
// reads the memo and Hex Send, each tick the period field, each step of the test
// RECORD), so what the user changes while sending runs counts from the next use on. A
// program (srdo-cli) gives them as values instead (use()); a click in the window hands
// them back to the face.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Signal.h"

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

// How the face answers the input's questions at the moment of a use; an unset one
// answers as TerminalValues{} would.
struct TerminalAnswers {
    std::function<std::string()> text;     // the send text as it is
    std::function<SendPayload()> payload;  // what one send sends now (text with Hex Send)
    std::function<std::string()> period;   // the automatic send period's text
    std::function<bool()> recording;       // the error-rate test's role
};

class TerminalInput {
public:
    // The face's answers, read from the window's controls (not while a program's values
    // are in use).
    void answerWith(TerminalAnswers answers) { answers_ = std::move(answers); }

    // From now on these values are read, not the window's controls.
    void use(TerminalValues values) { values_ = std::move(values); }
    // The window's controls are read again.
    void useControls() { values_.reset(); }
    // Values given by a program are read (not the controls).
    bool fromValues() const { return values_.has_value(); }

    // The send text as it is.
    std::string text() const;
    // What one send sends now (the text, with Hex Send the bytes it spells).
    SendPayload payload() const;
    // The automatic send period's text.
    std::string period() const;
    // The error-rate test's role.
    bool recording() const;
    // The error-rate test's start sets the period: with a program's values theirs,
    // otherwise the face shows it (periodPut) and answers it from then on.
    void setPeriod(std::string_view period);

    // A period to put into the window's period field.
    Signal<std::string_view> periodPut;

private:
    TerminalAnswers answers_;
    std::optional<TerminalValues> values_;
};

}  // namespace srdo

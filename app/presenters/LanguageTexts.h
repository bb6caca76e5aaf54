// The window texts of the two languages. The layouts carry the Chinese texts; on every
// activation of the main window the texts of the language in force are written over
// them. Applying them never destroys state: both parity lists keep their selection,
// status panel 3 keeps the connection state and Button1 keeps the display state.
#pragma once

#include <span>
#include <string_view>

#include "app/presenters/Host.h"

namespace srdo {

// The maker's web address shown by the About box in English.
inline constexpr std::string_view kMakerWebAddress = "www.orvane.example";

struct WindowText {
    Control control;  // a control's caption, a window's caption (empty name) or a Hint()
    std::string_view text;
};

// The plain texts written in English, in the order they are written (the parity lists,
// Button1 and status panel 3 are written beside them, see ApplyLanguageTexts).
std::span<const WindowText> englishWindowTexts();
// The four texts written in Chinese, in order; every other text keeps its layout text.
std::span<const WindowText> chineseWindowTexts();

// What the texts must not contradict.
struct ShellState {
    bool portOpen = false;        // while a port is open panel 3 keeps what the link wrote
    bool displayStopped = false;  // the receive display is paused (Button1 reads "continue")
};

// Writes the window texts of the host's language into the main window, the port
// settings dialog and the About box.
void ApplyLanguageTexts(Host& host, const ShellState& state);

}  // namespace srdo

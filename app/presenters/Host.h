// What the presenters need from the windows: timers, the values kept in controls,
// messages, and a deferred call. The Qt windows implement it with real widgets
// (app/QtHost), plain values (app/presenters/MemoryHost), the tests with
// tests/support/FakeHost.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/presenters/Control.h"
#include "core/Clock.h"
#include "core/Notice.h"
#include "core/Texts.h"

namespace srdo {

// Font colour of a field (the register window flips EditDis between red and hot-light).
enum class Colour { WindowText, Red, HotLight };

class Host : public Clock {
public:
    // True selects the English texts, false the Chinese ones.
    virtual bool englishMode() const = 0;

    // Control values. text(): a field's or caption's text, a list's current text, a
    // status panel's text, a memo's whole text with its lines joined by CR LF.
    virtual std::string text(Control c) const = 0;
    virtual void setText(Control c, std::string_view t) = 0;
    // Selected row of a list; -1 when nothing is selected.
    virtual int index(Control c) const = 0;
    virtual void setIndex(Control c, int row) = 0;
    virtual void setItems(Control c, const std::vector<std::string>& items) = 0;
    virtual std::vector<std::string> items(Control c) const = 0;
    virtual bool checked(Control c) const = 0;
    // Changing a check box's state from code runs its click handler, as a user click
    // would; setting the state it already has runs nothing.
    virtual void setChecked(Control c, bool on) = 0;
    virtual bool enabled(Control c) const = 0;
    virtual void setEnabled(Control c, bool on) = 0;
    virtual bool visible(Control c) const = 0;
    virtual void setVisible(Control c, bool on) = 0;
    // Inner bevel of a panel used as a button (PanelTrttTest): lowered means pressed.
    virtual bool lowered(Control c) const = 0;
    virtual void setLowered(Control c, bool on) = 0;
    virtual Colour colour(Control c) const = 0;
    virtual void setColour(Control c, Colour col) = 0;
    // Progress bar maximum and position.
    virtual void setMaximum(Control c, int max) = 0;
    virtual int maximum(Control c) const = 0;
    virtual void setPosition(Control c, int pos) = 0;
    virtual int position(Control c) const = 0;

    // Memos. lines(): the text lines as typed (not wrapped screen pieces).
    virtual std::vector<std::string> lines(Control memo) const = 0;
    // Append at the end, without a separator, and keep the end in view.
    virtual void appendText(Control memo, std::string_view t) = 0;
    virtual int lineCount(Control memo) const = 0;
    virtual void removeFirstLines(Control memo, int n) = 0;

    // Windows.
    virtual void showWindow(Win w) = 0;  // non-blocking; showing a shown window keeps it up
    virtual void hideWindow(Win w) = 0;
    virtual bool windowVisible(Win w) const = 0;
    // Resize a window with automatic size to take in what became visible.
    virtual void fitWindow(Win w) = 0;

    // Messages. Modal for the user, but timers keep ticking while one is open.
    virtual MsgResult message(Msg id, std::string_view arg = {}) = 0;
    // The same message with lines under its text that tell more (why a port was
    // refused). A host without room for them shows the message alone.
    virtual MsgResult messageWithDetail(Msg id, std::string_view arg,
                                        const std::vector<std::string>& /*detail*/) {
        return message(id, arg);
    }
};

}  // namespace srdo

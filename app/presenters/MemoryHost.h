// A host without windows: every control is a plain value, messages are recorded, and
// deferred calls wait for advance(). The tests' FakeHost adds scripted answers and
// counters to it.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/presenters/Host.h"
#include "core/TickClock.h"

namespace srdo {

class MemoryHost : public Host {
public:
    struct ControlState {
        std::string text;
        int index = -1;
        std::vector<std::string> items;
        // An editable list: text is what its field shows (typed or the selected row's),
        // and the selection is the row that text names, as the window's lists behave.
        bool editable = false;
        bool checked = false;
        bool enabled = true;
        bool visible = true;
        bool lowered = false;
        Colour colour = Colour::WindowText;
        int maximum = 0;
        int position = 0;
    };
    struct Shown {
        Msg id;
        std::string arg;
        std::vector<std::string> detail;  // the lines shown under the message
    };

    MemoryHost();

    // Host
    bool englishMode() const override { return english; }
    void setTimer(TimerId id, bool on) override;
    bool timerOn(TimerId id) const override;
    std::string text(Control c) const override;
    void setText(Control c, std::string_view t) override;
    int index(Control c) const override;
    void setIndex(Control c, int row) override;
    void setItems(Control c, const std::vector<std::string>& items) override;
    std::vector<std::string> items(Control c) const override;
    bool checked(Control c) const override;
    void setChecked(Control c, bool on) override;
    bool enabled(Control c) const override;
    void setEnabled(Control c, bool on) override;
    bool visible(Control c) const override;
    void setVisible(Control c, bool on) override;
    bool lowered(Control c) const override;
    void setLowered(Control c, bool on) override;
    Colour colour(Control c) const override;
    void setColour(Control c, Colour col) override;
    void setMaximum(Control c, int max) override;
    int maximum(Control c) const override;
    void setPosition(Control c, int pos) override;
    int position(Control c) const override;
    std::vector<std::string> lines(Control memo) const override;
    void appendText(Control memo, std::string_view t) override;
    int lineCount(Control memo) const override;
    void removeFirstLines(Control memo, int n) override;
    void showWindow(Win w) override;
    void hideWindow(Win w) override;
    bool windowVisible(Win w) const override;
    void fitWindow(Win w) override;
    MsgResult message(Msg id, std::string_view arg = {}) override;
    MsgResult messageWithDetail(Msg id, std::string_view arg,
                                const std::vector<std::string>& detail) override;
    void after(int ms, std::function<void()> fn) override;

    // Set the initial texts, lists and states of the window layouts.
    void loadLayoutDefaults();
    // Run the click handler of a check box when its state changes (from code or a click).
    void onClick(Control c, std::function<void()> handler) {
        clickHandlers[c] = std::move(handler);
    }
    // Let ms milliseconds pass for the deferred calls; runs those that fall due, in order.
    void advance(int ms);
    int pendingCalls() const { return clock_.pendingCalls(); }

    bool english = true;
    std::vector<Shown> shown;  // every message, in order
    // Hiding a shown secondary window makes the main window the active one before the
    // call returns, as with the windows; this runs then (the station's FormActivate).
    std::function<void()> onMainActivated;

protected:
    ControlState& stateOf(Control c) { return controls[c]; }

private:
    const ControlState& get(Control c) const;

    std::map<Control, ControlState> controls;
    std::map<Control, std::function<void()>> clickHandlers;
    TickClock clock_;  // the timers and the deferred calls
    std::map<Win, bool> windows;
};

}  // namespace srdo

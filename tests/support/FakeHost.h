// The host of the tests: a MemoryHost whose messages are answered from a script and
// watched while "open", that counts the timer switches and window fits, and that lets a
// test click a check box and reach a control's state directly.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <string_view>

#include "app/presenters/MemoryHost.h"

namespace srdo {

class FakeHost : public MemoryHost {
public:
    void setTimer(TimerId id, bool on) override;
    void fitWindow(Win w) override;
    MsgResult message(Msg id, std::string_view arg = {}) override;

    // A user click on a check box: flips the state and runs the handler.
    void click(Control c) { setChecked(c, !checked(c)); }
    ControlState& state(Control c) { return stateOf(c); }

    std::deque<MsgResult> replies;  // answers to the next messages (default Ok)
    std::function<void(Msg, std::string_view)> onMessage;  // called while a message is "open"
    std::array<int, static_cast<std::size_t>(TimerId::Count_)> timerSwitches{};  // on/off changes
    std::map<Win, int> fitCount;
};

}  // namespace srdo

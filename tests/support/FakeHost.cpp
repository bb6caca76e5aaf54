/*
 * Records timer changes and window fits, and answers messages from a queue.
 */
#include "tests/support/FakeHost.h"

namespace srdo {

void FakeHost::setTimer(TimerId id, bool on) {
    if (timerOn(id) != on) ++timerSwitches[static_cast<std::size_t>(id)];
    MemoryHost::setTimer(id, on);
}

void FakeHost::fitWindow(Win w) {
    ++fitCount[w];
}

MsgResult FakeHost::message(Msg id, std::string_view arg) {
    MemoryHost::message(id, arg);
    // Runs before the reply is taken, so the hook can still queue the answer to this message.
    if (onMessage) onMessage(id, arg);
    if (replies.empty()) return MsgResult::Ok;
    MsgResult r = replies.front();
    replies.pop_front();
    return r;
}

}  // namespace srdo

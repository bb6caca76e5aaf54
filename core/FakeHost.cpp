/*
 * Keeps the state of controls, windows and timers in memory and runs on a clock that moves only
 * when told to. Setters create a control's entry on first use, while getters go through get(),
 * which never adds one. A message is recorded, shown to onMessage and answered from the queue of
 * replies. Callbacks queued with after() run inside advance(), in the order they fall due.
 */
#include "core/FakeHost.h"

#include <algorithm>

namespace srdo {

namespace {
// A break at the very end adds no empty line: "a\r\nb\r\n" and "a\r\nb" both give a and b. A '\r'
// without '\n' after it stays in its line.
std::vector<std::string> splitLines(const std::string& t) {
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char ch = t[i];
        if (ch == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
        if (ch == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string joinLines(const std::vector<std::string>& ls, bool trailingBreak) {
    std::string out;
    for (std::size_t i = 0; i < ls.size(); ++i) {
        if (i) out += "\r\n";
        out += ls[i];
    }
    if (trailingBreak && !ls.empty()) out += "\r\n";
    return out;
}
}  // namespace

FakeHost::FakeHost() {
    // Set directly, not through setTimer(), so the initial state does not count as a switch.
    timers[static_cast<std::size_t>(TimerId::Timer1)] = true;
}

const FakeHost::ControlState& FakeHost::get(Control c) const {
    // One shared default state answers for controls never set, so a read needs no insertion and
    // the reference stays valid.
    static const ControlState none;
    auto it = controls.find(c);
    return it == controls.end() ? none : it->second;
}

void FakeHost::setTimer(TimerId id, bool on) {
    auto i = static_cast<std::size_t>(id);
    if (timers[i] != on) ++timerSwitches[i];
    timers[i] = on;
}
bool FakeHost::timerOn(TimerId id) const {
    return timers[static_cast<std::size_t>(id)];
}

std::string FakeHost::text(Control c) const {
    const ControlState& s = get(c);
    if (s.editable) return s.text;
    // A list without text of its own shows its selected row; text stored by setText() wins over
    // the row.
    if (s.text.empty() && s.index >= 0 && s.index < static_cast<int>(s.items.size()))
        return s.items[static_cast<std::size_t>(s.index)];
    return s.text;
}
void FakeHost::setText(Control c, std::string_view t) {
    controls[c].text = std::string(t);
}
int FakeHost::index(Control c) const {
    const ControlState& s = get(c);
    if (!s.editable) return s.index;
    const auto rows = static_cast<int>(s.items.size());
    // The remembered row is tried first so that duplicates keep their place: with items A, A and
    // row 1 selected the result is 1, where the search below would give 0.
    if (s.index >= 0 && s.index < rows && s.items[static_cast<std::size_t>(s.index)] == s.text)
        return s.index;
    const auto it = std::find(s.items.begin(), s.items.end(), s.text);
    return it == s.items.end() ? -1 : static_cast<int>(it - s.items.begin());
}
void FakeHost::setIndex(Control c, int row) {
    ControlState& s = controls[c];
    s.index = (row >= 0 && row < static_cast<int>(s.items.size())) ? row : -1;
    // A list that is not editable gets empty text, which lets text() fall through to the selected
    // row.
    s.text = s.editable && s.index >= 0 ? s.items[static_cast<std::size_t>(s.index)] : "";
}
void FakeHost::setItems(Control c, const std::vector<std::string>& items) {
    ControlState& s = controls[c];
    s.items = items;
    s.index = -1;
    s.text.clear();
}
std::vector<std::string> FakeHost::items(Control c) const {
    return get(c).items;
}
bool FakeHost::checked(Control c) const {
    return get(c).checked;
}
void FakeHost::setChecked(Control c, bool on) {
    ControlState& s = controls[c];
    // Setting the same value runs no click handler, so a handler that sets its own control to the
    // value it already has does not recurse.
    if (s.checked == on) return;
    s.checked = on;
    if (auto it = clickHandlers.find(c); it != clickHandlers.end() && it->second) {
        auto handler = it->second;  // the handler may replace itself
        handler();
    }
}
bool FakeHost::enabled(Control c) const {
    return get(c).enabled;
}
void FakeHost::setEnabled(Control c, bool on) {
    controls[c].enabled = on;
}
bool FakeHost::visible(Control c) const {
    return get(c).visible;
}
void FakeHost::setVisible(Control c, bool on) {
    controls[c].visible = on;
}
bool FakeHost::lowered(Control c) const {
    return get(c).lowered;
}
void FakeHost::setLowered(Control c, bool on) {
    controls[c].lowered = on;
}
Colour FakeHost::colour(Control c) const {
    return get(c).colour;
}
void FakeHost::setColour(Control c, Colour col) {
    controls[c].colour = col;
}
void FakeHost::setMaximum(Control c, int max) {
    controls[c].maximum = max;
}
int FakeHost::maximum(Control c) const {
    return get(c).maximum;
}
void FakeHost::setPosition(Control c, int pos) {
    controls[c].position = pos;
}
int FakeHost::position(Control c) const {
    return get(c).position;
}

std::vector<std::string> FakeHost::lines(Control memo) const {
    return splitLines(get(memo).text);
}
void FakeHost::appendText(Control memo, std::string_view t) {
    controls[memo].text.append(t);
}
int FakeHost::lineCount(Control memo) const {
    return static_cast<int>(lines(memo).size());
}
void FakeHost::removeFirstLines(Control memo, int n) {
    ControlState& s = controls[memo];
    // Noted before the split, which loses it. Removing 1 line from "a\r\nb\r\n" leaves "b\r\n";
    // removing 5 is clamped to 2 and leaves empty text.
    bool trailing = !s.text.empty() && s.text.back() == '\n';
    auto ls = splitLines(s.text);
    auto cut = static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(ls.size())));
    ls.erase(ls.begin(), ls.begin() + static_cast<std::ptrdiff_t>(cut));
    s.text = joinLines(ls, trailing);
}

void FakeHost::showWindow(Win w) {
    windows[w] = true;
}
void FakeHost::hideWindow(Win w) {
    // Visibility must be read before it is overwritten: only hiding a window that was showing,
    // other than Form1, activates the main one.
    const bool activates = w != Win::Form1 && windowVisible(w);
    windows[w] = false;
    if (activates && onMainActivated) onMainActivated();
}
bool FakeHost::windowVisible(Win w) const {
    auto it = windows.find(w);
    return it == windows.end() ? w == Win::Form1 : it->second;
}
void FakeHost::fitWindow(Win w) {
    ++fitCount[w];
}

MsgResult FakeHost::message(Msg id, std::string_view arg) {
    shown.push_back({id, std::string(arg)});
    // Runs before the queue is looked at, so a reply added by the handler can answer this same
    // message.
    if (onMessage) onMessage(id, arg);
    if (replies.empty()) return MsgResult::Ok;
    MsgResult r = replies.front();
    replies.pop_front();
    return r;
}

void FakeHost::after(int ms, std::function<void()> fn) {
    pending.push_back({now + std::max(ms, 0), seq++, std::move(fn)});
}

void FakeHost::advance(int ms) {
    const long long until = now + std::max(ms, 0);
    for (;;) {
        // Searched afresh each round, since a callback may queue more work. From 0, advance(15)
        // runs a callback due at 10, and also one that it queues with after(5).
        auto due =
            std::min_element(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
        if (due == pending.end() || due->due > until) break;
        now = due->due;
        // Moved out and erased before the call, because fn may append to pending and invalidate
        // the iterator.
        auto fn = std::move(due->fn);
        pending.erase(due);
        fn();
    }
    now = until;
}

}  // namespace srdo

/*
 * Keeps every control as a ControlState in a map, where writes create the entry and reads go
 * through get(). A plain list works out its text from the selected row, while an editable list
 * works out its row from the text, so text(), index() and setIndex() have to agree on which of the
 * two leads. Timers and deferred calls are handed to clock_, which advance() moves on.
 */
#include "app/presenters/MemoryHost.h"

#include <algorithm>

namespace srdo {

namespace {
// Breaks at LF and drops a CR directly before it, so "a\r\n\r\nb" gives "a", "" and "b". A CR on
// its own stays in the line.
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
    // Text after the last break counts as a line, but an empty rest does not: "a\r\n" is one line.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// trailingBreak puts back the final break that splitLines loses; without lines the result is empty
// either way.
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

MemoryHost::MemoryHost() {
    clock_.setTimer(TimerId::UnlockWindow, true);
}

// Reading must not add entries to the map, so a control never written shares one default state:
// enabled, visible, nothing selected.
const MemoryHost::ControlState& MemoryHost::get(Control c) const {
    static const ControlState none;
    auto it = controls.find(c);
    return it == controls.end() ? none : it->second;
}

void MemoryHost::setTimer(TimerId id, bool on) {
    clock_.setTimer(id, on);
}
bool MemoryHost::timerOn(TimerId id) const {
    return clock_.timerOn(id);
}

std::string MemoryHost::text(Control c) const {
    const ControlState& s = get(c);
    if (s.editable) return s.text;
    // In a plain list a text of its own goes before the selected row's.
    if (s.text.empty() && s.index >= 0 && s.index < static_cast<int>(s.items.size()))
        return s.items[static_cast<std::size_t>(s.index)];
    return s.text;
}
void MemoryHost::setText(Control c, std::string_view t) {
    controls[c].text = std::string(t);
}
int MemoryHost::index(Control c) const {
    const ControlState& s = get(c);
    if (!s.editable) return s.index;
    const auto rows = static_cast<int>(s.items.size());
    // The remembered row is tried first so that equal rows keep their selection: with rows "1",
    // "1" and row 1 chosen, the search below would answer 0.
    if (s.index >= 0 && s.index < rows && s.items[static_cast<std::size_t>(s.index)] == s.text)
        return s.index;
    const auto it = std::find(s.items.begin(), s.items.end(), s.text);
    return it == s.items.end() ? -1 : static_cast<int>(it - s.items.begin());
}
void MemoryHost::setIndex(Control c, int row) {
    ControlState& s = controls[c];
    s.index = (row >= 0 && row < static_cast<int>(s.items.size())) ? row : -1;
    // An editable list takes over the row's text, or an empty one when the row is out of range. A
    // plain list's text is cleared so that text() falls through to the row.
    s.text = s.editable && s.index >= 0 ? s.items[static_cast<std::size_t>(s.index)] : "";
}
// Drops the selection and the text too, so a caller that wants to keep them reads them first and
// sets them again afterwards.
void MemoryHost::setItems(Control c, const std::vector<std::string>& items) {
    ControlState& s = controls[c];
    s.items = items;
    s.index = -1;
    s.text.clear();
}
std::vector<std::string> MemoryHost::items(Control c) const {
    return get(c).items;
}
bool MemoryHost::checked(Control c) const {
    return get(c).checked;
}
void MemoryHost::setChecked(Control c, bool on) {
    ControlState& s = controls[c];
    if (s.checked == on) return;
    // Stored before the handler runs, so the handler reads the new state and may set it again
    // without being called a second time.
    s.checked = on;
    if (auto it = clickHandlers.find(c); it != clickHandlers.end() && it->second) {
        auto handler = it->second;  // the handler may replace itself
        handler();
    }
}
bool MemoryHost::enabled(Control c) const {
    return get(c).enabled;
}
void MemoryHost::setEnabled(Control c, bool on) {
    controls[c].enabled = on;
}
bool MemoryHost::visible(Control c) const {
    return get(c).visible;
}
void MemoryHost::setVisible(Control c, bool on) {
    controls[c].visible = on;
}
bool MemoryHost::lowered(Control c) const {
    return get(c).lowered;
}
void MemoryHost::setLowered(Control c, bool on) {
    controls[c].lowered = on;
}
Colour MemoryHost::colour(Control c) const {
    return get(c).colour;
}
void MemoryHost::setColour(Control c, Colour col) {
    controls[c].colour = col;
}
void MemoryHost::setMaximum(Control c, int max) {
    controls[c].maximum = max;
}
int MemoryHost::maximum(Control c) const {
    return get(c).maximum;
}
void MemoryHost::setPosition(Control c, int pos) {
    controls[c].position = pos;
}
int MemoryHost::position(Control c) const {
    return get(c).position;
}

std::vector<std::string> MemoryHost::lines(Control memo) const {
    return splitLines(get(memo).text);
}
void MemoryHost::appendText(Control memo, std::string_view t) {
    controls[memo].text.append(t);
}
int MemoryHost::lineCount(Control memo) const {
    return static_cast<int>(lines(memo).size());
}
void MemoryHost::removeFirstLines(Control memo, int n) {
    ControlState& s = controls[memo];
    // Noted before the split, which does not keep it.
    bool trailing = !s.text.empty() && s.text.back() == '\n';
    auto ls = splitLines(s.text);
    // A negative n removes nothing, and one above the line count empties the memo.
    auto cut = static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(ls.size())));
    ls.erase(ls.begin(), ls.begin() + static_cast<std::ptrdiff_t>(cut));
    s.text = joinLines(ls, trailing);
}

void MemoryHost::showWindow(Win w) {
    windows[w] = true;
}
void MemoryHost::hideWindow(Win w) {
    // Read before the flag is cleared: hiding a window that is already hidden, or the main window
    // itself, activates nothing.
    const bool activates = w != Win::Form1 && windowVisible(w);
    windows[w] = false;
    if (activates && onMainActivated) onMainActivated();
}
bool MemoryHost::windowVisible(Win w) const {
    auto it = windows.find(w);
    // Until it is shown or hidden explicitly, the main window counts as visible and the others as
    // hidden.
    return it == windows.end() ? w == Win::Form1 : it->second;
}
void MemoryHost::fitWindow(Win) {}

// Answers at once with Ok, which ParameterPresenter takes as no retry.
MsgResult MemoryHost::message(Msg id, std::string_view arg) {
    shown.push_back({id, std::string(arg), {}});
    return MsgResult::Ok;
}

MsgResult MemoryHost::messageWithDetail(Msg id, std::string_view arg,
                                        const std::vector<std::string>& detail) {
    // By index: timers ticking while the message is "open" may show others after it.
    const std::size_t at = shown.size();
    // Goes through the virtual message(), so an override's answer is the one returned. The check
    // below covers an override that records nothing.
    const MsgResult r = message(id, arg);
    if (at < shown.size()) shown[at].detail = detail;
    return r;
}

void MemoryHost::after(int ms, std::function<void()> fn) {
    clock_.after(ms, std::move(fn));
}

void MemoryHost::advance(int ms) {
    clock_.advance(ms);
}

}  // namespace srdo

/*
 * Builds a send's bytes and picks each setting's source: a program's values while values_ is set,
 * otherwise the face's callback, otherwise a default. The getters cache nothing.
 */
#include "terminal/TerminalInput.h"

#include "terminal/HexText.h"

namespace srdo {

SendPayload SendPayload::Of(std::string_view text, bool hex) {
    SendPayload p;
    p.given = !text.empty();
    if (!hex) {
        p.bytes.assign(text.begin(), text.end());
        return p;
    }
    // A CR before the LF is no digit and is skipped with the rest.
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t lf = text.find('\n', from);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        lines.emplace_back(text.substr(from, end - from));
        // Without an LF this passes the size and ends the loop; a final LF adds no empty line.
        from = end + 1;
    }
    p.bytes = HexLinesToAllBytes(lines);
    // bytes is filled regardless of badHex, so a sender has to check badHex first.
    p.badHex = FirstBadHexPair(lines);
    return p;
}

std::string TerminalInput::text() const {
    if (values_) return values_->text;
    return answers_.text ? answers_.text() : std::string();
}

SendPayload TerminalInput::payload() const {
    if (values_) return SendPayload::Of(values_->text, values_->hex);
    return answers_.payload ? answers_.payload() : SendPayload{};
}

std::string TerminalInput::period() const {
    if (values_) return values_->period;
    return answers_.period ? answers_.period() : TerminalValues{}.period;
}

bool TerminalInput::recording() const {
    if (values_) return values_->record;
    return answers_.recording && answers_.recording();
}

// Without values_ nothing is stored here: period() changes only once the face's own answer does.
void TerminalInput::setPeriod(std::string_view period) {
    if (values_)
        values_->period = std::string(period);
    else
        periodPut.notify(period);
}

}  // namespace srdo

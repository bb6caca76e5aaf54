#include "terminal/TerminalInput.h"

#include "terminal/HexText.h"

namespace srdo {

namespace {
namespace f = ctl::form1;
}  // namespace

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
        from = end + 1;
    }
    p.bytes = HexLinesToAllBytes(lines);
    p.badHex = FirstBadHexPair(lines);
    return p;
}

std::string TerminalInput::text() const {
    return values_ ? values_->text : host_.text(f::Memo_Trtt);
}

SendPayload TerminalInput::payload() const {
    if (values_) return SendPayload::Of(values_->text, values_->hex);
    const std::string t = host_.text(f::Memo_Trtt);
    SendPayload p;
    p.given = !t.empty();
    if (host_.checked(f::Check_TrttHex)) {
        // The typed lines, not the memo's wrapped screen pieces, and every byte they spell.
        const std::vector<std::string> lines = host_.lines(f::Memo_Trtt);
        p.bytes = HexLinesToAllBytes(lines);
        p.badHex = FirstBadHexPair(lines);
    } else {
        p.bytes.assign(t.begin(), t.end());
    }
    return p;
}

std::string TerminalInput::period() const {
    return values_ ? values_->period : host_.text(f::Edit_TrttPerio);
}

bool TerminalInput::recording() const {
    return values_ ? values_->record : host_.checked(f::CheckTrtt);
}

void TerminalInput::setPeriod(std::string_view period) {
    if (values_)
        values_->period = std::string(period);
    else
        host_.setText(f::Edit_TrttPerio, period);
}

}  // namespace srdo

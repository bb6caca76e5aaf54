/*
 * Passes messages and memo text on to MemoryHost and adds the printing, so the stored list and the
 * terminal output come from the same calls. The queries since a mark read that stored list, not
 * what was printed.
 */
#include "cli/ConsoleHost.h"

#include <algorithm>

namespace srdo {

MsgResult ConsoleHost::message(Msg id, std::string_view arg) {
    // Comes before the quiet check, so the base class gets quiet messages too.
    MemoryHost::message(id, arg);
    if (!quiet) {
        std::FILE* to = resultMessages.contains(id) ? out_ : err_;
        std::fprintf(to, "%s\n", messageText(id, englishMode(), arg).c_str());
        std::fflush(to);
    }
    // A script cannot answer Retry: a Retry/Cancel box is cancelled.
    return messageForm(id, englishMode()).buttons == Buttons::RetryCancel ? MsgResult::Cancel
                                                                          : MsgResult::Ok;
}

MsgResult ConsoleHost::messageWithDetail(Msg id, std::string_view arg,
                                         const std::vector<std::string>& detail) {
    const MsgResult r = MemoryHost::messageWithDetail(id, arg, detail);
    for (const std::string& line : detail) explain(line);
    return r;
}

std::optional<Msg> ConsoleHost::lastMessageSince(std::size_t mark) const {
    if (shown.size() <= mark) return std::nullopt;
    return shown.back().id;
}

bool ConsoleHost::shownSince(std::size_t mark, Msg id) const {
    // The mark is capped at the list's size: with 3 messages and a mark of 5 the range is empty
    // and the answer is false, instead of an iterator past the end.
    return std::any_of(shown.begin() + static_cast<std::ptrdiff_t>(std::min(mark, shown.size())),
                       shown.end(), [id](const Shown& s) { return s.id == id; });
}

void ConsoleHost::explain(const std::string& line) {
    if (quiet) return;
    std::fprintf(err_, "%s\n", line.c_str());
    std::fflush(err_);
}

void ConsoleHost::appendText(Control memo, std::string_view t) {
    if (memo == ctl::form1::Memo_Rec) return;
    MemoryHost::appendText(memo, t);
}

}  // namespace srdo

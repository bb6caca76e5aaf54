#include "cli/ConsoleHost.h"

#include <algorithm>

namespace srdo {

MsgResult ConsoleHost::message(Msg id, std::string_view arg) {
    FakeHost::message(id, arg);
    if (!quiet) {
        std::FILE* to = resultMessages.contains(id) ? out_ : err_;
        std::fprintf(to, "%s\n", messageText(id, englishMode(), arg).c_str());
        std::fflush(to);
    }
    // A script cannot answer Retry: a Retry/Cancel box is cancelled.
    return messageForm(id, englishMode()).buttons == Buttons::RetryCancel ? MsgResult::Cancel
                                                                          : MsgResult::Ok;
}

std::optional<Msg> ConsoleHost::lastMessageSince(std::size_t mark) const {
    if (shown.size() <= mark) return std::nullopt;
    return shown.back().id;
}

bool ConsoleHost::shownSince(std::size_t mark, Msg id) const {
    return std::any_of(shown.begin() + static_cast<std::ptrdiff_t>(std::min(mark, shown.size())),
                       shown.end(), [id](const Shown& s) { return s.id == id; });
}

void ConsoleHost::printProgress() {
    if (quiet) return;
    std::fprintf(err_, "%s: %d/%d\n", text(ctl::progress::Window).c_str(),
                 position(ctl::progress::ProgressBar1), maximum(ctl::progress::ProgressBar1));
    std::fflush(err_);
}

void ConsoleHost::setPosition(Control c, int pos) {
    bool changed = position(c) != pos;
    FakeHost::setPosition(c, pos);
    if (c == ctl::progress::ProgressBar1 && changed && windowVisible(Win::Form_Progress))
        printProgress();
}

void ConsoleHost::showWindow(Win w) {
    const bool wasVisible = windowVisible(w);
    FakeHost::showWindow(w);
    // A progress window shown again with new texts has printed its line at setPosition.
    if (w == Win::Form_Progress && !wasVisible) printProgress();
}

void ConsoleHost::appendText(Control memo, std::string_view t) {
    if (memo == ctl::form1::Memo_Rec && receiveSink) {
        receiveSink(t);
        return;
    }
    FakeHost::appendText(memo, t);
}

}  // namespace srdo

#include "cli/ConsoleHost.h"

namespace srdo {

MsgResult ConsoleHost::message(Msg id, std::string_view arg) {
    FakeHost::message(id, arg);
    std::fprintf(err_, "%s\n", messageText(id, englishMode(), arg).c_str());
    std::fflush(err_);
    // A script cannot answer Retry: a Retry/Cancel box is cancelled.
    return messageForm(id, englishMode()).buttons == Buttons::RetryCancel ? MsgResult::Cancel
                                                                          : MsgResult::Ok;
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
    FakeHost::showWindow(w);
    if (w == Win::Form_Progress) printProgress();
}

void ConsoleHost::appendText(Control memo, std::string_view t) {
    if (memo == ctl::form1::Memo_Rec && receiveSink) {
        receiveSink(t);
        return;
    }
    FakeHost::appendText(memo, t);
}

}  // namespace srdo

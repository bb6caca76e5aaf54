/*
 * Prints messages by id and keeps the ids in order, so that a caller can take a mark, run
 * something and ask what was said since. Messages funnel through say(), while explaining lines go
 * straight to stderr and leave no id behind.
 */
#include "cli/Console.h"

namespace srdo {

void Console::message(Msg id, std::string_view arg) {
    say(err_, id, arg);
}

void Console::resultMessage(Msg id, std::string_view arg) {
    say(out_, id, arg);
}

void Console::say(std::FILE* to, Msg id, std::string_view arg) {
    // Recorded before the quiet check, so lastMessageSince also answers for messages that were not
    // printed.
    shown_.push_back(id);
    if (quiet_) return;
    std::fprintf(to, "%s\n", messageText(id, englishMode(), arg).c_str());
    std::fflush(to);
}

void Console::tell(const Notice& n) {
    message(n.id, n.arg);
    for (const std::string& line : n.detail) explain(line);
}

void Console::explain(const std::string& line) {
    if (quiet_) return;
    std::fprintf(err_, "%s\n", line.c_str());
    std::fflush(err_);
}

void Console::explain(Txt t, std::string_view arg) {
    explain(fillText(text(t, englishMode()), {arg}));
}

void Console::follow(PortLink& link) {
    // The subscription is kept in subs_, because the handler captures this.
    subs_.push_back(link.notice.connect([this](const Notice& n) { tell(n); }));
}

void Console::follow(DataTerminal& terminal) {
    for (Signal<const Notice&>* s :
         {&terminal.sender().notice, &terminal.test().notice, &terminal.capture().notice})
        subs_.push_back(s->connect([this](const Notice& n) { tell(n); }));
}

std::optional<Msg> Console::lastMessageSince(std::size_t mark) const {
    if (shown_.size() <= mark) return std::nullopt;
    return shown_.back();
}

}  // namespace srdo

// The face of srdo-cli: what the behaviour classes tell, printed in the language in force.
// Messages go to stderr, or to stdout for the messages that are a command's result; the
// lines that explain a message (why a port failed) go under it, to stderr.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Notice.h"
#include "core/Signal.h"
#include "core/Texts.h"
#include "serial/PortLink.h"
#include "terminal/DataTerminal.h"

namespace srdo {

class Console {
public:
    explicit Console(std::FILE* err = stderr, std::FILE* out = stdout) : err_(err), out_(out) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool englishMode() const { return english_; }
    void setEnglish(bool english) { english_ = english; }
    // Quiet: no progress lines and no messages.
    bool quiet() const { return quiet_; }
    void setQuiet(bool quiet) { quiet_ = quiet; }

    // A message in the language in force.
    void message(Msg id, std::string_view arg = {});
    // The same for a message that is a command's result: printed to stdout, not stderr.
    void resultMessage(Msg id, std::string_view arg = {});
    // The notice's message, then each line under it.
    void tell(const Notice& n);
    // A line that explains the message before it (why a port failed), to stderr.
    void explain(const std::string& line);
    // Such a line from the text table, its {0} filled with arg, in the language in force.
    void explain(Txt t, std::string_view arg);

    // The notices of the port (permission, line settings refused, port lost) and of the
    // data terminal (sender, error-rate test, capture) are told as they come.
    void follow(PortLink& link);
    void follow(DataTerminal& terminal);

    // The number of messages shown so far, and the last one shown after `mark` of them.
    std::size_t messageMark() const { return shown_.size(); }
    std::optional<Msg> lastMessageSince(std::size_t mark) const;

private:
    void say(std::FILE* to, Msg id, std::string_view arg);

    bool english_ = true;
    bool quiet_ = false;
    std::FILE* err_;
    std::FILE* out_;
    std::vector<Msg> shown_;  // every message, in order (also the quiet ones)
    std::vector<Subscription> subs_;
};

}  // namespace srdo

// The host of srdo-cli: control values kept in memory (FakeHost), messages printed in the
// language in force (to stderr, or to stdout for the messages that are a command's
// result), progress shown as lines on stderr, and received text handed to a sink
// instead of a memo.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/FakeHost.h"

namespace srdo {

class ConsoleHost : public FakeHost {
public:
    explicit ConsoleHost(std::FILE* err = stderr, std::FILE* out = stdout) : err_(err), out_(out) {
        loadLayoutDefaults();
    }

    MsgResult message(Msg id, std::string_view arg = {}) override;
    void setPosition(Control c, int pos) override;
    void showWindow(Win w) override;
    void appendText(Control memo, std::string_view t) override;

    // The number of messages shown so far, and the last one shown after `mark` of them.
    std::size_t messageMark() const { return shown.size(); }
    std::optional<Msg> lastMessageSince(std::size_t mark) const;
    bool shownSince(std::size_t mark, Msg id) const;

    // Where text appended to the receive memo goes (nothing by default).
    std::function<void(std::string_view)> receiveSink;
    // Messages that are a command's result: printed to stdout instead of stderr.
    std::set<Msg> resultMessages;
    bool quiet = false;  // no progress lines and no messages

private:
    void printProgress();
    std::FILE* err_;
    std::FILE* out_;
};

}  // namespace srdo

// The host of srdo-cli: control values kept in memory (MemoryHost), messages printed in the
// language in force (to stderr, or to stdout for the messages that are a command's
// result). The receive memo keeps nothing: srdo-cli takes received bytes from the
// receive monitor's own event.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "station/MemoryHost.h"

namespace srdo {

class ConsoleHost : public MemoryHost {
public:
    explicit ConsoleHost(std::FILE* err = stderr, std::FILE* out = stdout) : err_(err), out_(out) {
        loadLayoutDefaults();
    }

    MsgResult message(Msg id, std::string_view arg = {}) override;
    // The message, then each line under it (to stderr).
    MsgResult messageWithDetail(Msg id, std::string_view arg,
                                const std::vector<std::string>& detail) override;
    void appendText(Control memo, std::string_view t) override;

    // The number of messages shown so far, and the last one shown after `mark` of them.
    std::size_t messageMark() const { return shown.size(); }
    std::optional<Msg> lastMessageSince(std::size_t mark) const;
    bool shownSince(std::size_t mark, Msg id) const;
    // A line that explains the message before it (why a port failed), to stderr.
    void explain(const std::string& line);

    // Messages that are a command's result: printed to stdout instead of stderr.
    std::set<Msg> resultMessages;
    bool quiet = false;  // no progress lines and no messages

private:
    std::FILE* err_;
    std::FILE* out_;
};

}  // namespace srdo

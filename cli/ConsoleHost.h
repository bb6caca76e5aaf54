// The host of srdo-cli: control values kept in memory (FakeHost), messages printed to
// stderr in the language in force, progress shown as lines on stderr, and received text
// handed to a sink instead of a memo.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "core/FakeHost.h"

namespace srdo {

class ConsoleHost : public FakeHost {
public:
    explicit ConsoleHost(std::FILE* err = stderr) : err_(err) { loadLayoutDefaults(); }

    MsgResult message(Msg id, std::string_view arg = {}) override;
    void setPosition(Control c, int pos) override;
    void showWindow(Win w) override;
    void appendText(Control memo, std::string_view t) override;

    // Where text appended to the receive memo goes (nothing by default).
    std::function<void(std::string_view)> receiveSink;
    bool quiet = false;  // no progress lines

private:
    void printProgress();
    std::FILE* err_;
};

}  // namespace srdo

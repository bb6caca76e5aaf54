// The steps of the link error-rate test that the data terminal's two timers run: the
// receive poll hands over what it read and reports quiet lines, the automatic send asks
// for the reply to be scored. Each step does nothing while no test is running.
#pragma once

#include <string_view>

namespace srdo {

class EchoHooks {
public:
    virtual ~EchoHooks() = default;
    // Every byte one receive poll read, NUL bytes included.
    virtual void AppendEcho(std::string_view received) = 0;
    // The quiet poll and every later empty receive poll in a row.
    virtual void HandleReceiveQuiet() = 0;
    // Which empty receive poll in a row counts as a quiet line (the seventh).
    static constexpr int kQuietPolls = 7;
    virtual int quietPolls() const { return kQuietPolls; }
    // Whether the quiet polls matter now (a link test runs); when not, a quiet line
    // need not be polled at all.
    virtual bool countingQuietPolls() const { return true; }
    // Right after an automatic send that the port took.
    virtual void ScoreEcho() = 0;
};

}  // namespace srdo

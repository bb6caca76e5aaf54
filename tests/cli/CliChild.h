// What the srdo-cli tests share: srdo-cli and radio-sim as child processes, a pty pair
// whose master end the test writes and reads (tests/support), and srdo-cli run to its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Pty.h"

namespace srdo::clitest {

using Bytes = std::vector<std::uint8_t>;
using Child = testsupport::ChildProcess;
using RadioSim = testsupport::RadioSimProcess;
// srdo-cli opens the slave by its path; the test keeps the slave open too, so that the
// line never hangs up.
using PtyPair = testsupport::Pty;

inline const std::string kCli = testsupport::builtProgram("srdo-cli");

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// srdo-cli with args, to its end.
inline CliRun runCli(const std::vector<std::string>& args, int timeoutMs = 30000) {
    Child c(kCli, args);
    CliRun r;
    r.status = c.finish(0, timeoutMs);
    r.out = c.out();
    r.err = c.err();
    return r;
}

inline Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace srdo::clitest

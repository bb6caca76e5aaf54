// srdo-cli: the radio utility on the console. See --help.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/Commands.h"

namespace {

// At namespace scope because a signal handler gets no context argument; the session keeps a
// reference to it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Does nothing but a lock-free store, which a handler may do; the loops notice the flag and stop
// in the normal way.
extern "C" void onStopSignal(int) {
    stopRequested.store(true);
}

void installSignals() {
    struct sigaction sa {};
    // sa_flags stays 0, without SA_RESTART, so a signal can cut a blocking call short.
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM}) sigaction(sig, &sa, nullptr);
    // A reader that went away shows as a failed write to stdout.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    const srdo::ParseResult parsed =
        srdo::parseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "srdo-cli: %s\n%s\nRun with --help for more information.\n",
                     parsed.error.c_str(), srdo::usageLine());
        return srdo::kExitUsage;
    }
    if (parsed.options.help) {
        std::fputs(srdo::helpText().c_str(), stdout);
        return srdo::kExitOk;
    }
    if (parsed.options.version) {
        std::printf("srdo-cli %s\n", SRDO_VERSION);
        return srdo::kExitOk;
    }
    installSignals();
    try {
        // The session refers to parsed.options without copying, so parsed must outlive it. An
        // exception from runCommand destroys the session before the message is printed.
        srdo::Session session(parsed.options, stopRequested);
        return srdo::runCommand(session);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "srdo-cli: %s\n", e.what());
        return srdo::kExitFailed;
    }
}

// radio-sim: a simulated serial data radio on a pseudo-terminal, or two transparent
// radios joined by a simulated air link. See --help.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "sim/SimHost.h"

namespace {

int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char b = 1;
    [[maybe_unused]] const auto r = write(stopPipe[1], &b, 1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto opts = srdo::parseSimOptions(args, error);
    if (!opts) {
        std::fprintf(stderr, "radio-sim: %s\nRun with --help for more information.\n",
                     error.c_str());
        return 2;
    }
    if (opts->help) {
        std::fputs(srdo::simUsage().c_str(), stdout);
        return 0;
    }
    if (opts->version) {
        std::printf("radio-sim %s\n", SRDO_VERSION);
        return 0;
    }

    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("radio-sim: pipe");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a parent that stopped reading our stdout
#ifdef __linux__
    // Die with the program that started us (srdo --simulate, a test).
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) onStopSignal(SIGTERM);
#endif

    try {
        return opts->airLink() ? srdo::runAirLinkSim(*opts, stopPipe[0], stdout)
                               : srdo::runRadioSim(*opts, stopPipe[0], stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "radio-sim: %s\n", e.what());
        return 1;
    }
}

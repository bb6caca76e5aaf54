// srdo's command line, parsed with QCommandLineParser (no application object needed).
#pragma once

#include <string>
#include <vector>

namespace srdo {

struct Options {
    std::vector<std::string> ports;  // --port PATH, in order: COM1, COM2, ...
    bool english = true;             // --language en|zh
    bool languageGiven = false;      // --language was given: it wins over the remembered one
    bool simulate = false;           // --simulate: a simulated radio on COM1
    bool help = false;
    bool version = false;
    std::string error;  // not empty: the command line was not understood
};

Options parseOptions(const std::vector<std::string>& args);
// The --help text, as QCommandLineParser writes it.
std::string usageText();

}  // namespace srdo

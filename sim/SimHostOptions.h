// The command line of radio-sim (parsed with CLI11): one simulated radio on a pty (optionally under
// a symbolic link), or, with two --link names, two transparent radios joined by a simulated air
// link.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/AirLink.h"
#include "sim/RadioModel.h"

namespace srdo {

struct SimOptions {
    RadioOptions radio;
    std::vector<std::string> links;  // --link names; two make the air link
    AirLinkOptions air;
    bool stdinLifeline = false;  // exit when stdin reaches end of file
    bool help = false;
    bool version = false;

    bool airLink() const { return links.size() == 2; }
};

// The options of args (without the program name). On bad input: nullopt and error says
// which option and why.
std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args, std::string& error);

// The --help text.
std::string simUsage();

}  // namespace srdo

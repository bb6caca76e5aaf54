#include "sim/SimHostOptions.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace srdo {

namespace {

// A whole-string integer in [lo, hi]; base 0 takes 0x.. as hexadecimal.
std::optional<long long> integer(const std::string& s, long long lo, long long hi, int base = 10) {
    if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<double> probability(const std::string& s) {
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(v >= 0.0 && v <= 1.0)) return std::nullopt;
    return v;
}

// Six digits of base 10 (an ID) or 16 (the ID bytes as sent, for a radio whose ID
// holds a nibble above 9) as three bytes, two digits a byte.
std::optional<std::array<std::uint8_t, 3>> idBytes(const std::string& s, int base) {
    if (s.size() != 6) return std::nullopt;
    std::array<std::uint8_t, 3> id{};
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = s[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) return std::nullopt;
        id[i / 2] = static_cast<std::uint8_t>(id[i / 2] * 16 + d);
    }
    return id;
}

struct FaultName {
    const char* name;
    RadioFault fault;
};
constexpr FaultName kFaults[] = {
    {"silent", RadioFault::Silent},   {"bad-checksum", RadioFault::BadChecksum},
    {"garbage", RadioFault::Garbage}, {"truncated", RadioFault::Truncated},
    {"late", RadioFault::Late},       {"parity-error", RadioFault::ParityError},
};

constexpr std::uint32_t kRadioBauds[] = {19200, 9600, 4800, 2400, 1200};

}  // namespace

const char* simUsage() {
    return "Usage: radio-sim [options]\n"
           "A simulated serial data radio on a pseudo-terminal. Prints the device to open\n"
           "(the pty slave, or the --link name) as its first line and runs until SIGINT or\n"
           "SIGTERM.\n"
           "\n"
           "Radio options:\n"
           "  --model N          model code, 0..255 (default 1)\n"
           "  --firmware 0xNN    firmware version, high digit major (default 0x12)\n"
           "  --channel N        channel number, 0..255 (default 1)\n"
           "  --id DDDDDD        six-digit ID (default 123456)\n"
           "  --id-bytes HHHHHH  the ID bytes in hexadecimal, also with nibbles above 9\n"
           "                     (a faulty ID such as 123A56)\n"
           "  --air-rate N       air data rate code, 0..255 (default 1)\n"
           "  --baud B           the radio's serial rate: 19200, 9600, 4800, 2400 or 1200\n"
           "                     (default 9600)\n"
           "  --parity P         the radio's parity: N, O or E (default N); a pty shows\n"
           "                     only the odd bit, so E and N both answer to a PC without\n"
           "                     odd parity\n"
           "  --delay MS         reply delay in milliseconds (default 5)\n"
           "  --fault F          silent, bad-checksum, garbage, truncated, late or\n"
           "                     parity-error (a pty cannot carry parity errors: the\n"
           "                     replies then arrive unmarked)\n"
           "\n"
           "Air link (two transparent radios, no command answering):\n"
           "  --link PATH        make PATH a symbolic link to the pty (an existing symbolic\n"
           "                     link is replaced, any other file refused); twice for the\n"
           "                     two stations A and B\n"
           "  --loss P           probability 0..1 that a message is lost (default 0)\n"
           "  --corrupt P        probability 0..1 that a carried message has one byte\n"
           "                     changed (default 0)\n"
           "  --air-delay MS     time a message takes over the air (default 0)\n"
           "  --seed N           seed of the loss and corruption draws (default 1)\n"
           "A message is a burst of bytes ended by 20 ms or 3 byte times of quiet,\n"
           "whichever is longer, or by reaching 512 bytes. At exit the ground truth is\n"
           "printed, one line a direction: \"A->B carried: n lost: n corrupted: n\"\n"
           "(carried counts the corrupted messages too).\n"
           "\n"
           "Other options:\n"
           "  --stdin-lifeline   exit when standard input reaches end of file\n"
           "  --help             this text\n"
           "  --version          print the version and stop\n";
}

std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args,
                                          std::string& error) {
    SimOptions o;
    bool radioOption = false;
    bool airOption = false;
    // "--opt=value" is taken as "--opt value".
    std::vector<std::string> words;
    for (const std::string& a : args) {
        const auto eq = a.find('=');
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            words.push_back(a.substr(0, eq));
            words.push_back(a.substr(eq + 1));
        } else {
            words.push_back(a);
        }
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& opt = words[i];
        if (opt == "--help" || opt == "-h") {
            o.help = true;
            continue;
        }
        if (opt == "--version") {
            o.version = true;
            continue;
        }
        if (opt == "--stdin-lifeline") {
            o.stdinLifeline = true;
            continue;
        }
        if (opt.rfind("--", 0) != 0) {
            error = "unexpected argument '" + opt + "'";
            return std::nullopt;
        }
        if (i + 1 >= words.size()) {
            error = opt + " needs a value";
            return std::nullopt;
        }
        const std::string& v = words[++i];
        auto bad = [&](const char* expected) {
            error = "bad value '" + v + "' for " + opt + ": expected " + expected;
            return std::nullopt;
        };
        auto byte = [&](int base = 10) { return integer(v, 0, 255, base); };

        if (opt == "--model" || opt == "--firmware" || opt == "--channel" || opt == "--air-rate") {
            const auto n = byte(opt == "--firmware" ? 0 : 10);
            if (!n) return bad(opt == "--firmware" ? "a byte such as 0x12" : "a number 0..255");
            auto& field = opt == "--model"      ? o.radio.modelCode
                          : opt == "--firmware" ? o.radio.firmware
                          : opt == "--channel"  ? o.radio.channel
                                                : o.radio.airRate;
            field = static_cast<std::uint8_t>(*n);
            radioOption = true;
        } else if (opt == "--id" || opt == "--id-bytes") {
            const bool hex = opt == "--id-bytes";
            const auto id = idBytes(v, hex ? 16 : 10);
            if (!id) return bad(hex ? "six hexadecimal digits" : "six decimal digits");
            o.radio.id = *id;
            radioOption = true;
        } else if (opt == "--baud") {
            const auto n = integer(v, 0, std::numeric_limits<std::uint32_t>::max());
            bool found = false;
            for (std::uint8_t k = 0; k < 5 && n; ++k)
                if (kRadioBauds[k] == *n) {
                    o.radio.baudIndex = k;
                    found = true;
                }
            if (!found) return bad("19200, 9600, 4800, 2400 or 1200");
            radioOption = true;
        } else if (opt == "--parity") {
            if (v == "N" || v == "n")
                o.radio.parity = Parity::None;
            else if (v == "O" || v == "o")
                o.radio.parity = Parity::Odd;
            else if (v == "E" || v == "e")
                o.radio.parity = Parity::Even;
            else
                return bad("N, O or E");
            radioOption = true;
        } else if (opt == "--delay" || opt == "--air-delay") {
            const auto n = integer(v, 0, 60000);
            if (!n) return bad("milliseconds 0..60000");
            const bool radioDelay = opt == "--delay";
            (radioDelay ? o.radio.replyDelayMs : o.air.airDelayMs) = static_cast<int>(*n);
            (radioDelay ? radioOption : airOption) = true;
        } else if (opt == "--fault") {
            bool found = false;
            for (const auto& f : kFaults)
                if (v == f.name) {
                    o.radio.fault = f.fault;
                    found = true;
                }
            if (!found)
                return bad("silent, bad-checksum, garbage, truncated, late or parity-error");
            radioOption = true;
        } else if (opt == "--link") {
            if (v.empty()) return bad("a path");
            o.links.push_back(v);
        } else if (opt == "--loss" || opt == "--corrupt") {
            const auto p = probability(v);
            if (!p) return bad("a probability 0..1");
            (opt == "--loss" ? o.air.loss : o.air.corrupt) = *p;
            airOption = true;
        } else if (opt == "--seed") {
            const auto n = integer(v, 0, std::numeric_limits<long long>::max());
            if (!n) return bad("a number 0 or more");
            o.air.seed = static_cast<std::uint64_t>(*n);
        } else {
            error = "unknown option " + opt;
            return std::nullopt;
        }
    }
    if (o.help || o.version) return o;
    if (o.links.size() > 2) {
        error = "at most two --link names (the two stations of the air link)";
        return std::nullopt;
    }
    if (o.links.size() == 2 && o.links[0] == o.links[1]) {
        error = "the two --link names must differ";
        return std::nullopt;
    }
    if (airOption && !o.airLink()) {
        error = "--loss, --corrupt and --air-delay need two --link names";
        return std::nullopt;
    }
    if (radioOption && o.airLink()) {
        error = "the air link joins two transparent radios: radio options do not apply";
        return std::nullopt;
    }
    // A pty shows only the baud rate and the odd-parity bit of the PC's settings.
    o.radio.matchOddBitOnly = true;
    return o;
}

}  // namespace srdo

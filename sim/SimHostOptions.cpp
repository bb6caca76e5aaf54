/*
 * Turns the words of the command line into a SimOptions. One routine binds the options to the
 * struct being filled, and both the help text and the parse go through it, so the two describe the
 * same set. A value option is checked by a callback that either stores the value and returns null,
 * or returns a phrase saying what was expected, which ends up in the error message. Rules that
 * join several options, such as radio options against the air link, wait until the parse is over,
 * because options may come in any order.
 */
#include "sim/SimHostOptions.h"

#include <CLI/CLI.hpp>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string_view>

#include "serial/LineRates.h"

namespace srdo {

namespace {

// A whole-string integer in [lo, hi]; base 0 takes 0x.. as hexadecimal.
std::optional<long long> integer(const std::string& s, long long lo, long long hi, int base = 10) {
    // strtoll itself would skip a leading space, take a sign, and read an empty string as 0 with
    // nothing left over, so these are refused before it runs: "+5" is no number here.
    if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, base);
    // errno catches overflow, where strtoll returns the nearest limit: 9223372036854775808 would
    // otherwise pass as the largest seed. The test on end refuses trailing text, as in "12x".
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<double> probability(const std::string& s) {
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The range test is negated so that NaN, which strtod reads from "nan", is refused too: each
    // comparison with it is false, so v < 0.0 || v > 1.0 would let it through.
    if (errno != 0 || *end != '\0' || !(v >= 0.0 && v <= 1.0)) return std::nullopt;
    return v;
}

// Six digits of base 10 (an ID) or 16 (the ID bytes as sent, for a radio whose ID
// holds a nibble above 9) as three bytes, two digits a byte.
std::optional<std::array<std::uint8_t, 3>> idBytes(const std::string& s, int base) {
    // The length is checked first, so the loop fills exactly three bytes and leading zeros must be
    // written out: 000042, not 42.
    if (s.size() != 6) return std::nullopt;
    std::array<std::uint8_t, 3> id{};
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = s[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) return std::nullopt;
        // The factor is 16 for both bases, which makes a decimal ID packed BCD. For "123456" the
        // first byte goes 0 * 16 + 1 = 1, then 1 * 16 + 2 = 0x12, and the whole ID becomes 0x12,
        // 0x34, 0x56.
        id[i / 2] = static_cast<std::uint8_t>(id[i / 2] * 16 + d);
    }
    return id;
}

struct FaultName {
    const char* name;
    RadioFault fault;
};
// The words --fault accepts. RadioFault::None has no entry, as it is what the radio has without
// the option. A new fault needs a row here and a mention in the two texts of --fault, which are
// written out by hand.
constexpr FaultName kFaults[] = {
    {"silent", RadioFault::Silent},
    {"bad-checksum", RadioFault::BadChecksum},
    {"garbage", RadioFault::Garbage},
    {"truncated", RadioFault::Truncated},
    {"late", RadioFault::Late},
    {"parity-error", RadioFault::ParityError},
    {"ignore-writes", RadioFault::IgnoreWrites},
};

// Everything radio-sim takes, bound to o. The values are checked as they come, in the
// order given; the first bad one ends the parse. radio/air: whether an option of the
// simulated radio or of the air link was given.
void describe(CLI::App& app, SimOptions& o, bool& radio, bool& air) {
    // The callbacks keep references to o, radio and air, so all three must outlive the app; both
    // callers declare them before it.
    app.description(
        "A simulated serial data radio on a pseudo-terminal. Prints the device to open\n"
        "(the pty slave, or the --link name) as its first line and runs until SIGINT or\n"
        "SIGTERM.");
    app.footer(
        "The air link joins two transparent radios (no command answering). A message is\n"
        "a burst of bytes ended by 20 ms or 3 byte times of quiet, whichever is longer,\n"
        "or by reaching 512 bytes. At exit the ground truth is printed, one line a\n"
        "direction: \"A->B carried: n lost: n corrupted: n\" (carried counts the corrupted\n"
        "messages too).");
    app.set_help_flag("-h,--help", "this text");
    // Options copy these defaults when they are added, so this must precede them. It makes
    // --version=false an error instead of a way to switch a flag off.
    app.option_defaults()->disable_flag_override();
    // An option whose value fn takes; fn gives what a good value looks like when v is not one.
    auto option = [&](const char* name, const char* type, const char* group, const char* what,
                      const std::function<const char*(const std::string&)>& fn) {
        // name and fn are captured by value because this lambda has returned long before parsing
        // starts. trigger_on_parse runs the callback at each occurrence rather than once at the
        // end, which gives the checks their command-line order and lets --link appear twice.
        app.add_option_function<std::string>(
               name,
               [name, fn](const std::string& v) {
                   // For --id 12 the user reads: --id: bad value '12': expected six decimal
                   // digits.
                   if (const char* expected = fn(v))
                       throw CLI::ValidationError(
                           name, "bad value '" + v + "': expected " + std::string(expected));
               },
               what)
            ->trigger_on_parse()
            ->type_name(type)
            ->group(group);
    };
    constexpr const char* kRadio = "Radio options";
    constexpr const char* kAir = "Air link (two transparent radios)";
    auto byte = [&](const char* name, const char* type, const char* what, std::uint8_t& field,
                    int base, const char* expected) {
        option(name, type, kRadio, what, [&field, &radio, base, expected](const std::string& v) {
            const auto n = integer(v, 0, 255, base);
            if (!n) return expected;
            field = static_cast<std::uint8_t>(*n);
            // Set even when the value equals the default, so --model 1 is still refused together
            // with two links.
            radio = true;
            // The cast gives all returns of the lambda one type; a bare nullptr beside a const
            // char* would not compile.
            return static_cast<const char*>(nullptr);
        });
    };
    byte("--model", "N", "model code, 0..255 (default 1)", o.radio.modelCode, 10,
         "a number 0..255");
    // With base 0 the prefix decides: 0x12 gives 18, while a plain 12 is decimal and gives 0x0C.
    byte("--firmware", "0xNN", "firmware version, high digit major (default 0x12)",
         o.radio.firmware, 0, "a byte such as 0x12");
    byte("--channel", "N", "channel number, 0..255 (default 1)", o.radio.channel, 10,
         "a number 0..255");
    // Both options fill the same field, so the one given last wins. Only --id-bytes takes letters:
    // 123A56 is an error for --id.
    for (const bool hex : {false, true}) {
        option(hex ? "--id-bytes" : "--id", hex ? "HHHHHH" : "DDDDDD", kRadio,
               hex ? "the ID bytes in hexadecimal, also with nibbles above 9 (a faulty ID "
                     "such as 123A56)"
                   : "six-digit ID (default 123456)",
               [&o, &radio, hex](const std::string& v) {
                   const auto id = idBytes(v, hex ? 16 : 10);
                   if (!id) return hex ? "six hexadecimal digits" : "six decimal digits";
                   o.radio.id = *id;
                   radio = true;
                   return static_cast<const char*>(nullptr);
               });
    }
    byte("--air-rate", "N", "air data rate code, 0..255 (default 1)", o.radio.airRate, 10,
         "a number 0..255");
    // Static because the --baud callback returns a pointer into radioRates, and it runs after this
    // function has returned.
    static const std::string radioRates = baudRateList(kRadioBaudRows);
    static const std::string baudHelp =
        "the radio's serial rate: " + radioRates + " (default 9600)";
    option("--baud", "B", kRadio, baudHelp.c_str(), [&](const std::string& v) {
        const auto n = integer(v, 0, std::numeric_limits<std::uint32_t>::max());
        const auto row =
            n ? baudRowOf(static_cast<std::uint64_t>(*n), kRadioBaudRows) : std::nullopt;
        if (!row) return radioRates.c_str();
        // The radio keeps the row, not the rate, so the order of the table has to agree with
        // RadioOptions::baudIndex, where 9600 is 1.
        o.radio.baudIndex = static_cast<std::uint8_t>(*row);
        radio = true;
        return static_cast<const char*>(nullptr);
    });
    option("--parity", "P", kRadio,
           "the radio's parity: N, O or E (default N); a pty shows only the odd bit, so E and "
           "N both answer to a PC without odd parity",
           [&](const std::string& v) {
               const auto row = parityRowOf(v);
               if (!row) return "N, O or E";
               o.radio.parity = kParities[*row].parity;
               radio = true;
               return static_cast<const char*>(nullptr);
           });
    option("--delay", "MS", kRadio, "reply delay in milliseconds (default 5)",
           [&](const std::string& v) {
               const auto n = integer(v, 0, 60000);
               if (!n) return "milliseconds 0..60000";
               o.radio.replyDelayMs = static_cast<int>(*n);
               radio = true;
               return static_cast<const char*>(nullptr);
           });
    option("--fault", "F", kRadio,
           "silent, bad-checksum, garbage, truncated, late, parity-error (a pty cannot carry "
           "parity errors: the replies then arrive unmarked) or ignore-writes (writes are "
           "acknowledged and not applied)",
           [&](const std::string& v) {
               for (const auto& f : kFaults)
                   if (v == f.name) {
                       o.radio.fault = f.fault;
                       radio = true;
                       return static_cast<const char*>(nullptr);
                   }
               return "silent, bad-checksum, garbage, truncated, late, parity-error or "
                      "ignore-writes";
           });
    option("--link", "PATH", kAir,
           "make PATH a symbolic link to the pty (an existing symbolic link is replaced, any "
           "other file refused); twice for the two stations A and B",
           [&](const std::string& v) {
               if (v.empty()) return "a path";
               // The order counts: the first name becomes station A, the second B. Neither radio
               // nor air is set, since a link suits both modes and only the number of links
               // selects one.
               o.links.push_back(v);
               return static_cast<const char*>(nullptr);
           });
    for (const char* name : {"--loss", "--corrupt"}) {
        const bool loss = std::string_view(name) == "--loss";
        option(name, "P", kAir,
               loss ? "probability 0..1 that a message is lost (default 0)"
                    : "probability 0..1 that a carried message has one byte changed (default 0)",
               [&o, &air, loss](const std::string& v) {
                   const auto p = probability(v);
                   if (!p) return "a probability 0..1";
                   (loss ? o.air.loss : o.air.corrupt) = *p;
                   air = true;
                   return static_cast<const char*>(nullptr);
               });
    }
    option("--air-delay", "MS", kAir, "time a message takes over the air (default 0)",
           [&](const std::string& v) {
               const auto n = integer(v, 0, 60000);
               if (!n) return "milliseconds 0..60000";
               o.air.airDelayMs = static_cast<int>(*n);
               air = true;
               return static_cast<const char*>(nullptr);
           });
    option("--seed", "N", kAir, "seed of the loss and corruption draws (default 1)",
           [&](const std::string& v) {
               const auto n = integer(v, 0, std::numeric_limits<long long>::max());
               if (!n) return "a number 0 or more";
               // Does not set air, unlike the other air link options: --seed with a single radio
               // is accepted and has no effect there.
               o.air.seed = static_cast<std::uint64_t>(*n);
               return static_cast<const char*>(nullptr);
           });
    app.add_flag("--stdin-lifeline", o.stdinLifeline,
                 "exit when standard input reaches end of file");
    app.add_flag("--version", o.version, "print the version and stop");
}

}  // namespace

std::string simUsage() {
    SimOptions o;
    bool radio = false;
    bool air = false;
    // The description is left empty because describe() sets it; the name given here appears in the
    // usage line.
    CLI::App app{"", "radio-sim"};
    describe(app, o, radio, air);
    return app.help();
}

std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args,
                                          std::string& error) {
    // Starts from the defaults in the option structs, so an option not given keeps its default.
    // error is written only where nullopt is returned.
    SimOptions o;
    bool radioOption = false;
    bool airOption = false;
    CLI::App app{"", "radio-sim"};
    describe(app, o, radioOption, airOption);
    try {
        // CLI11 takes the words last first.
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::CallForHelp&) {
        // CLI11 reports help by an exception that is itself a ParseError, so this handler must
        // stand before the general one, or --help would end as bad usage. The checks below are
        // skipped.
        o.help = true;
        return o;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return std::nullopt;
    }
    // Leaves before the checks on combinations, so --version answers even beside options that do
    // not fit together.
    if (o.version) return o;
    if (o.links.size() > 2) {
        error = "at most two --link names (the two stations of the air link)";
        return std::nullopt;
    }
    // A link replaces an existing symbolic link, so with equal names station B would take over the
    // name of station A.
    if (o.links.size() == 2 && o.links[0] == o.links[1]) {
        error = "the two --link names must differ";
        return std::nullopt;
    }
    // With no link or one link a single radio runs, and there is no second station for a message
    // to travel to.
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

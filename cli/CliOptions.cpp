/*
 * Turns the words of srdo-cli's command line into a CliOptions or one error text. parseCliOptions
 * first looks for help and version by itself, then builds a Line, which registers the options and
 * commands with CLI11 and hands it callbacks that check a value and store it straight into the
 * options. A bad value leaves a callback as a CLI11 exception, which parseCliOptions catches and
 * words for the user. What depends on the command, such as unusual baud rates and default periods,
 * is settled after the parse, once the command is known.
 */
#include "cli/CliOptions.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "serial/LineRates.h"
#include "serial/NetAddress.h"

namespace srdo {

namespace {

// Decimal digits only, within [lo, hi].
std::optional<int> integer(const std::string& v, long lo, long hi) {
    // The digit check refuses signs, blanks and hexadecimal, which strtol would partly accept. The
    // limit of nine digits keeps the number at 999999999 or less, so strtol can't overflow and
    // errno needs no look. Leading zeros count towards the nine: "007" gives 7, but "0000000007"
    // is refused.
    if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long n = std::strtol(v.c_str(), nullptr, 10);
    // Both bounds are allowed values: integer("8", 1, 8) gives 8, integer("9", 1, 8) gives
    // nothing.
    if (n < lo || n > hi) return std::nullopt;
    return static_cast<int>(n);
}

// The test is on text, and callers keep the text, so that leading zeros survive: "000123" stays
// six characters, where a number would shrink to 123.
bool sixDigits(const std::string& v) {
    return v.size() == 6 && v.find_first_not_of("0123456789") == std::string::npos;
}

// A register or value field: one or two hexadecimal digits.
bool hexByte(const std::string& v) {
    // Both letter cases pass, and a prefix does not: "f" and "1A" are accepted, "0x" fails on the
    // x and "01A" on its length.
    return !v.empty() && v.size() <= 2 &&
           v.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Ends a callback by throwing, so code after a call may rely on the value being good, as --count
// does when it dereferences its optional right after the check.
[[noreturn]] void refuse(const std::string& option, const std::string& value,
                         const std::string& expected) {
    // CLI11 puts the option name and a colon before the message, so --channel 9 reads "--channel:
    // bad value '9': expected a channel 1..8". checkAnyBaud builds its text by hand in the same
    // shape; change both together.
    throw CLI::ValidationError(option, "bad value '" + value + "': expected " + expected);
}

// How often an option was met on the line; options that set the same field share one.
using Seen = std::shared_ptr<int>;

// An option with one value, handed to fn as it is met on the line (so that the first bad
// value is the one reported). Given twice it is a usage error naming it, rather than one
// of the two values winning unseen; `seen` is shared by options that set the same field.
CLI::Option* valueOption(CLI::App& app, const char* name, const char* type, const std::string& what,
                         const std::function<void(const std::string&)>& fn,
                         Seen seen = std::make_shared<int>(0)) {
    // trigger_on_parse makes CLI11 run the callback at each occurrence instead of after the whole
    // line. CLI11 then starts afresh for the next occurrence, so its own check for repeated
    // options does not step in and the counter has to do it. The callback keeps copies of fn and
    // seen, but only the pointer name, so name must outlive the app; callers pass string literals.
    return app
        .add_option_function<std::string>(
            name,
            [fn, seen, name](const std::string& v) {
                // Counted before fn runs, so a second occurrence is refused whatever its value is,
                // and the first value is not overwritten. The default argument makes a new counter
                // per call, so unrelated options don't count each other.
                if (++*seen > 1) throw CLI::ValidationError(name, "given twice");
                fn(v);
            },
            what)
        ->trigger_on_parse()
        ->type_name(type);
}

// An option that may be given again and again (each value counts).
CLI::Option* repeatableOption(CLI::App& app, const char* name, const char* type,
                              const std::string& what,
                              const std::function<void(const std::string&)>& fn) {
    // No counter here: with trigger_on_parse, fn gets each occurrence's value in the order given,
    // so --port A --port B calls it with A, then with B.
    return app.add_option_function<std::string>(name, fn, what)
        ->trigger_on_parse()
        ->type_name(type);
}

// A hexadecimal register or value word: one or two digits.
CLI::Option* hexWord(CLI::App& app, const char* name, const char* what, std::string& field,
                     const char* kind) {
    // The name has no dashes, which makes it a positional word to CLI11, filled in the order of
    // registration. The callback holds a reference to field, so the string must live as long as
    // the app does.
    return app
        .add_option_function<std::string>(
            name,
            [&field, kind](const std::string& v) {
                // Thrown with the message alone, so the text starts with "bad register" or "bad
                // value" and has no option name in front.
                if (!hexByte(v))
                    throw CLI::ValidationError(std::string("bad ") + kind + " '" + v +
                                               "': expected one or two hexadecimal digits");
                // Kept as typed, without conversion: "a" stays "a", not "0A" or 10.
                field = v;
            },
            what)
        ->required()
        ->type_name(name);
}

// srdo-cli's command line as CLI11 knows it, writing into o.
struct Line {
    // Registers everything up front; nothing is parsed here. The callbacks keep references to o
    // and some keep this, so o must outlive the Line, and the Line must stay where it was built.
    explicit Line(CliOptions& o) : app("", "srdo-cli") {
        app.description(
            "Read, set and use a serial data radio from the console. Progress and messages go\n"
            "to stderr, results to stdout. Global options come before the command.");
        // Registered so that the help text lists it. parseCliOptions finds these two words with
        // asksForHelp before CLI11 sees the line.
        app.set_help_flag("-h,--help", "this text (anywhere on the line)");
        // Refuses a flag that is given a contrary value, such as --json=false. New options and
        // subcommands copy these defaults when they are created, so this has to come before they
        // are added.
        app.option_defaults()->disable_flag_override();
        // Exactly one command: at least one, at most one. The error for none is reworded in
        // parseCliOptions when an unknown word stands in the command's place.
        app.require_subcommand(1, 1);
        app.footer(kFooter);

        repeatableOption(
            app, "--port", "PATH",
            "a serial device, or a radio behind a serial server: rfc2217://HOST:PORT (Telnet "
            "with RFC 2217: the line is set through the server) or tcp://HOST:PORT (raw bytes: "
            "the server fixes the line); HOST a name, an IPv4 address or an IPv6 address in "
            "brackets. Repeat for COM2, COM3 ... Only the devices given are used; "
            "without --port the devices found on the system are the rows, as in srdo. "
            "scan and batch use every row; read and write the first that opens; the "
            "other commands the first row (COM1).",
            [&o](const std::string& v) {
                if (v.empty()) throw CLI::ValidationError("--port", "needs a device path");
                // Only network addresses are checked for their form, and then the text itself is
                // stored, not the parsed result. Anything else is taken as a device path, and
                // whether it exists is not looked at here.
                if (isNetAddress(v)) {
                    const auto parsed = parseNetAddress(v);
                    if (const auto* p = std::get_if<AddressProblem>(&parsed))
                        refuse("--port", v, addressExpectation(*p));
                }
                o.ports.push_back(v);
            });
        // A rate in the baud table is stored as its row at once. Another number is only kept as
        // text in anyBaud, because monitor and send accept it and the other commands don't, and
        // the command word comes later on the line. checkAnyBaud decides after the parse. So
        // "fast" is refused here, while "230400" waits.
        valueOption(app, "--baud", "B",
                    "the PC line's baud rate: " + baudRateList() +
                        " (default 9600); monitor and send also take any rate from " +
                        std::to_string(kAnyBaudMin) + " to " + std::to_string(kAnyBaudMax) +
                        " the device runs at (230400, 460800, 921600 ...)",
                    [&o, this](const std::string& v) {
                        const auto row = baudRowOf(v);
                        // At most one of anyBaud and baudIndex is set when this callback returns:
                        // a table rate clears the text, any other number clears the row.
                        anyBaud.clear();
                        if (row) {
                            o.baudIndex = row;
                            return;
                        }
                        // Known to be allowed once the command is known.
                        if (!integer(v, 1, 999'999'999)) refuse("--baud", v, baudRateList());
                        o.baudIndex.reset();
                        anyBaud = v;
                    });
        valueOption(app, "--parity", "N|O|E",
                    "the PC line's parity (default N); 8 data bits, 1 stop bit",
                    [&o](const std::string& v) {
                        // The row is stored, not the letter. Left out, parityIndex stays empty and
                        // CliOptions::line() falls back to row 0.
                        const auto row = parityRowOf(v);
                        if (!row) refuse("--parity", v, "N, O or E");
                        o.parityIndex = row;
                    });
        valueOption(app, "--language", "en|zh", "the language of the messages (default en)",
                    [&o](const std::string& v) {
                        if (v != "en" && v != "zh") refuse("--language", v, "en or zh");
                        o.english = v == "en";
                    });
        app.add_flag("--version", o.version, "print the version and stop");

        // Shared by the options that take a file name. It returns the option so that the caller
        // can tie a rule to it with needs or required. The callback holds a reference to field,
        // which is a member of the options.
        const auto pathOption = [](CLI::App& sub, const char* name, const char* what,
                                   std::string& field) {
            return valueOption(sub, name, "FILE", what, [&field, name](const std::string& v) {
                // An empty name is refused because an empty string in the options is also what a
                // path option leaves when it is not given; the two could not be told apart later.
                if (v.empty()) refuse(name, v, "a file name");
                field = v;
            });
        };
        read = app.add_subcommand(
            "read",
            "find the radio like the Read button and print its parameters, one 'key: value' "
            "line each: port, model, version, channel, id, air_rate, serial (the PC line "
            "settings under which it answered). An ID that is not six decimal digits prints "
            "as its bytes in hexadecimal.");
        // read, write and scan share this one json field. Only one command can be given, so they
        // can't disturb each other.
        read->add_flag("--json", o.json, "print one JSON object with the same keys");
        pathOption(*read, "--save-profile",
                   "also save what was read (channel, air rate, serial baud and parity, model) "
                   "as a profile for write --profile and batch",
                   o.saveProfilePath);

        write = app.add_subcommand(
            "write",
            "read, change the given fields, then write them like the Write button and print "
            "the result; the PC line then follows the radio's new serial settings. Fields not "
            "given keep what the radio has. Then the radio is read back at its new settings and "
            "every field compared: a mismatch names each field with the value written and the "
            "value read back (exit 1). A radio that no longer answers where it should is looked "
            "for at every rate and parity, and where it was found is said.");
        pathOption(*write, "--profile",
                   "take channel, air rate, serial baud and parity from the profile FILE (the "
                   "options given here override it); a profile for another model is refused "
                   "and nothing is written",
                   o.profilePath);
        // Held in the Line in its negative form, since a flag sets true when met while o.verify
        // starts as true. parseCliOptions turns it round after the parse.
        write->add_flag("--no-verify", noVerify, "do not read the radio back after the write");
        write->add_flag("--json", o.json,
                        "print the result as one JSON object (the read's keys, after the write)");
        WriteFields& w = o.write;
        // The optional is assigned first and then tested for presence. An absent option leaves it
        // empty, which means that the radio's channel is kept.
        valueOption(*write, "--channel", "1-8", "the channel", [&w](const std::string& v) {
            w.channel = integer(v, 1, 8);
            if (!w.channel) refuse("--channel", v, "a channel 1..8");
        });
        valueOption(*write, "--id", "DDDDDD", "the six-digit ID", [&w](const std::string& v) {
            if (!sixDigits(v)) refuse("--id", v, "six digits");
            w.id = v;
        });
        // One counter per field, each shared by two spellings. With write --radio-baud 9600 --baud
        // 9600 the second word raises the count to 2 and is refused as "--baud: given twice", even
        // though the values agree.
        const Seen radioBaud = std::make_shared<int>(0), radioParity = std::make_shared<int>(0);
        // These --baud and --parity belong to the write subcommand and are separate from the
        // global ones. In --baud 9600 write --baud 19200 the first sets the PC line's baudIndex
        // and the second the radio's serialBaud.
        for (const char* name : {"--radio-baud", "--baud"})
            valueOption(
                *write, name, "B",
                "the radio's serial rate: " + baudRateList(kRadioBaudRows) +
                    " (--baud after write)",
                [&w, name](const std::string& v) {
                    // The same lookup as the global --baud, but limited to kRadioBaudRows rows, so
                    // a rate that only the PC line's longer table holds is refused, and the
                    // message lists the shorter table.
                    w.serialBaud = baudRowOf(v, kRadioBaudRows);
                    if (!w.serialBaud) refuse(name, v, baudRateList(kRadioBaudRows));
                },
                radioBaud);
        for (const char* name : {"--radio-parity", "--parity"})
            valueOption(
                *write, name, "N|O|E", "the radio's parity (--parity after write)",
                [&w, name](const std::string& v) {
                    w.serialParity = parityRowOf(v);
                    if (!w.serialParity) refuse(name, v, "N, O or E");
                },
                radioParity);
        valueOption(*write, "--air-rate", "0-4", "the air data rate code",
                    [&w](const std::string& v) {
                        // 0 is a real code, so the test below asks whether the optional holds
                        // something, not whether its value is nonzero.
                        w.airRate = integer(v, 0, 4);
                        if (!w.airRate) refuse("--air-rate", v, "an air rate code 0..4");
                    });

        monitor = app.add_subcommand(
            "monitor",
            "open the port and copy every received byte to stdout until S seconds have passed "
            "or SIGINT/SIGTERM; 'RX : n' to stderr at the end");
        monitor->add_flag("--hex", o.hex, "hex text ('55 AA 0F ') instead of the raw bytes");
        valueOption(*monitor, "--seconds", "S", "how long (default: until a signal)",
                    [&o](const std::string& v) {
                        char* end = nullptr;
                        // strtod sets errno on a range error but does not clear it on success, so
                        // an old value left there would make a good number look bad.
                        errno = 0;
                        const double s = std::strtod(v.c_str(), &end);
                        // The empty text needs its own test, because strtod then leaves end at the
                        // terminating zero, as after a full match. *end catches leftovers as in
                        // "5s". The comparison is written as a negated "in range" so that "nan" is
                        // refused too, since every comparison with it is false; "inf" fails the
                        // upper bound. "0.5" passes.
                        if (v.empty() || *end != '\0' || errno != 0 || !(s > 0 && s <= 1e7))
                            refuse("--seconds", v, "a number of seconds above 0");
                        o.seconds = s;
                    });
        CLI::Option* timestamps =
            monitor->add_flag("--timestamps", o.timestamps,
                              "one packet a line, its arrival time first ('14:03:27.051 '), as hex "
                              "with --hex, else as text with \\r, \\n, \\\\ and \\xHH escapes");
        // The option pointer is kept for the rule below. When --gap is not given, gapMs stays
        // empty; the default that the help names is not filled in here.
        CLI::Option* gap = valueOption(
            *monitor, "--gap", "MS",
            "with --timestamps: a packet ends after MS of quiet (default 20, at least 10 "
            "and 3.5 characters of the line rate)",
            [&o](const std::string& v) {
                o.gapMs = integer(v, 1, 60'000);
                if (!o.gapMs) refuse("--gap", v, "milliseconds 1..60000");
            });
        // The rule can only be set once both options exist. --gap 50 without --timestamps then
        // ends with this message instead of CLI11's own.
        needs(gap, timestamps, "--gap needs --timestamps");
        // A file that fails stops its capture with a message; the monitor goes on and the
        // exit status is 1.
        pathOption(*monitor, "--capture", "write every received byte to FILE, exactly",
                   o.capturePath);
        pathOption(*monitor, "--log",
                   "write a text log of both directions (time, RX/TX, hex, text)", o.logPath);
        monitor->add_flag("--reconnect", o.reconnect,
                          "when the port is lost, wait for the same adapter (or, for a device "
                          "without a serial number, the same path; for a network port, its "
                          "serial server) to come back, open it with the same line settings "
                          "and go on");

        send = app.add_subcommand(
            "send",
            "send TEXT once, or N times: the first at once, then Auto Send with the period MS "
            "(a send every MS div 15 + 1 ticks of 10 ms, as in the window); prints 'TX : n'");
        // The same field as monitor's --hex, but it speaks of the input here and of the output
        // there; the command tells which is meant.
        send->add_flag("--hex", o.hex,
                       "send the bytes the hex digits of TEXT spell, paired in order "
                       "(\"55 AA 01\"); a group that is no pair of hex digits (\"GG\", \"0x\", "
                       "a digit left over at a line's end) is named and nothing is sent "
                       "(exit 2)");
        periodOption(*send, o, "the send period (default 1000)");
        valueOption(*send, "--count", "N", "how many times (default 1)",
                    [&o](const std::string& v) {
                        // Goes through a local optional because o.count is a plain int that holds
                        // the default 1; it is changed only by a value that passed.
                        const auto n = integer(v, 1, 100'000'000);
                        if (!n) refuse("--count", v, "a count of 1 or more");
                        o.count = *n;
                    });
        // Stored by CLI11 directly, without a callback or check of its own; whether the text
        // spells hex bytes under --hex is not looked at during the parse.
        send->add_option("TEXT", o.text, "the text (its UTF-8 bytes)")->required();

        reg = app.add_subcommand("reg",
                                 "the radio's registers, as the register window reaches them: "
                                 "reg read R, reg write R V, reg dump");
        // reg is only a group: it needs exactly one of its own subcommands, and the Command values
        // stand for those, with none for reg itself.
        reg->require_subcommand(1, 1);
        regRead = reg->add_subcommand("read", "read register R; prints the reply as hex");
        hexWord(*regRead, "R", "the register, hexadecimal (e.g. 1A)", o.registerText, "register");
        regWrite = reg->add_subcommand("write", "write value V to register R; prints the reply");
        hexWord(*regWrite, "R", "the register, hexadecimal", o.registerText, "register");
        // R is registered before V, and CLI11 fills positional words in that order: reg write 1A
        // 05 gives registerText "1A" and valueText "05". Swapping the two calls would swap
        // register and value.
        hexWord(*regWrite, "V", "the value, hexadecimal", o.valueText, "value");
        regDump = reg->add_subcommand("dump",
                                      "read registers 0 to 32; prints 33 values ('--' "
                                      "for no answer)");

        txtest = app.add_subcommand("txtest",
                                    "start the transmitter test, the "
                                    "transmit-frequency test, or end it");
        // The step is required, so the Start that txTest begins with does not turn a missing word
        // into a test that runs.
        txtest
            ->add_option_function<std::string>(
                "STEP",
                [&o](const std::string& v) {
                    if (v == "start")
                        o.txTest = TxTestStep::Start;
                    else if (v == "freq")
                        o.txTest = TxTestStep::Freq;
                    else if (v == "end")
                        o.txTest = TxTestStep::End;
                    else
                        throw CLI::ValidationError("unknown txtest step '" + v +
                                                   "': expected start, freq or end");
                },
                "start, freq or end")
            ->required();

        ports = app.add_subcommand(
            "ports",
            "print the port table, a row a port: name, device, by-id path, vendor:product, "
            "product name, serial number and the process holding the device ('-' where "
            "nothing is known)");

        ber = app.add_subcommand(
            "ber",
            "the link error-rate test. --record sends TEXT, scores each echo and ends once N "
            "packets are scored (default 100), printing TX CNT, RX CNT, REC ERR and SUCESS; a "
            "progress line per packet on stderr. --echo sends back what it receives until "
            "interrupted, or until N packets are echoed, and prints ECHOED and DROPPED. The "
            "echoing station echoes once the line has been quiet for 7 receive polls of 50 ms, "
            "or for half the send interval of --period (period/15+1 ticks of 10 ms) when that "
            "is shorter, at least one poll: give it the recording station's --period. It keeps "
            "at most 4096 bytes: on a line that does not go quiet it echoes them as soon as "
            "that many have come, and bytes beyond them in one poll drop the oldest (counted "
            "in DROPPED).");
        // Kept in a variable because two rules refer to it: --echo excludes it and --csv needs it.
        CLI::Option* record = ber->add_flag("--record", o.record, "the recording station");
        // CLI11 refuses the two flags together. That neither was given is checked in
        // parseCliOptions, and echo is kept in the Line just for that; afterwards o.record alone
        // tells the stations apart.
        ber->add_flag("--echo", echo, "the echoing station")->excludes(record);
        // Before --csv: a missing text is named first.
        ber->add_option("TEXT", o.text, "the text of a packet")->required();
        valueOption(*ber, "--packets", "N", "packets to score, or to echo",
                    [&o](const std::string& v) {
                        // Left empty when not given, so no default is filled in here, and a later
                        // reader can tell "no number" from a number.
                        o.packets = integer(v, 1, 100'000'000);
                        if (!o.packets) refuse("--packets", v, "a count of 1 or more");
                    });
        periodOption(*ber, o, "the send period (default 2000)");
        CLI::Option* csv =
            pathOption(*ber, "--csv",
                       "with --record: one row a judged packet: sequence,send_time,reply_time,"
                       "latency_ms,result (ok, lost or changed); the summary adds the latency "
                       "minimum, median, 95th percentile and maximum",
                       o.csvPath);
        needs(csv, record, "--csv needs --record");

        scan = app.add_subcommand(
            "scan",
            "look for a radio on every port (the --port ones when given, else the system's "
            "serial devices), all at once, each with the connect probe; one line per radio "
            "found: port, device, serial, model, version, channel, id, air_rate. Exit 1 when "
            "none was found.");
        scan->add_flag("--json", o.json, "one JSON object per radio, with the keys of read --json");

        batch = app.add_subcommand(
            "batch",
            "program radio after radio on every port at once (the --port ones when given, else "
            "the system's serial devices): wait for a radio to answer, write the profile with "
            "the next ID, read it back, record the outcome in the report, then wait for that "
            "radio to go (port gone, no answer, or another radio answering with another ID). "
            "A port whose adapter is unplugged is opened again when the same adapter comes "
            "back (same serial number, under whatever node; one without a serial number at "
            "the same path). An ID is never handed out twice: it is reserved in the report, on "
            "disk, before it goes to the radio, and a report that holds lines continues after "
            "its highest ID, reserved ones included (those an interrupted run left reserved "
            "are named). One run per report: a second is refused, naming the process that "
            "holds it. SIGINT/SIGTERM finish the radio in progress, then stop. One line per "
            "radio on stdout; on stderr each port's state, and why a port will not open (once "
            "for each cause).");
        CLI::Option* profile =
            pathOption(*batch, "--profile", "the profile FILE to write (required)", o.profilePath);
        CLI::Option* idFrom =
            valueOption(*batch, "--id-from", "NNNNNN", "the first ID to hand out (required)",
                        [&o](const std::string& v) {
                            if (!sixDigits(v)) refuse("--id-from", v, "six digits");
                            o.idFrom = v;
                        });
        // Both options carry the same message, so leaving out either one, or both, reads the same
        // to the user.
        for (CLI::Option* given : {profile, idFrom})
            required(given, "batch needs --profile and --id-from");
        valueOption(*batch, "--count", "N", "stop after N radios programmed",
                    [&o](const std::string& v) {
                        // A field of its own rather than send's count: count starts at 1, while a
                        // batch without --count must show up as having no limit set.
                        o.batchCount = integer(v, 1, 1'000'000);
                        if (!o.batchCount) refuse("--count", v, "a count of 1 or more");
                    });
        pathOption(*batch, "--report",
                   "the CSV report FILE, a plain file (time, port, device, model, version, "
                   "old_id, new_id, channel, air_rate, serial, result, state): a line with state "
                   "reserved before an ID goes to a radio, then one with its outcome (ok, "
                   "failed, verify failed); each on disk before the run goes on",
                   o.reportPath);
    }

    // Combinations of options that CLI11 checks. When one is broken, srdo-cli says what it
    // has always said: CLI11's message for the rule -> srdo-cli's. The help shows the
    // option as before (its description says what it needs), without CLI11's marks.
    std::map<std::string, std::string> saidInstead;

    // Makes opt an error without needed, and has said shown in place of CLI11's wording. Call it
    // after both options have their final names, since the names become part of the key.
    void needs(CLI::Option* opt, CLI::Option* needed, const std::string& said) {
        // Setting option_text replaces the whole generated part after the option's name in the
        // help, so the type name is put back by hand.
        opt->needs(needed)->option_text(opt->get_type_name());
        // The key is made by constructing the very error CLI11 throws for this rule and taking its
        // text, for --gap "--gap requires --timestamps". The wording is thus not copied here and
        // follows the library's.
        saidInstead[CLI::RequiresError(opt->get_name(), needed->get_name()).what()] = said;
    }

    // The counterpart of needs for an option that must be given, with the key taken from
    // RequiredError in the same way.
    void required(CLI::Option* opt, const std::string& said) {
        opt->required()->option_text(opt->get_type_name());
        saidInstead[CLI::RequiredError(opt->get_name()).what()] = said;
    }

    // Shared by send and ber, which write the same field but have different defaults. periodGiven
    // records that the user chose a value, so that parseCliOptions fills in the default only when
    // none was given.
    void periodOption(CLI::App& sub, CliOptions& o, const std::string& what) {
        valueOption(sub, "--period", "MS", what, [&o, this](const std::string& v) {
            // The number is used for the check only; the text is what gets stored. 0 is accepted.
            if (!integer(v, 0, 15'000'000)) refuse("--period", v, "milliseconds 0..15000000");
            o.period = v;
            periodGiven = true;
        });
    }

    static constexpr const char* kFooter =
        "The register and test commands wait for the reply as the register window does; the\n"
        "port is opened at the global line settings. After the word write, --baud and\n"
        "--parity are the radio's new settings; before it they are the PC's.\n"
        "\n"
        "Exit status:\n"
        "  0  done\n"
        "  1  failed: no port, no radio, no answer, the radio refused, or the read-back "
        "differs\n     (the message is on stderr); scan: no radio found; batch: a radio "
        "failed\n"
        "  2  usage error (each option once; only --port may be repeated)\n"
        "  3  interrupted (SIGINT/SIGTERM) before the command finished; what was due is printed.\n"
        "     For monitor, ber --echo and batch without --count an interruption is the normal\n"
        "     end (0).";

    CLI::App app;
    // The subcommand pointers do not own anything: app owns the subcommands, and the pointers are
    // valid as long as the Line lives. The constructor fills in all of them, and parseCliOptions
    // then asks each command whether it was parsed.
    CLI::App* read = nullptr;
    CLI::App* write = nullptr;
    CLI::App* monitor = nullptr;
    CLI::App* send = nullptr;
    CLI::App* reg = nullptr;
    CLI::App* regRead = nullptr;
    CLI::App* regWrite = nullptr;
    CLI::App* regDump = nullptr;
    CLI::App* txtest = nullptr;
    CLI::App* ber = nullptr;
    CLI::App* scan = nullptr;
    CLI::App* batch = nullptr;
    CLI::App* ports = nullptr;
    bool echo = false;
    bool noVerify = false;
    bool periodGiven = false;
    std::string anyBaud;  // --baud's value when it is not in the baud table
};

// A --baud beyond the baud table: monitor and send take any rate in range, the others
// none. The error, or nothing.
std::string checkAnyBaud(const std::string& value, CliOptions& o) {
    // Empty means that --baud was absent or named a table rate, so there is nothing left to judge.
    // Otherwise o.command must already be set, since the answer depends on it.
    if (value.empty()) return {};
    const bool anyRate = o.command == Command::Monitor || o.command == Command::Send;
    const auto rate = integer(value, kAnyBaudMin, kAnyBaudMax);
    // With "230400", monitor stores 230400 and returns no error; read gets "--baud: bad value
    // '230400'" with the table's rates. With "40", which is below kAnyBaudMin, monitor is refused
    // as well, and the message adds the allowed range.
    if (anyRate && rate) {
        o.anyBaud = static_cast<std::uint32_t>(*rate);
        return {};
    }
    std::string error = "--baud: bad value '" + value + "': expected " + baudRateList();
    if (anyRate)
        error += ", or a rate from " + std::to_string(kAnyBaudMin) + " to " +
                 std::to_string(kAnyBaudMax);
    return error;
}

// Asking for help is never a usage error: -h or --help anywhere before "--".
bool asksForHelp(const std::vector<std::string>& args) {
    // Words are compared without regard to their place, so an option's value counts too: --port -h
    // asks for help. After "--" words are plain text, so send -- -h does not.
    for (const std::string& a : args) {
        if (a == "--") return false;
        if (a == "-h" || a == "--help") return true;
    }
    return false;
}

// --version among the global options, before the command word: never a usage error.
bool asksForVersion(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--version") return true;
        // Steps over the value of a global option, so that it is not taken for the command word or
        // for --version. A global option that takes a value must be added here too, or its value
        // would end the search. The form --port=PATH is a single word and needs no step.
        if (a == "--port" || a == "--baud" || a == "--parity" || a == "--language")
            ++i;
        else if (a.rfind("--", 0) != 0)
            return false;
    }
    return false;
}

}  // namespace

// Does not throw CLI11's parse errors: they come back as text in error. When error is not empty,
// the options may be partly filled in and should not be acted on.
ParseResult parseCliOptions(const std::vector<std::string>& args) {
    ParseResult r;
    // Help is looked for before version, so a line with both gives help. Both return before CLI11
    // runs, so other mistakes on the line don't matter, and command stays None.
    if (asksForHelp(args)) {
        r.options.help = true;
        return r;
    }
    if (asksForVersion(args)) {
        r.options.version = true;
        return r;
    }
    // A reference into the result: the callbacks of the Line write straight into what is returned.
    CliOptions& o = r.options;
    Line line(o);
    try {
        // CLI11 takes the words last first.
        line.app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::ParseError& e) {
        r.error = e.what();
        // Errors from the needs and required rules are found here by their exact CLI11 text;
        // others keep the text they came with. The two checks below come after it and win, because
        // a mistyped command explains the failure better: srdo-cli foo names foo, and reg foo
        // names it as an unknown reg command.
        if (const auto ours = line.saidInstead.find(r.error); ours != line.saidInstead.end())
            r.error = ours->second;
        // A word where a command belongs: name it rather than ask for a command.
        if (line.app.get_subcommands().empty() && !line.app.remaining().empty())
            r.error =
                "unknown command '" + line.app.remaining().front() +
                "': expected read, write, monitor, send, reg, txtest, ber, scan, batch or ports";
        else if (line.reg->parsed() && line.reg->get_subcommands().empty() &&
                 !line.reg->remaining().empty())
            r.error = "unknown reg command '" + line.reg->remaining().front() +
                      "': expected read, write or dump";
        return r;
    }
    // A parsed reg subcommand stands for itself here. The order of the rows does not matter, since
    // one command, and within reg one subcommand, is the most that parses.
    const std::pair<CLI::App*, Command> commands[] = {
        {line.read, Command::Read},       {line.write, Command::Write},
        {line.monitor, Command::Monitor}, {line.send, Command::Send},
        {line.regRead, Command::RegRead}, {line.regWrite, Command::RegWrite},
        {line.regDump, Command::RegDump}, {line.txtest, Command::TxTest},
        {line.ber, Command::Ber},         {line.scan, Command::Scan},
        {line.batch, Command::Batch},     {line.ports, Command::Ports}};
    for (const auto& [sub, command] : commands)
        if (sub->parsed()) o.command = command;
    // Has to follow the loop above, which sets o.command. A missing station for ber, tested next,
    // replaces an error found here.
    r.error = checkAnyBaud(line.anyBaud, o);
    // Both is CLI11's "--record excludes --echo"; neither needs an option group, which
    // would move the two flags out of ber's options in --help.
    if (o.command == Command::Ber && !o.record && !line.echo)
        r.error = "ber needs exactly one of --record and --echo";
    o.verify = !line.noVerify;
    // The default depends on the command, so it can't be preset in the options: send gets 1000,
    // ber 2000, and the other commands keep an empty period.
    if (!line.periodGiven && o.command == Command::Send) o.period = "1000";
    if (!line.periodGiven && o.command == Command::Ber) o.period = "2000";
    return r;
}

const char* usageLine() {
    return "Usage: srdo-cli [--port PATH]... [--baud B] [--parity N|O|E] [--language en|zh] "
           "COMMAND [ARGS]";
}

std::string helpText() {
    // Only there to give the Line something to bind to; nothing is parsed into it, and both are
    // dropped once the text is made.
    CliOptions o;
    Line line(o);
    // The All mode writes out each subcommand with its options instead of just listing the names.
    return line.app.help("", CLI::AppFormatMode::All);
}

}  // namespace srdo

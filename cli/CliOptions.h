// The command line of srdo-cli (parsed with CLI11): global options, then one command with
// its own options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serial/LineChoice.h"

namespace srdo {

enum class Command {
    None,
    Read,
    Write,
    Monitor,
    Send,
    RegRead,
    RegWrite,
    RegDump,
    TxTest,
    Ber,
    Scan,
    Batch,
    Ports
};

enum class TxTestStep { Start, Freq, End };

// Fields that a write changes; the others keep what the read found.
struct WriteFields {
    std::optional<int> channel;       // 1..8
    std::optional<std::string> id;    // six digits
    std::optional<int> serialBaud;    // row of the radio's baud list, 0..4
    std::optional<int> serialParity;  // 0 none, 1 odd, 2 even
    std::optional<int> airRate;       // air data rate code, 0..4
};

struct CliOptions {
    // Global options.
    std::vector<std::string> ports;  // --port PATH, in order: COM1, COM2, ...
    std::optional<int> baudIndex;    // --baud: row of the baud table, 0..7
    // --baud beyond the baud table (monitor and send only): any rate the device runs at.
    std::optional<std::uint32_t> anyBaud;
    std::optional<int> parityIndex;  // --parity: 0 none, 1 odd, 2 even
    bool english = true;
    bool help = false;
    bool version = false;  // --version: print the version and stop

    Command command = Command::None;
    WriteFields write;
    bool json = false;              // read, write: one JSON object on stdout
    bool hex = false;               // monitor, send
    std::optional<double> seconds;  // monitor: how long; none runs until a signal
    std::string period;             // send, ber: the send period text in ms
    int count = 1;                  // send: how many times
    std::string text;               // send, ber
    std::string registerText;       // reg read, reg write (hexadecimal, as typed)
    std::string valueText;          // reg write
    TxTestStep txTest = TxTestStep::Start;
    bool record = false;            // ber: recording (true) or echoing station
    std::optional<int> packets;     // ber: packets to score, or to echo
    bool timestamps = false;        // monitor: one packet a line, its arrival time first
    std::optional<int> gapMs;       // monitor: the quiet time that ends a packet
    std::string capturePath;        // monitor: every received byte to this file
    std::string logPath;            // monitor: text log of both directions
    std::string csvPath;            // ber --record: one row a packet
    std::string saveProfilePath;    // read --save-profile
    std::string profilePath;        // write, batch: --profile
    bool verify = true;             // write: read back and compare (--no-verify: not)
    std::string idFrom;             // batch: the first ID, six digits
    std::optional<int> batchCount;  // batch --count
    std::string reportPath;         // batch --report
    bool reconnect = false;         // monitor: wait for a lost port to come back, and go on

    // Line settings for the commands that open the port themselves: given, or 9600-N-1.
    LineChoice line() const {
        return LineChoice(static_cast<std::uint8_t>(baudIndex.value_or(1)),
                          static_cast<std::uint8_t>(parityIndex.value_or(0)));
    }
};

struct ParseResult {
    CliOptions options;
    std::string error;  // not empty: the command line was not understood
};

// args without the program name.
ParseResult parseCliOptions(const std::vector<std::string>& args);

// One line naming the shape of the command line, and the full --help text (CLI11's).
const char* usageLine();
std::string helpText();

// The rates --baud takes beyond the baud table, for monitor and send.
inline constexpr int kAnyBaudMin = 50;
inline constexpr int kAnyBaudMax = 12'000'000;

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;       // the radio or the port said no; message on stderr
inline constexpr int kExitUsage = 2;        // the command line was not understood
inline constexpr int kExitInterrupted = 3;  // SIGINT or SIGTERM before the command finished

}  // namespace srdo

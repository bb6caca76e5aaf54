// srdo-cli's command line in process: the lines it accepts, with what each sets, and the
// lines it refuses, with the reason it gives. (test_cli_usage runs the program for the
// exit status and the usage line.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace srdo {
namespace {

// Hands argument lists straight to parseCliOptions, without starting a process, and checks either
// the options it fills in or the exact reason it gives for refusing. Two tables drive two
// parameterized tests: a row of the first pairs a command line with a callback that inspects the
// result, a row of the second pairs one with the expected message. An empty error string stands
// for success, so the accepting test looks at that before it runs the callback. Rows share no
// state and can be added or moved freely.
struct Accepted {
    const char* name;
    // The words after the program name, already split as a shell would deliver them: "55 AA 01" is
    // one element here, not three.
    std::vector<std::string> args;
    // Looks just at the fields its row is about. A field it leaves out could hold anything and the
    // row would still pass, so a new default needs a check of its own.
    std::function<void(const CliOptions&)> check;
};

// gtest finds this overload through the argument's namespace when it prints a parameter. Without
// it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const Accepted& c, std::ostream* os) {
    *os << c.name;
}

// Needs no set-up of its own; TEST_P wants a fixture type that carries the parameter, and the name
// keeps these rows apart from the refused ones.
class CliAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(CliAccepted, ParsesIntoTheOptions) {
    const Accepted& c = GetParam();
    // The expectations sit in lambdas in the table, so a failure points at a table line; the trace
    // adds the row being run.
    SCOPED_TRACE(c.name);
    const ParseResult r = parseCliOptions(c.args);
    // ASSERT, not EXPECT: after a refused line the callback would add a string of mismatched
    // fields, while this comparison already prints the parser's own message.
    ASSERT_EQ(r.error, "");
    c.check(r.options);
}

// Fields such as baudIndex test false while their option was not given, so a row can tell "not
// given" from a value. Baud rows count from 0 in the order the --baud refusal lists the rates:
// 19200 is 0, 9600 is 1, 4800 is 2, 2400 is 3, 1200 is 4, and so on to 115200 at 7. Parity rows
// follow N, O, E as 0, 1, 2.
const Accepted kAccepted[] = {
    {"ReadWithDefaults",
     {"read"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Read);
         EXPECT_TRUE(o.ports.empty());
         EXPECT_FALSE(o.baudIndex);
         EXPECT_FALSE(o.parityIndex);
         // Neither index was set, yet line() still gives a complete setting: its defaults are
         // filled in when it is asked, not stored in the options.
         EXPECT_EQ(o.line().baudRow(), 1);  // 9600
         EXPECT_EQ(o.line().parityRow(), 0);
         EXPECT_TRUE(o.english);
         EXPECT_FALSE(o.help);
     }},
    {"PortsInOrder",
     {"--port", "/dev/ttyUSB0", "--port=/dev/ttyACM1", "read"},
     [](const CliOptions& o) {
         // Both spellings, "--port X" and "--port=X", land in one list in the order given. The
         // extra parentheses are needed because the preprocessor would take the comma inside the
         // braces as a macro argument separator.
         EXPECT_EQ(o.ports, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyACM1"}));
     }},
    {"EveryBaudRow",
     {"--baud", "115200", "read"},
     [](const CliOptions& o) { EXPECT_EQ(o.baudIndex, 7); }},
    {"BaudWithEquals",
     {"--baud=1200", "--parity=e", "read"},
     [](const CliOptions& o) {
         // 1200 is the fifth rate in the list, so index 4; the lower-case e counts as E, index 2.
         EXPECT_EQ(o.baudIndex, 4);
         EXPECT_EQ(o.parityIndex, 2);
     }},
    {"MonitorAtARateBeyondTheTable",
     {"--baud", "921600", "monitor"},
     [](const CliOptions& o) {
         // 921600 is not among the eight table rates, so for monitor it is kept as a plain number
         // and no row is set.
         EXPECT_EQ(o.anyBaud, 921600u);
         EXPECT_FALSE(o.baudIndex);
         // With no row to give, line() falls back to row 1, which is 9600. Code that opens the
         // port therefore can't learn the requested rate from line() alone; anyBaud holds it.
         EXPECT_EQ(o.line().baudRow(), 1);
     }},
    {"SendAtAnyRate",
     {"--baud", "250000", "--parity", "E", "send", "x"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.anyBaud, 250000u);
         // Parity has no free form: it goes to its row even when the rate beside it is outside the
         // table.
         EXPECT_EQ(o.parityIndex, 2);
     }},
    {"TableRateIsARow",
     {"--baud", "115200", "monitor"},
     [](const CliOptions& o) {
         // Monitor takes table rates and free ones, but a rate found in the table sets just the
         // row, so the two fields are not both filled for one rate.
         EXPECT_EQ(o.baudIndex, 7);
         EXPECT_FALSE(o.anyBaud);
     }},
    {"ParityLowerCase",
     {"--parity", "o", "read"},
     [](const CliOptions& o) { EXPECT_EQ(o.parityIndex, 1); }},
    {"Chinese", {"--language", "zh", "read"}, [](const CliOptions& o) { EXPECT_FALSE(o.english); }},
    {"WriteEveryField",
     {"write", "--channel", "3", "--id", "000042", "--radio-baud", "4800", "--radio-parity", "O",
      "--air-rate", "4"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Write);
         EXPECT_EQ(o.write.channel, 3);
         // The ID stays text, which keeps its leading zeros; as a number it would shrink to 42 and
         // lose the six-digit form.
         EXPECT_EQ(o.write.id, "000042");
         // The radio's rates share the PC's row numbers, so 4800 is row 2 on either side.
         EXPECT_EQ(o.write.serialBaud, 2);
         EXPECT_EQ(o.write.serialParity, 1);
         // A code, not a rate; 4 is the highest one accepted, and AirRateAbove4 in the other table
         // checks that 5 is refused.
         EXPECT_EQ(o.write.airRate, 4);
     }},
    {"WriteBaudAndParityAreTheRadios",
     {"--baud", "4800", "write", "--baud", "2400", "--parity", "E"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.baudIndex, 2);  // the PC's, before the word write
         EXPECT_FALSE(o.parityIndex);
         // After the word write the same two spellings fill the radio's fields: 2400 is row 3 and
         // E is row 2. The PC's parity above stays unset because the line gave none before the
         // command.
         EXPECT_EQ(o.write.serialBaud, 3);
         EXPECT_EQ(o.write.serialParity, 2);
     }},
    {"WriteNothingChanged",
     {"write"},
     [](const CliOptions& o) {
         // One field being set is enough to make this true and fail the row. A bare write still
         // parses; that it changes nothing is not an error at this level.
         EXPECT_FALSE(o.write.channel || o.write.id || o.write.serialBaud || o.write.serialParity ||
                      o.write.airRate);
     }},
    {"MonitorHexForSeconds",
     {"monitor", "--hex", "--seconds", "2.5"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Monitor);
         EXPECT_TRUE(o.hex);
         // 2.5 has an exact binary form, so plain equality is sound here.
         EXPECT_EQ(o.seconds, 2.5);
     }},
    {"MonitorUntilSignal",
     {"monitor"},
     [](const CliOptions& o) {
         // An unset value, not 0, means no time limit; 0 is refused as a value (SecondsZero).
         EXPECT_FALSE(o.seconds);
         EXPECT_FALSE(o.reconnect);
     }},
    {"MonitorReconnect",
     {"monitor", "--reconnect"},
     [](const CliOptions& o) { EXPECT_TRUE(o.reconnect); }},
    {"Ports",
     {"--port", "/dev/pts/3", "ports"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Ports);
         EXPECT_EQ(o.ports, std::vector<std::string>{"/dev/pts/3"});
     }},
    {"SendDefaults",
     {"send", "hello"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Send);
         EXPECT_EQ(o.text, "hello");
         EXPECT_EQ(o.count, 1);
         // The period is held as text. The default depends on the command: send fills in 1000
         // here, ber fills in 2000 (BerRecord).
         EXPECT_EQ(o.period, "1000");
         EXPECT_FALSE(o.hex);
     }},
    {"SendHexRepeated",
     {"send", "--hex", "--count", "5", "--period", "500", "55 AA 01"},
     [](const CliOptions& o) {
         EXPECT_TRUE(o.hex);
         EXPECT_EQ(o.count, 5);
         EXPECT_EQ(o.period, "500");
         // The hex text is passed on as typed, spaces included, with --hex only setting a flag
         // beside it.
         EXPECT_EQ(o.text, "55 AA 01");
     }},
    {"SendTextWithADash",
     {"send", "--", "-x"},
     [](const CliOptions& o) { EXPECT_EQ(o.text, "-x"); }},
    {"RegRead",
     {"reg", "read", "1A"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::RegRead);
         // Register and value keep the letter case they were typed in, "1A" here and "1a" in
         // RegWrite, so turning them into numbers is left to later code.
         EXPECT_EQ(o.registerText, "1A");
     }},
    {"RegWrite",
     {"reg", "write", "1a", "f"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::RegWrite);
         EXPECT_EQ(o.registerText, "1a");
         EXPECT_EQ(o.valueText, "f");
     }},
    {"RegDump",
     {"reg", "dump"},
     [](const CliOptions& o) { EXPECT_EQ(o.command, Command::RegDump); }},
    {"TxTestSteps",
     {"txtest", "freq"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::TxTest);
         EXPECT_EQ(o.txTest, TxTestStep::Freq);
     }},
    {"BerRecord",
     {"ber", "--record", "--packets", "10", "hi"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Ber);
         EXPECT_TRUE(o.record);
         EXPECT_EQ(o.packets, 10);
         EXPECT_EQ(o.period, "2000");
         EXPECT_EQ(o.text, "hi");
     }},
    {"BerEcho",
     {"ber", "--echo", "--period", "100", "hi"},
     [](const CliOptions& o) {
         // There is no separate echo field to look at here: the role shows as record being false,
         // which is why the parser has to insist on one of the two options.
         EXPECT_FALSE(o.record);
         EXPECT_FALSE(o.packets);
         EXPECT_EQ(o.period, "100");
     }},
    {"MonitorPacketsAndCapture",
     {"monitor", "--hex", "--timestamps", "--gap", "30", "--capture", "rx.bin", "--log", "rx.log"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Monitor);
         EXPECT_TRUE(o.timestamps);
         // Taken because --timestamps stands on the same line; without it the gap is refused
         // (GapWithoutTimestamps).
         EXPECT_EQ(o.gapMs, 30);
         EXPECT_EQ(o.capturePath, "rx.bin");
         EXPECT_EQ(o.logPath, "rx.log");
     }},
    {"BerRecordToCsv",
     {"ber", "--record", "--csv", "link.csv", "hi"},
     [](const CliOptions& o) { EXPECT_EQ(o.csvPath, "link.csv"); }},
    {"VersionAmongTheGlobals",
     {"--port", "/dev/null", "--version", "read"},
     [](const CliOptions& o) { EXPECT_TRUE(o.version); }},
    {"WriteProfileNoVerify",
     {"write", "--profile", "p.json", "--no-verify", "--channel", "2"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Write);
         EXPECT_EQ(o.profilePath, "p.json");
         EXPECT_FALSE(o.verify);
         // The profile's path and the field given beside it are both kept. No p.json is made for
         // this row, so parsing has to work from the path alone, without the file.
         EXPECT_EQ(o.write.channel, 2);
     }},
    {"WriteVerifiesByDefault", {"write"}, [](const CliOptions& o) { EXPECT_TRUE(o.verify); }},
    {"ScanJson",
     {"--port", "/dev/a", "--port", "/dev/b", "scan", "--json"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Scan);
         EXPECT_TRUE(o.json);
         EXPECT_EQ(o.ports, (std::vector<std::string>{"/dev/a", "/dev/b"}));
     }},
    {"Batch",
     {"batch", "--profile", "p.json", "--id-from", "000100", "--count", "3", "--report", "r.csv"},
     [](const CliOptions& o) {
         EXPECT_EQ(o.command, Command::Batch);
         EXPECT_EQ(o.profilePath, "p.json");
         EXPECT_EQ(o.idFrom, "000100");
         // The same spelling --count fills batchCount here but count for send, so reading the
         // wrong one of the two would give that field's default.
         EXPECT_EQ(o.batchCount, 3);
         EXPECT_EQ(o.reportPath, "r.csv");
     }},
    {"HelpAlone", {"--help"}, [](const CliOptions& o) { EXPECT_TRUE(o.help); }},
    {"HelpAfterACommand",
     {"--port", "/dev/null", "write", "--help"},
     [](const CliOptions& o) { EXPECT_TRUE(o.help); }},
    {"HelpBeatsAnError", {"-h", "frobnicate"}, [](const CliOptions& o) { EXPECT_TRUE(o.help); }},
};

// The row's name ends the test name, as in Lines/CliAccepted.ParsesIntoTheOptions/Ports. gtest
// wants such names unique within the suite and made of letters and digits, so a row name can hold
// no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Lines, CliAccepted, ::testing::ValuesIn(kAccepted),
                         [](const auto& p) { return std::string(p.param.name); });

// A line that must fail, with the full message. The text is compared whole, so rewording a message
// in the parser means changing its rows here.
struct Refused {
    const char* name;
    std::vector<std::string> args;
    const char* error;
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.name;
}

class CliRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(CliRefused, GivesTheReason) {
    SCOPED_TRACE(GetParam().name);
    // Just the reason is compared; what the options hold after a refusal is left open, and callers
    // shouldn't read them then.
    EXPECT_EQ(parseCliOptions(GetParam().args).error, GetParam().error);
}

// The rates a --baud message lists depend on the command: read and ber offer the eight table
// rates, monitor and send add "or a rate from 50 to 12000000" for a number out of range, and write
// offers the radio's five. A missing or conflicting option is therefore named ahead of a bad
// --baud. For ber the order is TEXT, then --csv without --record, then the missing role, then the
// baud.
const Refused kRefused[] = {
    {"NoCommand", {}, "A subcommand is required"},
    {"UnknownCommand",
     {"frobnicate"},
     "unknown command 'frobnicate': expected read, write, monitor, send, reg, txtest, ber, scan, "
     "batch or ports"},
    {"UnknownGlobalOption",
     {"--verbose", "read"},
     "The following argument was not expected: --verbose"},
    {"PortWithoutPath", {"--port"}, "--port: 1 required PATH missing"},
    {"PortEmpty", {"--port", "", "read"}, "--port: needs a device path"},
    {"BaudNotInTable",
     {"--baud", "1234", "read"},
     "--baud: bad value '1234': expected 19200, 9600, 4800, 2400, 1200, 38400, 57600 or 115200"},
    {"BaudBeyondTheTableForRead",
     {"--baud", "230400", "read"},
     "--baud: bad value '230400': expected 19200, 9600, 4800, 2400, 1200, 38400, 57600 or 115200"},
    {"BaudBeyondTheTableForBer",
     {"--baud", "460800", "ber", "--echo", "x"},
     "--baud: bad value '460800': expected 19200, 9600, 4800, 2400, 1200, 38400, 57600 or 115200"},
    {"BaudAboveAnyRate",
     {"--baud", "20000000", "monitor"},
     "--baud: bad value '20000000': expected 19200, 9600, 4800, 2400, 1200, 38400, 57600 or "
     "115200, or a rate from 50 to 12000000"},
    {"BaudBelowAnyRate",
     {"--baud", "49", "send", "x"},
     "--baud: bad value '49': expected 19200, 9600, 4800, 2400, 1200, 38400, 57600 or "
     "115200, or a rate from 50 to 12000000"},
    {"BaudNotANumber",
     {"--baud", "fast", "monitor"},
     "--baud: bad value 'fast': expected 19200, 9600, 4800, 2400, 1200, 38400, 57600 or 115200"},
    {"ParityUnknown", {"--parity", "X", "read"}, "--parity: bad value 'X': expected N, O or E"},
    {"LanguageUnknown",
     {"--language", "fr", "read"},
     "--language: bad value 'fr': expected en or zh"},
    {"ReadExtraWord", {"read", "now"}, "The following argument was not expected: now"},
    {"ReadUnknownOption", {"read", "--fast"}, "The following argument was not expected: --fast"},
    {"ChannelAbove8",
     {"write", "--channel", "9"},
     "--channel: bad value '9': expected a channel 1..8"},
    {"ChannelZero",
     {"write", "--channel", "0"},
     "--channel: bad value '0': expected a channel 1..8"},
    {"ChannelNotNumber",
     {"write", "--channel", "2x"},
     "--channel: bad value '2x': expected a channel 1..8"},
    {"IdFiveDigits", {"write", "--id", "12345"}, "--id: bad value '12345': expected six digits"},
    {"IdSevenDigits",
     {"write", "--id", "1234567"},
     "--id: bad value '1234567': expected six digits"},
    {"IdLetter", {"write", "--id", "12a456"}, "--id: bad value '12a456': expected six digits"},
    {"RadioBaudOnlyOnPc",
     {"write", "--radio-baud", "38400"},
     "--radio-baud: bad value '38400': expected 19200, 9600, 4800, 2400 or 1200"},
    {"RadioBaudAliasChecked",
     {"write", "--baud", "115200"},
     "--baud: bad value '115200': expected 19200, 9600, 4800, 2400 or 1200"},
    {"RadioParityUnknown",
     {"write", "--radio-parity", "M"},
     "--radio-parity: bad value 'M': expected N, O or E"},
    {"AirRateAbove4",
     {"write", "--air-rate", "5"},
     "--air-rate: bad value '5': expected an air rate code 0..4"},
    {"WriteValueMissing", {"write", "--id"}, "--id: 1 required DDDDDD missing"},
    {"SecondsZero",
     {"monitor", "--seconds", "0"},
     "--seconds: bad value '0': expected a number of seconds above 0"},
    {"SecondsText",
     {"monitor", "--seconds", "soon"},
     "--seconds: bad value 'soon': expected a number of seconds above 0"},
    {"SendWithoutText", {"send"}, "TEXT is required"},
    {"SendTwoTexts", {"send", "a", "b"}, "The following argument was not expected: b"},
    {"CountZero",
     {"send", "--count", "0", "x"},
     "--count: bad value '0': expected a count of 1 or more"},
    {"PeriodNegative",
     {"send", "--period", "-5", "x"},
     "--period: bad value '-5': expected milliseconds 0..15000000"},
    {"HexWithValue", {"send", "--hex=yes", "x"}, "hex was given a disallowed flag override"},
    {"RegAlone", {"reg"}, "A subcommand is required"},
    {"RegReadNoRegister", {"reg", "read"}, "R is required"},
    {"RegisterThreeDigits",
     {"reg", "read", "1FF"},
     "bad register '1FF': expected one or two hexadecimal digits"},
    {"RegisterNotHex",
     {"reg", "read", "G1"},
     "bad register 'G1': expected one or two hexadecimal digits"},
    {"RegWriteNoValue", {"reg", "write", "01"}, "V is required"},
    {"ValueNotHex",
     {"reg", "write", "01", "zz"},
     "bad value 'zz': expected one or two hexadecimal digits"},
    {"RegUnknown",
     {"reg", "peek", "01"},
     "unknown reg command 'peek': expected read, write or dump"},
    {"TxTestUnknownStep",
     {"txtest", "go"},
     "unknown txtest step 'go': expected start, freq or end"},
    {"BerNoRole", {"ber", "hello"}, "ber needs exactly one of --record and --echo"},
    {"BerBothRoles", {"ber", "--record", "--echo", "hello"}, "--record excludes --echo"},
    {"BerNoText", {"ber", "--echo"}, "TEXT is required"},
    {"BerPacketsZero",
     {"ber", "--record", "--packets", "0", "hello"},
     "--packets: bad value '0': expected a count of 1 or more"},
    {"GapWithoutTimestamps", {"monitor", "--gap", "30"}, "--gap needs --timestamps"},
    {"GapZero",
     {"monitor", "--timestamps", "--gap", "0"},
     "--gap: bad value '0': expected milliseconds 1..60000"},
    {"GapText",
     {"monitor", "--timestamps", "--gap", "fast"},
     "--gap: bad value 'fast': expected milliseconds 1..60000"},
    {"CaptureWithoutFile", {"monitor", "--capture"}, "--capture: 1 required FILE missing"},
    {"CaptureEmpty", {"monitor", "--capture", ""}, "--capture: bad value '': expected a file name"},
    {"LogEmpty", {"monitor", "--log="}, "--log: 1 required FILE missing"},
    {"CsvOnEcho", {"ber", "--echo", "--csv", "x.csv", "hello"}, "--csv needs --record"},
    {"BatchWithoutProfile",
     {"batch", "--id-from", "000100"},
     "batch needs --profile and --id-from"},
    {"BatchWithoutFirstId",
     {"batch", "--profile", "p.json"},
     "batch needs --profile and --id-from"},
    {"BatchAlone", {"batch"}, "batch needs --profile and --id-from"},
    // Where a line breaks two rules, the one named stays the same.
    {"CsvWithoutRole", {"ber", "--csv", "x.csv", "hello"}, "--csv needs --record"},
    {"TextBeforeCsv", {"ber", "--echo", "--csv", "x.csv"}, "TEXT is required"},
    {"RoleBeforeBaud",
     {"--baud", "230400", "ber", "hello"},
     "ber needs exactly one of --record and --echo"},
    {"BatchBeforeBaud", {"--baud", "230400", "batch"}, "batch needs --profile and --id-from"},
    {"GapBeforeBaud", {"--baud", "20000000", "monitor", "--gap", "30"}, "--gap needs --timestamps"},
    {"BatchIdNotSixDigits",
     {"batch", "--profile", "p.json", "--id-from", "12345"},
     "--id-from: bad value '12345': expected six digits"},
    {"BatchCountZero",
     {"batch", "--profile", "p.json", "--id-from", "000100", "--count", "0"},
     "--count: bad value '0': expected a count of 1 or more"},
    {"SaveProfileEmpty",
     {"read", "--save-profile", ""},
     "--save-profile: bad value '': expected a file name"},
    // An option given twice is refused, naming it, rather than one value winning unseen;
    // options that set the same field count as one.
    {"IdTwice", {"write", "--id", "000042", "--id", "000043"}, "--id: given twice"},
    {"IdTwiceSameValue", {"write", "--id", "000042", "--id", "000042"}, "--id: given twice"},
    {"ChannelTwice", {"write", "--channel", "1", "--channel", "2"}, "--channel: given twice"},
    {"RadioBaudAndBaudAfterWrite",
     {"write", "--radio-baud", "9600", "--baud", "4800"},
     "--baud: given twice"},
    // Once the last --baud won unseen; now two are refused, also beyond the baud table.
    {"BaudTwiceBeyondTheTable",
     {"--baud", "460800", "--baud", "4800", "send", "x"},
     "--baud: given twice"},
    {"GlobalBaudTwice", {"--baud", "9600", "--baud", "4800", "read"}, "--baud: given twice"},
    {"LanguageTwice", {"--language", "en", "--language", "zh", "read"}, "--language: given twice"},
    {"PeriodTwice", {"send", "--period", "100", "--period", "200", "x"}, "--period: given twice"},
    {"ProfileTwice",
     {"write", "--profile", "a.json", "--profile", "b.json"},
     "--profile: given twice"},
};

// The prefix Lines can be used twice because the fixture's name follows it in the full test name.
INSTANTIATE_TEST_SUITE_P(Lines, CliRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace srdo

// srdo-cli's command line: what it refuses (status 2 with a usage line) and its help.
#include <gtest/gtest.h>

#include <regex>

#include "CliChild.h"
#include "cli/CliOptions.h"

namespace srdo {
namespace {

using namespace clitest;

// name becomes the end of the test's name, so GoogleTest needs it unique in the list and made of
// letters, digits and underscores. args is the command line as typed after the program's name; an
// empty list, as in NoCommand, runs the program bare.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

// Holds no state of its own. Both TEST_P bodies below run for every listed case, so a line added
// to the list is checked for its status and for its whole message.
class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, RefusedWithStatus2AndAUsageLine) {
    const CliRun r = runCli(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: srdo-cli"), std::string::npos) << r.err;
    // The complaint belongs on stderr: a caller that reads stdout must get nothing from a refused
    // line.
    EXPECT_EQ(r.out, "");
}

// A few lines of each kind as the program meets them; test_cli_options has every refused
// line in process, with its reason.
INSTANTIATE_TEST_SUITE_P(
    BadInput, CliUsage,
    ::testing::Values(UsageCase{"NoCommand", {}}, UsageCase{"UnknownCommand", {"frobnicate"}},
                      UsageCase{"PortWithoutPath", {"--port"}},
                      UsageCase{"BaudNotInTable", {"--baud", "1234", "read"}},
                      UsageCase{"RadioBaudOnlyOnPc", {"write", "--radio-baud", "38400"}},
                      UsageCase{"HexWithValue", {"send", "--hex=yes", "x"}},
                      UsageCase{"RegisterNotHex", {"reg", "read", "G1"}},
                      UsageCase{"BerBothRoles", {"ber", "--record", "--echo", "hello"}},
                      UsageCase{"BerNoRole", {"ber", "hello"}},
                      UsageCase{"GapWithoutTimestamps", {"monitor", "--gap", "30"}},
                      UsageCase{"CsvWithoutRecord", {"ber", "--echo", "--csv", "x.csv", "hi"}},
                      UsageCase{"BatchWithoutFirstId", {"batch", "--profile", "p.json"}},
                      UsageCase{"IdTwice", {"write", "--id", "000042", "--id", "000043"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_P(CliUsage, SaysWhyAndPointsToHelp) {
    const CliRun r = runCli(GetParam().args);
    // The reason comes from parsing the same arguments in process, so a reworded reason needs no
    // change here. Full equality then holds the layout: the reason, the usage line and the pointer
    // to help, with nothing before, between or after them.
    const std::string why = parseCliOptions(GetParam().args).error;
    EXPECT_EQ(r.err, "srdo-cli: " + why + "\n" + usageLine() +
                         "\nRun with --help for more information.\n");
}

TEST(CliHelp, HelpDocumentsCommandsAndExitStatusAnywhereOnTheLine) {
    // The second line puts --help behind an option and a command, and it must still win over
    // running them.
    for (const auto& args :
         {std::vector<std::string>{"--help"}, {"--port", "/dev/null", "write", "--help"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 0);
        for (const char* word :
             {"read", "write", "monitor", "send", "reg dump", "txtest", "ber", "Exit status"})
            EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

TEST(CliHelp, VersionPrintsNameAndVersionWhateverFollows) {
    // The flag stands alone, last and first in turn, so neither a port before it nor a command
    // after it may change the answer.
    for (const auto& args : {std::vector<std::string>{"--version"},
                             {"--port", "/dev/null", "--version"},
                             {"--version", "read"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // regex_match must fit the whole output: "srdo-cli 1.2.3" with its newline passes, while
        // two numbers, a suffix or a second line fails.
        EXPECT_TRUE(std::regex_match(r.out, std::regex("srdo-cli [0-9]+\\.[0-9]+\\.[0-9]+\n")))
            << r.out;
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
}  // namespace srdo

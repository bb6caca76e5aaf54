// srdo-cli's command line: what it refuses (status 2 with a usage line) and its help.
#include <gtest/gtest.h>

#include "CliChild.h"

namespace srdo {
namespace {

using namespace clitest;

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, RefusedWithStatus2AndAUsageLine) {
    const CliRun r = runCli(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: srdo-cli"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, CliUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {}}, UsageCase{"UnknownCommand", {"frobnicate"}},
        UsageCase{"UnknownGlobalOption", {"--verbose", "read"}},
        UsageCase{"PortWithoutPath", {"--port"}}, UsageCase{"PortEmpty", {"--port", "", "read"}},
        UsageCase{"BaudNotInTable", {"--baud", "1234", "read"}},
        UsageCase{"ParityUnknown", {"--parity", "X", "read"}},
        UsageCase{"LanguageUnknown", {"--language", "fr", "read"}},
        UsageCase{"ReadExtraWord", {"read", "now"}},
        UsageCase{"ChannelAbove8", {"write", "--channel", "9"}},
        UsageCase{"ChannelZero", {"write", "--channel", "0"}},
        UsageCase{"ChannelNotNumber", {"write", "--channel", "2x"}},
        UsageCase{"IdFiveDigits", {"write", "--id", "12345"}},
        UsageCase{"IdSevenDigits", {"write", "--id", "1234567"}},
        UsageCase{"IdLetter", {"write", "--id", "12a456"}},
        UsageCase{"RadioBaudOnlyOnPc", {"write", "--radio-baud", "38400"}},
        UsageCase{"RadioBaudAliasChecked", {"write", "--baud", "115200"}},
        UsageCase{"RadioParityUnknown", {"write", "--radio-parity", "M"}},
        UsageCase{"AirRateAbove4", {"write", "--air-rate", "5"}},
        UsageCase{"WriteValueMissing", {"write", "--id"}},
        UsageCase{"SecondsZero", {"monitor", "--seconds", "0"}},
        UsageCase{"SecondsText", {"monitor", "--seconds", "soon"}},
        UsageCase{"SendWithoutText", {"send"}}, UsageCase{"SendTwoTexts", {"send", "a", "b"}},
        UsageCase{"CountZero", {"send", "--count", "0", "x"}},
        UsageCase{"PeriodNegative", {"send", "--period", "-5", "x"}},
        UsageCase{"HexWithValue", {"send", "--hex=yes", "x"}}, UsageCase{"RegAlone", {"reg"}},
        UsageCase{"RegReadNoRegister", {"reg", "read"}},
        UsageCase{"RegisterThreeDigits", {"reg", "read", "1FF"}},
        UsageCase{"RegisterNotHex", {"reg", "read", "G1"}},
        UsageCase{"RegWriteNoValue", {"reg", "write", "01"}},
        UsageCase{"ValueNotHex", {"reg", "write", "01", "zz"}},
        UsageCase{"RegUnknown", {"reg", "peek", "01"}},
        UsageCase{"TxTestUnknownStep", {"txtest", "go"}}, UsageCase{"BerNoRole", {"ber", "hello"}},
        UsageCase{"BerBothRoles", {"ber", "--record", "--echo", "hello"}},
        UsageCase{"BerNoText", {"ber", "--echo"}},
        UsageCase{"BerPacketsZero", {"ber", "--record", "--packets", "0", "hello"}},
        UsageCase{"GapWithoutTimestamps", {"monitor", "--gap", "30"}},
        UsageCase{"GapZero", {"monitor", "--timestamps", "--gap", "0"}},
        UsageCase{"GapText", {"monitor", "--timestamps", "--gap", "fast"}},
        UsageCase{"TimestampsWithValue", {"monitor", "--timestamps=yes"}},
        UsageCase{"CaptureWithoutFile", {"monitor", "--capture"}},
        UsageCase{"CaptureEmpty", {"monitor", "--capture", ""}},
        UsageCase{"LogEmpty", {"monitor", "--log="}},
        UsageCase{"CsvOnEcho", {"ber", "--echo", "--csv", "x.csv", "hello"}},
        UsageCase{"CsvWithoutFile", {"ber", "--record", "hello", "--csv"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CliHelp, HelpDocumentsCommandsAndExitStatusAnywhereOnTheLine) {
    for (const auto& args :
         {std::vector<std::string>{"--help"}, {"--port", "/dev/null", "write", "--help"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, 0);
        for (const char* word :
             {"read", "write", "monitor", "send", "reg dump", "txtest", "ber", "Exit status"})
            EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace srdo

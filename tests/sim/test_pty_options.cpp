/*
 * Checks how radio-sim's command line becomes a SimOptions value or a refusal with a message. The
 * tests go through parse(), whose result is empty on refusal. They cover values that land in the
 * radio or air-link fields, help and version requests that win over other checks, and a table of
 * bad lines with the text each error must hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimHostOptions.h"

namespace srdo {
namespace {

std::optional<SimOptions> parse(std::vector<std::string> args, std::string* error = nullptr) {
    std::string e;
    auto o = parseSimOptions(args, e);
    // The message is handed out on success too; callers that pass no pointer drop it.
    if (error) *error = e;
    return o;
}

TEST(RadioSimOptions, RadioValuesAreTaken) {
    const auto o = parse({"--model", "16", "--firmware", "0x2A", "--channel", "8", "--id", "090123",
                          "--air-rate", "4", "--baud", "1200", "--parity", "O", "--delay", "40",
                          "--fault", "bad-checksum"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->radio.modelCode, 16);
    EXPECT_EQ(o->radio.firmware, 0x2A);
    EXPECT_EQ(o->radio.channel, 8);
    // The id is read as digits, two to a byte: 090123 gives 0x09, 0x01, 0x23, with the leading
    // zero kept.
    EXPECT_EQ(o->radio.id, (std::array<std::uint8_t, 3>{0x09, 0x01, 0x23}));
    EXPECT_EQ(o->radio.airRate, 4);
    EXPECT_EQ(o->radio.baudIndex, 4);
    EXPECT_EQ(o->radio.parity, Parity::Odd);
    EXPECT_EQ(o->radio.replyDelayMs, 40);
    EXPECT_EQ(o->radio.fault, RadioFault::BadChecksum);
    // This is on without any option asking for it: on a pty, only the odd bit of the parity
    // settings can be seen.
    EXPECT_TRUE(o->radio.matchOddBitOnly);
    EXPECT_FALSE(o->airLink());
}

TEST(RadioSimOptions, TwoLinksMakeTheAirLink) {
    const auto o = parse({"--link", "/tmp/a", "--link", "/tmp/b", "--loss", "0.25", "--corrupt",
                          "1", "--air-delay", "15", "--seed", "99"});
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->airLink());
    EXPECT_DOUBLE_EQ(o->air.loss, 0.25);
    EXPECT_DOUBLE_EQ(o->air.corrupt, 1.0);
    EXPECT_EQ(o->air.airDelayMs, 15);
    EXPECT_EQ(o->air.seed, 99u);
    // The --name=value form works as well. Index 3 is 2400 and 4 is 1200, counting the rates in
    // the usage text from 0 at 19200.
    EXPECT_EQ(parse({"--baud=2400"})->radio.baudIndex, 3);
}

TEST(RadioSimOptions, HelpAndVersionSkipTheOtherChecks) {
    // The table below refuses --loss without two --link options, so these lines pass only because
    // that check is skipped, whether the request stands before or after it.
    const auto version = parse({"--version", "--loss", "0.5"});
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->version);
    const auto help = parse({"--loss", "0.5", "--help"});
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);
}

struct BadCase {
    std::vector<std::string> args;
    const char* mentions;  // the error names the culprit
};

class RadioSimBadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(RadioSimBadOptions, AreRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(parse(GetParam().args, &error));
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

// The bad values include trailing characters (1x), an empty text, a missing value, and nan, which
// compares false with both bounds and so slips past a plain test for too small or too large. Other
// rows combine options that are valid elsewhere, such as radio options together with two links.
INSTANTIATE_TEST_SUITE_P(
    Table, RadioSimBadOptions,
    ::testing::Values(BadCase{{"--baud", "300"}, "--baud"}, BadCase{{"--baud", "38400"}, "--baud"},
                      BadCase{{"--model", "256"}, "--model"}, BadCase{{"--model", "-1"}, "--model"},
                      BadCase{{"--channel", "1x"}, "--channel"},
                      BadCase{{"--firmware", ""}, "--firmware"}, BadCase{{"--id", "12345"}, "--id"},
                      BadCase{{"--id", "12a456"}, "--id"}, BadCase{{"--parity", "X"}, "--parity"},
                      BadCase{{"--fault", "loud"}, "--fault"},
                      BadCase{{"--delay", "99999"}, "--delay"}, BadCase{{"--model"}, "--model"},
                      BadCase{{"stray"}, "stray"}, BadCase{{"--nope", "1"}, "--nope"},
                      BadCase{{"--loss", "0.5"}, "two --link"},
                      BadCase{{"--link", "a", "--link", "b", "--loss", "1.5"}, "--loss"},
                      BadCase{{"--link", "a", "--link", "b", "--corrupt", "nan"}, "--corrupt"},
                      BadCase{{"--link", "a", "--link", "b", "--link", "c"}, "at most two"},
                      BadCase{{"--link", "a", "--link", "a"}, "differ"},
                      BadCase{{"--link", "a", "--link", "b", "--baud", "1200"}, "radio options"}));

TEST(RadioSimOptions, HelpIsAskedForAndNamesEveryOption) {
    for (const char* ask : {"--help", "-h"}) {
        const auto o = parse({"--baud", "1200", ask});
        ASSERT_TRUE(o) << ask;
        EXPECT_TRUE(o->help);
    }
    // Renaming an option or its placeholder in the usage text means changing this list too.
    const std::string help = simUsage();
    for (const char* word :
         {"Usage: radio-sim", "--model N", "--firmware 0xNN", "--channel N", "--id DDDDDD",
          "--air-rate N", "--baud B", "--parity P", "--delay MS", "--fault F", "--link PATH",
          "--loss P", "--corrupt P", "--air-delay MS", "--seed N", "--stdin-lifeline", "--help",
          "19200, 9600, 4800, 2400 or 1200", "A->B carried"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(RadioSimOptions, AFlagTakesNoValue) {
    std::string error;
    EXPECT_FALSE(parse({"--stdin-lifeline=yes"}, &error));
    EXPECT_NE(error.find("stdin-lifeline"), std::string::npos) << error;
}

}  // namespace
}  // namespace srdo

/*
 * Feeds argument lists to parseOptions and checks the Options value that comes back, both for
 * lists it takes and for lists it refuses. A refusal shows up as text in the error field, so a
 * good parse is one that leaves error empty. The help text from usageText is checked separately
 * for its opening words and its option spellings.
 */
#include <gtest/gtest.h>

#include "app/Options.h"

namespace srdo {
namespace {

TEST(Options, Accepted) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> ports;
        bool english;
        bool simulate;
    };
    const Case cases[] = {
        {{}, {}, true, false},
        {{"--port", "/dev/ttyUSB1", "--port=/dev/pts/3"},
         {"/dev/ttyUSB1", "/dev/pts/3"},
         true,
         false},
        {{"--language", "zh"}, {}, false, false},
        {{"--language=en", "--simulate"}, {}, true, true},
        {{"--simulate", "--port", "/dev/ttyS0", "--language", "zh"}, {"/dev/ttyS0"}, false, true},
    };
    for (const Case& c : cases) {
        const Options o = parseOptions(c.args);
        // Checked first in each case: the other fields are expected to match for a parse that
        // reported nothing.
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.ports, c.ports);
        EXPECT_EQ(o.english, c.english);
        EXPECT_EQ(o.simulate, c.simulate);
    }
    EXPECT_TRUE(parseOptions({"--help"}).help);
    EXPECT_TRUE(parseOptions({"--version"}).version);
}

TEST(Options, RefusedWithAReason) {
    const std::vector<std::vector<std::string>> cases = {
        {"--port"}, {"--port="}, {"--language", "fr"}, {"--language"}, {"--simulate=yes"},
        {"-x"},     {"COM1"},
    };
    // The failure message prints the first argument, so a case added here must hold at least one.
    for (const auto& args : cases) EXPECT_FALSE(parseOptions(args).error.empty()) << args[0];
}

TEST(Options, ANetworkPortIsTakenOrRefusedNamingWhatIsWrong) {
    EXPECT_EQ(parseOptions({"--port", "rfc2217://[::1]:2000", "--port", "tcp://gw:4001"}).ports,
              (std::vector<std::string>{"rfc2217://[::1]:2000", "tcp://gw:4001"}));
    struct Case {
        const char* port;
        const char* says;
    };
    for (const Case& c : {Case{"rfc2217://gw", "a TCP port after the host"},
                          Case{"tcp://gw:0", "a TCP port from 1 to 65535"},
                          Case{"telnet://gw:23", "rfc2217://HOST:PORT or tcp://HOST:PORT"},
                          Case{"rfc2217://:2000", "a host before the port"}}) {
        const Options o = parseOptions({"--port", c.port});
        // The refused port has to be quoted whole, so with several --port options the user can
        // tell which one was wrong.
        EXPECT_NE(o.error.find(std::string("'") + c.port + "'"), std::string::npos) << o.error;
        EXPECT_NE(o.error.find(c.says), std::string::npos) << o.error;
    }
}

TEST(Options, HelpNamesEveryOption) {
    const std::string help = usageText();
    // rfind with start position 0 can match at the very beginning or nowhere, which makes this a
    // prefix test.
    EXPECT_EQ(help.rfind("Usage: srdo [options]", 0), 0u) << help;
    for (const char* word :
         {"--port <PATH>", "--language <zh|en>", "--simulate", "--help", "--version"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    EXPECT_TRUE(parseOptions({"-h"}).help);
    // The first error stays: the valid "en" that follows does not clear the complaint about 'fr'.
    EXPECT_EQ(parseOptions({"--language", "fr", "--language", "en"}).error,
              "--language takes zh or en, not 'fr'");
}

}  // namespace
}  // namespace srdo

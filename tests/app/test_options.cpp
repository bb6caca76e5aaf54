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
    for (const auto& args : cases) EXPECT_FALSE(parseOptions(args).error.empty()) << args[0];
}

}  // namespace
}  // namespace srdo

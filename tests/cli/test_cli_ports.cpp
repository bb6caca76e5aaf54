// srdo-cli ports (the port table with what each device is) and monitor --reconnect on a
// radio that goes away and comes back at the same path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "CliChild.h"

namespace srdo {
namespace {

using namespace clitest;

// Runs the real srdo-cli against pseudo-terminals and checks what it prints. One test splits the
// port table into rows and words; the other keeps a single monitor process running while the
// simulated radio behind its path is ended and started again. There the order is fixed: the loss
// must be reported before the new simulator starts, and the reconnection before the second half is
// written.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(CliPorts, GivenPortsComeFirstAndUnknownFieldsAreDashes) {
    // a is held by nobody; b by this test, which the last column names.
    PtyPair a, b;
    a.closeSlave();
    const CliRun r = runCli({"--port", a.path(), "--port", b.path(), "ports"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out);
    // A minimum, since the machine's own ports may follow the header and the two given ones.
    ASSERT_GE(rows.size(), 3u) << r.out;
    EXPECT_EQ(rows[0].rfind("NAME", 0), 0u);
    for (const char* column : {"DEVICE", "BY-ID", "VID:PID", "PRODUCT", "SERIAL", "IN USE BY"})
        EXPECT_NE(rows[0].find(column), std::string::npos) << column;
    const std::string expected[] = {"COM1  " + a.path(), "COM2  " + b.path()};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[static_cast<std::size_t>(i) + 1]);
        std::istringstream row(rows[static_cast<std::size_t>(i) + 1]);
        std::vector<std::string> fields;
        for (std::string f; row >> f;) fields.push_back(f);
        // Splitting at blanks gives name, device, four dashes and the holder, 7 words. A holder is
        // shown as pid and process name, two words, so row b has 8.
        ASSERT_EQ(fields.size(), i == 0 ? 7u : 8u);
        EXPECT_EQ(fields[0] + "  " + fields[1], expected[i]);
        for (std::size_t f = 2; f < 6; ++f) EXPECT_EQ(fields[f], "-");
        if (i == 0) {
            EXPECT_EQ(fields[6], "-");
        } else {
            EXPECT_EQ(fields[6], std::to_string(::getpid()));
            EXPECT_EQ(fields[7], "test_cli");
        }
    }
}

// The other station's pty of radio-sim's air link, raw, for the test to write into.
int openStation(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fd;
    termios t{};
    tcgetattr(fd, &t);
    // Raw mode stops the terminal layer from echoing or translating bytes, which would spoil the
    // exact comparison at the end.
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(CliReconnect, RadioRestartedAtTheSamePathAndNothingOfEitherHalfLost) {
    char tmpl[] = "/tmp/srdo-reconnect-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Declared before the simulator and the child, so it is destroyed after both, and also when an
    // ASSERT leaves the test early.
    struct Cleanup {
        std::string dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{dir};
    const std::string a = dir + "/radio-a";
    const std::string b = dir + "/radio-b";
    const std::vector<std::string> simArgs{"--link", a, "--link", b};
    auto sim = std::make_unique<RadioSim>(simArgs);
    ASSERT_EQ(sim->device(), a);

    Child cli(kCli, {"--port", a, "monitor", "--reconnect", "--seconds", "60"});
    ASSERT_TRUE(cli.waitForErr("Monitoring COM1 " + a + " at 9600-N-1", 10000)) << cli.err();

    const std::string first = "first half: 0123456789|";
    const std::string second = "second half: ABCDEFGHIJ.";
    const int stationB = openStation(b);
    ASSERT_GE(stationB, 0);
    ASSERT_EQ(::write(stationB, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The first half must be through before the simulator ends, or bytes still on their way could
    // go down with the pty.
    ASSERT_TRUE(cli.waitFor([&] { return cli.out().size() >= first.size(); }, 10000)) << cli.err();
    ::close(stationB);

    EXPECT_EQ(sim->finish(SIGTERM, 10000), 0);
    ASSERT_TRUE(cli.waitForErr("Port lost", 10000)) << cli.err();
    sim = std::make_unique<RadioSim>(simArgs);
    ASSERT_EQ(sim->device(), a);
    ASSERT_TRUE(cli.waitForErr("Reconnected COM1 " + a + " at 9600-N-1", 10000)) << cli.err();

    const int again = openStation(b);
    ASSERT_GE(again, 0);
    ASSERT_EQ(::write(again, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    ASSERT_TRUE(
        cli.waitFor([&] { return cli.out().size() >= first.size() + second.size(); }, 10000))
        << cli.err();
    ::close(again);

    EXPECT_EQ(cli.finish(SIGTERM, 10000), 0) << cli.err();
    EXPECT_EQ(cli.out(), first + second);
    // One loss is announced once, however many attempts to reopen follow.
    EXPECT_EQ(count(cli.err(), "Port lost"), 1u) << cli.err();
    // The total spans the reconnection: 23 bytes plus 24 make "RX : 47".
    EXPECT_NE(cli.err().find("RX : " + std::to_string(first.size() + second.size())),
              std::string::npos)
        << cli.err();
}

}  // namespace
}  // namespace srdo

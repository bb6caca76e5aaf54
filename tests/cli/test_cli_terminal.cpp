// srdo-cli monitor and send on a pty whose master end the test works.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "CliChild.h"
#include "cli/TickLoop.h"
#include "core/Texts.h"
#include "serial/AnyRate.h"
#include "terminal/HexText.h"

namespace srdo {
namespace {

using namespace clitest;

Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    // Make sure of the bytes a text path would lose or change.
    b[0] = 0x00;
    b[1] = '\r';
    b[2] = '\n';
    b[n - 1] = 0x00;
    return b;
}

// The console host waits on a quiet line instead of polling it: the wait ends when
// bytes come, and a line with nothing to read ends the wait as quiet.
TEST(CliPortWait, EndsWhenBytesComeAndOtherwiseAtItsTimeOut) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    EXPECT_EQ(waitReadable(pty.slave(), std::chrono::milliseconds(0)), PortWait::Quiet);
    ASSERT_TRUE(pty.write({'a', '\n'}));  // a line: the slave is still in canonical mode
    EXPECT_EQ(waitReadable(pty.slave(), std::chrono::seconds(5)), PortWait::Readable);
    EXPECT_EQ(waitReadable(-1, std::chrono::milliseconds(0)), PortWait::Quiet)
        << "no descriptor: nothing to wait for";
}

// Starts `monitor` on the pty's slave and waits until it has programmed the line.
std::unique_ptr<Child> startMonitor(const PtyPair& pty, std::vector<std::string> extra) {
    std::vector<std::string> args{"--port", pty.path(), "monitor"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto c = std::make_unique<Child>(kCli, args);
    EXPECT_TRUE(c->waitForErr("Monitoring COM1 " + pty.path() + " at 9600-N-1", 5000)) << c->err();
    return c;
}

// Writes data into the line while the monitor runs to its end; the monitor's exit status.
// The writer waits while the line is full; the monitor's output is collected meanwhile.
int streamThrough(PtyPair& pty, Child& mon, const Bytes& data) {
    std::atomic<bool> written{false};
    std::thread writer([&] { written = pty.write(data); });
    const int status = mon.finish(0, 20000);
    writer.join();
    EXPECT_TRUE(written);
    return status;
}

TEST(CliMonitor, RawStreamOfOneMegabyteIsCopiedByteForByte) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const Bytes data = randomBytes(1 << 20, 1);
    auto mon = startMonitor(pty, {"--seconds", "3"});
    EXPECT_EQ(streamThrough(pty, *mon, data), 0) << mon->err();
    ASSERT_EQ(mon->out().size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(),
                           reinterpret_cast<const std::uint8_t*>(mon->out().data())));
    EXPECT_NE(mon->err().find("RX : 1048576\n"), std::string::npos) << mon->err();
}

TEST(CliMonitor, HexStreamIsTheHexTextOfEveryByte) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const Bytes data = randomBytes(20000, 2);  // several memo lines' worth
    auto mon = startMonitor(pty, {"--hex", "--seconds", "1.5"});
    ASSERT_TRUE(pty.write(data));
    EXPECT_EQ(mon->finish(0, 10000), 0) << mon->err();
    EXPECT_EQ(mon->out(), BytesToHexText(data.data(), data.size()) + "\n");
    EXPECT_NE(mon->err().find("RX : 20000\n"), std::string::npos) << mon->err();
}

// The same megabyte through --capture: the file holds it exactly, stdout too; the log
// has a line per 16 bytes at most.
TEST(CliMonitor, CaptureFileHoldsEveryByteAndTheLogBothDirections) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const std::string dir = ::testing::TempDir();
    const std::string raw = dir + "srdo-cli-capture-" + std::to_string(getpid()) + ".bin";
    const std::string log = raw + ".log";
    const Bytes data = randomBytes(1 << 20, 3);
    auto mon = startMonitor(pty, {"--seconds", "3", "--capture", raw, "--log", log});
    EXPECT_EQ(streamThrough(pty, *mon, data), 0) << mon->err();
    std::ifstream in(raw, std::ios::binary);
    const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(got.size(), data.size());
    EXPECT_TRUE(
        std::equal(data.begin(), data.end(), reinterpret_cast<const std::uint8_t*>(got.data())));
    EXPECT_EQ(mon->out().size(), data.size());
    std::ifstream logIn(log);
    std::string line;
    std::size_t lines = 0;
    while (std::getline(logIn, line)) {
        ++lines;
        ASSERT_NE(line.find(" RX "), std::string::npos) << line;
    }
    EXPECT_GE(lines, data.size() / 16);
    std::remove(raw.c_str());
    std::remove(log.c_str());
}

TEST(CliMonitor, CaptureToAFullDeviceSaysSoAndTheMonitorGoesOn) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    auto mon = startMonitor(pty, {"--seconds", "1.5", "--capture", "/dev/full"});
    ASSERT_TRUE(pty.write(bytesOf("first")));
    ASSERT_TRUE(mon->waitForErr("Capture stopped: /dev/full: No space left on device", 5000))
        << mon->err();
    ASSERT_TRUE(pty.write(bytesOf(" second")));
    EXPECT_EQ(mon->finish(0, 10000), 1);
    EXPECT_EQ(mon->out(), "first second");
}

TEST(CliMonitor, UnwritableCaptureFileIsRefusedBeforeMonitoring) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const CliRun r = runCli(
        {"--port", pty.path(), "monitor", "--seconds", "1", "--capture", "/nonexistent-dir/x.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Cannot create the capture file: /nonexistent-dir/x.bin: No such file"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Monitoring"), std::string::npos);
}

// Packets sent with pauses between them come out one a line, time first.
TEST(CliMonitor, TimestampsPrintOnePacketALine) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"hex", {"--hex"}, {"01 02 03", "0D 0A 00"}},
        {"text", {}, {"\\x01\\x02\\x03", "\\r\\n\\x00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        std::vector<std::string> opts{"--timestamps", "--gap", "100", "--seconds", "1.5"};
        opts.insert(opts.end(), c.options.begin(), c.options.end());
        auto mon = startMonitor(pty, opts);
        ASSERT_TRUE(pty.write(Bytes{1, 2, 3}));
        // A pause far longer than the gap, seen from the monitor's side: the first
        // packet is printed once the gap has passed.
        ASSERT_FALSE(mon->firstLine(5000).empty());
        ASSERT_TRUE(pty.write(Bytes{'\r', '\n', 0}));
        EXPECT_EQ(mon->finish(0, 10000), 0) << mon->err();
        const std::regex line(R"((\d\d:\d\d:\d\d\.\d\d\d) (.*))");
        std::istringstream out(mon->out());
        std::vector<std::string> got;
        for (std::string l; std::getline(out, l);) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, line)) << l;
            got.push_back(m[2]);
        }
        EXPECT_EQ(got, c.lines);
    }
}

struct SignalCase {
    const char* name;
    int sig;
    bool hex;
};

class CliMonitorSignal : public ::testing::TestWithParam<SignalCase> {};

// Without --seconds the monitor runs until a signal, then says what it received.
TEST_P(CliMonitorSignal, EndsCleanlyWithTheCount) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    auto mon = startMonitor(
        pty, GetParam().hex ? std::vector<std::string>{"--hex"} : std::vector<std::string>{});
    ASSERT_TRUE(pty.write(bytesOf("0123456789")));
    const std::size_t shown = GetParam().hex ? 30 : 10;
    ASSERT_TRUE(mon->waitFor([&] { return mon->out().size() >= shown; }, 5000));
    EXPECT_EQ(mon->finish(GetParam().sig, 5000), 0);
    EXPECT_NE(mon->err().find("RX : 10\n"), std::string::npos) << mon->err();
}

INSTANTIATE_TEST_SUITE_P(Signals, CliMonitorSignal,
                         ::testing::Values(SignalCase{"IntRaw", SIGINT, false},
                                           SignalCase{"TermRaw", SIGTERM, false},
                                           SignalCase{"TermHex", SIGTERM, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CliMonitor, PortThatCannotBeOpenedIsStatus1) {
    const CliRun r = runCli({"--port", "/nonexistent/tty", "monitor", "--seconds", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Port open error!"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/nonexistent/tty: no such device"), std::string::npos) << r.err;
}

struct SendCase {
    const char* name;
    std::vector<std::string> args;  // after the word send
    Bytes wire;
};

class CliSend : public ::testing::TestWithParam<SendCase> {};

TEST_P(CliSend, SendsTheBytesAndCountsThem) {
    const SendCase& c = GetParam();
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    std::vector<std::string> args{"--port", pty.path(), "send"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun r = runCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "TX : " + std::to_string(c.wire.size()) + "\n");
    EXPECT_EQ(pty.read(c.wire.size() + 1, 300), c.wire);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CliSend,
    ::testing::Values(SendCase{"Text", {"hello"}, bytesOf("hello")},
                      SendCase{"Utf8", {"\xC3\xA9t\xC3\xA9"}, bytesOf("\xC3\xA9t\xC3\xA9")},
                      SendCase{"TextStartingWithDash", {"--", "-x-"}, bytesOf("-x-")},
                      SendCase{"Hex", {"--hex", "55 aa 0F 00"}, Bytes{0x55, 0xAA, 0x0F, 0x00}},
                      SendCase{
                          "Repeated", {"--count", "3", "--period", "0", "ab"}, bytesOf("ababab")},
                      SendCase{"RepeatedHex",
                               {"--hex", "--count", "2", "--period", "15", "00ff"},
                               Bytes{0x00, 0xFF, 0x00, 0xFF}}),
    [](const auto& p) { return std::string(p.param.name); });

// A hex text with a group that is no pair of digits sends nothing and names the group.
TEST(CliSendHex, ABadPairSendsNothingAndIsNamed) {
    for (const auto& [text, bad] : {std::pair{"12 3", "'3'"}, std::pair{"55 AA 01 GG", "'GG'"}}) {
        SCOPED_TRACE(text);
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        const CliRun r = runCli({"--port", pty.path(), "send", "--hex", text});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(std::string(bad) + " is not a pair of hex digits"), std::string::npos)
            << r.err;
        EXPECT_TRUE(pty.read(1, 300).empty());
    }
}

// monitor and send run at rates beyond the baud table, through termios2: the line holds
// the rate (as its other end sees it), and the bytes go through.
struct RateCase {
    const char* name;
    std::string baud;
};

class CliRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(CliRate, SendRunsTheLineAtTheRate) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const CliRun r = runCli({"--port", pty.path(), "--baud", GetParam().baud, "send", "fast"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pty.read(5, 300), bytesOf("fast"));
    EXPECT_EQ(anyRate(pty.master()), std::stoul(GetParam().baud));
}

TEST_P(CliRate, MonitorRunsTheLineAtTheRateAndSaysSo) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Child mon(kCli, {"--port", pty.path(), "--baud", GetParam().baud, "--parity", "E", "monitor",
                     "--seconds", "1"});
    ASSERT_TRUE(
        mon.waitForErr("Monitoring COM1 " + pty.path() + " at " + GetParam().baud + "-E-1", 5000))
        << mon.err();
    EXPECT_EQ(anyRate(pty.master()), std::stoul(GetParam().baud));
    ASSERT_TRUE(pty.write(bytesOf("quick")));
    EXPECT_EQ(mon.finish(0, 10000), 0) << mon.err();
    EXPECT_EQ(mon.out(), "quick");
}

INSTANTIATE_TEST_SUITE_P(BeyondTheTable, CliRate,
                         ::testing::Values(RateCase{"B230400", "230400"},
                                           RateCase{"B460800", "460800"},
                                           RateCase{"B921600", "921600"},
                                           RateCase{"Any250000", "250000"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CliSend, EmptyTextIsRefusedByTheSender) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const CliRun r = runCli({"--port", pty.path(), "send", ""});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("String is empty"), std::string::npos) << r.err;
    EXPECT_TRUE(pty.read(1, 100).empty());
}

struct BadHexCase {
    const char* name;
    std::string text;
    std::string named;  // the group the message names
};

class CliSendBadHex : public ::testing::TestWithParam<BadHexCase> {};

// A hex text with a group that is no hex byte is refused whole, naming the group, in both
// languages: nothing goes out (before, the pairs around it went and the word was skipped).
TEST_P(CliSendBadHex, NamesTheBadPairAndSendsNothing) {
    const BadHexCase& c = GetParam();
    for (const bool english : {true, false}) {
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        const CliRun r = runCli(
            {"--language", english ? "en" : "zh", "--port", pty.path(), "send", "--hex", c.text});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(messageText(Msg::BadHexPair, english, c.named)), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(pty.read(1, 100).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Words, CliSendBadHex,
                         ::testing::Values(BadHexCase{"LastPair", "55 AA 01 GG", "GG"},
                                           BadHexCase{"FirstPair", "5Z AA", "5Z"},
                                           BadHexCase{"Prefix", "0x55 0xAA", "0x"},
                                           BadHexCase{"SecondLine", "55 AA\n01 zz", "zz"},
                                           BadHexCase{"LongWord", "55 " + std::string(40, 'q'),
                                                      "qq"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace srdo

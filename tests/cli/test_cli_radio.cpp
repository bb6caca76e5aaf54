// srdo-cli read, write, reg and txtest against radio-sim on a pty.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CliChild.h"
#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/Session.h"
#include "protocol/Frames.h"
#include "serial/PortTable.h"
#include "sim/FakeSerialPort.h"
#include "sim/RadioPeer.h"

namespace srdo {
namespace {

using namespace clitest;

// The 'key: value' lines of a read.
std::map<std::string, std::string> keyValues(const std::string& out) {
    std::map<std::string, std::string> kv;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (const auto colon = line.find(": "); colon != std::string::npos)
            kv[line.substr(0, colon)] = line.substr(colon + 2);
    return kv;
}

CliRun cliOn(const RadioSim& sim, std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", sim.device()});
    return runCli(args);
}

struct FindCase {
    const char* name;
    std::vector<std::string> radio;  // radio-sim options
    std::vector<std::string> pc;     // global options of srdo-cli
    const char* serial;              // where it answered
};

class CliReadFinds : public ::testing::TestWithParam<FindCase> {};

// Probing starts at 9600-N-1 (or the given settings) and walks parity, then baud rate.
TEST_P(CliReadFinds, RadioAndPrintsItsParameters) {
    const FindCase& c = GetParam();
    std::vector<std::string> radio{"--model", "3",    "--firmware", "0x1A",       "--channel",
                                   "6",       "--id", "024680",     "--air-rate", "2"};
    radio.insert(radio.end(), c.radio.begin(), c.radio.end());
    RadioSim sim(radio);
    ASSERT_FALSE(sim.device().empty());
    std::vector<std::string> args = c.pc;
    args.push_back("read");
    const CliRun r = cliOn(sim, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto kv = keyValues(r.out);
    EXPECT_EQ(kv.at("model"), "3");
    EXPECT_EQ(kv.at("version"), "RE_ZED1.10");
    EXPECT_EQ(kv.at("channel"), "6");
    EXPECT_EQ(kv.at("id"), "024680");
    EXPECT_EQ(kv.at("air_rate"), "2");
    EXPECT_EQ(kv.at("serial"), c.serial);
    EXPECT_EQ(kv.at("port"), "COM1 " + sim.device());
    EXPECT_NE(r.err.find("Read correct!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Probe, CliReadFinds,
    ::testing::Values(FindCase{"AtOnce", {}, {}, "9600-N-1"},
                      FindCase{
                          "Probed1200Odd", {"--baud", "1200", "--parity", "O"}, {}, "1200-O-1"},
                      FindCase{"FromGivenSettings",
                               {"--baud", "2400", "--parity", "O"},
                               {"--baud", "2400", "--parity", "O"},
                               "2400-O-1"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CliRead, SilentRadioIsAConnectErrorAfterSixteenAttempts) {
    RadioSim sim({"--fault", "silent"});
    const CliRun r = cliOn(sim, {"read"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Connect: 15/16"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Connect error!"), std::string::npos) << r.err;
}

// Given ports are the only ones: the machine's own serial ports are never tried instead.
TEST(CliRead, NoPortAtAllIsNoIdlePort) {
    const CliRun r = runCli({"--port", "/nonexistent/tty", "read"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No idle Port!"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/nonexistent/tty: no such device"), std::string::npos) << r.err;
}

struct WriteCase {
    const char* name;
    std::vector<std::string> write;            // after the word write
    std::map<std::string, std::string> after;  // what a following read finds
};

class CliWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(CliWrite, ChangesTheRadioAndTheLineFollows) {
    const WriteCase& c = GetParam();
    RadioSim sim({});
    std::vector<std::string> args{"write"};
    args.insert(args.end(), c.write.begin(), c.write.end());
    const CliRun w = cliOn(sim, args);
    ASSERT_EQ(w.status, 0) << w.err;
    // The result on stdout; the PC side now runs at the radio's new settings.
    EXPECT_EQ(w.out, "Write correct!\nserial: " + c.after.at("serial") + "\n");

    const CliRun r = cliOn(sim, {"read"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto kv = keyValues(r.out);
    for (const auto& [key, value] : c.after) EXPECT_EQ(kv.at(key), value) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CliWrite,
    ::testing::Values(
        WriteCase{
            "ChannelIdSerial",
            {"--channel", "5", "--id", "654321", "--radio-baud", "4800", "--radio-parity", "O"},
            {{"channel", "5"}, {"id", "654321"}, {"air_rate", "1"}, {"serial", "4800-O-1"}}},
        // After the word write, --baud and --parity are the radio's.
        WriteCase{"BaudParityAfterWrite",
                  {"--baud", "2400", "--parity", "O", "--air-rate", "3"},
                  {{"channel", "1"}, {"id", "123456"}, {"air_rate", "3"}, {"serial", "2400-O-1"}}},
        WriteCase{
            "NothingChanged", {}, {{"channel", "1"}, {"id", "123456"}, {"serial", "9600-N-1"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CliWrite, AnAirRateCodeWithoutARowIsWrittenBackUnchanged) {
    // Air rate code 5 has no row in the list: the write sends back what the radio said.
    RadioSim sim({"--air-rate", "5"});
    const CliRun w = cliOn(sim, {"write", "--channel", "2"});
    ASSERT_EQ(w.status, 0) << w.err;
    const CliRun r = cliOn(sim, {"read"});
    const auto kv = keyValues(r.out);
    EXPECT_EQ(kv.at("channel"), "2");
    EXPECT_EQ(kv.at("air_rate"), "5");
}

// An ID with a nibble above 9 is printed as its bytes, and a write without --id sends
// those bytes back: the radio's ID stays as it was.
TEST(CliWrite, AnIdThatIsNotDecimalIsPrintedInHexAndKeptByAWrite) {
    RadioSim sim({"--id-bytes", "123A56"});
    const CliRun r = cliOn(sim, {"read"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(keyValues(r.out).at("id"), "12 3A 56");
    EXPECT_NE(r.err.find("is not six decimal digits"), std::string::npos) << r.err;
    const CliRun w = cliOn(sim, {"write", "--channel", "4"});
    ASSERT_EQ(w.status, 0) << w.err;
    const CliRun j = cliOn(sim, {"read", "--json"});
    const auto obj = nlohmann::json::parse(j.out);
    EXPECT_EQ(obj.at("id"), "123A56");
    EXPECT_EQ(obj.at("id_decimal"), false);
    EXPECT_EQ(obj.at("channel"), 4);
}

TEST(CliJson, ReadGivesOneObjectWithTheKeysOfTheText) {
    RadioSim sim({"--model", "3", "--firmware", "0x1A", "--channel", "6", "--id", "024680",
                  "--air-rate", "2", "--baud", "2400", "--parity", "O"});
    const CliRun r = cliOn(sim, {"read", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j.at("port"), "COM1 " + sim.device());
    EXPECT_EQ(j.at("model"), 3);
    EXPECT_EQ(j.at("version"), "RE_ZED1.10");
    EXPECT_EQ(j.at("channel"), 6);
    EXPECT_EQ(j.at("id"), "024680");  // a string: the leading zero stays
    EXPECT_EQ(j.at("id_decimal"), true);
    EXPECT_EQ(j.at("air_rate"), 2);
    EXPECT_EQ(j.at("serial"), "2400-O-1");
    // Progress and messages stay on stderr.
    EXPECT_NE(r.err.find("Read correct!"), std::string::npos) << r.err;
}

TEST(CliJson, WriteGivesTheValuesWrittenAndTheNewLine) {
    RadioSim sim({});
    const CliRun w =
        cliOn(sim, {"write", "--json", "--channel", "7", "--radio-baud", "4800", "--id", "000042"});
    ASSERT_EQ(w.status, 0) << w.err;
    const auto j = nlohmann::json::parse(w.out);
    EXPECT_EQ(j.at("channel"), 7);
    EXPECT_EQ(j.at("id"), "000042");
    EXPECT_EQ(j.at("air_rate"), 1);
    EXPECT_EQ(j.at("serial"), "4800-N-1");
    EXPECT_EQ(j.at("port"), "COM1 " + sim.device());
    EXPECT_NE(w.err.find("Write correct!"), std::string::npos) << w.err;
    // A failure prints no object.
    RadioSim silent({"--fault", "silent"});
    const CliRun f = cliOn(silent, {"read", "--json"});
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.out, "");
}

// The register commands against the in-process radio. A register exchange waits a fixed
// time for the reply (50 ms a baud row plus 20), as a radio answers in hardware time;
// radio-sim, a process of its own, is not always scheduled within it on a loaded
// machine. This radio answers the moment a request is written, so the commands' output
// is tested the same however busy the machine is; the no-answer cases below still run
// radio-sim.
class AnswersAtOnce : public RadioPeer {
public:
    using RadioPeer::RadioPeer;
    void onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) override {
        if (!idAnswer.empty() && n > frame::CodeOffset && data[frame::CodeOffset] == cmd::ReadId) {
            dev.deliver(idAnswer);
            return;
        }
        RadioPeer::onWrite(dev, data, n);
        advance(dev, 1000);  // every reply falls due at once
    }
    // Set: what the radio answers the ID request with, instead of its reply.
    std::vector<std::uint8_t> idAnswer;
};

class InProcessCli {
public:
    explicit InProcessCli(RadioOptions radio = {}) : radio_(radio) {
        radio_.attach(bus_.add(kDevice));
    }
    CliRun run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", kDevice});
        const ParseResult parsed = parseCliOptions(args);
        CliRun r;
        if (!parsed.error.empty()) {
            r.err = parsed.error;
            return r;
        }
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        {
            const std::atomic<bool> stop{false};
            Session session(parsed.options, stop, port_, {kDevice});
            r.status = runCommand(session);
        }
        std::fflush(stdout);
        std::fflush(stderr);
        r.out = ::testing::internal::GetCapturedStdout();
        r.err = ::testing::internal::GetCapturedStderr();
        return r;
    }
    AnswersAtOnce& radio() { return radio_; }

private:
    static constexpr const char* kDevice = "/dev/fake0";
    FakeBus bus_;
    FakeSerialPort port_{bus_};
    AnswersAtOnce radio_;
};

// At a rate other than the default.
TEST(CliRegister, WriteThenReadThenDumpShowTheValue) {
    RadioOptions at4800;
    at4800.baudIndex = 2;
    InProcessCli cli(at4800);
    const std::vector<std::string> pc{"--baud", "4800"};
    auto reg = [&](std::vector<std::string> args) {
        args.insert(args.begin(), pc.begin(), pc.end());
        return cli.run(args);
    };
    const CliRun w = reg({"reg", "write", "1a", "7F"});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "55 AA 02 20 00 22\n");  // the write acknowledgement

    const CliRun r = reg({"reg", "read", "1A"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "55 AA 03 99 7F 01 1B\n");

    const CliRun d = reg({"reg", "dump"});
    ASSERT_EQ(d.status, 0) << d.err;
    std::string expected;
    for (int i = 0; i < 33; ++i) expected += i == 0x1A ? "7F " : "00 ";
    expected.pop_back();
    EXPECT_EQ(d.out, expected + "\n");
    EXPECT_NE(d.err.find("Read End"), std::string::npos);
}

TEST(CliRegister, TransmitterTestStepsAreAcknowledged) {
    InProcessCli cli;
    for (const char* step : {"start", "freq", "end"}) {
        const CliRun r = cli.run({"txtest", step});
        EXPECT_EQ(r.status, 0) << step << r.err;
        EXPECT_EQ(r.out, "55 AA 02 20 00 22\n") << step;
    }
}

struct SilentCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class CliSilentRegister : public ::testing::TestWithParam<SilentCase> {};

TEST_P(CliSilentRegister, NoAnswerIsStatus1WithTheMessage) {
    RadioSim sim({"--fault", "silent"});
    const CliRun r = cliOn(sim, GetParam().args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CliSilentRegister,
    ::testing::Values(SilentCase{"English", {"reg", "read", "05"}, "No respond"},
                      SilentCase{"Chinese", {"--language", "zh", "txtest", "start"}, "无响应"}),
    [](const auto& p) { return std::string(p.param.name); });

// Each progress line carries the progress window's caption of its phase, in the
// language in force: the connect probe, then the read steps, then (write) the write steps.
struct CaptionCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> captions;  // the phases' captions in the order they come
};

class CliProgressCaptions : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CliProgressCaptions, FollowThePhases) {
    InProcessCli cli;
    const CliRun r = cli.run(GetParam().args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> seen;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);) {
        const auto colon = line.find(": ");
        if (colon == std::string::npos || line.find('/', colon) == std::string::npos) continue;
        const std::string caption = line.substr(0, colon);
        if (seen.empty() || seen.back() != caption) seen.push_back(caption);
    }
    EXPECT_EQ(seen, GetParam().captions) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Phases, CliProgressCaptions,
    ::testing::Values(CaptionCase{"ReadEnglish", {"read"}, {"Connect", "Read"}},
                      CaptionCase{
                          "ReadChinese", {"--language", "zh", "read"}, {"连接电台", "读参数"}},
                      CaptionCase{"WriteEnglish",
                                  {"write", "--channel", "3", "--no-verify"},
                                  {"Connect", "Read", "Connect", "Write"}},
                      CaptionCase{"WriteChinese",
                                  {"--language", "zh", "write", "--channel", "3", "--no-verify"},
                                  {"连接电台", "读参数", "连接电台", "写参数"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A radio that answers the ID request with the air-rate frame and two more bytes (as
// long as an ID reply): the read must fail, not print an ID made of the air-rate frame.
TEST(CliRead, AnIdRequestAnsweredWithAnotherFrameIsAReadError) {
    InProcessCli cli;
    cli.radio().idAnswer = {0x55, 0xAA, 0x03, 0x23, 0x01, 0x00, 0x27, 0x00, 0x00};
    const CliRun r = cli.run({"read"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("010027"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("Read correct!"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Read error!"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace srdo

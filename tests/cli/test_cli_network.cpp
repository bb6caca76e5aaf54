// srdo-cli against radios behind a real ser2net on 127.0.0.1: RFC 2217 (the line set
// through the server) and raw TCP (the line fixed by the server).
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>

#include "CliChild.h"
#include "tests/support/Ser2net.h"

namespace srdo {
namespace {

using namespace clitest;
using testsupport::Ser2net;
namespace fs = std::filesystem;

// A radio-sim radio and a ser2net in front of it. line: the server's setting of the
// device (what a raw TCP port talks at).
struct RadioBehindServer {
    RadioBehindServer(const std::vector<std::string>& radio, const std::string& line)
        : sim(radio), server({sim.device()}, line) {}
    RadioSim sim;
    Ser2net server;
};

nlohmann::json readJson(const std::string& port) {
    const CliRun r = runCli({"--port", port, "read", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? nlohmann::json::parse(r.out) : nlohmann::json{};
}

TEST(CliNetwork, ReadProbesThroughTheServerAsOnALocalPort) {
    // At 2400 the probe needs ten settings before the radio answers.
    RadioBehindServer r({"--baud", "2400", "--id", "024680", "--channel", "6"}, "9600n81");
    ASSERT_TRUE(r.server.ok()) << r.server.log();
    const nlohmann::json j = readJson(r.server.rfc2217());
    EXPECT_EQ(j.value("port", ""), "COM1 " + r.server.rfc2217());
    EXPECT_EQ(j.value("id", ""), "024680");
    EXPECT_EQ(j.value("channel", 0), 6);
    EXPECT_EQ(j.value("serial", ""), "2400-N-1");
}

TEST(CliNetwork, ReadThroughARawPortTalksAtTheServersLine) {
    RadioBehindServer r({"--baud", "4800", "--id", "135791"}, "4800n81");
    ASSERT_TRUE(r.server.ok()) << r.server.log();
    const nlohmann::json j = readJson(r.server.raw());
    EXPECT_EQ(j.value("id", ""), "135791");
}

TEST(CliNetwork, WriteThroughTheServerFollowsTheRadiosNewLineAndVerifies) {
    RadioBehindServer r({"--baud", "9600", "--channel", "1"}, "9600n81");
    ASSERT_TRUE(r.server.ok()) << r.server.log();
    const CliRun w = runCli({"--port", r.server.rfc2217(), "write", "--channel", "5", "--baud",
                             "4800", "--id", "112233"});
    ASSERT_EQ(w.status, 0) << w.out << w.err;
    // Read back a second time, by a new run that probes from 9600 again.
    const nlohmann::json j = readJson(r.server.rfc2217());
    EXPECT_EQ(j.value("channel", 0), 5);
    EXPECT_EQ(j.value("id", ""), "112233");
    EXPECT_EQ(j.value("serial", ""), "4800-N-1");
}

TEST(CliNetwork, RegisterExchangeThroughTheServer) {
    RadioBehindServer r({}, "9600n81");
    ASSERT_TRUE(r.server.ok()) << r.server.log();
    const CliRun dump = runCli({"--port", r.server.rfc2217(), "reg", "dump"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out.find("--"), std::string::npos) << "every register answered:\n" << dump.out;
}

// A fresh pty echoes until the server sets the line raw: no marker may come back.
bool makeRaw(PtyPair& pty) {
    termios line{};
    if (tcgetattr(pty.slave(), &line) != 0) return false;
    cfmakeraw(&line);
    return tcsetattr(pty.slave(), TCSANOW, &line) == 0;
}

// Every byte value, 0xFF included, comes out of srdo-cli as the device sent it, and
// what srdo-cli sends reaches the device unchanged, over both kinds of port.
class CliNetworkBytes : public ::testing::TestWithParam<bool> {};

Bytes everyByteValue() {
    Bytes b;
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i));
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFA, 0xF0, 0xFF});
    return b;
}

TEST_P(CliNetworkBytes, MonitorAndSendPassEveryByteValue) {
    const bool raw = GetParam();
    PtyPair pty;
    ASSERT_TRUE(makeRaw(pty));
    Ser2net server({pty.path()}, "115200n81");
    ASSERT_TRUE(server.ok()) << server.log();
    const std::string port = raw ? server.raw() : server.rfc2217();

    Child monitor(kCli, {"--port", port, "--baud", "115200", "monitor", "--seconds", "4"});
    ASSERT_TRUE(monitor.waitForErr("Monitoring COM1 " + port + " at 115200-N-1", 10000))
        << monitor.err();
    // A raw port has no handshake that says when the server has opened the device (and
    // flushed what came before): a marker byte is written until one comes through, then
    // the test data follows it.
    const std::uint8_t kMarker = 0x55;
    bool through = false;
    for (int i = 0; i < 50 && !through; ++i) {
        ASSERT_TRUE(pty.write({kMarker}));
        through = monitor.waitFor([&] { return !monitor.out().empty(); }, 200);
    }
    ASSERT_TRUE(through) << monitor.err();
    const Bytes all = everyByteValue();
    ASSERT_TRUE(pty.write(all));
    ASSERT_EQ(monitor.finish(0, 20000), 0) << monitor.err();
    // Markers (any number of them got through), then every byte exactly.
    const Bytes got = bytesOf(monitor.out());
    const auto first =
        std::find_if(got.begin(), got.end(), [&](std::uint8_t b) { return b != kMarker; });
    const Bytes afterMarkers(first, got.end());
    EXPECT_EQ(afterMarkers, all) << monitor.err();

    const CliRun send =
        runCli({"--port", port, "--baud", "115200", "send", "--hex", "55 FF 00 FF FF FA F0 0D 0A"});
    ASSERT_EQ(send.status, 0) << send.err;
    EXPECT_EQ(pty.read(9, 3000), (Bytes{0x55, 0xFF, 0x00, 0xFF, 0xFF, 0xFA, 0xF0, 0x0D, 0x0A}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliNetworkBytes, ::testing::Values(false, true),
                         [](const auto& tp) { return tp.param ? "RawTcp" : "Rfc2217"; });

TEST(CliNetwork, LinkTestThroughTheServer) {
    const fs::path dir = fs::temp_directory_path() / ("srdo-net-ber-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string a = (dir / "A").string();
    const std::string b = (dir / "B").string();
    {
        RadioSim sim({"--link", a, "--link", b});
        ASSERT_EQ(sim.device(), a);
        Ser2net server({a}, "9600n81");
        ASSERT_TRUE(server.ok()) << server.log();
        const std::string text = "through the server 0123456789";
        Child echo(kCli, {"--port", b, "ber", "--echo", "--period", "1500", text});
        ASSERT_TRUE(echo.waitForErr("Testing COM1 " + b, 5000)) << echo.err();
        Child record(kCli, {"--port", server.rfc2217(), "ber", "--record", "--packets", "5",
                            "--period", "1500", text});
        ASSERT_EQ(record.finish(0, 120000), 0) << record.err();
        echo.finish(SIGTERM, 5000);
        EXPECT_NE(record.out().find("TX CNT: 5"), std::string::npos) << record.out();
        EXPECT_NE(record.out().find("RX CNT: 5"), std::string::npos) << record.out();
        EXPECT_NE(record.out().find("REC ERR: 0"), std::string::npos) << record.out();
    }
    fs::remove_all(dir);
}

TEST(CliNetwork, AReadNamesWhyTheServerCannotBeReached) {
    const std::string address = "rfc2217://127.0.0.1:" + std::to_string(testsupport::unusedPort());
    const CliRun r = runCli({"--port", address, "read"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(address + ": connection refused: no serial server listens there"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Port lost"), std::string::npos) << r.err;
}

TEST(CliNetwork, ARawPortTriesOnlyTheServersSettingAndSaysSo) {
    // The radio talks at 2400, the server holds its device at 9600: no probe can help.
    RadioBehindServer r({"--baud", "2400"}, "9600n81");
    ASSERT_TRUE(r.server.ok()) << r.server.log();
    const CliRun read = runCli({"--port", r.server.raw(), "read"});
    EXPECT_NE(read.status, 0);
    EXPECT_NE(read.err.find(r.server.raw() +
                            ": the serial server fixes the line: only its setting is tried"),
              std::string::npos)
        << read.err;
    EXPECT_NE(read.err.find("Connect error!"), std::string::npos) << read.err;
}

TEST(CliNetwork, MonitorReconnectsWhenTheServerIsBack) {
    PtyPair pty;
    ASSERT_TRUE(makeRaw(pty));
    Ser2net server({pty.path()}, "9600n81");
    ASSERT_TRUE(server.ok()) << server.log();
    const std::string port = server.rfc2217();
    Child monitor(kCli, {"--port", port, "monitor", "--reconnect", "--seconds", "60"});
    ASSERT_TRUE(monitor.waitForErr("Monitoring COM1 " + port, 10000)) << monitor.err();
    // Written until it comes through: the server opens the device when the client comes.
    const auto through = [&](std::uint8_t marker) {
        const auto seen = [&] {
            return monitor.out().find(static_cast<char>(marker)) != std::string::npos;
        };
        for (int i = 0; i < 100 && !seen(); ++i) {
            if (!pty.write({marker})) return false;
            monitor.waitFor(seen, 200);
        }
        return seen();
    };
    ASSERT_TRUE(through('A')) << monitor.err();
    server.stop();
    ASSERT_TRUE(monitor.waitForErr("the serial server closed the connection", 10000))
        << monitor.err();
    ASSERT_TRUE(server.start()) << server.log();
    ASSERT_TRUE(monitor.waitForErr("Reconnected COM1 " + port, 20000)) << monitor.err();
    EXPECT_TRUE(through('B')) << monitor.err();
    monitor.finish(SIGTERM, 10000);
}

}  // namespace
}  // namespace srdo

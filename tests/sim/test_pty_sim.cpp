// radio-sim on a real pseudo-terminal: the PC side opens the printed device with termios.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "protocol/Frames.h"
#include "test_pty_child.h"

namespace srdo {
namespace {

using namespace simtest;
namespace fs = std::filesystem;

const Bytes kIdentify{0x55, 0xAA, 0x03, 0x27, 0x00, 0x00, 0x2A};

struct MatchCase {
    const char* name;
    const char* radioBaud;
    const char* radioParity;
    speed_t pcSpeed;
    PcParity pcParity;
    bool answers;
};

class RadioSimMatch : public ::testing::TestWithParam<MatchCase> {};

// The radio answers only at its own baud rate and, as far as a pty shows it, parity.
TEST_P(RadioSimMatch, AnswersIdentifyOnlyAtItsOwnSettings) {
    const MatchCase& c = GetParam();
    SimChild sim(
        {"--baud", c.radioBaud, "--parity", c.radioParity, "--model", "3", "--firmware", "0x21"});
    ASSERT_TRUE(sim.started());
    const std::string path = sim.line();
    ASSERT_FALSE(path.empty());
    PcLine pc(path, c.pcSpeed, c.pcParity);
    ASSERT_TRUE(pc.isOpen());

    ASSERT_TRUE(pc.send(kIdentify));
    const Bytes reply = pc.receive(8, c.answers ? 2000 : 300);
    if (!c.answers) {
        EXPECT_TRUE(reply.empty());
        return;
    }
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_TRUE(ValidateFrame(reply.data(), reply.size()));
    EXPECT_EQ(reply[2], 4);
    EXPECT_EQ(reply[4], 3);
    EXPECT_EQ(reply[5], 0x21);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RadioSimMatch,
    ::testing::Values(MatchCase{"Default9600", "9600", "N", B9600, PcParity::None, true},
                      MatchCase{"Fast19200", "19200", "N", B19200, PcParity::None, true},
                      MatchCase{"WrongBaud", "9600", "N", B4800, PcParity::None, false},
                      MatchCase{"OddMatches", "9600", "O", B9600, PcParity::Odd, true},
                      MatchCase{"OddRadioPcNone", "9600", "O", B9600, PcParity::None, false},
                      MatchCase{"OddRadioPcEven", "9600", "O", B9600, PcParity::Even, false},
                      MatchCase{"NoneRadioPcOdd", "9600", "N", B9600, PcParity::Odd, false},
                      // A pty hides the parity-enable bit: even looks like none.
                      MatchCase{"EvenMatches", "9600", "E", B9600, PcParity::Even, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RadioSim, RepliesComeAtTheLinePaceNotAllAtOnce) {
    SimChild sim({"--baud", "1200"});
    const std::string path = sim.line();
    PcLine pc(path, B1200);
    ASSERT_TRUE(pc.isOpen());
    // An 8-byte reply takes 67 ms at 1200 baud; a reader that is not held up sees it
    // in pieces. Three replies, so that one stalled reader cannot hide the pacing.
    std::size_t chunks = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pc.send(kIdentify));
        const auto got = pc.receiveChunks(8, 2000);
        Bytes reply;
        for (const Bytes& c : got) reply.insert(reply.end(), c.begin(), c.end());
        ASSERT_EQ(reply.size(), 8u);
        EXPECT_TRUE(ValidateFrame(reply.data(), reply.size()));
        chunks += got.size();
    }
    EXPECT_GT(chunks, 3u);
}

TEST(RadioSim, AfterAcknowledgingNewSerialSettingsItTalksAtThem) {
    SimChild sim({"--baud", "9600"});
    const std::string path = sim.line();
    {
        PcLine pc(path, B9600);
        // 1200 baud, no parity.
        Bytes setSerial{0x55, 0xAA, 0x03, 0x28, 0x04, 0x00, 0x00};
        StampChecksum(setSerial.data());
        ASSERT_TRUE(pc.send(setSerial));
        EXPECT_EQ(pc.receive(6, 2000), (Bytes{0x55, 0xAA, 0x02, 0x20, 0x00, 0x22}));
        ASSERT_TRUE(pc.send(kIdentify));
        EXPECT_TRUE(pc.receive(8, 300).empty());
    }
    // The PC closed the port; it reopens it at the radio's new rate.
    PcLine pc(path, B1200);
    ASSERT_TRUE(pc.isOpen());
    ASSERT_TRUE(pc.send(kIdentify));
    EXPECT_EQ(pc.receive(8, 2000).size(), 8u);
}

// A program that opened the port exclusively and went away (crashed, or closed without
// clearing the mark) must not lock an ordinary user out of the simulated radio.
TEST(RadioSim, AnExclusiveOpenEndsWhenTheProgramClosesThePort) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as an ordinary user";
    SimChild sim({});
    const std::string path = sim.line();
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) _exit(4);
        ioctl(fd, TIOCEXCL);
        close(fd);
        // radio-sim clears the mark once it sees the close; on a loaded machine that
        // can take a while, so wait up to ten seconds.
        for (int i = 0; i < 1000; ++i) {
            fd = open(path.c_str(), O_RDWR | O_NOCTTY);
            if (fd >= 0) _exit(0);
            poll(nullptr, 0, 10);
        }
        _exit(1);
    }
    int ws = 0;
    ASSERT_EQ(waitpid(child, &ws, 0), child);
    EXPECT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 0);
}

class RadioSimLinkName : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("radio-sim-test-" + std::to_string(getpid()));
        fs::create_directories(dir);
        link = dir / "radio";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    fs::path link;
};

TEST_F(RadioSimLinkName, ReplacesAStaleLinkAnswersThroughItAndRemovesItAtExit) {
    fs::create_symlink("/dev/pts/stale-nothing", link);
    SimChild sim({"--link", link.string()});
    EXPECT_EQ(sim.line(), link.string());
    ASSERT_TRUE(fs::is_symlink(link));
    {
        PcLine pc(link.string(), B9600);
        ASSERT_TRUE(pc.send(kIdentify));
        EXPECT_EQ(pc.receive(8, 2000).size(), 8u);
    }
    int status = 0;
    sim.finish(SIGTERM, status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(RadioSimLinkName, RefusesToOverwriteARegularFile) {
    std::ofstream(link) << "keep me";
    SimChild sim({"--link", link.string()});
    int status = 0;
    const std::string out = sim.finish(0, status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(out.empty());
    std::ifstream in(link);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");
}

TEST(RadioSim, ExitsWhenItsLifelineEnds) {
    SimChild sim({"--stdin-lifeline"});
    ASSERT_FALSE(sim.line().empty());
    sim.closeStdin();
    int status = 0;
    sim.finish(0, status);
    EXPECT_EQ(status, 0);
}

TEST(RadioSim, RejectsBadOptionsWithStatus2) {
    for (const char* bad : {"--baud=300", "--frobnicate"}) {
        SimChild sim({bad});
        int status = 0;
        EXPECT_TRUE(sim.finish(0, status).empty()) << bad;
        EXPECT_EQ(status, 2) << bad;
    }
}

}  // namespace
}  // namespace srdo

// radio-sim's two-station air link on real pseudo-terminals.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_pty_child.h"

namespace srdo {
namespace {

using namespace simtest;
namespace fs = std::filesystem;

// Gives each test a scratch directory for the two device links and the radio-sim arguments that
// put them there.
class AirLinkSim : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's directory.
        dir = fs::temp_directory_path() / ("radio-link-test-" + std::to_string(getpid()));
        fs::create_directories(dir);
        a = (dir / "A").string();
        b = (dir / "B").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> args(std::vector<std::string> more) const {
        // The order fixes the directions: the first --link is A in the printed counts, the second
        // is B.
        std::vector<std::string> all{"--link", a, "--link", b};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    // Starts the link; both device names come first.
    void start(SimChild& sim) {
        ASSERT_TRUE(sim.started());
        ASSERT_EQ(sim.line(), a);
        ASSERT_EQ(sim.line(), b);
    }
    // Stops it and gives the ground truth it prints.
    static std::string truth(SimChild& sim) {
        int status = -1;
        // SIGINT is a normal way to stop, so the exit status must be 0. start() has already taken
        // the two names, which leaves the two lines of counts as the rest of the output.
        std::string out = sim.finish(SIGINT, status);
        EXPECT_EQ(status, 0);
        return out;
    }
    static Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

    fs::path dir;
    std::string a;
    std::string b;
};

TEST_F(AirLinkSim, CarriesMessagesBothWaysAndCountsThem) {
    SimChild sim(args({"--loss", "0"}));
    start(sim);
    PcLine pcA(a, B9600);
    PcLine pcB(b, B19200);
    ASSERT_TRUE(pcA.isOpen() && pcB.isOpen());

    for (const std::string msg : {"hello from A", "second from A"}) {
        ASSERT_TRUE(pcA.send(msg));
        // Waiting for each text before sending the next keeps them two messages; sent within one
        // quiet gap they would be joined and counted as one.
        EXPECT_EQ(pcB.receive(msg.size(), 2000), bytes(msg));
    }
    const std::string reply = "hi from B";
    ASSERT_TRUE(pcB.send(reply));
    EXPECT_EQ(pcA.receive(reply.size(), 2000), bytes(reply));
    // Nothing comes back to the sender: the ptys do not echo.
    EXPECT_TRUE(pcB.receive(1, 100).empty());

    EXPECT_EQ(truth(sim),
              "A->B carried: 2 lost: 0 corrupted: 0\n"
              "B->A carried: 1 lost: 0 corrupted: 0\n");
    // symlink_status() looks at the link itself, so a link left dangling would still be found
    // here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(a)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(b)));
}

TEST_F(AirLinkSim, WithCertainLossNothingArrivesAndAllIsCountedLost) {
    SimChild sim(args({"--loss", "1"}));
    start(sim);
    PcLine pcA(a, B9600);
    PcLine pcB(b, B9600);
    ASSERT_TRUE(pcA.send("lost on the way"));
    ASSERT_TRUE(pcB.send("this one too"));
    EXPECT_TRUE(pcB.receive(1, 200).empty());
    // One millisecond is enough here, as both messages were sent before the 200 ms wait above.
    EXPECT_TRUE(pcA.receive(1, 1).empty());
    EXPECT_EQ(truth(sim),
              "A->B carried: 0 lost: 1 corrupted: 0\n"
              "B->A carried: 0 lost: 1 corrupted: 0\n");
}

TEST_F(AirLinkSim, ACorruptedMessageArrivesWithOneByteChanged) {
    SimChild sim(args({"--corrupt", "1", "--seed", "5"}));
    start(sim);
    PcLine pcA(a, B9600);
    PcLine pcB(b, B9600);
    const std::string msg = "0123456789";
    ASSERT_TRUE(pcA.send(msg));
    const Bytes got = pcB.receive(msg.size(), 2000);
    ASSERT_EQ(got.size(), msg.size());
    int changed = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        changed += got[i] != static_cast<std::uint8_t>(msg[i]);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(truth(sim),
              "A->B carried: 1 lost: 0 corrupted: 1\n"
              "B->A carried: 0 lost: 0 corrupted: 0\n");
}

TEST_F(AirLinkSim, DeliversAtTheReceivingSidesPace) {
    SimChild sim(args({}));
    start(sim);
    PcLine pcA(a, B115200);
    PcLine pcB(b, B1200);
    Bytes msg(100);
    // The values 0 to 99 all differ, so a lost, doubled or swapped byte shows. They include
    // control codes such as 0x0A and 0x0D, which a line not in raw mode could alter.
    for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(pcA.send(msg));
    // 100 bytes take 0.83 s at 1200 baud: they come in many pieces, in order.
    const auto chunks = pcB.receiveChunks(msg.size(), 2000);
    Bytes got;
    for (const Bytes& c : chunks) got.insert(got.end(), c.begin(), c.end());
    EXPECT_EQ(got, msg);
    // How the pieces fall depends on when the reader gets to run, so only a low bound is asked.
    EXPECT_GT(chunks.size(), 3u);
}

}  // namespace
}  // namespace srdo

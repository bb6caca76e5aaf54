// Capture to file: the raw file holds every received byte in order, the log both
// directions; a file that fails stops the capture with a message while the display
// goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/TerminalStation.h"

namespace srdo {
namespace {

namespace f = ctl::form1;
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 1 MB of everything a binary protocol carries: NULs, CR LF, lone CR and LF, high bytes.
std::string binaryStream(std::size_t n) {
    std::mt19937 rng(14);
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        switch (rng() % 8) {
            case 0:
                s[i] = '\0';
                break;
            case 1:
                s[i] = '\r';
                if (i + 1 < n) s[++i] = '\n';
                break;
            case 2:
                s[i] = static_cast<char>(rng() % 2 ? '\r' : '\n');
                break;
            default:
                s[i] = static_cast<char>(rng());
        }
    }
    return s;
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("srdo-capture-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        s.term.setClock([] { return WallTime{} + std::chrono::hours(24 * 365 * 57); });
    }
    void TearDown() override { fs::remove_all(dir); }
    Capture& capture() { return s.term.capture(); }
    // Deliver the stream in pieces of up to `piece` bytes, one receive poll each.
    void stream(const std::string& data, std::size_t piece) {
        for (std::size_t at = 0; at < data.size(); at += piece) {
            s.receive(std::string_view(data).substr(at, piece));
            s.poll();
        }
    }

    TerminalStation s;
    fs::path dir;
};

TEST_F(CaptureTest, RawFileEqualsEveryByteReceived) {
    const std::string data = binaryStream(1 << 20);
    ASSERT_TRUE(capture().start((dir / "rx.bin").string(), ""));
    EXPECT_EQ(s.panel(6), "Capture: rx.bin");
    s.host.setChecked(f::Check_RecHex, false);
    stream(data, 4093);  // odd pieces: CR LF pairs and NULs fall across polls
    capture().stop();
    EXPECT_EQ(s.panel(6), "");
    EXPECT_EQ(s.term.monitor().rxByteCount(), static_cast<std::int64_t>(data.size()));
    const std::string got = slurp(dir / "rx.bin");
    ASSERT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data) << "first difference at "
                             << std::mismatch(got.begin(), got.end(), data.begin()).first -
                                    got.begin();
    EXPECT_TRUE(s.host.shown.empty());
}

TEST_F(CaptureTest, CapturesAlsoWhileTheDisplayIsStopped) {
    ASSERT_TRUE(capture().start((dir / "rx.bin").string(), ""));
    s.term.toggleDisplayPause();  // stop display
    const std::string data("hidden\0bytes", 12);
    stream(data, 3);
    capture().stop();
    EXPECT_EQ(slurp(dir / "rx.bin"), data);
    EXPECT_EQ(s.text(f::Memo_Rec), "");
}

TEST_F(CaptureTest, LogHoldsBothDirectionsInOrder) {
    ASSERT_TRUE(capture().start("", (dir / "rx.log").string()));
    EXPECT_EQ(s.panel(6), "Capture: rx.log");
    s.host.setText(f::Memo_Trtt, "Hi");
    s.term.sendOnce();
    s.receive(
        std::string("ok\r\n\0\xff"
                    "12345678901234567890",
                    24));
    s.poll();
    capture().stop();
    const std::string log = slurp(dir / "rx.log");
    // Time, direction, 16 bytes as hex (padded), then the printable text.
    const std::string stamp = dateTimeText(WallTime{} + std::chrono::hours(24 * 365 * 57));
    const std::string pad(14 * 3, ' ');
    EXPECT_EQ(log, stamp + " TX 48 69 " + pad + " Hi\n" + stamp +
                       " RX 6F 6B 0D 0A 00 FF 31 32 33 34 35 36 37 38 39 30  ok....1234567890\n" +
                       stamp + " RX 31 32 33 34 35 36 37 38 " + std::string(8 * 3, ' ') +
                       " 12345678\n");
}

TEST_F(CaptureTest, UncreatableFileIsSaidAndNothingRuns) {
    EXPECT_FALSE(capture().start((dir / "missing" / "rx.bin").string(), ""));
    EXPECT_FALSE(capture().running());
    ASSERT_EQ(s.host.shown.size(), 1u);
    EXPECT_EQ(s.host.shown[0].id, Msg::CaptureOpenFailed);
    EXPECT_NE(s.host.shown[0].arg.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(s.panel(6), "");
}

// A device that is full from the first byte, and a file that hits its size limit
// halfway through the stream.
struct FailCase {
    const char* name;
    bool devFull;
    const char* reason;
};

class CaptureFailing : public CaptureTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(CaptureFailing, StopsWithAMessageAndTheDisplayGoesOn) {
    const FailCase& c = GetParam();
    const std::string data = binaryStream(64 * 1024);
    const fs::path file = c.devFull ? fs::path("/dev/full") : dir / "rx.bin";
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    if (!c.devFull) {
        signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing us
        rlimit small = before;
        small.rlim_cur = 20'000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ASSERT_TRUE(capture().start(file.string(), ""));
    s.host.setChecked(f::Check_RecHex, true);
    stream(data, 1000);
    setrlimit(RLIMIT_FSIZE, &before);

    EXPECT_FALSE(capture().running());
    EXPECT_EQ(s.panel(6), "");
    // The message waits until the poll that failed has returned.
    EXPECT_TRUE(s.host.shown.empty());
    s.host.advance(0);
    ASSERT_EQ(s.host.shown.size(), 1u);
    EXPECT_EQ(s.host.shown[0].id, Msg::CaptureFailed);
    EXPECT_NE(s.host.shown[0].arg.find(c.reason), std::string::npos) << s.host.shown[0].arg;
    EXPECT_NE(s.host.shown[0].arg.find(file.string()), std::string::npos);
    // Every byte was shown and counted all the same.
    EXPECT_EQ(s.term.monitor().rxByteCount(), static_cast<std::int64_t>(data.size()));
    EXPECT_EQ(s.host.lines(f::Memo_Rec).size() > 0, true);
    if (!c.devFull) {
        // What was written before the limit is the stream's beginning, exactly.
        const std::string got = slurp(file);
        EXPECT_LE(got.size(), 20'000u);
        EXPECT_EQ(got, data.substr(0, got.size()));
    }
    capture().stop();  // nothing left to stop: no second message
    EXPECT_EQ(s.host.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, CaptureFailing,
                         ::testing::Values(FailCase{"dev_full", true, "No space left on device"},
                                           FailCase{"size_limit_midway", false, "File too large"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CaptureFileTest, GoneCaptureLeavesTheLinkAlone) {
    TerminalStation s;
    const fs::path file = fs::temp_directory_path() / ("srdo-gone-" + std::to_string(getpid()));
    {
        Capture c(s.host, s.link);
        ASSERT_TRUE(c.start(file.string(), ""));
    }
    s.receive("after");
    s.poll();  // a capture that is gone is not written to
    EXPECT_EQ(s.term.monitor().rxByteCount(), 5);
    fs::remove(file);
}

}  // namespace
}  // namespace srdo

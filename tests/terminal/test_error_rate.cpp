#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TerminalStation.h"

namespace srdo {
namespace {

namespace f = ctl::form1;
using Air = std::function<void(std::string& burst, int n)>;

constexpr std::string_view kPacket = "PING 123";

// A recording and an echoing station whose radios are joined by an air link that carries
// each burst one way after every 10 ms step, through an optional fault.
class TwoStations : public ::testing::Test {
protected:
    TwoStations() {
        for (TerminalStation* st : {&rec, &echo}) {
            st->host.setText(f::Memo_Trtt, kPacket);
            // The stations' clock is the steps' clock.
            st->term.setClock([this] { return WallTime{} + std::chrono::milliseconds(now_); });
        }
        rec.host.setChecked(f::CheckTrtt, true);
    }

    void startBoth() {
        echo.term.toggleErrorRateRun();
        rec.term.toggleErrorRateRun();
    }
    // Both stations' timers as the window runs them: the send timer every 10 ms, the
    // receive poll every 50 ms.
    void step() {
        now_ += 10;
        for (TerminalStation* st : {&rec, &echo}) {
            if (st->host.timerOn(TimerId::AutoSend)) st->term.autoSendTick();
            if (now_ % 50 == 0 && st->host.timerOn(TimerId::ReceivePoll)) st->poll();
        }
        carry(rec, echo, toEcho, bursts_[0]);
        carry(echo, rec, toRec, bursts_[1]);
    }
    // Steps until the recording station has made `sends` automatic sends; false when that
    // takes longer than limitMs.
    bool runUntilSent(int sends, int limitMs) {
        for (int ms = 0; ms < limitMs; ms += 10) {
            if (recTest().sentCount() >= sends) return true;
            step();
        }
        return recTest().sentCount() >= sends;
    }
    ErrorRateRun& recTest() { return rec.term.test(); }
    std::string field(TerminalStation& st, Control c) { return st.text(c); }

    TerminalStation rec;
    TerminalStation echo;
    Air toEcho;
    Air toRec;

private:
    static void carry(TerminalStation& from, TerminalStation& to, const Air& air, int& n) {
        if (from.dev.written.empty()) return;
        std::string burst = from.written();
        from.dev.written.clear();
        if (air) air(burst, n);
        ++n;
        to.receive(burst);
    }
    int now_ = 0;
    int bursts_[2] = {0, 0};
};

TEST_F(TwoStations, StartSetsUpBothRoles) {
    startBoth();
    EXPECT_TRUE(rec.host.lowered(f::PanelTrttTest));
    EXPECT_EQ(rec.text(f::Edit_TrttPerio), "2000");
    EXPECT_TRUE(rec.host.checked(f::Check_AutoTrtt));
    EXPECT_FALSE(rec.host.enabled(f::Check_AutoTrtt));
    EXPECT_TRUE(rec.host.timerOn(TimerId::AutoSend));
    EXPECT_EQ(rec.text(f::Edit3), "0.0000");

    EXPECT_TRUE(echo.host.lowered(f::PanelTrttTest));
    EXPECT_FALSE(echo.host.checked(f::Check_AutoTrtt));
    EXPECT_FALSE(echo.host.enabled(f::Check_AutoTrtt));
    EXPECT_EQ(echo.text(f::Edit3), "");
    for (TerminalStation* st : {&rec, &echo}) {
        EXPECT_TRUE(st->term.test().active());
        EXPECT_EQ(st->text(f::Edit1), "0");
        EXPECT_EQ(st->text(f::Edit2), "0");
    }
}

TEST_F(TwoStations, EchoedPacketsAllMatchAndEachReplyTriggersTheNextSend) {
    startBoth();
    // The first send waits for the period (134 ticks); later ones follow each reply, far
    // sooner than the period would.
    ASSERT_TRUE(runUntilSent(5, 1340 * 5 - 10));
    EXPECT_EQ(rec.text(f::Edit1), "4");
    EXPECT_EQ(rec.text(f::Edit2), "4");
    EXPECT_EQ(rec.text(f::Edit4), "0");
    EXPECT_EQ(rec.text(f::Edit3), "100.0000");
    EXPECT_EQ(rec.term.sender().txByteCount(), 5 * static_cast<std::int64_t>(kPacket.size()));
    // The echo is no user data: not counted as sent.
    EXPECT_EQ(echo.term.sender().txByteCount(), 0);
    EXPECT_EQ(echo.panel(4), "TX :0");
    EXPECT_EQ(echo.term.test().sentCount(), 0);
    EXPECT_TRUE(rec.host.shown.empty());
    EXPECT_TRUE(echo.host.shown.empty());
}

// A program runs the test with values: nothing is read from the send memo, RECORD or the
// period field, and Auto Send's box is not used; the strip still shows the score.
TEST_F(TwoStations, AProgramsValuesRunTheTestWithoutTheControls) {
    for (TerminalStation* st : {&rec, &echo}) st->host.setText(f::Memo_Trtt, "");
    rec.host.setChecked(f::CheckTrtt, false);
    std::vector<BerScore> scores;
    const Subscription sub =
        recTest().scored.connect([&](const BerScore& b) { scores.push_back(b); });
    ASSERT_TRUE(echo.term.test().start({.packet = std::string(kPacket), .record = false}));
    ASSERT_TRUE(recTest().start({.packet = std::string(kPacket), .record = true}));
    EXPECT_TRUE(recTest().running());
    EXPECT_TRUE(echo.term.test().running());
    EXPECT_TRUE(rec.term.sender().autoSending());
    EXPECT_FALSE(echo.term.sender().autoSending());
    EXPECT_TRUE(rec.host.lowered(f::PanelTrttTest));
    EXPECT_EQ(rec.text(f::Edit3), "0.0000");
    EXPECT_EQ(echo.text(f::Edit3), "");

    ASSERT_TRUE(runUntilSent(5, 1340 * 5 - 10));
    EXPECT_EQ(rec.text(f::Edit1), "4");
    EXPECT_EQ(rec.text(f::Edit2), "4");
    EXPECT_EQ(rec.text(f::Edit3), "100.0000");
    ASSERT_EQ(scores.size(), 4u);
    EXPECT_EQ(scores.back().rxCount, 4);
    EXPECT_EQ(scores.back().success, "100.0000");
    for (TerminalStation* st : {&rec, &echo}) {
        EXPECT_TRUE(st->host.shown.empty());
        EXPECT_EQ(st->text(f::Memo_Trtt), "");
        EXPECT_EQ(st->text(f::Edit_TrttPerio), "1000");
        EXPECT_FALSE(st->host.checked(f::Check_AutoTrtt));
    }

    recTest().stop();
    echo.term.test().stop();
    EXPECT_FALSE(recTest().running());
    EXPECT_FALSE(rec.term.sender().autoSending());
    EXPECT_FALSE(rec.host.lowered(f::PanelTrttTest));
    EXPECT_TRUE(rec.host.enabled(f::Check_AutoTrtt));
    EXPECT_FALSE(recTest().active());
    EXPECT_FALSE(echo.term.test().active());
}

struct BerPeriodCase {
    const char* name;
    std::optional<std::string> period;  // none: the test's own
    int firstSendTick;                  // when no reply comes
};

class BerPeriods : public TwoStations, public ::testing::WithParamInterface<BerPeriodCase> {};

// The recording station sends at the period the program gave (2000 when it gave none).
TEST_P(BerPeriods, AProgramsPeriodPacesTheRecordingStation) {
    const BerPeriodCase& c = GetParam();
    BerStart start{.packet = std::string(kPacket), .record = true};
    if (c.period) start.period = *c.period;
    ASSERT_TRUE(recTest().start(start));
    const int before = (c.firstSendTick - 1) * 10;
    if (before > 0) {
        EXPECT_FALSE(runUntilSent(1, before));
    }
    EXPECT_TRUE(runUntilSent(1, 20));
    EXPECT_EQ(rec.term.sender().txByteCount(), static_cast<std::int64_t>(kPacket.size()));
}

INSTANTIATE_TEST_SUITE_P(Periods, BerPeriods,
                         ::testing::Values(BerPeriodCase{"Default", std::nullopt, 134},
                                           BerPeriodCase{"P500", "500", 34},
                                           BerPeriodCase{"P0", "0", 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// An empty packet starts nothing; the program is told by the result, not by a message.
TEST_F(TwoStations, AProgramsEmptyPacketStartsNothing) {
    EXPECT_FALSE(recTest().start({.packet = "", .record = true}));
    EXPECT_FALSE(recTest().running());
    EXPECT_FALSE(recTest().active());
    EXPECT_FALSE(rec.term.sender().autoSending());
    EXPECT_FALSE(rec.host.lowered(f::PanelTrttTest));
    EXPECT_TRUE(rec.host.shown.empty());
    EXPECT_EQ(rec.text(f::Edit1), "0");
}

struct FaultCase {
    const char* name;
    Air fault;  // applied to the first reply only
    const char* matches;
    const char* errors;
};

class AirFaults : public TwoStations, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AirFaults, FirstReplyIsScoredByWhatCameBack) {
    toRec = [](std::string& burst, int n) {
        if (n == 0) GetParam().fault(burst, n);
    };
    startBoth();
    ASSERT_TRUE(runUntilSent(4, 20000));
    EXPECT_EQ(rec.text(f::Edit1), "3");
    EXPECT_EQ(rec.text(f::Edit2), GetParam().matches);
    EXPECT_EQ(rec.text(f::Edit4), GetParam().errors);
    EXPECT_EQ(rec.text(f::Edit3), "66.6667");  // 2 matches of 3
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AirFaults,
    ::testing::Values(FaultCase{"lost", [](std::string& b, int) { b.clear(); }, "2", "0"},
                      FaultCase{"changed", [](std::string& b, int) { b[2] ^= 0x01; }, "2", "1"},
                      FaultCase{"cut_short", [](std::string& b, int) { b.resize(3); }, "2", "1"},
                      FaultCase{"trailing_nul", [](std::string& b, int) { b.push_back('\0'); }, "2",
                                "1"}),
    [](const auto& p) { return std::string(p.param.name); });

// Each judged packet keeps its send and reply time. With the steps' timing a reply comes
// back at the recorder's ninth poll after the send: the echoer's first poll takes the
// packet, its seventh empty poll sends it back, the recorder's next poll reads it.
TEST_F(TwoStations, EachJudgedPacketKeepsItsRoundTrip) {
    std::vector<PacketRecord> events;
    const Subscription judged =
        recTest().packetJudged.connect([&](const PacketRecord& r) { events.push_back(r); });
    toRec = [](std::string& burst, int n) {
        if (n == 1) burst.clear();     // the reply to packet 2 is lost
        if (n == 2) burst[0] ^= 0x20;  // the reply to packet 3 comes back changed
    };
    startBoth();
    ASSERT_TRUE(runUntilSent(5, 20000));
    const auto& records = recTest().records();
    ASSERT_EQ(records.size(), 4u);
    ASSERT_EQ(events.size(), 4u);
    struct Row {
        PacketResult result;
        double latency;  // -1: none
    };
    // Packet 1 goes out when the first period (134 ticks) has run, 40 ms into a poll
    // interval; the others 10 ms after the recorder's quiet poll, or (after the lost
    // reply) when the period has run, on a poll.
    const Row expected[] = {{PacketResult::Ok, 410},
                            {PacketResult::Lost, -1},
                            {PacketResult::Changed, 450},
                            {PacketResult::Ok, 440}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const PacketRecord& r = records[i];
        EXPECT_EQ(r.sequence, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(r.result, expected[i].result);
        EXPECT_EQ(r.latencyMs().value_or(-1), expected[i].latency);
        EXPECT_EQ(events[i].sequence, r.sequence);
        if (i > 0) {
            EXPECT_GT(r.sent, records[i - 1].sent);
        }
    }
    const LatencyStats st = latencyStats(records);
    EXPECT_EQ(st.replies, 3u);
    EXPECT_EQ(st.min, 410);
    EXPECT_EQ(st.median, 440);
    EXPECT_EQ(st.p95, 450);
    EXPECT_EQ(st.max, 450);
    // The counters tell the same story.
    EXPECT_EQ(rec.text(f::Edit2), "2");
    EXPECT_EQ(rec.text(f::Edit4), "1");

    // A new start begins a new list; a stop judges nothing more.
    rec.term.toggleErrorRateRun();
    EXPECT_EQ(recTest().records().size(), 4u);
    rec.term.toggleErrorRateRun();
    EXPECT_TRUE(recTest().records().empty());
}

TEST_F(TwoStations, EchoingStationReportsEachEchoAndKeepsNoRecords) {
    std::vector<std::size_t> echoes;
    const Subscription sub =
        echo.term.test().echoed.connect([&](std::size_t n) { echoes.push_back(n); });
    startBoth();
    ASSERT_TRUE(runUntilSent(3, 20000));
    EXPECT_EQ(echoes, (std::vector<std::size_t>{kPacket.size(), kPacket.size()}));
    EXPECT_TRUE(echo.term.test().records().empty());
}

TEST_F(TwoStations, LostReplyLetsThePeriodSendTheNextPacket) {
    toRec = [](std::string& b, int) { b.clear(); };
    startBoth();
    ASSERT_TRUE(runUntilSent(1, 1400));
    EXPECT_FALSE(runUntilSent(2, 1320));  // no reply: the period runs out first
    ASSERT_TRUE(runUntilSent(2, 30));
    EXPECT_EQ(rec.text(f::Edit3), "0.0000");  // 0 of 1
}

TEST_F(TwoStations, StopEndsCollectingEchoingAndScoring) {
    startBoth();
    ASSERT_TRUE(runUntilSent(2, 5000));
    const std::string sent = rec.text(f::Edit1), matched = rec.text(f::Edit2);
    rec.term.toggleErrorRateRun();
    echo.term.toggleErrorRateRun();

    EXPECT_FALSE(rec.host.lowered(f::PanelTrttTest));
    EXPECT_FALSE(rec.host.checked(f::Check_AutoTrtt));
    EXPECT_TRUE(rec.host.enabled(f::Check_AutoTrtt));
    EXPECT_TRUE(echo.host.enabled(f::Check_AutoTrtt));
    EXPECT_FALSE(rec.host.timerOn(TimerId::AutoSend));
    EXPECT_FALSE(rec.term.test().active());
    EXPECT_FALSE(echo.term.test().active());

    echo.dev.written.clear();
    echo.receive(kPacket);
    echo.polls(20);
    EXPECT_TRUE(echo.dev.written.empty());
    EXPECT_TRUE(echo.term.test().echoBuffer().empty());

    rec.receive(kPacket);
    rec.term.sender().resumeAutoSendAt(5);
    rec.polls(20);
    EXPECT_EQ(rec.term.sender().autoSendTicks(), 5);
    rec.term.ScoreEcho();
    EXPECT_EQ(rec.text(f::Edit1), sent);
    EXPECT_EQ(rec.text(f::Edit2), matched);
    EXPECT_EQ(rec.text(f::Memo_Rec).substr(rec.text(f::Memo_Rec).size() - kPacket.size()),
              kPacket);  // still shown by the monitor
}

class QuietGap : public TwoStations, public ::testing::WithParamInterface<int> {};

TEST_P(QuietGap, PiecesCloserThanSevenQuietPollsAreEchoedAsOne) {
    const int gap = GetParam();
    echo.term.toggleErrorRateRun();
    echo.receive("PI");
    echo.polls(1 + gap);
    EXPECT_EQ(echo.written(), gap >= 7 ? "PI" : "");
    echo.receive("NG");
    echo.polls(7);
    EXPECT_EQ(echo.written(), gap >= 7 ? "PI" : "");  // six quiet polls after "NG" so far
    echo.polls(1);
    EXPECT_EQ(echo.written(), "PING");
    echo.polls(20);
    EXPECT_EQ(echo.written(), "PING");  // echoed once
}

INSTANTIATE_TEST_SUITE_P(Polls, QuietGap, ::testing::Values(0, 5, 6, 7, 12));

TEST_F(TwoStations, EveryByteIsCollectedEchoedAndComparedAcrossNuls) {
    const std::string_view withNul("A\0B", 3);
    echo.term.toggleErrorRateRun();
    echo.receive(withNul);
    echo.polls(8);
    EXPECT_EQ(echo.written(), withNul);

    rec.host.setText(f::Memo_Trtt, "A");
    rec.term.toggleErrorRateRun();
    rec.receive(withNul);
    rec.polls(1);
    EXPECT_EQ(recTest().echoBuffer(), withNul);
    rec.term.ScoreEcho();
    EXPECT_EQ(rec.text(f::Edit2), "0");
    EXPECT_EQ(rec.text(f::Edit4), "1");
}

TEST_F(TwoStations, RecordingStationKeepsAskingForTheNextSendWhileTheReplyWaits) {
    rec.term.toggleErrorRateRun();
    DataSender& snd = rec.term.sender();
    rec.receive(kPacket);
    rec.polls(7);
    EXPECT_NE(snd.autoSendTicks(), 1000);
    rec.polls(1);
    EXPECT_EQ(snd.autoSendTicks(), 1000);
    snd.resumeAutoSendAt(3);
    rec.polls(1);
    EXPECT_EQ(snd.autoSendTicks(), 1000);
    rec.term.autoSendTick();  // sends at once and scores the reply
    EXPECT_EQ(rec.written(), kPacket);
    EXPECT_TRUE(recTest().echoBuffer().empty());
    rec.polls(3);
    EXPECT_EQ(snd.autoSendTicks(), 0);
}

TEST_F(TwoStations, StartWithAnEmptyMemoZeroesButDoesNotStart) {
    startBoth();
    ASSERT_TRUE(runUntilSent(3, 1340 * 3));
    rec.term.toggleErrorRateRun();  // stopped: the counts stay
    ASSERT_EQ(recTest().sentCount(), 3);
    rec.host.setText(f::Edit_TrttPerio, "1000");
    rec.host.setText(f::Edit1, "9");
    rec.host.setText(f::Edit4, "4");
    rec.host.setText(f::Memo_Trtt, "");
    rec.term.toggleErrorRateRun();
    EXPECT_EQ(rec.messages(), std::vector<Msg>{Msg::PleaseInputDatas});
    EXPECT_FALSE(rec.host.lowered(f::PanelTrttTest));
    EXPECT_FALSE(recTest().active());
    EXPECT_FALSE(rec.host.checked(f::Check_AutoTrtt));
    EXPECT_EQ(recTest().sentCount(), 0);
    EXPECT_EQ(rec.text(f::Edit1), "0");
    EXPECT_EQ(rec.text(f::Edit4), "4");  // kept until the first scoring
    EXPECT_EQ(rec.text(f::Edit_TrttPerio), "1000");
}

// ERR TEST with the port closed says so and is not armed, on either station; with the
// port open again the next click starts it.
TEST_F(TwoStations, StartWithThePortClosedSaysSoAndStaysDisarmed) {
    for (TerminalStation* st : {&rec, &echo}) {
        SCOPED_TRACE(st == &rec ? "recording" : "echoing");
        st->link.ClosePort();
        st->term.toggleErrorRateRun();
        EXPECT_EQ(st->messages(), std::vector<Msg>{Msg::PortNotOpenedAuto});
        EXPECT_FALSE(st->host.lowered(f::PanelTrttTest));
        EXPECT_FALSE(st->term.test().active());
        EXPECT_FALSE(st->term.test().running());
        EXPECT_FALSE(st->host.checked(f::Check_AutoTrtt));
        EXPECT_TRUE(st->host.enabled(f::Check_AutoTrtt));
        EXPECT_FALSE(st->host.timerOn(TimerId::AutoSend));
    }
}

// Auto Send refuses to start for the recording station (hex text with a bad pair): the
// test is not armed either.
TEST_F(TwoStations, RecordingStartThatAutoSendRefusesStaysDisarmed) {
    rec.host.setChecked(f::Check_TrttHex, true);
    rec.host.setText(f::Memo_Trtt, "55 AA 01 GG");
    rec.term.toggleErrorRateRun();
    EXPECT_EQ(rec.messages(), std::vector<Msg>{Msg::BadHexPair});
    EXPECT_FALSE(rec.host.lowered(f::PanelTrttTest));
    EXPECT_FALSE(recTest().active());
    EXPECT_FALSE(rec.host.timerOn(TimerId::AutoSend));
    EXPECT_TRUE(rec.dev.written.empty());
}

TEST_F(TwoStations, SucessStaysEmptyOnAnEchoingStationThatSends) {
    echo.host.click(f::Check_AutoTrtt);  // Auto Send already on before the start
    ASSERT_TRUE(echo.host.timerOn(TimerId::AutoSend));
    echo.term.toggleErrorRateRun();
    EXPECT_TRUE(echo.host.checked(f::Check_AutoTrtt));
    echo.term.ScoreEcho();
    echo.term.ScoreEcho();
    EXPECT_EQ(echo.text(f::Edit1), "1");
    EXPECT_EQ(echo.text(f::Edit3), "");

    rec.term.toggleErrorRateRun();
    rec.term.ScoreEcho();
    EXPECT_EQ(rec.text(f::Edit3), "0.0000");  // no percentage yet after the first scoring
}

// The echoing station echoes before the next packet comes: with a short send period its
// quiet wait is half the send interval, so every packet of the recording station is
// answered (with seven quiet polls, 350 ms, a packet every 340 ms was never echoed).
TEST_F(TwoStations, AShortPeriodOnBothStationsHasEveryPacketEchoed) {
    std::size_t echoes = 0;
    const Subscription sub = echo.term.test().echoed.connect([&](std::size_t) { ++echoes; });
    ASSERT_TRUE(
        echo.term.test().start({.packet = std::string(kPacket), .record = false, .period = "500"}));
    ASSERT_TRUE(recTest().start({.packet = std::string(kPacket), .record = true, .period = "500"}));
    // Eleven sends judge the replies to the first ten packets: every one came back.
    ASSERT_TRUE(runUntilSent(11, 11 * 340 + 10));
    EXPECT_GE(echoes, 10u);
    EXPECT_EQ(recTest().matchCount(), 10);
    EXPECT_EQ(recTest().recErrCount(), 0);
    EXPECT_EQ(echo.term.test().echoDropped(), 0);
}

struct QuietCase {
    const char* period;
    int polls;
};

class EchoQuiet : public ::testing::TestWithParam<QuietCase> {};

// Half the send interval (period div 15 + 1 ticks of 10 ms) in 50 ms polls, 1 to 7.
TEST_P(EchoQuiet, IsHalfTheSendIntervalAtMostSevenPolls) {
    EXPECT_EQ(EchoQuietPolls(GetParam().period), GetParam().polls) << GetParam().period;
}

INSTANTIATE_TEST_SUITE_P(Periods, EchoQuiet,
                         ::testing::Values(QuietCase{"2000", 7}, QuietCase{"1050", 7},
                                           QuietCase{"1000", 6}, QuietCase{"500", 3},
                                           QuietCase{"149", 1}, QuietCase{"0", 1},
                                           QuietCase{"15000000", 7}, QuietCase{"x", 7},
                                           QuietCase{"-5", 7}));

TEST_F(TwoStations, TheEchoingStationWaitsItsShorterQuietThenEchoesOnce) {
    ASSERT_TRUE(
        echo.term.test().start({.packet = std::string(kPacket), .record = false, .period = "500"}));
    echo.receive("PING");
    echo.polls(3);  // the poll that reads, then two quiet ones
    EXPECT_EQ(echo.written(), "");
    echo.polls(1);
    EXPECT_EQ(echo.written(), "PING");
    echo.polls(20);
    EXPECT_EQ(echo.written(), "PING");
}

// A line that never goes quiet: the echoing station keeps at most kMaxEchoBytes, echoes
// them once that many have come, and counts the oldest bytes it had to drop. Every byte
// received is echoed, dropped, or still waiting.
TEST_F(TwoStations, AFloodIsEchoedInBoundedPiecesAndWhatOverflowsIsCounted) {
    ErrorRateRun& t = echo.term.test();
    ASSERT_TRUE(t.start({.packet = std::string(kPacket), .record = false}));
    std::size_t echoedBytes = 0;
    const Subscription sub = t.echoed.connect([&](std::size_t n) { echoedBytes += n; });
    std::size_t received = 0;
    std::string flood;
    for (int poll = 0; poll < 2000; ++poll) {
        // 600 bytes a poll (12 kB/s), and now and then a burst beyond the bound at once.
        const std::size_t n = poll % 500 == 499 ? 3 * ErrorRateRun::kMaxEchoBytes : 600;
        std::string burst(n, '\0');
        for (std::size_t i = 0; i < n; ++i) burst[i] = static_cast<char>('a' + (received + i) % 26);
        echo.receive(burst);
        received += n;
        echo.polls(1);
        ASSERT_LT(t.echoBuffer().size(), ErrorRateRun::kMaxEchoBytes);
    }
    EXPECT_GT(echoedBytes, 0u);
    EXPECT_EQ(echo.written().size(), echoedBytes);
    // Four bursts of three buffers' worth each dropped at least two buffers' worth.
    EXPECT_GE(t.echoDropped(), 4 * static_cast<std::int64_t>(2 * ErrorRateRun::kMaxEchoBytes));
    EXPECT_EQ(echoedBytes + static_cast<std::size_t>(t.echoDropped()) + t.echoBuffer().size(),
              received);
}

}  // namespace
}  // namespace srdo

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "terminal/StrToInt.h"
#include "tests/support/TerminalStation.h"

namespace srdo {
namespace {

namespace f = ctl::form1;

class DataSenderTest : public ::testing::Test {
protected:
    DataSender& snd() { return s.term.sender(); }
    void autoSendOn(std::string_view memo) {
        s.host.setText(f::Memo_Trtt, memo);
        s.host.click(f::Check_AutoTrtt);
        ASSERT_TRUE(s.host.timerOn(TimerId::AutoSend));
    }
    // Ticks of the automatic send until one writes, at most limit.
    int ticksToSend(int limit = 100000) {
        const std::size_t before = s.dev.written.size();
        for (int t = 1; t <= limit; ++t) {
            s.term.autoSendTick();
            if (s.dev.written.size() != before) return t;
        }
        return -1;
    }

    TerminalStation s;
};

struct SendCase {
    const char* name;
    bool hex;
    std::string memo;
    std::string bytes;
};

class SendMemoTable : public DataSenderTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendMemoTable, SendsAndCountsWhatTheMemoSpells) {
    const SendCase& c = GetParam();
    s.host.setChecked(f::Check_TrttHex, c.hex);
    s.host.setText(f::Memo_Trtt, c.memo);
    s.term.sendOnce();
    EXPECT_EQ(s.written(), c.bytes);
    EXPECT_EQ(snd().txByteCount(), static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(s.panel(4), "TX : " + std::to_string(c.bytes.size()));
    EXPECT_TRUE(s.host.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendMemoTable,
    ::testing::Values(SendCase{"text_lines_joined_by_crlf", false, "AB\r\nCD", "AB\r\nCD"},
                      SendCase{"text_trailing_break", false, "AB\r\n", "AB\r\n"},
                      SendCase{"hex_pair", true, "55 AA", "\x55\xaa"},
                      SendCase{"hex_lines", true, "12 34\r\n45", "\x12\x34\x45"},
                      SendCase{"text_lone_space", false, " ", " "},
                      SendCase{"hex_lone_space", true, " ", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// A program's send: the same bytes as the memo, and no control read or written but the
// TX count.
TEST_P(SendMemoTable, AProgramsValuesSendWhatTheSameMemoSends) {
    const SendCase& c = GetParam();
    EXPECT_EQ(snd().send(SendPayload::Of(c.memo, c.hex)), SendRefusal::None);
    EXPECT_EQ(s.written(), c.bytes);
    EXPECT_EQ(snd().txByteCount(), static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(s.panel(4), "TX : " + std::to_string(c.bytes.size()));
    EXPECT_TRUE(s.host.shown.empty());
    EXPECT_EQ(s.text(f::Memo_Trtt), "");
    EXPECT_FALSE(s.host.checked(f::Check_TrttHex));
}

struct BadHexCase {
    const char* name;
    std::string memo;
    std::string bad;  // the group the message names
};

class BadHexTable : public DataSenderTest, public ::testing::WithParamInterface<BadHexCase> {};

// A hex text with a group that is no pair of digits: Manual Send, Auto Send and a
// program's send name the group and send nothing.
TEST_P(BadHexTable, NamesTheBadPairAndSendsNothing) {
    const BadHexCase& c = GetParam();
    s.host.setChecked(f::Check_TrttHex, true);
    s.host.setText(f::Memo_Trtt, c.memo);
    s.term.sendOnce();
    s.host.click(f::Check_AutoTrtt);
    EXPECT_EQ(snd().send(SendPayload::Of(c.memo, true)), SendRefusal::BadHex);
    ASSERT_EQ(s.host.shown.size(), 2u);
    for (const auto& shown : s.host.shown) {
        EXPECT_EQ(shown.id, Msg::BadHexPair);
        EXPECT_EQ(shown.arg, c.bad);
    }
    EXPECT_FALSE(s.host.checked(f::Check_AutoTrtt));
    EXPECT_FALSE(snd().autoSending());
    EXPECT_TRUE(s.dev.written.empty());
    EXPECT_EQ(snd().txByteCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadHexTable,
                         ::testing::Values(BadHexCase{"letter_pair", "55 AA 01 GG", "GG"},
                                           BadHexCase{"mixed_pair", "55 A G", "AG"},
                                           BadHexCase{"prefix", "0x55", "0x"},
                                           BadHexCase{"odd_digit_ends_line", "55 5\r\n01", "5"},
                                           BadHexCase{"text", "hello", "he"},
                                           BadHexCase{"dash", "55-AA", "-A"}),
                         [](const auto& p) { return std::string(p.param.name); });

// A bad pair typed while Auto Send runs: the tick names it once and sends nothing until
// the text is mended.
TEST_F(DataSenderTest, AutoSendNamesABadPairOnceAndGoesOnWhenMended) {
    s.host.setChecked(f::Check_TrttHex, true);
    s.host.setText(f::Memo_Trtt, "41 42");
    s.host.setText(f::Edit_TrttPerio, "0");
    s.face.Edit_TrttPerioExit();
    s.host.click(f::Check_AutoTrtt);
    ASSERT_TRUE(snd().autoSending());
    EXPECT_EQ(ticksToSend(5), 1);
    s.host.setText(f::Memo_Trtt, "41 4Z");
    EXPECT_EQ(ticksToSend(10), -1);
    ASSERT_EQ(s.host.shown.size(), 1u);
    EXPECT_EQ(s.host.shown[0].arg, "4Z");
    EXPECT_TRUE(snd().autoSending());
    s.host.setText(f::Memo_Trtt, "41 43");
    EXPECT_EQ(ticksToSend(5), 1);
    EXPECT_EQ(s.written(), "ABAC");
    EXPECT_EQ(s.host.shown.size(), 1u);
}

TEST_F(DataSenderTest, HexSendIsNotCutAt1024Bytes) {
    std::string memo;
    for (int line = 0; line < 30; ++line) {
        for (int i = 0; i < 50; ++i) memo += "A5 ";
        memo += "\r\n";
    }
    s.host.setChecked(f::Check_TrttHex, true);
    s.host.setText(f::Memo_Trtt, memo);
    s.term.sendOnce();
    EXPECT_EQ(s.written(), std::string(1500, '\xa5'));
    EXPECT_EQ(s.panel(4), "TX : 1500");
}

TEST_F(DataSenderTest, ManualSendRefusesAClosedPortOrAnEmptyMemo) {
    s.term.sendOnce();
    s.host.setText(f::Memo_Trtt, "x");
    s.link.ClosePort();
    s.term.sendOnce();
    EXPECT_EQ(s.messages(), (std::vector<Msg>{Msg::StringEmpty, Msg::PortNotOpenedManual}));
    EXPECT_TRUE(s.dev.written.empty());
    EXPECT_EQ(snd().txByteCount(), 0);
    EXPECT_EQ(s.panel(4), "TX :0");
}

TEST_F(DataSenderTest, FailedWriteIsNotCounted) {
    s.host.setText(f::Memo_Trtt, "data");
    s.dev.failWrites = true;
    s.term.sendOnce();
    EXPECT_EQ(snd().txByteCount(), 0);
    EXPECT_EQ(s.panel(4), "TX :0");
    s.link.ClosePort();
    EXPECT_FALSE(s.term.SendMemo());
    EXPECT_EQ(snd().txByteCount(), 0);
}

// A write that stalls after part of the text went out: the part is counted, and the
// send still reports a failure (no echo is scored for it).
TEST_F(DataSenderTest, AStalledWriteCountsTheBytesThePortTook) {
    s.host.setText(f::Memo_Trtt, "0123456789");
    s.dev.stallAfter = 4;
    EXPECT_FALSE(s.term.SendMemo());
    EXPECT_EQ(s.dev.written.size(), 4u);
    EXPECT_EQ(snd().txByteCount(), 4);
    EXPECT_EQ(s.panel(4), "TX : 4");
    s.dev.stallAfter = 0;
    EXPECT_FALSE(s.term.SendMemo());
    EXPECT_EQ(snd().txByteCount(), 4);
    s.dev.stallAfter.reset();
    EXPECT_TRUE(s.term.SendMemo());
    EXPECT_EQ(snd().txByteCount(), 14);
}

TEST_F(DataSenderTest, AutoSendStartsOnlyWithAnOpenPortAndText) {
    s.host.click(f::Check_AutoTrtt);  // empty memo
    EXPECT_FALSE(s.host.checked(f::Check_AutoTrtt));
    EXPECT_FALSE(s.host.timerOn(TimerId::AutoSend));

    autoSendOn("x");
    s.host.click(f::Check_AutoTrtt);  // the user unchecks it
    EXPECT_FALSE(s.host.timerOn(TimerId::AutoSend));

    s.link.ClosePort();
    s.host.click(f::Check_AutoTrtt);
    EXPECT_FALSE(s.host.checked(f::Check_AutoTrtt));
    EXPECT_FALSE(s.host.timerOn(TimerId::AutoSend));
    EXPECT_EQ(s.messages(), (std::vector<Msg>{Msg::StringEmpty, Msg::PortNotOpenedAuto}));
}

struct RefusalCase {
    const char* name;
    bool portOpen;
    std::string text;
    SendRefusal refusal;
    Msg manual;     // what Manual Send tells
    Msg automatic;  // what Auto Send tells
};

class RefusalTable : public DataSenderTest, public ::testing::WithParamInterface<RefusalCase> {};

// A program learns why nothing was sent as a value; the window tells it as before.
TEST_P(RefusalTable, AProgramsSendAndAutoSendAreRefusedAsValues) {
    const RefusalCase& c = GetParam();
    if (!c.portOpen) s.link.ClosePort();
    EXPECT_EQ(snd().send(SendPayload::Of(c.text, false)), c.refusal);
    EXPECT_EQ(snd().startAuto({.text = c.text, .period = "0"}), c.refusal);
    EXPECT_FALSE(snd().autoSending());
    EXPECT_TRUE(s.dev.written.empty());
    EXPECT_EQ(snd().txByteCount(), 0);
    EXPECT_TRUE(s.host.shown.empty()) << "a program's refusal is its own to tell";
    EXPECT_EQ(DataSender::refusalMessage(c.refusal, false), c.manual);
    EXPECT_EQ(DataSender::refusalMessage(c.refusal, true), c.automatic);

    s.host.setText(f::Memo_Trtt, c.text);
    s.term.sendOnce();
    s.host.click(f::Check_AutoTrtt);
    EXPECT_EQ(s.messages(), (std::vector<Msg>{c.manual, c.automatic}));
    EXPECT_FALSE(s.host.checked(f::Check_AutoTrtt));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTable,
    ::testing::Values(RefusalCase{"PortClosed", false, "x", SendRefusal::PortClosed,
                                  Msg::PortNotOpenedManual, Msg::PortNotOpenedAuto},
                      RefusalCase{"NothingToSend", true, "", SendRefusal::NothingToSend,
                                  Msg::StringEmpty, Msg::StringEmpty},
                      RefusalCase{"PortClosedComesFirst", false, "", SendRefusal::PortClosed,
                                  Msg::PortNotOpenedManual, Msg::PortNotOpenedAuto}),
    [](const auto& p) { return std::string(p.param.name); });

struct PeriodCase {
    const char* period;
    int startTicks;
    int firstSend;  // ticks until the first send, -1 for none within the limit
    int thenEvery;
};

class PeriodTable : public DataSenderTest, public ::testing::WithParamInterface<PeriodCase> {
protected:
    // From the case's tick count on: the first send and the two after it, nothing told.
    void expectTheCasesSends() {
        const PeriodCase& c = GetParam();
        snd().resumeAutoSendAt(c.startTicks);
        EXPECT_EQ(ticksToSend(2000), c.firstSend);
        if (c.thenEvery > 0) {
            EXPECT_EQ(ticksToSend(), c.thenEvery);
            EXPECT_EQ(ticksToSend(), c.thenEvery);
        }
        EXPECT_TRUE(s.host.shown.empty());
    }
};

TEST_P(PeriodTable, SendsEveryPeriodDiv15PlusOneTicks) {
    autoSendOn("p");
    s.host.setText(f::Edit_TrttPerio, GetParam().period);
    s.face.Edit_TrttPerioExit();
    expectTheCasesSends();
}

INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodTable,
    ::testing::Values(PeriodCase{"1000", 0, 67, 67}, PeriodCase{"2000", 0, 134, 134},
                      PeriodCase{"14", 0, 1, 1}, PeriodCase{"15", 0, 2, 2},
                      PeriodCase{"0", 0, 1, 1}, PeriodCase{"-300", 0, 1, 1},
                      PeriodCase{" $1E", 0, 3, 3}, PeriodCase{"15014", 1000, 1, 1001},
                      PeriodCase{"15015", 1000, 2, 1002}, PeriodCase{"15029", 999, 3, 1002}));

// A program's period counts the same ticks; the period field and Auto Send stay as they
// were.
TEST_P(PeriodTable, AProgramsPeriodSendsAtTheSameTicks) {
    ASSERT_EQ(snd().startAuto({.text = "p", .period = GetParam().period}), SendRefusal::None);
    ASSERT_TRUE(snd().autoSending());
    expectTheCasesSends();
    EXPECT_EQ(s.text(f::Edit_TrttPerio), "1000");
    EXPECT_FALSE(s.host.checked(f::Check_AutoTrtt));
    snd().stopAuto();
    EXPECT_FALSE(snd().autoSending());
}

// What a program gave is what every tick sends, whatever the window's controls hold,
// until the user acts in the window: from then on the controls count again.
TEST_F(DataSenderTest, AProgramsValuesHoldUntilAClickInTheWindow) {
    s.host.setText(f::Memo_Trtt, "41 42");
    s.host.setChecked(f::Check_TrttHex, true);
    s.host.setText(f::Edit_TrttPerio, "abc");
    ASSERT_EQ(snd().startAuto({.text = "prog", .period = "0"}), SendRefusal::None);
    EXPECT_EQ(ticksToSend(5), 1);
    EXPECT_EQ(ticksToSend(5), 1);
    EXPECT_EQ(s.written(), "progprog");
    EXPECT_TRUE(s.host.shown.empty()) << "the period field is not read";

    snd().stopAuto();
    s.dev.written.clear();
    s.term.sendOnce();
    EXPECT_EQ(s.written(), "AB");
    s.host.setText(f::Edit_TrttPerio, "0");
    s.face.Edit_TrttPerioExit();
    s.host.click(f::Check_AutoTrtt);
    ASSERT_TRUE(snd().autoSending());
    EXPECT_EQ(ticksToSend(5), 1);
    EXPECT_EQ(s.written(), "ABAB");
}

// An invalid period from a program is told once, as the window's field would be.
TEST_F(DataSenderTest, AProgramsInvalidPeriodIsReportedOnceAndNothingIsSent) {
    ASSERT_EQ(snd().startAuto({.text = "p", .period = "1 000"}), SendRefusal::None);
    for (int i = 0; i < 30; ++i) s.term.autoSendTick();
    ASSERT_EQ(s.host.shown.size(), 1u);
    EXPECT_EQ(s.host.shown[0].id, Msg::InvalidPeriod);
    EXPECT_EQ(s.host.shown[0].arg, "1 000");
    EXPECT_TRUE(s.dev.written.empty());
}

// The period field: typing changes nothing; leaving it (or Enter) takes its text. A
// text that is no period is shown at the field (red, the note beside it, the tool tip
// naming the text and the period in force), never in a message, and the automatic send
// goes on at the period in force: Auto Send stays checked and says what happens.
class BadPeriodTable : public DataSenderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadPeriodTable, IsShownAtTheFieldWhileTheSendGoesOnAtThePeriodInForce) {
    s.host.setText(f::Edit_TrttPerio, "300");
    s.face.Edit_TrttPerioExit();
    autoSendOn("p");
    EXPECT_EQ(s.text(f::LabelPeriodNote), "= every 210 ms");
    EXPECT_EQ(ticksToSend(), 21);

    s.host.setText(f::Edit_TrttPerio, GetParam());  // typed, the field not left yet
    EXPECT_EQ(ticksToSend(), 21);
    s.face.Edit_TrttPerioExit();
    EXPECT_TRUE(snd().periodFieldBad());
    EXPECT_EQ(snd().periodMs(), 300);
    EXPECT_EQ(s.host.colour(f::Edit_TrttPerio), Colour::Red);
    EXPECT_EQ(s.text(f::LabelPeriodNote), "Invalid period");
    EXPECT_EQ(s.text(Hint(f::Edit_TrttPerio)),
              std::string("'") + GetParam() +
                  "' is not a whole number of ms: the period stays 300 ms (a send every 210 ms)");
    EXPECT_EQ(ticksToSend(), 21);
    EXPECT_EQ(ticksToSend(), 21);
    EXPECT_TRUE(s.host.checked(f::Check_AutoTrtt));
    EXPECT_TRUE(snd().autoSending());
    EXPECT_TRUE(s.host.shown.empty()) << "a message about the field";

    // Corrected and left: taken, the field as before.
    s.host.setText(f::Edit_TrttPerio, "0");
    s.face.Edit_TrttPerioExit();
    EXPECT_FALSE(snd().periodFieldBad());
    EXPECT_EQ(s.host.colour(f::Edit_TrttPerio), Colour::WindowText);
    EXPECT_EQ(s.text(f::LabelPeriodNote), "= every 10 ms");
    EXPECT_EQ(ticksToSend(), 1);
    EXPECT_EQ(ticksToSend(), 1);
}

INSTANTIATE_TEST_SUITE_P(Texts, BadPeriodTable,
                         ::testing::Values("", " ", "abc", "12x", "1 000", "1e3", "15 ",
                                           "2147483648", "99999999999", "-2147483649", "$", "0x",
                                           "--5", "５００"));

// While "500" is typed, the field holds "5" and "50" for a moment: no send comes at
// their periods; "500" counts once the field is left.
TEST_F(DataSenderTest, ThePeriodsATypedNumberPassesThroughAreNeverTaken) {
    autoSendOn("p");  // 1000: a send every 67 ticks
    for (const char* typed : {"", "5", "50", "500"}) {
        s.host.setText(f::Edit_TrttPerio, typed);
        for (int i = 0; i < 30; ++i) s.term.autoSendTick();
    }
    // 120 ticks at 1000: the one send of tick 67.
    EXPECT_EQ(s.written(), "p") << "sends at a period typed part-way";
    s.face.Edit_TrttPerioExit();
    EXPECT_EQ(snd().periodMs(), 500);
    EXPECT_EQ(ticksToSend(), 1) << "53 ticks since the last send: due at 500";
    EXPECT_EQ(ticksToSend(), 34);
}

// What the note and the tool tip say, in both languages, as the command line's help
// tells the rounding: (period div 15) + 1 ticks of 10 ms.
TEST_F(DataSenderTest, TheNoteSaysHowOftenThePeriodSendsInPractice) {
    struct Case {
        const char* period;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {"1000", "= every 670 ms", "= 实际每 670 毫秒"},
        {"2000", "= every 1340 ms", "= 实际每 1340 毫秒"},
        {"14", "= every 10 ms", "= 实际每 10 毫秒"},
        {"15", "= every 20 ms", "= 实际每 20 毫秒"},
        {"-300", "= every 10 ms", "= 实际每 10 毫秒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        for (const bool english : {true, false}) {
            s.host.english = english;
            s.host.setText(f::Edit_TrttPerio, c.period);
            s.face.Edit_TrttPerioExit();
            EXPECT_EQ(s.text(f::LabelPeriodNote), english ? c.english : c.chinese);
        }
    }
    s.host.english = true;
    s.host.setText(f::Edit_TrttPerio, "1000");
    s.face.Edit_TrttPerioExit();
    EXPECT_EQ(s.text(Hint(f::Edit_TrttPerio)),
              "A send every (period div 15 + 1) ticks of 10 ms: 1000 ms sends every 670 ms. "
              "Taken with Enter or on leaving the field.");
    s.host.english = false;
    s.host.setText(f::Edit_TrttPerio, "x");
    s.face.Edit_TrttPerioExit();
    EXPECT_EQ(s.text(f::LabelPeriodNote), "周期无效");
}

TEST_F(DataSenderTest, ClosingThePortStopsAndUnchecksAutoSend) {
    autoSendOn("p");
    s.link.ClosePort();
    EXPECT_FALSE(s.host.checked(f::Check_AutoTrtt));
    EXPECT_FALSE(s.host.timerOn(TimerId::AutoSend));
    EXPECT_TRUE(s.host.shown.empty());  // closing by hand is no refusal
}

TEST_F(DataSenderTest, DeviceLostDuringAnAutomaticSendIsNotCounted) {
    autoSendOn("p");
    s.host.setText(f::Edit_TrttPerio, "0");
    s.face.Edit_TrttPerioExit();
    s.dev.hangUp();
    s.term.autoSendTick();
    EXPECT_EQ(snd().txByteCount(), 0);
    EXPECT_EQ(s.panel(4), "TX :0");
    EXPECT_FALSE(s.host.checked(f::Check_AutoTrtt));
    EXPECT_FALSE(s.host.timerOn(TimerId::AutoSend));
    EXPECT_EQ(s.messages(), std::vector<Msg>{Msg::PortLost});
}

TEST_F(DataSenderTest, ClearButtonEmptiesTheSendMemo) {
    s.host.setText(f::Memo_Trtt, "abc\r\ndef");
    s.term.clearSendText();
    EXPECT_EQ(s.text(f::Memo_Trtt), "");
}

TEST(DataTerminal, CloseListenerIsInertAfterTheTerminalIsGone) {
    FakeBus bus;
    bus.add("/dev/fake0");
    FakeSerialPort port{bus};
    PortTable table{{"/dev/fake0"}, false};
    FakeHost host;
    PortLink link{host, port, table};
    { DataTerminal gone{host, link}; }
    link.OpenPortNumber(1);
    host.setChecked(f::Check_AutoTrtt, true);
    link.ClosePort();
    EXPECT_FALSE(port.isOpen());
}

TEST(StrToInt, AcceptsDecimalAndPrefixedHexOnly) {
    const struct {
        std::string_view text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"1000", 1000},
        {"  12", 12},
        {"+7", 7},
        {"-20", -20},
        {"$1F", 31},
        {"x10", 16},
        {"0x10", 16},
        {"0XfF", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"007", 7},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"+", std::nullopt},
        {"--1", std::nullopt},
        {"1e3", std::nullopt},
        {"\t5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace srdo

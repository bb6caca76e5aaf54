/*
 * Checks the register test window on an in-process serial device. A click goes through the
 * presenter to the register actions, which write a frame to the port link, wait for a time set by
 * the baud row and a serial server's round trip, then take what the scripted radio delivered and
 * show it in the window's controls. The tests move the clocks of device and host by hand, so waits
 * are checked to the millisecond. The base fixture opens the port, the parameterised ones add case
 * tables, and the last one drives the actions without a presenter to record their events in order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/presenters/RegisterPresenter.h"
#include "engineering/RegisterActions.h"
#include "protocol/Frames.h"
#include "serial/PortLink.h"
#include "sim/FakeSerialPort.h"
#include "terminal/HexText.h"
#include "tests/support/FakeHost.h"

namespace srdo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A radio that answers each request as its script says, a few milliseconds later, or
// at once: while the request is still being written.
class ScriptedRadio : public FakeDevice::Peer {
public:
    // The default answer is empty, which advance() treats as silence, so a test that sets no
    // script gets a radio that never replies.
    std::function<Bytes(const Bytes& request)> answer = [](const Bytes&) { return Bytes{}; };
    std::vector<Bytes> requests;
    bool atOnce = false;
    int delayMs = 5;  // from the request to the reply

    // The script runs during the write, but its answer waits in reply_ until the delay has run.
    // Only one reply is held: a second request before then replaces it and restarts the delay.
    void onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) override {
        requests.emplace_back(data, data + n);
        reply_ = answer(requests.back());
        dueIn_ = delayMs;
        // Running the whole delay here brings dueIn_ to zero, so the reply is delivered before
        // onWrite returns.
        if (atOnce) advance(dev, delayMs);
    }
    void advance(FakeDevice& dev, int ms) override {
        if (reply_.empty()) return;
        dueIn_ -= ms;
        // The reply goes out in one piece, and clearing it keeps later ticks from delivering it
        // again.
        if (dueIn_ <= 0) {
            dev.deliver(reply_);
            reply_.clear();
        }
    }

private:
    Bytes reply_;
    int dueIn_ = 0;
};

// Builds the seven-byte answer to a read. The checksum is stamped last because it covers the
// value: for 42 hex the closing byte is 03 + 99 + 42 = DE.
Bytes registerReply(std::uint8_t value) {
    Bytes f{0x55, 0xAA, 0x03, 0x99, value, 0, 0};
    StampChecksum(f.data());
    return f;
}

// Gives each register its own value, so that a reply filed under the wrong register is noticed.
// Register 2 gives 15 (0F hex) and register 32 gives 225 (E1 hex), still inside a byte.
std::uint8_t value(int reg) {
    return static_cast<std::uint8_t>(reg * 7 + 1);
}

// One byte becomes two upper-case digits and a space, the form the window's fields use, so every
// register or reply byte takes three characters in the length checks below.
std::string hex(std::uint8_t v) {
    const char* d = "0123456789ABCDEF";
    return {d[v >> 4], d[v & 15], ' '};
}

// The in-process port; made to act as a serial server's port whose connection has the
// given round trip when status is set.
class ServerPort : public FakeSerialPort {
public:
    using FakeSerialPort::FakeSerialPort;
    std::optional<NetStatus> netStatus() const override { return status; }
    std::optional<NetStatus> status;
};

// Members that hold references take them from members declared above, so the order matters.
// Destruction runs the other way: the presenter goes before the actions, and the actions before
// the link.
class RegisterWindow : public ::testing::Test {
protected:
    void SetUp() override {
        host.loadLayoutDefaults();
        dev.peer = &radio;
        ASSERT_EQ(link.OpenPortNumber(1), PortErrorKind::None);
        // Baud row 1 is 9600 baud, where a single request waits 70 ms and each register of a
        // read-all 150 ms.
        link.SelectLineSetting(LineChoice(1, 0));
        // Leaves only the purges a test causes itself, since RegisterRequests compares the whole
        // log and not just its end.
        dev.purgeLog.clear();
    }
    // Time passes for the radio and the window alike.
    void pass(int ms) {
        // Steps of one millisecond, the device before the host, so a reply due in the millisecond
        // in which a wait ends is there when the wait's call runs. With one large step each, a
        // read-all would send its later requests after the radio's time had already run out.
        for (int i = 0; i < ms; ++i) {
            dev.advance(1);
            host.advance(1);
        }
    }
    // Gives the message ids in the order shown. Tests compare the whole list, which also catches a
    // message shown twice.
    std::vector<Msg> messages() const {
        std::vector<Msg> ids;
        for (const auto& s : host.shown) ids.push_back(s.id);
        return ids;
    }
    bool buttonsEnabled() {
        for (Control b :
             {ctl::form_test::Button1, ctl::form_test::Button2, ctl::form_test::Button3,
              ctl::form_test::Button4, ctl::form_test::Button5, ctl::form_test::Button6})
            if (!host.enabled(b)) return false;
        return true;
    }

    FakeHost host;
    FakeBus bus;
    FakeDevice& dev = bus.add("/dev/fake0");
    ServerPort port{bus};
    PortTable table{{"/dev/fake0"}, false};
    PortLink link{host, port, table};
    ScriptedRadio radio;
    RegisterActions test{host, link};
    RegisterPresenter face{host, test};  // the window's buttons and fields
};

// ---- through a serial server --------------------------------------------------

struct TransitCase {
    const char* name;
    std::optional<std::chrono::microseconds> roundTrip;  // none: a device
    int singleWaitMs;                                    // at 9600 baud
    int readAllWaitMs;
};

class RegisterTransit : public RegisterWindow, public ::testing::WithParamInterface<TransitCase> {
protected:
    void SetUp() override {
        // The status must be in place before the base SetUp opens the port, so that the link works
        // with a serial server's port from the start.
        if (GetParam().roundTrip)
            port.status = NetStatus{.address = "rfc2217://gw.example:4001",
                                    .carried = true,
                                    .roundTrip = *GetParam().roundTrip};
        RegisterWindow::SetUp();
    }
};

// The expected waits are 70 and 150 ms plus the round trip, rounded up to whole milliseconds and
// held to 1000 at most: 3200 microseconds gives 74 and 154, five seconds gives 1070 and 1150.
TEST_P(RegisterTransit, EachWaitAddsTheServersRoundTrip) {
    EXPECT_EQ(test.singleWaitMs(), GetParam().singleWaitMs);
    EXPECT_EQ(test.readAllWaitMs(), GetParam().readAllWaitMs);
}

// A reply that takes the round trip longer than a radio on the desk is still taken.
TEST_P(RegisterTransit, AReplyLateByTheRoundTripIsShown) {
    const auto roundTrip = GetParam().roundTrip.value_or(std::chrono::microseconds{});
    // Puts the reply 10 ms before the end of the wait: at 60 ms for the device, at 110 for the
    // server 50 ms away and at 1060 under the cap. For 3200 microseconds the division gives 3, so
    // the reply comes at 63 ms of 74.
    radio.delayMs =
        std::min(70 + static_cast<int>(roundTrip / std::chrono::milliseconds(1)) - 10, 1060);
    radio.answer = [](const Bytes&) { return registerReply(0x42); };
    face.Button3Click();
    pass(test.singleWaitMs() + 1);
    EXPECT_EQ(host.text(ctl::form_test::EditDis), "55 AA 03 99 42 00 DE ");
    EXPECT_TRUE(messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    RoundTrips, RegisterTransit,
    ::testing::Values(TransitCase{"Device", std::nullopt, 70, 150},
                      TransitCase{"Loopback", std::chrono::microseconds(3200), 74, 154},
                      TransitCase{"FiftyMsAway", std::chrono::milliseconds(50), 120, 200},
                      TransitCase{"CappedAtASecond", std::chrono::seconds(5), 1070, 1150}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- single requests -------------------------------------------------------

struct RequestCase {
    const char* name;
    // A pointer to the presenter's click handler, so that one test body serves all the buttons.
    void (RegisterPresenter::*click)();
    // The fields hold hex text: Edit2 is the register to read, Edit3 the register to write and
    // Edit4 the value for it.
    const char* edit2;
    const char* edit3;
    const char* edit4;
    Bytes sent;
};

class RegisterRequests : public RegisterWindow,
                         public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RegisterRequests, SendTheStampedFrameAfterPurgingBothQueues) {
    const RequestCase& c = GetParam();
    host.setText(ctl::form_test::Edit2, c.edit2);
    host.setText(ctl::form_test::Edit3, c.edit3);
    host.setText(ctl::form_test::Edit4, c.edit4);
    (face.*c.click)();
    // The frame goes out inside the click, so it can be compared before any time passes.
    EXPECT_EQ(dev.written, c.sent);
    // Nothing is purged after the write: that would cut a quick reply.
    EXPECT_EQ(dev.purgeLog, (std::vector<PurgeFlags>{PURGE_RXCLEAR, PURGE_TXCLEAR}));
}

// An empty register field reads register 0, and lower-case digits are accepted, as 7f shows. In
// the write frame 04 + 88 + 05 + 7F is 110 hex, which matches the closing 01 10. TxFrequency
// differs from StartTest in the sixth byte, 03 instead of 00, and so ends in 2F instead of 2C.
INSTANTIATE_TEST_SUITE_P(
    Buttons, RegisterRequests,
    ::testing::Values(RequestCase{"ReadOne1A",
                                  &RegisterPresenter::Button3Click,
                                  "1A",
                                  "",
                                  "",
                                  {0x55, 0xAA, 0x03, 0x99, 0x1A, 0x00, 0xB6}},
                      RequestCase{"ReadOneEmptyIsRegister0",
                                  &RegisterPresenter::Button3Click,
                                  "",
                                  "",
                                  "",
                                  {0x55, 0xAA, 0x03, 0x99, 0x00, 0x00, 0x9C}},
                      RequestCase{"WriteOne",
                                  &RegisterPresenter::Button4Click,
                                  "",
                                  "05",
                                  "7f",
                                  {0x55, 0xAA, 0x04, 0x88, 0x05, 0x7F, 0x01, 0x10}},
                      RequestCase{"StartTest",
                                  &RegisterPresenter::Button1Click,
                                  "",
                                  "",
                                  "",
                                  {0x55, 0xAA, 0x04, 0x20, 0x08, 0x00, 0x00, 0x2C}},
                      RequestCase{"EndTest",
                                  &RegisterPresenter::Button5Click,
                                  "",
                                  "",
                                  "",
                                  {0x55, 0xAA, 0x04, 0x20, 0x09, 0x00, 0x00, 0x2D}},
                      RequestCase{"TxFrequency",
                                  &RegisterPresenter::Button6Click,
                                  "",
                                  "",
                                  "",
                                  {0x55, 0xAA, 0x04, 0x20, 0x08, 0x03, 0x00, 0x2F}}),
    [](const auto& p) { return std::string(p.param.name); });

// Twenty bytes are the most that is shown, 60 characters in all. One byte more and the reply is
// dropped without a message, whereas silence is reported.
struct ReplyCase {
    const char* name;
    std::size_t replyBytes;
    std::size_t shownChars;  // in EditDis; 1 is the single space of "nothing shown"
    bool noRespond;
};

class SingleReplies : public RegisterWindow, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SingleReplies, ShowUpToTwentyBytesDiscardMoreAndReportSilence) {
    const ReplyCase& c = GetParam();
    // A run of A5 lacks the 55 AA start of a frame and is shown all the same: a single reply is
    // displayed as raw bytes and judged by its length alone.
    radio.answer = [&](const Bytes&) { return Bytes(c.replyBytes, 0xA5); };
    face.Button3Click();
    pass(test.singleWaitMs());

    const std::string shown = host.text(ctl::form_test::EditDis);
    EXPECT_EQ(shown.size(), c.shownChars);
    if (c.shownChars > 1) {
        EXPECT_EQ(shown.substr(0, 3), "A5 ");
    }
    EXPECT_EQ(messages(), c.noRespond ? std::vector<Msg>{Msg::NoRespond} : std::vector<Msg>{});
    EXPECT_TRUE(dev.rx.empty());  // a flood is purged, not left for the receive poll
    EXPECT_FALSE(test.busy());
}

INSTANTIATE_TEST_SUITE_P(Lengths, SingleReplies,
                         ::testing::Values(ReplyCase{"OneByte", 1, 3, false},
                                           ReplyCase{"Twenty", 20, 60, false},
                                           ReplyCase{"TwentyOneDiscarded", 21, 1, false},
                                           ReplyCase{"Silent", 0, 1, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RegisterWindow, EachReplyFlipsTheColourSoEqualRepliesAreToldApart) {
    radio.answer = [](const Bytes&) { return registerReply(0x42); };
    EXPECT_EQ(host.colour(ctl::form_test::EditDis), Colour::WindowText);
    // Three equal replies show the alternation: the first turns the initial WindowText to Red, the
    // second gives HotLight and the third Red again.
    const Colour expected[] = {Colour::Red, Colour::HotLight, Colour::Red};
    for (Colour col : expected) {
        face.Button3Click();
        pass(test.singleWaitMs());
        EXPECT_EQ(host.text(ctl::form_test::EditDis), "55 AA 03 99 42 00 DE ");
        EXPECT_EQ(host.colour(ctl::form_test::EditDis), col);
    }
}

// A radio that answers while the request is still going out (a loaded machine reads the
// reply only after it came whole): every byte of the reply is shown, a single read and
// read-all alike.
TEST_F(RegisterWindow, AReplyThatComesAtOnceIsShownWhole) {
    radio.atOnce = true;
    // The reply depends on the register asked for: register 2 gives 0F, and 03 + 99 + 0F makes the
    // closing AB.
    radio.answer = [](const Bytes& r) { return registerReply(value(r[4])); };
    host.setText(ctl::form_test::Edit2, "02");
    face.Button3Click();
    pass(test.singleWaitMs());
    EXPECT_EQ(host.text(ctl::form_test::EditDis), "55 AA 03 99 0F 00 AB ");

    face.Button2Click();
    // This is 33 times 150 ms, or 4950 ms, exactly what the loop needs, because each register
    // takes one full wait before the next is asked for.
    pass(RegisterCount * test.readAllWaitMs());
    std::string expected;
    for (int r = 0; r < RegisterCount; ++r) expected += hex(value(r));
    EXPECT_EQ(host.text(ctl::form_test::Memo1), expected);
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ReadEnd});
}

// A frame's size is its length byte plus 4, so the usual 3 gives 7 bytes. The refusal comes before
// the call counts as started, which is why the second exchange can go out without any time
// passing.
TEST_F(RegisterWindow, ARequestWhoseLengthOverrunsItsBufferIsNotSent) {
    TestTemplate r = ReadOneRequest;
    r[2] = 7;  // 11 bytes would go out of a 10-byte buffer
    test.TestExchange(r);
    EXPECT_TRUE(dev.written.empty());
    EXPECT_FALSE(test.busy());
    r[2] = 6;  // exactly fills it
    test.TestExchange(r);
    EXPECT_EQ(dev.written.size(), 10u);
}

TEST_F(RegisterWindow, WithoutAPortASingleRequestSaysNoRespond) {
    link.ClosePort();
    face.Button1Click();
    // With the port closed the single request still runs its full wait and then reports silence.
    // Read-all differs: it ends inside the click.
    pass(test.singleWaitMs());
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::NoRespond});
    EXPECT_TRUE(buttonsEnabled());
}

// ---- waits -------------------------------------------------------------------

struct WaitCase {
    // The row in the baud list. Rows 0 to 7 in the table follow 50 times the row plus 20 ms for a
    // single request, so row 4 gives 220, and a read-all step takes 80 ms more. Rows 8 and 255
    // fall back to the 70 and 150 ms of row 1.
    std::uint8_t baudIndex;
    int singleMs;
    int stepMs;
};

class RegisterWaits : public RegisterWindow, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RegisterWaits, NothingIsTakenBeforeTheWaitEnds) {
    const WaitCase& c = GetParam();
    link.SelectLineSetting(LineChoice(c.baudIndex, link.ParityIndex()));

    face.Button5Click();
    // Only the host's clock moves in this test, so what is measured is the wait alone, up to its
    // last millisecond.
    host.advance(c.singleMs - 1);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(test.busy());
    host.advance(1);
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::NoRespond});

    dev.written.clear();
    face.Button2Click();
    // The end of a step also sends the next request, so the count of written bytes shows the edge:
    // one 7-byte frame just before it, two at it.
    host.advance(c.stepMs - 1);
    EXPECT_EQ(dev.written.size(), 7u);  // register 0 only
    host.advance(1);
    EXPECT_EQ(dev.written.size(), 14u);  // then register 1
}

// 255: no baud row was selected; the wait is that of 9600 baud, not 12.8 s.
INSTANTIATE_TEST_SUITE_P(BaudRows, RegisterWaits,
                         ::testing::Values(WaitCase{0, 20, 100}, WaitCase{1, 70, 150},
                                           WaitCase{4, 220, 300}, WaitCase{7, 370, 450},
                                           WaitCase{8, 70, 150}, WaitCase{255, 70, 150}));

// ---- busy: timers held, buttons disabled -------------------------------------

// The port's timers pause while the window works, as if the thread were held; the ones
// that were on resume afterwards.
TEST_F(RegisterWindow, WhileBusyThePortTimersAreHeldAndClicksDoNothing) {
    const TimerId on[] = {TimerId::ReceivePoll, TimerId::RequestSend, TimerId::ReplyPoll};
    for (TimerId t : on) host.setTimer(t, true);
    // AutoSend starts off and must still be off at the end: the call restores the timers as they
    // were and does not simply switch them all on.
    host.setTimer(TimerId::AutoSend, false);
    radio.answer = [](const Bytes&) { return registerReply(1); };

    face.Button3Click();
    EXPECT_TRUE(test.busy());
    for (TimerId t : on) EXPECT_FALSE(host.timerOn(t));
    EXPECT_FALSE(host.enabled(ctl::form_test::Button2));
    EXPECT_FALSE(host.enabled(ctl::form_test::Button6));

    face.Button2Click();
    face.Button1Click();
    // The two extra clicks came while the first read was running, so the radio has heard that read
    // and nothing else.
    EXPECT_EQ(radio.requests.size(), 1u);

    pass(test.singleWaitMs());
    EXPECT_FALSE(test.busy());
    for (TimerId t : on) EXPECT_TRUE(host.timerOn(t));
    EXPECT_FALSE(host.timerOn(TimerId::AutoSend));
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(RegisterWindow, AReceivePollSwitchedOnMidwayIsHeldOffAgainAndKeptOnAfter) {
    radio.answer = [](const Bytes& r) { return registerReply(value(r[4])); };
    face.Button2Click();
    // Half a step is 75 ms, which puts the switch-on inside the wait for register 0. The second
    // half reaches the end of that wait, by which the poll must be off again.
    pass(test.readAllWaitMs() / 2);
    // The main window was activated: its hook switches the receive poll on.
    host.setTimer(TimerId::ReceivePoll, true);
    pass(test.readAllWaitMs() / 2);
    EXPECT_FALSE(host.timerOn(TimerId::ReceivePoll));

    pass(RegisterCount * test.readAllWaitMs());
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ReadEnd});
    // The switch-on made during the loop is not lost: it takes effect once the loop is over.
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
}

// ---- read-all ------------------------------------------------------------------

enum class Fault { None, Silent, BadChecksum, Truncated, Flood };

struct ReadAllCase {
    const char* name;
    // The value -1 matches no register, since a request byte is never negative, so every reply
    // stays valid.
    int faultyRegister;
    Fault fault;
};

class ReadAll : public RegisterWindow, public ::testing::WithParamInterface<ReadAllCase> {};

TEST_P(ReadAll, GoesThroughEveryRegisterAndMarksTheMissingOnes) {
    const ReadAllCase& c = GetParam();
    radio.answer = [&](const Bytes& r) {
        Bytes reply = registerReply(value(r[4]));
        // The other registers answer correctly, which shows that one bad reply neither stops the
        // loop nor spoils its neighbours.
        if (r[4] != c.faultyRegister) return reply;
        switch (c.fault) {
            case Fault::Silent:
                return Bytes{};
            case Fault::BadChecksum:
                // Flipping one bit leaves the length and the header right, so only the checksum
                // can give the reply away.
                reply.back() ^= 1;
                break;
            case Fault::Truncated:
                reply.pop_back();
                break;
            case Fault::Flood:
                // Far more than the 7 bytes of a reply, and made of the first header byte alone,
                // so the 55 AA start is never completed.
                reply = Bytes(101, 0x55);
                break;
            case Fault::None:
                break;
        }
        return reply;
    };
    std::string memoAtMessage;
    // Copies the memo at the moment of the message, because the final state cannot tell which of
    // the two came first.
    host.onMessage = [&](Msg, std::string_view) {
        memoAtMessage = host.text(ctl::form_test::Memo1);
    };

    face.Button2Click();
    EXPECT_EQ(host.text(ctl::form_test::Memo1), " ");
    pass(RegisterCount * test.readAllWaitMs());

    // Every register was asked for, in order, with a valid frame.
    ASSERT_EQ(radio.requests.size(), static_cast<std::size_t>(RegisterCount));
    for (int r = 0; r < RegisterCount; ++r) {
        const Bytes& req = radio.requests[static_cast<std::size_t>(r)];
        EXPECT_EQ(req[4], r);
        EXPECT_TRUE(ValidateFrame(req.data(), req.size()));
    }
    std::string expected;
    for (int r = 0; r < RegisterCount; ++r)
        expected += r == c.faultyRegister ? "-- " : hex(value(r));
    EXPECT_EQ(host.text(ctl::form_test::Memo1), expected);
    // 33 registers at three characters each. A missing one also takes three, so the values after
    // it keep their places.
    EXPECT_EQ(expected.size(), 99u);
    EXPECT_EQ(messages(),
              std::vector<Msg>{c.fault == Fault::None ? Msg::ReadEnd : Msg::ReadErrorAll});
    EXPECT_EQ(memoAtMessage, " ");  // the values follow the message
    EXPECT_FALSE(test.busy());
    EXPECT_TRUE(buttonsEnabled());
}

// The faults fall on the first register, on the last and on two in between. One of them anywhere
// is enough to turn ReadEnd into ReadErrorAll.
INSTANTIATE_TEST_SUITE_P(Replies, ReadAll,
                         ::testing::Values(ReadAllCase{"AllValid", -1, Fault::None},
                                           ReadAllCase{"SilentRegister5", 5, Fault::Silent},
                                           ReadAllCase{"BadChecksumRegister7", 7,
                                                       Fault::BadChecksum},
                                           ReadAllCase{"TruncatedRegister0", 0, Fault::Truncated},
                                           ReadAllCase{"FloodRegister32", 32, Fault::Flood},
                                           ReadAllCase{"SilentLastRegister", 32, Fault::Silent}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RegisterWindow, ReadAllWithoutAPortEndsAtOnceWithReadError) {
    link.ClosePort();
    face.Button2Click();
    // No time has passed since the click: the message and the 33 missing marks come from the click
    // itself, and no deferred call stays behind.
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ReadErrorAll});
    std::string allMissing;
    for (int r = 0; r < RegisterCount; ++r) allMissing += "-- ";
    EXPECT_EQ(host.text(ctl::form_test::Memo1), allMissing);
    EXPECT_FALSE(test.busy());
    EXPECT_EQ(host.pendingCalls(), 0);
}

TEST_F(RegisterWindow, APortClosedMidwayStopsTheLoop) {
    radio.answer = [](const Bytes& r) { return registerReply(value(r[4])); };
    face.Button2Click();
    // Three steps bring in registers 0 to 2, and the end of the third sends the request for
    // register 3. That makes the four requests counted below. The port closes before this reply is
    // taken, so the slots from the fourth on stay missing.
    pass(3 * test.readAllWaitMs());
    link.ClosePort();
    pass(test.readAllWaitMs());
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ReadErrorAll});
    EXPECT_EQ(host.text(ctl::form_test::Memo1).substr(0, 15),
              hex(value(0)) + hex(value(1)) + hex(value(2)) + "-- -- ");
    EXPECT_EQ(radio.requests.size(), 4u);
}

TEST_F(RegisterWindow, AWaitOutlivingTheWindowDoesNothing) {
    auto shortLived = std::make_unique<RegisterActions>(host, link);
    RegisterPresenter shortFace(host, *shortLived);
    shortFace.Button3Click();
    shortLived.reset();
    // The wait would end after 70 ms, so 100 ms runs past it. The host outlives the actions, and a
    // call still pending there must not touch the destroyed object.
    pass(100);
    EXPECT_TRUE(host.shown.empty());
}

// ---- the register test alone: its events, in order ---------------------------------

// What the register test told, one line an event: "start single", "start all", "end",
// "reply 55 AA ...", "registers 01 08 -- ...", "notice <id>".
class RegisterEvents : public RegisterWindow {
protected:
    void SetUp() override {
        RegisterWindow::SetUp();
        subs.push_back(alone.started.connect([this](RegisterCall c) {
            log.push_back(c == RegisterCall::Single ? "start single" : "start all");
        }));
        subs.push_back(alone.ended.connect([this] { log.push_back("end"); }));
        subs.push_back(alone.replied.connect([this](const Bytes& b) {
            log.push_back("reply " + BytesToHexText(b.data(), b.size()));
        }));
        subs.push_back(alone.registersRead.connect([this](const RegisterDump& d) {
            std::string t = "registers ";
            // A slot without a value is a register that gave no valid reply. It is logged with the
            // mark the window shows.
            for (const auto& slot : d) t += slot ? hex(*slot) : "-- ";
            log.push_back(t);
        }));
        subs.push_back(alone.notice.connect([this](const Notice& n) {
            log.push_back("notice " + std::to_string(static_cast<int>(n.id)));
            EXPECT_TRUE(n.arg.empty());
            EXPECT_TRUE(n.detail.empty());
        }));
    }
    static std::string noticeOf(Msg id) { return "notice " + std::to_string(static_cast<int>(id)); }

    // Works on the base fixture's host and link, while face stays bound to the other object, test,
    // which is idle here.
    RegisterActions alone{host, link};  // no presenter: nothing reaches a control
    // Declared after alone, so the connections are destroyed before the object whose signals they
    // belong to.
    std::vector<Subscription> subs;
    std::vector<std::string> log;
};

TEST_F(RegisterEvents, ASingleRequestTellsItsStartThenItsEndBeforeWhatCame) {
    // A write frame has its register in r[4] too, so writing register 5 is answered with 5 * 7 + 1
    // = 36, or 24 hex, and 03 + 99 + 24 gives the closing C0.
    radio.answer = [](const Bytes& r) { return registerReply(value(r[4])); };
    alone.writeRegister(0x05, 0x7F);
    EXPECT_EQ(dev.written, (Bytes{0x55, 0xAA, 0x04, 0x88, 0x05, 0x7F, 0x01, 0x10}));
    EXPECT_EQ(log, std::vector<std::string>{"start single"});
    // A click while the call runs tells nothing and sends nothing.
    alone.readRegister(0x01);
    alone.readAllRegisters();
    EXPECT_EQ(radio.requests.size(), 1u);
    pass(alone.singleWaitMs());
    EXPECT_EQ(log,
              (std::vector<std::string>{"start single", "end", "reply 55 AA 03 99 24 00 C0 "}));

    log.clear();
    radio.answer = [](const Bytes&) { return Bytes(21, 0xA5); };
    // dev.written still holds the 8 bytes of the write, and this read adds 7. The sum 03 + 99 + FF
    // is 19B hex, whose low byte is the closing 9B.
    alone.readRegister(0xFF);
    EXPECT_EQ(dev.written.size(), 8u + 7u);
    EXPECT_EQ(dev.written.back(), 0x9B);  // 55 AA 03 99 FF 00 9B
    pass(alone.singleWaitMs());
    EXPECT_EQ(log, (std::vector<std::string>{"start single", "end"}));  // too long: untold

    log.clear();
    radio.answer = [](const Bytes&) { return Bytes{}; };
    alone.startFrequencyTest();
    pass(alone.singleWaitMs());
    // Silence, unlike a reply that is too long, produces a notice, and it comes after the end.
    EXPECT_EQ(log, (std::vector<std::string>{"start single", "end", noticeOf(Msg::NoRespond)}));
    // Nothing reached the window's controls.
    EXPECT_EQ(host.text(ctl::form_test::EditDis), "");
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(RegisterEvents, AReadAllTellsItsNoticeBeforeTheRegisters) {
    // Register 9 stays silent, which is enough for an error notice and leaves one empty slot among
    // the 33.
    radio.answer = [](const Bytes& r) { return r[4] == 9 ? Bytes{} : registerReply(value(r[4])); };
    alone.readAllRegisters();
    EXPECT_EQ(log, std::vector<std::string>{"start all"});
    pass(RegisterCount * alone.readAllWaitMs());
    std::string registers = "registers ";
    for (int r = 0; r < RegisterCount; ++r) registers += r == 9 ? "-- " : hex(value(r));
    // This order is what lets the window show its message before it fills in the values.
    EXPECT_EQ(log, (std::vector<std::string>{"start all", "end", noticeOf(Msg::ReadErrorAll),
                                             registers}));
    EXPECT_EQ(host.text(ctl::form_test::Memo1), "Memo1");  // as the layout left it
}

}  // namespace
}  // namespace srdo

// Replies taken as they arrive: the host reports bytes on the port (onReadable) between
// ticks, the reply is taken at once and the next request follows it; time-outs are still
// counted in receive ticks, and a reply that comes too late is never taken.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/protocol/EngineFixture.h"

namespace srdo {
namespace {

// A read and a write, for the tests that hold for both.
struct ExchangeCase {
    const char* name;
    bool write;
};
constexpr ExchangeCase kExchanges[] = {{"Read", false}, {"Write", true}};

class OnArrival : public EngineFixture {
protected:
    // Time passes one millisecond at a time and the host reports every arrival.
    void arrivalMs(int ms) {
        for (int i = 0; i < ms; ++i) {
            dev().advance(1);
            api.onReadable();
        }
    }
    // One 10 ms period of a host that watches the port: the send tick, the line with
    // arrivals reported, the receive tick.
    void arrivalTick() {
        if (timer(TimerId::RequestSend)) engine.sendTick();
        arrivalMs(10);
        if (timer(TimerId::ReplyPoll)) engine.receiveTick();
    }
    void runOnArrival() {
        for (int n = 0; engine.running() && n < 5000; ++n) arrivalTick();
        EXPECT_FALSE(engine.running());
    }
    // The identify reply of model 1 (LEN 4), complete with its checksum.
    static std::vector<std::uint8_t> identifyReply() {
        std::vector<std::uint8_t> f{
            frame::Header0, frame::Header1, 4, cmd::Identify, 1, 0x12, 0, 0};
        StampChecksum(f.data());
        return f;
    }
};

TEST_F(OnArrival, AReplyCompletedBetweenTicksIsTakenAndTheNextRequestGoesAtOnce) {
    engine.readParameters();  // the probe goes out
    ASSERT_EQ(requestCodes(), std::vector<std::uint8_t>{cmd::Identify});
    ASSERT_TRUE(api.awaitingReply());
    // The radio answers after 5 ms; no receive tick runs from here to the end.
    int ms = 0;
    std::vector<std::size_t> requestsAt;
    while (engine.running() && ms < 200) {
        const std::size_t before = requestCodes().size();
        arrivalMs(1);
        ++ms;
        if (requestCodes().size() != before) requestsAt.push_back(requestCodes().size());
    }
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ReadCorrect});
    // Probe and four steps, each step sent when the reply before it was taken.
    EXPECT_EQ(requestCodes(),
              (std::vector<std::uint8_t>{cmd::Identify, cmd::Identify, cmd::ReadAirRate,
                                         cmd::ReadChannel, cmd::ReadId}));
    EXPECT_EQ(requestsAt, (std::vector<std::size_t>{2, 3, 4, 5}));
    // Five replies of 5 ms each: far less than the ticks would take.
    EXPECT_LE(ms, 5 * 5);
    EXPECT_EQ(api.replyTicks(), 0);
}

TEST_F(OnArrival, APartialReplyWaitsForTheRestAndSaysHowLongItTakes) {
    radioOptions().fault = RadioFault::Silent;
    engine.readParameters();
    engine.sendTick();
    const auto reply = identifyReply();
    dev().deliver({reply.begin(), reply.begin() + 4});
    api.onReadable();
    EXPECT_TRUE(api.connecting());
    EXPECT_TRUE(api.awaitingReply());
    // Four bytes still missing at 9600 baud: 10 bits each.
    EXPECT_EQ(api.replyWait(), std::chrono::microseconds(4 * 10 * 1000000 / 9600));
    EXPECT_EQ(requestCodes().size(), 1u);
    dev().deliver({reply.begin() + 4, reply.end()});
    api.onReadable();
    EXPECT_EQ(api.phase(), RadioPhase::Reading);
    EXPECT_EQ(requestCodes().size(), 2u) << "read step 0 follows the identify reply";
    EXPECT_EQ(api.replyWait(), std::chrono::microseconds(0));
}

struct FirstPartCase {
    const char* name;
    LineErrors errors;  // flags the port reports with the first part of the reply
    bool accepted;
};

class OnArrivalFirstPart : public OnArrival, public ::testing::WithParamInterface<FirstPartCase> {};

TEST_P(OnArrivalFirstPart, AParityErrorOnTheFirstPartOfAProbeReplyStillRejectsIt) {
    radioOptions().fault = RadioFault::Silent;
    engine.readParameters();
    engine.sendTick();
    const auto reply = identifyReply();
    dev().deliver({reply.begin(), reply.begin() + 3});
    dev().pendingErrors = GetParam().errors;
    api.onReadable();
    dev().deliver({reply.begin() + 3, reply.end()});
    api.onReadable();
    EXPECT_EQ(api.connecting(), !GetParam().accepted);
    EXPECT_EQ(api.attemptsLeft(), GetParam().accepted ? 16 : 15);
}

INSTANTIATE_TEST_SUITE_P(Flags, OnArrivalFirstPart,
                         ::testing::Values(FirstPartCase{"Clean", LineErrors::None, true},
                                           FirstPartCase{"ParityError", CE_RXPARITY, false},
                                           FirstPartCase{"FramingError", CE_FRAME, true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(OnArrival, NothingIsTakenWhileNoReplyIsAwaited) {
    radioOptions().fault = RadioFault::Silent;
    const auto reply = identifyReply();
    // Idle.
    dev().deliver(reply);
    api.onReadable();
    EXPECT_EQ(dev().rx.size(), reply.size());
    // Started over while the first probe went unanswered: the line settles first, and
    // what comes meanwhile is not the new probe's reply.
    engine.readParameters();
    ASSERT_EQ(requestCodes().size(), 1u);
    engine.readParameters();
    EXPECT_EQ(api.phase(), RadioPhase::Settling);
    dev().deliver(reply);
    api.onReadable();
    EXPECT_TRUE(api.connecting());
    EXPECT_EQ(requestCodes().size(), 1u);
    EXPECT_FALSE(api.awaitingReply());
}

TEST_F(OnArrival, TheFirstProbeGoesWhenTheExchangeStarts) {
    for (const ExchangeCase c : kExchanges) {
        SCOPED_TRACE(c.name);
        if (c.write) read();  // the fields hold the radio's values
        dev().written.clear();
        const std::size_t settings = dev().settingsLog.size();
        bool progressFirst = false;
        Subscription begun = api.progress.connect(
            [&](const RadioProgress& p) { progressFirst = p.begun && dev().written.empty(); });
        c.write ? engine.writeParameters(parameters.chosen()) : engine.readParameters();
        begun.reset();
        // No tick has run: the probe is on the line, under the probe setting just made.
        EXPECT_TRUE(progressFirst) << "the connect phase is shown before the probe goes";
        EXPECT_EQ(requestCodes(), std::vector<std::uint8_t>{cmd::Identify});
        EXPECT_GT(dev().settingsLog.size(), settings);
        EXPECT_TRUE(api.awaitingReply());
        EXPECT_FALSE(api.sendDue());
        // The send tick has nothing left to send; the receive tick counts from here.
        engine.sendTick();
        EXPECT_EQ(requestCodes().size(), 1u);
        EXPECT_EQ(api.replyTicks(), 0);
        runToEnd();
        EXPECT_EQ(messages().back(), c.write ? Msg::WriteCorrect : Msg::ReadCorrect);
    }
}

TEST_F(OnArrival, AReplyAfterTheTimeOutIsNeverTakenForTheNextRequest) {
    radioOptions().id = {0x01, 0x23, 0x45};
    host.english = false;  // the Chinese read error asks Retry/Cancel
    engine.readParameters();
    // Probe and steps 0..2 taken on arrival; step 3's reply comes after its time-out.
    Subscription lateFromStep3 = api.progress.connect([&](const RadioProgress& p) {
        if (p.phase != RadioPhase::Reading || p.position != 3) return;
        radioOptions().fault = RadioFault::Late;
        radioOptions().lateMs = 300;
    });
    while (api.step() < 3 || api.phase() != RadioPhase::Reading) arrivalTick();
    lateFromStep3.reset();
    const std::size_t sentBefore = requestCodes().size();
    bool askedWithReplyWaiting = false;
    host.replies.push_back(MsgResult::Retry);
    host.onMessage = [&](Msg id, std::string_view) {
        if (id != Msg::ReadError) return;
        // While the question is open the late reply arrives and the host reports it.
        arrivalMs(80);
        askedWithReplyWaiting = !dev().rx.empty();
        EXPECT_FALSE(api.awaitingReply());
        EXPECT_EQ(requestCodes().size(), sentBefore) << "nothing sent while asking";
        radioOptions().fault = RadioFault::None;
    };
    runOnArrival();
    EXPECT_TRUE(askedWithReplyWaiting) << "the late reply was left on the line";
    EXPECT_EQ(messages(), (std::vector<Msg>{Msg::ReadError, Msg::ReadCorrect}));
    EXPECT_EQ(host.text(ctl::form1::EditID), "012345");
    EXPECT_EQ(codec.params().ModelCode, 1);
}

TEST_F(OnArrival, TheWireBytesAndMessagesAreTheSameAsWithTicksAlone) {
    for (const ExchangeCase c : kExchanges) {
        SCOPED_TRACE(c.name);
        host.shown.clear();
        dev().written.clear();
        const auto start = [&] {
            c.write ? engine.writeParameters(parameters.chosen()) : engine.readParameters();
        };
        if (c.write) read();  // the fields hold the radio's values
        host.shown.clear();
        dev().written.clear();
        start();
        runToEnd();
        const auto byTicks = dev().written;
        const auto messagesByTicks = messages();
        host.shown.clear();
        dev().written.clear();
        start();
        runOnArrival();
        EXPECT_EQ(dev().written, byTicks);
        EXPECT_EQ(messages(), messagesByTicks);
        EXPECT_EQ(messages().back(), c.write ? Msg::WriteCorrect : Msg::ReadCorrect);
    }
}

}  // namespace
}  // namespace srdo

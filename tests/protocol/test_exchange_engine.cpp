/*
 * Drives the exchange engine tick by tick against the simulated radio and checks what each
 * exchange leaves behind: requests on the line, port settings, timers, progress window, messages
 * and parameter fields. A read or write first probes line settings until the radio identifies
 * itself, then sends its four requests one at a time, each waiting for its reply. Faults, delays,
 * unplugging and user edits are injected between ticks, so the tick at which a test changes the
 * radio decides which request is hit. The last tests subscribe to the engine's own events and
 * check their order.
 */
#include <gtest/gtest.h>

#include <utility>

#include "tests/protocol/EngineFixture.h"
#include "tests/support/PortLinkSeam.h"

namespace srdo {
namespace {

using namespace ctl::form1;
using Bytes = std::vector<std::uint8_t>;
using Setting = std::pair<std::uint32_t, Parity>;

// Code byte of a probe. Step 0 of a read sends the same code, so a read that connects at once
// shows it twice in requestCodes(), first for the probe and then for the step.
constexpr std::uint8_t kIdentify = 0x27;

// Builds an eight-byte frame: two header bytes, a length of 4 covering the code and three data
// bytes, and a final byte left zero until StampChecksum runs. The stamp has to come after the
// model and firmware are in place, since the checksum covers them.
Bytes identifyReply(std::uint8_t model, std::uint8_t firmware) {
    Bytes f{0x55, 0xAA, 0x04, 0x27, model, firmware, 0x00, 0x00};
    StampChecksum(f.data());
    return f;
}

class Engine : public EngineFixture {};

// One tick for the probe and one for each of the four read steps makes five. The test stops at
// each tick, so an extra idle tick between a reply and the next request would fail it.
TEST_F(Engine, ARadioThatAnswersTheFirstProbeIsReadInFiveTicks) {
    engine.readParameters();
    EXPECT_TRUE(progressShown());
    EXPECT_EQ(progressCaption(), "Connect");
    EXPECT_EQ(host.text(ctl::progress::Label1), "Connecting.Please wait...");
    EXPECT_EQ(progressMaximum(), 16);
    EXPECT_TRUE(timer(TimerId::RequestSend));
    EXPECT_TRUE(timer(TimerId::ReplyPoll));
    // During an exchange the reply poll takes the incoming bytes, so the ordinary receive poll has
    // to be off; it comes back on when the exchange ends.
    EXPECT_FALSE(timer(TimerId::ReceivePoll));

    tick();  // the probe and its reply
    EXPECT_FALSE(api.connecting());
    EXPECT_EQ(progressCaption(), "Read");
    EXPECT_EQ(host.text(ctl::progress::Label1), "Reading.Please wait...");
    EXPECT_EQ(progressMaximum(), 4);
    // The position is first taken right after the connect, when the bar has restarted for the read
    // phase, hence the leading 0. Each later tick answers one step and moves it by one.
    std::vector<int> positions{progressPosition()};
    for (int i = 0; i < 3; ++i) {
        tick();
        positions.push_back(progressPosition());
    }
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(messages().empty());

    tick();  // the fourth reply
    EXPECT_FALSE(engine.running());
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ReadCorrect});
    // The first 0x27 is the probe and the second is read step 0; the other three codes are steps 1
    // to 3.
    EXPECT_EQ(requestCodes(), (Bytes{0x27, 0x27, 0x23, 0x24, 0x26}));
    EXPECT_EQ(host.text(StatusPanel(0)), "RE_ZED1.2");
    EXPECT_EQ(host.text(EditModelVer), "RE_ZED1.2");
    EXPECT_EQ(host.text(EditID), "123456");
    EXPECT_EQ(host.index(ComboChnn), 0);
    EXPECT_EQ(host.index(ComboAirBaud), 1);
    EXPECT_EQ(host.index(ComboRadioSerBaud), 1);
    EXPECT_EQ(host.index(ComboRadioParity), 0);
    EXPECT_TRUE(host.enabled(Speed_W));
    EXPECT_TRUE(host.enabled(FileWrite));
    EXPECT_FALSE(timer(TimerId::RequestSend));
    EXPECT_FALSE(timer(TimerId::ReplyPoll));
    EXPECT_TRUE(timer(TimerId::ReceivePoll));
    // The Auto Send box was never checked here, so the end of the exchange must leave its timer
    // off. The next test checks the box and expects the timer on.
    EXPECT_FALSE(timer(TimerId::AutoSend));
}

// Five rates at three parities make fifteen settings, and the sixteenth goes back to the first,
// 9600 without parity. At 29 ticks for each silent probe the search takes roughly 464 ticks, well
// inside the limit of runToEnd().
TEST_F(Engine, WithoutARadioSixteenSettingsAreProbedThenItGivesUp) {
    radioOptions().fault = RadioFault::Silent;
    host.setChecked(Check_AutoTrtt, true);
    engine.readParameters();
    runToEnd();

    std::vector<Setting> probed;
    // The device logs each setting programmed into the port, so the log gives the probe order even
    // though no reply ever comes.
    for (const LineSettings& s : dev().settingsLog) probed.emplace_back(s.baud, s.parity);
    const std::vector<Setting> expected{
        {9600, Parity::None},  {9600, Parity::Odd},  {9600, Parity::Even},  {4800, Parity::None},
        {4800, Parity::Odd},   {4800, Parity::Even}, {2400, Parity::None},  {2400, Parity::Odd},
        {2400, Parity::Even},  {1200, Parity::None}, {1200, Parity::Odd},   {1200, Parity::Even},
        {19200, Parity::None}, {19200, Parity::Odd}, {19200, Parity::Even}, {9600, Parity::None}};
    EXPECT_EQ(probed, expected);
    // The parentheses matter: Bytes(16, kIdentify) is sixteen copies of the code, while braces
    // would make a list of two bytes.
    EXPECT_EQ(requestCodes(), Bytes(16, kIdentify));
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ConnectError});
    EXPECT_FALSE(progressShown());
    EXPECT_FALSE(timer(TimerId::RequestSend));
    EXPECT_TRUE(timer(TimerId::ReceivePoll));
    EXPECT_TRUE(timer(TimerId::AutoSend));  // Auto Send is checked
}

TEST_F(Engine, NoFreePortSaysSoAndChangesNothing) {
    dev().present = false;
    // Taken before the click, because the status text must survive a read that finds no port.
    const std::string panel3 = host.text(StatusPanel(3));
    engine.readParameters();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::NoIdlePort});
    EXPECT_FALSE(engine.running());
    EXPECT_FALSE(progressShown());
    // A fresh host is the reference, so the refused read must not have switched a single timer.
    // The port therefore has to be found before an exchange touches the timers.
    EXPECT_EQ(host.timerSwitches, (FakeHost{}.timerSwitches));
    EXPECT_EQ(host.text(StatusPanel(3)), panel3);
}

struct TimeoutCase {
    const char* name;
    bool connecting;    // the time-out of a connect attempt, else of read step 0
    // Each unit adds one 10 ms tick to the limit. A silent read step ends at tick 24 with base 3
    // and at tick 28 with base 7; a silent connect ends at tick 29 with base 3 and at tick 35 with
    // base 9.
    std::uint8_t base;  // ReplyTimeoutBase
    int replyDelayMs;   // -1: no reply at all
    bool timesOut;
    int ticks;  // receive ticks after the request at which the outcome shows
};

class EngineTimeout : public EngineFixture, public ::testing::WithParamInterface<TimeoutCase> {};

// Counts ticks from the request until something visible happens, then checks both the count and
// whether it was the reply or the time-out that happened.
TEST_P(EngineTimeout, FallsOnExactlyTheTickAfterTheLimit) {
    const TimeoutCase& c = GetParam();
    PortLinkSeam::setReplyTimeoutBase(link, c.base);
    auto radioAnswers = [&] {
        if (c.replyDelayMs < 0)
            radioOptions().fault = RadioFault::Silent;
        else
            radioOptions().replyDelayMs = c.replyDelayMs;
    };
    // The probe goes with the click: the radio answers it already as the case says.
    if (c.connecting) radioAnswers();
    engine.readParameters();
    // To time a read step the connect has to succeed first, so the radio's delay or silence is set
    // after the connecting tick and step 0 is the first request it affects.
    if (!c.connecting) {
        tick();
        ASSERT_FALSE(api.connecting());
        radioAnswers();
    }

    // Either way out stops the count. For a connect this is a connection or a second entry in the
    // settings log, meaning the probe has moved on; for a step it is a message or an advance to
    // step 1.
    auto outcome = [&] {
        if (c.connecting) return !api.connecting() || dev().settingsLog.size() > 1;
        return !messages().empty() || api.step() > 0;
    };
    int ticks = 0;
    // The bound of 100 turns an outcome that never shows into a failed comparison below rather
    // than an endless loop.
    while (!outcome() && ticks < 100) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, c.ticks);
    if (c.connecting) {
        EXPECT_EQ(api.connecting(), c.timesOut);
        // A time-out costs one of the sixteen attempts, and a reply that connects costs none.
        EXPECT_EQ(api.attemptsLeft(), c.timesOut ? 15 : 16);
    } else {
        EXPECT_EQ(messages(), c.timesOut ? std::vector<Msg>{Msg::ReadError} : std::vector<Msg>{});
    }
}

// The delays sit on either side of a tick's edge. For a step, 225 ms falls in tick 23, which ends
// at 230 ms, while 235 ms falls in tick 24 together with the time-out and loses. For a connect,
// 285 ms falls in tick 29 with the time-out and still wins.
INSTANTIATE_TEST_SUITE_P(
    Limits, EngineTimeout,
    ::testing::Values(TimeoutCase{"StepSilent", false, 3, -1, true, 24},
                      TimeoutCase{"StepSilentBase7", false, 7, -1, true, 28},
                      TimeoutCase{"StepReplyInTimeOneTickBefore", false, 3, 225, false, 23},
                      // Complete in the very tick of the time-out: too late.
                      TimeoutCase{"StepReplyInTheTimeoutTick", false, 3, 235, true, 24},
                      TimeoutCase{"ConnectSilent", true, 3, -1, true, 29},
                      TimeoutCase{"ConnectSilentBase9", true, 9, -1, true, 35},
                      // A connect reply is still taken in the tick of the time-out.
                      TimeoutCase{"ConnectReplyInTheTimeoutTick", true, 3, 285, false, 29}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The parameter is the number of bytes waiting in the port when the receive tick runs.
class EngineQueue : public EngineFixture, public ::testing::WithParamInterface<std::size_t> {};

// The limit is on the whole queue, not on the frame: both cases begin with the same valid reply,
// and a single padding byte more makes the engine discard it.
TEST_P(EngineQueue, AHundredWaitingBytesAreReadAndOneMoreAreThrownAway) {
    const std::size_t waiting = GetParam();
    radioOptions().fault = RadioFault::Silent;
    engine.readParameters();
    // The ticks are called one by one without advancing the device, so the bytes delivered below
    // are all that the receive tick finds.
    engine.sendTick();
    Bytes bytes = identifyReply(1, 0x12);
    // Resizing keeps the eight-byte reply at the front and fills up with zeros. With 100 bytes the
    // reply is still found ahead of the padding.
    bytes.resize(waiting, 0x00);
    dev().deliver(bytes);
    engine.receiveTick();
    // The queue is empty in both cases, whether its bytes were read or dropped. Dropping them
    // costs no attempt either; the probe is left to its time-out.
    EXPECT_TRUE(dev().rx.empty());
    EXPECT_EQ(api.connecting(), waiting > 100);
    EXPECT_EQ(api.attemptsLeft(), 16);
}

INSTANTIATE_TEST_SUITE_P(Waiting, EngineQueue,
                         ::testing::Values(std::size_t{100}, std::size_t{101}));

struct FlagsCase {
    LineErrors errors;
    bool accepted;
};

class EngineConnectFlags : public EngineFixture, public ::testing::WithParamInterface<FlagsCase> {};

// A parity error on its own costs an attempt at once, yet the same flag together with a framing
// error lets the reply through. The flags therefore count as a whole value: testing the parity bit
// alone would break the combined case.
TEST_P(EngineConnectFlags, OnlyAParityErrorAloneRejectsAValidReply) {
    engine.readParameters();
    engine.sendTick();
    dev().advance(10);
    // Set after the line has advanced and before the receive tick, so that the errors are pending
    // when the engine takes the reply that has just come in.
    dev().pendingErrors = GetParam().errors;
    engine.receiveTick();
    EXPECT_EQ(api.connecting(), !GetParam().accepted);
    EXPECT_EQ(api.attemptsLeft(), GetParam().accepted ? 16 : 15);
}

INSTANTIATE_TEST_SUITE_P(Flags, EngineConnectFlags,
                         ::testing::Values(FlagsCase{LineErrors::None, true},
                                           FlagsCase{CE_RXPARITY, false},
                                           FlagsCase{CE_RXPARITY | CE_FRAME, true},
                                           FlagsCase{CE_FRAME, true}, FlagsCase{CE_OVERRUN, true}));

// Describes an answer that must not connect: a complete reply with an unacceptable model, or bytes
// that are no frame.
struct BadConnectCase {
    const char* name;
    std::uint8_t model;
    RadioFault fault;
    int attemptsAtOnce;  // attempts the answer costs in its own tick
};

class EngineBadConnect : public EngineFixture,
                         public ::testing::WithParamInterface<BadConnectCase> {};

// A frame that is no good identify reply (a model above 16) costs an attempt at once and
// another at the time-out; bytes that hold no frame at all are passed over as noise, and
// the probe's time-out costs its one attempt.
TEST_P(EngineBadConnect, CostsItsAttemptsAndTheTimeOutMovesTheProbeOn) {
    const BadConnectCase& c = GetParam();
    radioOptions().modelCode = c.model;
    radioOptions().fault = c.fault;
    engine.readParameters();
    tick();
    EXPECT_EQ(api.attemptsLeft(), 16 - c.attemptsAtOnce);
    // The bar shows attempts used, so it rises as attemptsLeft() falls: 1 at once for model 17, 0
    // for garbage.
    EXPECT_EQ(progressPosition(), c.attemptsAtOnce);
    EXPECT_EQ(dev().settingsLog.size(), 1u);  // no new probe yet
    // Starts at 1 because one tick has already run; the total of 29 is the tick of the connect
    // time-out.
    for (int i = 1; i < 29; ++i) tick();
    // Model 17 has now used two attempts and has 14 left; garbage has used one and has 15 left.
    // Both have moved on by just one setting, so the settings follow the time-outs and not the
    // attempts used.
    EXPECT_EQ(api.attemptsLeft(), 15 - c.attemptsAtOnce);
    EXPECT_EQ(progressPosition(), 1 + c.attemptsAtOnce);
    ASSERT_EQ(dev().settingsLog.size(), 2u);
    EXPECT_EQ(dev().settingsLog.back().parity, Parity::Odd);
}

INSTANTIATE_TEST_SUITE_P(Answers, EngineBadConnect,
                         ::testing::Values(BadConnectCase{"Model17", 17, RadioFault::None, 1},
                                           BadConnectCase{"GarbageIsNoise", 1, RadioFault::Garbage,
                                                          0}),
                         [](const auto& tp) { return std::string(tp.param.name); });

struct ModelCase {
    std::uint8_t model;
    bool connects;
    Msg result;
};

class EngineModel : public EngineFixture, public ::testing::WithParamInterface<ModelCase> {};

// The two phases judge the model differently. Code 4 passes the connect but fails the read, so it
// ends in ReadError, while code 17 never connects and ends in ConnectError.
TEST_P(EngineModel, TheConnectTakesCodesUpTo16AndTheReadOnlyKnownOnes) {
    const ModelCase& c = GetParam();
    radioOptions().modelCode = c.model;
    engine.readParameters();
    tick();
    EXPECT_EQ(api.connecting(), !c.connects);
    runToEnd();
    EXPECT_EQ(messages(), std::vector<Msg>{c.result});
    // Writing is enabled by a correct read alone; a radio that merely connected leaves the button
    // disabled.
    EXPECT_EQ(host.enabled(Speed_W), c.result == Msg::ReadCorrect);
}

INSTANTIATE_TEST_SUITE_P(Models, EngineModel,
                         ::testing::Values(ModelCase{4, true, Msg::ReadError},
                                           ModelCase{17, false, Msg::ConnectError},
                                           ModelCase{10, true, Msg::ReadCorrect},
                                           ModelCase{16, true, Msg::ReadCorrect}));

struct FaultCase {
    const char* name;
    RadioFault fault;
    // Chooses the phase that meets the fault: false spoils the connect replies, true lets the
    // first tick connect so that read step 0 meets it.
    bool afterConnect;
    Msg result;
};

class EngineFault : public EngineFixture, public ::testing::WithParamInterface<FaultCase> {};

// Whatever the fault, the exchange must close its progress window, hand the port back to the
// receive poll and show a single message. Which message depends on the phase the fault hit.
TEST_P(EngineFault, AFaultyRadioEndsTheExchangeWithItsMessage) {
    const FaultCase& c = GetParam();
    // The probe goes with the click: a fault of the connect reply is set before it.
    if (!c.afterConnect) radioOptions().fault = c.fault;
    engine.readParameters();
    if (c.afterConnect) tick();
    radioOptions().fault = c.fault;
    runToEnd();
    EXPECT_EQ(messages(), std::vector<Msg>{c.result});
    EXPECT_FALSE(progressShown());
    EXPECT_TRUE(timer(TimerId::ReceivePoll));
    EXPECT_FALSE(host.enabled(Speed_W));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EngineFault,
    ::testing::Values(
        FaultCase{"ConnectBadChecksum", RadioFault::BadChecksum, false, Msg::ConnectError},
        FaultCase{"ConnectTruncated", RadioFault::Truncated, false, Msg::ConnectError},
        FaultCase{"ConnectParityError", RadioFault::ParityError, false, Msg::ConnectError},
        FaultCase{"ReadBadChecksum", RadioFault::BadChecksum, true, Msg::ReadError},
        FaultCase{"ReadGarbage", RadioFault::Garbage, true, Msg::ReadError},
        FaultCase{"ReadTruncated", RadioFault::Truncated, true, Msg::ReadError},
        FaultCase{"ReadLate", RadioFault::Late, true, Msg::ReadError}),
    [](const auto& tp) { return std::string(tp.param.name); });

// Every value of a write selected, as a read leaves them.
void selectWriteValues(FakeHost& host, int serBaud, int parity) {
    // Row 4 stands for channel 5, because the rows count from 0 and the channels from 1. The air
    // rate needs no such shift: row 3 is written as 3.
    host.setIndex(ComboChnn, 4);
    host.setIndex(ComboAirBaud, 3);
    host.setIndex(ComboRadioSerBaud, serBaud);
    host.setIndex(ComboRadioParity, parity);
    host.setText(EditID, "654321");
}

// One way for a failed step to end: the exchange that fails, the answer given to its error
// message, and the messages expected in order. A successful retry adds a second message.
struct EndCase {
    const char* name;
    bool english;
    bool write;
    MsgResult answer;
    std::vector<Msg> shown;
};

class EngineStepFailure : public EngineFixture, public ::testing::WithParamInterface<EndCase> {};

// Step 1 is made to fail, not step 0, so that a retry which merely repeats the failed step can be
// told from one that starts the sequence again.
TEST_P(EngineStepFailure, RetryRestartsTheSequenceAndEveryOtherEndRestoresTheDataTimers) {
    const EndCase& c = GetParam();
    host.english = c.english;
    host.setChecked(Check_AutoTrtt, true);
    selectWriteValues(host, 1, 0);
    c.write ? engine.writeParameters(parameters.chosen()) : engine.readParameters();
    tick();  // connected
    ASSERT_FALSE(api.connecting());
    tick();  // step 0 answered
    ASSERT_EQ(api.step(), 1);
    radioOptions().fault = RadioFault::Silent;
    const std::size_t probes = dev().settingsLog.size();
    // Step 1 is current but its request goes out with the next send tick, so the first frame past
    // this mark is the request that will time out.
    const std::size_t writtenBefore = dev().written.size();
    host.replies.push_back(c.answer);
    // The radio recovers as soon as the error is shown, before the answer takes effect. A retry
    // can then succeed, and without one the recovery changes nothing.
    host.onMessage = [&](Msg m, std::string_view) {
        if (m == Msg::ReadError || m == Msg::WriteError) radioOptions().fault = RadioFault::None;
    };
    runToEnd();

    EXPECT_EQ(messages(), c.shown);
    EXPECT_FALSE(progressShown());
    EXPECT_FALSE(timer(TimerId::RequestSend));
    EXPECT_TRUE(timer(TimerId::ReceivePoll));
    EXPECT_TRUE(timer(TimerId::AutoSend));
    // A retry runs without a new connect phase and begins again at step 0.
    EXPECT_EQ(dev().settingsLog.size(), probes);
    if (c.answer == MsgResult::Retry) {
        const std::uint8_t step0 = c.write ? WriteAirRateRequest[3] : IdentifyRequest[3];
        // The length of the failed request leads to the frame after it, which is the first one of
        // the retry. The assertion that follows makes sure such a frame exists before it is
        // indexed.
        const std::size_t failedStep = FrameBytes(&dev().written[writtenBefore]);
        ASSERT_GT(dev().written.size(), writtenBefore + failedStep);
        EXPECT_EQ(dev().written[writtenBefore + failedStep + frame::CodeOffset], step0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EngineStepFailure,
    ::testing::Values(
        EndCase{"EnglishRead", true, false, MsgResult::Ok, {Msg::ReadError}},
        EndCase{"EnglishWrite", true, true, MsgResult::Ok, {Msg::WriteError}},
        EndCase{"ChineseReadCancel", false, false, MsgResult::Cancel, {Msg::ReadError}},
        EndCase{"ChineseWriteCancel", false, true, MsgResult::Cancel, {Msg::WriteError}},
        EndCase{
            "ChineseReadRetry", false, false, MsgResult::Retry, {Msg::ReadError, Msg::ReadCorrect}},
        EndCase{"ChineseWriteRetry",
                false,
                true,
                MsgResult::Retry,
                {Msg::WriteError, Msg::WriteCorrect}}),
    [](const auto& tp) { return std::string(tp.param.name); });

struct WriteCase {
    const char* name;
    bool english;
    int serBaud, parity;
    std::uint32_t baud;
    Parity pcParity;
    // Whether the port is programmed once more after the write. It is false where the values
    // written equal the settings already in use.
    bool reprogrammed;
};

class EngineWrite : public EngineFixture, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(EngineWrite, TheRadioTakesTheValuesAndThePcPortFollowsItsNewSettings) {
    const WriteCase& c = GetParam();
    host.english = c.english;
    read();
    ASSERT_EQ(messages(), std::vector<Msg>{Msg::ReadCorrect});
    host.shown.clear();
    selectWriteValues(host, c.serBaud, c.parity);
    // The port follows only after "Write correct!" is dismissed.
    LineSettings atMessage{};
    // Copies the port's settings at the moment a message is shown, which is how the test knows
    // that the port had not yet moved.
    host.onMessage = [&](Msg, std::string_view) { atMessage = dev().settings; };

    engine.writeParameters(parameters.chosen());
    // Counted after the click, when the port has been opened, so that opening it is not mistaken
    // for the change that follows the write.
    const std::size_t programmed = dev().settingsLog.size();
    tick();
    EXPECT_EQ(progressCaption(), c.english ? "Write" : "写参数");
    EXPECT_EQ(progressMaximum(), 5);
    runToEnd();

    EXPECT_EQ(messages(), std::vector<Msg>{Msg::WriteCorrect});
    EXPECT_EQ(atMessage.baud, 9600u);
    EXPECT_EQ(atMessage.parity, Parity::None);
    const RadioOptions& r = radioOptions();
    EXPECT_EQ(r.channel, 5);
    EXPECT_EQ(r.airRate, 3);
    // The six digits of the ID are packed two to a byte as hexadecimal: "654321" becomes 0x65,
    // 0x43, 0x21.
    EXPECT_EQ(r.id, (std::array<std::uint8_t, 3>{0x65, 0x43, 0x21}));
    EXPECT_EQ(radio.model().lineSettings().baud, c.baud);
    EXPECT_EQ(radio.model().lineSettings().parity, c.pcParity);
    EXPECT_EQ(dev().settings.baud, c.baud);
    EXPECT_EQ(dev().settings.parity, c.pcParity);
    EXPECT_EQ(dev().settingsLog.size(), programmed + (c.reprogrammed ? 1 : 0));
    // The link, the serial form and the port itself have to agree on the new settings. If one kept
    // the old values, the user would see settings other than those in use.
    EXPECT_EQ(link.BaudIndex(), c.serBaud);
    EXPECT_EQ(link.ParityIndex(), c.parity);
    EXPECT_EQ(host.index(ctl::serial_form::ComboBaudRate), c.serBaud);
    EXPECT_EQ(host.index(ctl::serial_form::ComboParity), c.parity);

    // The next read finds the radio with its first probe, at the new settings.
    host.shown.clear();
    const std::size_t before = requestCodes().size();
    read();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ReadCorrect});
    // Five is one probe and four read steps. Had the port stayed at the old settings, further
    // probes would raise the count.
    EXPECT_EQ(requestCodes().size() - before, 5u);
    EXPECT_EQ(host.index(ComboRadioSerBaud), c.serBaud);
    EXPECT_EQ(host.index(ComboRadioParity), c.parity);
    EXPECT_EQ(host.index(ComboChnn), 4);
    EXPECT_EQ(host.text(EditID), "654321");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, EngineWrite,
    ::testing::Values(WriteCase{"English4800Even", true, 2, 2, 4800, Parity::Even, true},
                      WriteCase{"EnglishOddOnly", true, 1, 1, 9600, Parity::Odd, true},
                      WriteCase{"ChineseUnchanged", false, 1, 0, 9600, Parity::None, false},
                      WriteCase{"Chinese1200None", false, 4, 0, 1200, Parity::None, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Engine, AWriteSendsTheParityTheUserSelected) {
    read();
    selectWriteValues(host, 2, 2);
    dev().written.clear();
    engine.writeParameters(parameters.chosen());
    runToEnd();
    // The probe comes first and the serial settings last, so the three writes between them run on
    // the settings at which the radio was found.
    EXPECT_EQ(requestCodes(), (Bytes{0x27, 0x20, 0x32, 0x07, 0x28}));
    const Bytes serial(dev().written.end() - 7, dev().written.end());
    // The last byte is the sum of the bytes after the header: 0x03 + 0x28 + 0x32 + 0x00 = 0x5D.
    EXPECT_EQ(serial, (Bytes{0x55, 0xAA, 0x03, 0x28, 0x32, 0x00, 0x5D}));
}

struct RefusedCase {
    const char* name;
    int channel;
    const char* id;
    Msg problem;
};

class EngineWriteRefused : public EngineFixture,
                           public ::testing::WithParamInterface<RefusedCase> {};

// All fields start out valid and the case then spoils one, so the problem named can only be that
// field's. The check has to come before the port is opened, hence no opens, no bytes and no timer
// switched.
TEST_P(EngineWriteRefused, AnInvalidValueIsNamedAndNothingIsSent) {
    const RefusedCase& c = GetParam();
    selectWriteValues(host, 1, 0);
    host.setIndex(ComboChnn, c.channel);
    host.setText(EditID, c.id);
    engine.writeParameters(parameters.chosen());
    EXPECT_EQ(messages(), std::vector<Msg>{c.problem});
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(dev().opens, 0);
    EXPECT_TRUE(dev().written.empty());
    EXPECT_EQ(host.timerSwitches, (FakeHost{}.timerSwitches));
}

INSTANTIATE_TEST_SUITE_P(Refused, EngineWriteRefused,
                         ::testing::Values(RefusedCase{"NoChannel", -1, "123456",
                                                       Msg::InvalidChannel},
                                           RefusedCase{"ShortId", 0, "12345", Msg::InvalidId},
                                           RefusedCase{"IdNotDigits", 0, "12345x", Msg::InvalidId}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The choice is handed over by value of the moment: later edits, among them an empty ID and no
// baud rate selected, would be refused if the fields were read again during the write.
TEST_F(Engine, AWriteSendsTheValuesOfTheMomentWriteWasClicked) {
    read();
    selectWriteValues(host, 1, 0);
    host.shown.clear();
    engine.writeParameters(parameters.chosen());
    tick();  // connected
    // The progress window does not block the main window: the user changes every field.
    host.setText(EditID, "");
    host.setIndex(ComboChnn, 7);
    host.setIndex(ComboAirBaud, 0);
    host.setIndex(ComboRadioSerBaud, -1);
    host.setIndex(ComboRadioParity, 2);
    runToEnd();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::WriteCorrect});
    const RadioOptions& r = radioOptions();
    EXPECT_EQ(r.channel, 5);
    EXPECT_EQ(r.airRate, 3);
    EXPECT_EQ(r.id, (std::array<std::uint8_t, 3>{0x65, 0x43, 0x21}));
    EXPECT_EQ(radio.model().lineSettings().baud, 9600u);
    EXPECT_EQ(radio.model().lineSettings().parity, Parity::None);
}

struct CloseCase {
    const char* name;
    bool write;
    // Tick 1 connects and each further tick answers one step, so 3 ticks leave a read at step 2
    // and 2 ticks leave an exchange at step 1. With 0 the probe is still waiting for its reply.
    int ticksBefore;
    bool unplug;
    // How an unplugged port is told: a write cut short after its first request went out
    // says the radio may hold part of the new values.
    Msg lost = Msg::PortLost;
};

class EnginePortClosed : public EngineFixture, public ::testing::WithParamInterface<CloseCase> {};

// Closing by the user ends the exchange inside the call and without a message, since the user
// knows. An unplugged port is noticed at the next tick and reported by name.
TEST_P(EnginePortClosed, ClosingThePortEndsTheExchangeAtOnce) {
    const CloseCase& c = GetParam();
    host.setChecked(Check_AutoTrtt, true);
    selectWriteValues(host, 1, 0);
    c.write ? engine.writeParameters(parameters.chosen()) : engine.readParameters();
    for (int i = 0; i < c.ticksBefore; ++i) tick();
    ASSERT_TRUE(engine.running());
    if (c.unplug) {
        dev().hangUp();
        tick();
    } else {
        link.closeByUser();
    }
    EXPECT_FALSE(engine.running());
    EXPECT_FALSE(progressShown());
    EXPECT_FALSE(timer(TimerId::RequestSend));
    EXPECT_FALSE(timer(TimerId::ReplyPoll));
    EXPECT_TRUE(timer(TimerId::AutoSend));
    EXPECT_EQ(messages(), c.unplug ? std::vector<Msg>{c.lost} : std::vector<Msg>{});
    if (c.unplug) {
        // The message names the port that went, in both languages.
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].arg, std::string("COM1 ") + kRadioDevice);
        for (bool english : {true, false}) {
            const std::string said = messageText(c.lost, english, host.shown[0].arg);
            EXPECT_NE(said.find(std::string("COM1 ") + kRadioDevice), std::string::npos) << said;
            const char* part = english ? "the radio may hold part of the new values"
                                       : "电台可能只保存了部分新参数";
            // The warning about partly stored values must appear for a write cut short and must be
            // absent otherwise. A write unplugged while still connecting has sent no value yet and
            // counts as a plain loss.
            EXPECT_EQ(said.find(part) != std::string::npos, c.lost == Msg::PortLostMidWrite)
                << said;
        }
    }
    // Fifty more ticks must add no byte: an exchange that has ended may not go on sending from a
    // timer left running.
    const std::size_t written = dev().written.size();
    for (int i = 0; i < 50; ++i) tick();
    EXPECT_EQ(dev().written.size(), written);

    // A new click opens the port again and starts over.
    dev().hungUp = false;
    host.shown.clear();
    c.write ? engine.writeParameters(parameters.chosen()) : engine.readParameters();
    runToEnd();
    EXPECT_EQ(messages(), std::vector<Msg>{c.write ? Msg::WriteCorrect : Msg::ReadCorrect});
}

INSTANTIATE_TEST_SUITE_P(Moments, EnginePortClosed,
                         ::testing::Values(CloseCase{"WhileConnecting", false, 0, false},
                                           CloseCase{"AtReadStep2", false, 3, false},
                                           CloseCase{"AtWriteStep1", true, 2, false},
                                           CloseCase{"UnpluggedAtReadStep1", false, 2, true},
                                           CloseCase{"UnpluggedWhileAWriteConnects", true, 0, true},
                                           CloseCase{"UnpluggedAtWriteStep1", true, 2, true,
                                                     Msg::PortLostMidWrite}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Engine, ALateProbeReplyIsNotTakenUnderTheNextProbeSetting) {
    radioOptions().replyDelayMs = 295;  // after the 290 ms connect time-out
    engine.readParameters();
    for (int i = 0; i < 30; ++i) tick();
    // The reply came while the port was at odd parity: a bad reply, not a connection.
    EXPECT_TRUE(api.connecting());
    EXPECT_EQ(dev().settings.parity, Parity::Odd);
    // Two attempts are gone: one for the time-out at tick 29, and one for the reply that arrived
    // in tick 30 under the wrong parity.
    EXPECT_EQ(api.attemptsLeft(), 14);
    bool leftConnect = false;
    while (engine.running()) {
        tick();
        // Looks at every tick, because a false connection could fail again later and end in an
        // error all the same.
        leftConnect = leftConnect || (engine.running() && !api.connecting());
    }
    EXPECT_FALSE(leftConnect);
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ConnectError});
    // The bad reply used up an attempt, so fifteen settings are probed instead of sixteen. The
    // last one, 9600 without parity again, is not reached, and the radio hears the first probe
    // alone.
    EXPECT_EQ(radio.model().requestsSeen(), 1);
    for (std::uint8_t code : requestCodes()) EXPECT_EQ(code, kIdentify);
}

// The parameter picks how the next request comes about: true retries from the Chinese error
// message, false ends the exchange and clicks read again.
class EngineStaleReply : public EngineFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(EngineStaleReply, TheAnswerToATimedOutRequestNeverPassesForTheNextOne) {
    const bool chineseRetry = GetParam();
    host.english = !chineseRetry;
    radioOptions().id = {0x01, 0x23, 0x45};  // would pass for an identify reply of model 1
    engine.readParameters();
    // One tick connects and three answer steps 0 to 2, which leaves step 3, the reading of the ID,
    // as the request whose reply will be late.
    for (int i = 0; i < 4; ++i) tick();
    ASSERT_EQ(api.step(), 3);
    // The ID reply comes just after the step has timed out (240 ms) and the next
    // request has gone out.
    radioOptions().fault = RadioFault::Late;
    radioOptions().lateMs = 252;
    host.replies.push_back(MsgResult::Retry);
    // Clearing the fault when the error is shown gives the following requests normal replies, so
    // the late ID reply is the one stale frame they have to cope with.
    host.onMessage = [&](Msg, std::string_view) { radioOptions().fault = RadioFault::None; };
    runToEnd();
    if (!chineseRetry) {
        ASSERT_EQ(messages(), std::vector<Msg>{Msg::ReadError});
        engine.readParameters();  // the user tries again at once
        runToEnd();
    }
    EXPECT_EQ(messages(), (std::vector<Msg>{Msg::ReadError, Msg::ReadCorrect}));
    EXPECT_EQ(codec.params().ModelCode, 1);
    // The firmware tells the two frames apart. The stale ID reply would also give model 1, but its
    // second byte would make the version 0x23 instead of 0x12.
    EXPECT_EQ(codec.params().FirmwareVersion, 0x12);
    EXPECT_EQ(host.text(EditModelVer), "RE_ZED1.2");
    EXPECT_EQ(host.text(EditID), "012345");
}

INSTANTIATE_TEST_SUITE_P(Next, EngineStaleReply, ::testing::Bool(),
                         [](const auto& tp) { return tp.param ? "ChineseRetry" : "NewClick"; });

// The engine's events, in the order a face must show them: the record before the end
// of the progress, the message after it, writing enabled once the message is gone.
class EngineEvents : public EngineFixture {
protected:
    // Turns each event into a short line of text so that the order across different signals can be
    // compared as one list.
    EngineEvents() {
        subs_.push_back(engine.progress.connect([this](const RadioProgress& p) {
            // Progress is logged when a phase begins; the position changes within it are left out,
            // as they would bury the order under test.
            if (p.begun) log.push_back("begin " + std::to_string(static_cast<int>(p.phase)));
        }));
        subs_.push_back(
            engine.identified.connect([this](const std::string& v) { log.push_back("id " + v); }));
        subs_.push_back(engine.modelRead.connect(
            [this](std::uint8_t m) { log.push_back("model " + std::to_string(m)); }));
        subs_.push_back(engine.paramsRead.connect(
            [this](const ShownParams& p) { log.push_back("params " + p.id); }));
        subs_.push_back(engine.progressEnded.connect([this] { log.push_back("end"); }));
        subs_.push_back(engine.notice.connect([this](const Notice& n) {
            log.push_back("notice " + std::to_string(static_cast<int>(n.id)));
        }));
        subs_.push_back(engine.writeEnabled.connect([this] { log.push_back("writable"); }));
    }
    // Builds the expected text in the same form as the handlers write it, as begun() does for the
    // phases. The forms have to change together.
    static std::string said(Msg id) { return "notice " + std::to_string(static_cast<int>(id)); }
    static std::string begun(RadioPhase p) {
        return "begin " + std::to_string(static_cast<int>(p));
    }

    std::vector<std::string> log;

private:
    // Declared after log, so the subscriptions are destroyed before the list their handlers write
    // to. Both go before the engine, which belongs to the base class.
    std::vector<Subscription> subs_;
};

TEST_F(EngineEvents, AGoodReadTellsItsStepsInOrder) {
    engine.readParameters();
    runToEnd();
    // The version text comes from the probe's reply and so precedes the reading phase, while model
    // and parameters come from the read itself.
    EXPECT_EQ(log, (std::vector<std::string>{begun(RadioPhase::Connecting), "id RE_ZED1.2",
                                             begun(RadioPhase::Reading), "model 1", "params 123456",
                                             "end", said(Msg::ReadCorrect), "writable"}));
}

TEST_F(EngineEvents, AFailedStepAsksTheFaceAfterTheProgressEnded) {
    std::vector<Msg> asked;
    // Takes the place of the host's message box for the question after a failed step, which is why
    // messages() stays empty at the end of the test.
    engine.askThrough([&](const Notice& n) {
        asked.push_back(n.id);
        log.push_back("asked");
        return MsgResult::Cancel;
    });
    engine.readParameters();
    for (int i = 0; i < 3; ++i) tick();
    radioOptions().fault = RadioFault::Silent;
    runToEnd();
    EXPECT_EQ(asked, std::vector<Msg>{Msg::ReadError});
    // Asked once: the failure is not told again when the exchange ends.
    ASSERT_GE(log.size(), 3u);
    // The progress ends once before the question, so that no window stands behind it, and again
    // when Cancel ends the exchange.
    EXPECT_EQ((std::vector<std::string>(log.end() - 3, log.end())),
              (std::vector<std::string>{"end", "asked", "end"}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(EngineEvents, AWriteOfAFieldTheRadioCannotTakeIsRefusedByNoticeAlone) {
    WriteChoice chosen = parameters.chosen();
    chosen.channel = -1;
    engine.writeParameters(chosen);
    EXPECT_FALSE(engine.running());
    // The notice is the whole log: a refused write begins no progress and therefore has none to
    // end.
    EXPECT_EQ(log, std::vector<std::string>{said(Msg::InvalidChannel)});
    EXPECT_TRUE(dev().written.empty());
}

}  // namespace
}  // namespace srdo

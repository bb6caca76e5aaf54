/*
 * Exercises the simulated radio without any port: request bytes go into RadioModel with the PC's
 * line settings and a time in milliseconds, and the reply is collected once it is due. Many tests
 * ask one request at a time through the Radio fixture; others call receive() and takeDue()
 * themselves to place bytes and times exactly. The last group puts a RadioPeer behind a
 * FakeDevice, where the PC port's settings at delivery decide how the reply looks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol/Frames.h"
#include "sim/RadioModel.h"
#include "sim/RadioPeer.h"

namespace srdo {
namespace {

using Bytes = std::vector<std::uint8_t>;

const LineSettings k9600N{9600, false, Parity::None, 8, 1};

// The head must already carry the right length byte, its own size less 2. The checksum in these
// frames is the sum from the length byte on: for 55 AA 04 27 03 21 that is 04 + 27 + 03 + 21 = 4F,
// so the frame ends in 00 4F.
Bytes frameOf(Bytes head) {
    head.resize(head.size() + 2);
    StampChecksum(head.data());
    return head;
}

// The offsets in set count from the start of the frame, so {4, 7} puts 7 in the first byte after
// the command. The buffer is grown to the largest frame to give the checksum room, then cut to the
// frame's own length. Changes must come before StampChecksum(), or the radio would ignore the
// frame as broken.
template <std::size_t N>
Bytes request(const std::array<std::uint8_t, N>& tmpl,
              std::initializer_list<std::pair<int, std::uint8_t>> set = {}) {
    Bytes b(tmpl.begin(), tmpl.end());
    b.resize(frame::MaxFrameBytes, 0x00);
    for (auto [at, v] : set) b[static_cast<std::size_t>(at)] = v;
    StampChecksum(b.data());
    b.resize(FrameBytes(b.data()));
    return b;
}

const Bytes kAck(WriteAck.begin(), WriteAck.end());

class Radio : public ::testing::Test {
protected:
    // Send a request at time 0 under the PC settings pc; give what comes back by 1 s.
    Bytes ask(const Bytes& req, const LineSettings& pc = k9600N) {
        model.receive(req.data(), req.size(), pc, now);
        // The clock is kept between calls, so requests asked in a row follow one another 1000 ms
        // apart.
        now += 1000;
        return model.takeDue(now);
    }

    RadioOptions opts;
    RadioModel model{opts};
    long long now = 0;
};

struct AnswerCase {
    const char* name;
    Bytes req;
    Bytes reply;
};

class RadioAnswer : public Radio, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RadioAnswer, AnswersEachRequestOfTheCatalogue) {
    // These values all differ, so a reply built from the wrong field shows.
    model.options().modelCode = 3;
    model.options().firmware = 0x21;
    model.options().airRate = 2;
    model.options().channel = 6;
    model.options().registers[7] = 0x5A;
    EXPECT_EQ(ask(GetParam().req), GetParam().reply);
    EXPECT_EQ(model.requestsSeen(), 1);
}

// Read rows come with their checksum in place, so nothing is stamped here.
Bytes readReq(const ReadRow& r) {
    return Bytes(r.begin(), r.begin() + ReadRequestBytes);
}

// The Id row shows the default 12 34 56, which the test leaves alone. A read of register 40 is
// still answered, with the value 0, and the write and test commands all get the same kAck.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, RadioAnswer,
    ::testing::Values(
        AnswerCase{"Identify", readReq(IdentifyRequest),
                   frameOf({0x55, 0xAA, 0x04, 0x27, 0x03, 0x21})},
        AnswerCase{"AirRate", readReq(ReadAirRateRequest), frameOf({0x55, 0xAA, 0x03, 0x23, 0x02})},
        AnswerCase{"Channel", readReq(ReadChannelRequest), frameOf({0x55, 0xAA, 0x03, 0x24, 0x06})},
        AnswerCase{"Id", readReq(ReadIdRequest),
                   frameOf({0x55, 0xAA, 0x05, 0x26, 0x12, 0x34, 0x56})},
        AnswerCase{"ReadRegister", request(ReadOneRequest, {{4, 7}}),
                   frameOf({0x55, 0xAA, 0x03, 0x99, 0x5A})},
        AnswerCase{"ReadRegisterBeyond32", request(ReadAllRequest, {{4, 40}}),
                   frameOf({0x55, 0xAA, 0x03, 0x99, 0x00})},
        AnswerCase{"WriteRegister", request(WriteOneRequest, {{4, 3}, {5, 9}}), kAck},
        AnswerCase{"StartTest", request(StartTestRequest), kAck},
        AnswerCase{"EndTest", request(EndTestRequest), kAck},
        AnswerCase{"TxFreq", request(TxFreqRequest), kAck},
        AnswerCase{"WriteAirRate", request(WriteAirRateRequest, {{5, 4}}), kAck},
        AnswerCase{"WriteId", request(WriteIdRequest, {{4, 0x65}, {5, 0x43}, {6, 0x21}}), kAck},
        AnswerCase{"WriteChannel", request(WriteChannelRequest, {{4, 8}}), kAck},
        AnswerCase{"WriteSerial", request(WriteSerialRequest, {{4, 0x21}}), kAck}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Radio, KeepsTheValuesWrittenAndReportsThemOnTheNextRead) {
    // An acknowledgement alone does not show that a value was kept, so each one is read back. The
    // air rate goes in byte 5, not in byte 4.
    ask(request(WriteAirRateRequest, {{5, 4}}));
    ask(request(WriteIdRequest, {{4, 0x65}, {5, 0x43}, {6, 0x21}}));
    ask(request(WriteChannelRequest, {{4, 8}}));
    ask(request(WriteOneRequest, {{4, 32}, {5, 0xC3}}));
    EXPECT_EQ(ask(readReq(ReadAirRateRequest)), frameOf({0x55, 0xAA, 0x03, 0x23, 0x04}));
    EXPECT_EQ(ask(readReq(ReadIdRequest)), frameOf({0x55, 0xAA, 0x05, 0x26, 0x65, 0x43, 0x21}));
    EXPECT_EQ(ask(readReq(ReadChannelRequest)), frameOf({0x55, 0xAA, 0x03, 0x24, 0x08}));
    EXPECT_EQ(ask(request(ReadOneRequest, {{4, 32}})), frameOf({0x55, 0xAA, 0x03, 0x99, 0xC3}));
}

// The three commands get the same acknowledgement, so the state has to be read from the model.
TEST_F(Radio, FollowsTheTransmitterTest) {
    ask(request(StartTestRequest));
    EXPECT_EQ(model.txTest(), TxTest::Running);
    ask(request(TxFreqRequest));
    EXPECT_EQ(model.txTest(), TxTest::TxFrequency);
    ask(request(EndTestRequest));
    EXPECT_EQ(model.txTest(), TxTest::Off);
}

TEST_F(Radio, TakesNewSerialSettingsOnlyOnceTheAcknowledgementIsOut) {
    const Bytes req = request(WriteSerialRequest, {{4, 0x32}});  // 4800 even
    model.receive(req.data(), req.size(), k9600N, 0);
    // Before the reply is due the radio still hears 9600 N.
    EXPECT_TRUE(model.takeDue(1).empty());
    EXPECT_TRUE(model.hears(k9600N));
    // Taking the due reply is what makes the new settings count. A switch on receipt would send
    // the acknowledgement at a rate the PC is not yet using.
    const auto sent = model.takeDueReplies(100);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, kAck);
    EXPECT_EQ(sent[0].at.baud, 9600u);  // the acknowledgement goes out at the old settings
    EXPECT_EQ(model.lineSettings().baud, 4800u);
    EXPECT_EQ(model.lineSettings().parity, Parity::Even);
    EXPECT_FALSE(model.hears(k9600N));
}

TEST_F(Radio, AcknowledgesASerialCodeWithoutARowButStaysWhereItIs) {
    // Had the first code moved the radio to other settings, the second request, sent at 9600 N,
    // would get no answer.
    EXPECT_EQ(ask(request(WriteSerialRequest, {{4, 0xFF}})), kAck);
    EXPECT_EQ(ask(request(WriteSerialRequest, {{4, 0x05}})), kAck);
    EXPECT_EQ(model.lineSettings().baud, 9600u);
    EXPECT_EQ(model.lineSettings().parity, Parity::None);
}

TEST_F(Radio, ReassemblesSplitRequestsAndSkipsJunkAndBrokenFrames) {
    // 0x55 followed by 0x13 is no header, and neither is 0xAA without 0x55 before it; the search
    // must still find the frames that follow.
    Bytes stream{0x00, 0x55, 0x13, 0xAA};  // junk, a lone header byte
    Bytes broken = readReq(ReadChannelRequest);
    broken.back() ^= 0x01;  // bad checksum: ignored
    stream.insert(stream.end(), broken.begin(), broken.end());
    const Bytes id = readReq(IdentifyRequest);
    stream.insert(stream.end(), id.begin(), id.end());
    stream.push_back(0x55);  // the next frame begins
    for (std::uint8_t b : stream) model.receive(&b, 1, k9600N, 0);
    // Together with the 0x55 above this is a read of the air rate, with the checksum 03 + 23 + 00
    // = 26.
    const Bytes rest{0xAA, 0x03, 0x23, 0x00, 0x00, 0x26};
    model.receive(rest.data(), rest.size(), k9600N, 0);

    // Only the two good requests are answered, in order, with the default model 1, firmware 0x12
    // and air rate 1.
    Bytes expected = frameOf({0x55, 0xAA, 0x04, 0x27, 0x01, 0x12});
    const Bytes air = frameOf({0x55, 0xAA, 0x03, 0x23, 0x01});
    expected.insert(expected.end(), air.begin(), air.end());
    EXPECT_EQ(model.takeDue(1000), expected);
    EXPECT_EQ(model.requestsSeen(), 2);
}

struct HearCase {
    const char* name;
    Parity radio;
    bool oddBitOnly;
    LineSettings pc;
    bool heard;
};

class RadioHears : public ::testing::TestWithParam<HearCase> {};

TEST_P(RadioHears, AnswersOnlyAtItsOwnBaudAndParity) {
    const HearCase& c = GetParam();
    RadioOptions o;
    o.parity = c.radio;
    o.matchOddBitOnly = c.oddBitOnly;
    RadioModel m{o};
    const Bytes req = readReq(IdentifyRequest);
    m.receive(req.data(), req.size(), c.pc, 0);
    EXPECT_EQ(!m.takeDue(1000).empty(), c.heard);
}

// An even radio and a PC without parity differ in the full comparison but match on a pty, as
// neither has the odd bit set. The baud rate must agree in both modes.
INSTANTIATE_TEST_SUITE_P(
    Settings, RadioHears,
    ::testing::Values(
        HearCase{"Match", Parity::None, false, k9600N, true},
        HearCase{"OtherBaud", Parity::None, false, {4800, false, Parity::None, 8, 1}, false},
        HearCase{"OtherParity", Parity::Even, false, {9600, true, Parity::Odd, 8, 1}, false},
        HearCase{"EvenAgainstNone", Parity::Even, false, k9600N, false},
        // On a pseudo-terminal only the odd bit can be seen.
        HearCase{"PtyEvenLooksLikeNone", Parity::Even, true, k9600N, true},
        HearCase{"PtyOddAgainstNone", Parity::Odd, true, k9600N, false},
        HearCase{"PtyOddMatch", Parity::Odd, true, {9600, false, Parity::Odd, 8, 1}, true},
        HearCase{"PtyOtherBaud", Parity::Odd, true, {2400, false, Parity::Odd, 8, 1}, false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Radio, ARequestBrokenByBytesAtOtherSettingsIsForgotten) {
    const Bytes req = readReq(IdentifyRequest);
    model.receive(req.data(), 4, k9600N, 0);
    const std::uint8_t noise = 0x00;
    // This byte throws away the four gathered so far. Had it merely been skipped, the last three
    // would complete the frame and bring an answer.
    model.receive(&noise, 1, {4800, false, Parity::None, 8, 1}, 0);
    model.receive(req.data() + 4, req.size() - 4, k9600N, 0);
    EXPECT_TRUE(model.takeDue(1000).empty());
}

// A due time of -1 means that no reply is queued.
struct FaultCase {
    const char* name;
    RadioFault fault;
    std::size_t bytes;
    bool valid;
    LineErrors errors;
    long long due;
};

class RadioFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RadioFaults, SpoilTheReplyAsAsked) {
    const FaultCase& c = GetParam();
    RadioOptions o;
    o.fault = c.fault;
    o.replyDelayMs = 5;
    o.lateMs = 400;
    RadioModel m{o};
    const Bytes req = readReq(IdentifyRequest);
    m.receive(req.data(), req.size(), k9600N, 0);
    EXPECT_EQ(m.nextDue(), c.due);
    const Bytes got = m.takeDue(1000);
    EXPECT_EQ(got.size(), c.bytes);
    // For the silent radio got is empty, and an empty reply must not validate.
    EXPECT_EQ(ValidateFrame(got.data(), got.size()), c.valid);
    EXPECT_EQ(m.takeErrors(), c.errors);
    // Reading the errors clears them, so a fault is reported once.
    EXPECT_EQ(m.takeErrors(), LineErrors::None);
}

// A late reply comes at 400, not 405: lateMs replaces the reply delay. ParityError leaves the
// bytes whole and shows only in the line errors.
INSTANTIATE_TEST_SUITE_P(
    Faults, RadioFaults,
    ::testing::Values(
        FaultCase{"None", RadioFault::None, 8, true, LineErrors::None, 5},
        FaultCase{"Silent", RadioFault::Silent, 0, false, LineErrors::None, -1},
        FaultCase{"BadChecksum", RadioFault::BadChecksum, 8, false, LineErrors::None, 5},
        FaultCase{"Garbage", RadioFault::Garbage, 8, false, LineErrors::None, 5},
        FaultCase{"Truncated", RadioFault::Truncated, 7, false, LineErrors::None, 5},
        FaultCase{"Late", RadioFault::Late, 8, true, LineErrors::None, 400},
        FaultCase{"ParityError", RadioFault::ParityError, 8, true, LineErrors::RxParity, 5}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(Radio, AnswersInTheOrderItWasAsked) {
    model.options().fault = RadioFault::Late;
    const Bytes first = readReq(ReadChannelRequest);
    model.receive(first.data(), first.size(), k9600N, 0);
    // The fault is fixed when a request arrives, so the first reply stays late although the fault
    // is now off. The second waits its turn behind it.
    model.options().fault = RadioFault::None;
    const Bytes second = readReq(ReadAirRateRequest);
    model.receive(second.data(), second.size(), k9600N, 10);
    EXPECT_TRUE(model.takeDue(100).empty());
    const Bytes got = model.takeDue(opts.lateMs);
    // Two frames of 7 bytes each put the command bytes at 3 and 7 + 3 = 10.
    ASSERT_EQ(got.size(), 14u);
    EXPECT_EQ(got[3], 0x24);
    EXPECT_EQ(got[10], 0x23);
}

struct PeerCase {
    const char* name;
    LineSettings pc;  // the PC port's settings when the reply arrives
    bool intact;
    LineErrors errors;
};

class RadioPeerDelivery : public ::testing::TestWithParam<PeerCase> {};

TEST_P(RadioPeerDelivery, DeliversRepliesAsThePcPortSeesThem) {
    const PeerCase& c = GetParam();
    FakeDevice dev;
    dev.settings = k9600N;
    RadioPeer peer;
    peer.attach(dev);
    const Bytes req = readReq(IdentifyRequest);
    peer.onWrite(dev, req.data(), req.size());
    // The port changes only after the request is written, as the radio would not hear one sent at
    // other settings.
    dev.settings = c.pc;
    dev.advance(2);
    EXPECT_TRUE(dev.rx.empty());  // not due yet
    dev.advance(8);
    EXPECT_EQ(peer.now(), 10);
    const Bytes got(dev.rx.begin(), dev.rx.end());
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(ValidateFrame(got.data(), got.size()), c.intact);
    EXPECT_EQ(dev.pendingErrors, c.errors);
}

// Wrong parity flags an error but leaves the bytes right; a wrong rate spoils the frame too, while
// its size stays 8.
INSTANTIATE_TEST_SUITE_P(
    Settings, RadioPeerDelivery,
    ::testing::Values(
        PeerCase{"Same", k9600N, true, LineErrors::None},
        PeerCase{"OtherParity", {9600, true, Parity::Odd, 8, 1}, true, LineErrors::RxParity},
        PeerCase{"OtherBaud", {4800, false, Parity::None, 8, 1}, false, LineErrors::Frame}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace srdo

// Replies matched to their request, and found behind stray bytes. A frame counts as the
// reply only with the request's command code and the step's reply length: a radio that
// answers one request with another's frame ends the exchange as a bad reply, never as
// "Read correct!" with a value that answered another question. Noise before a reply
// (a radio's power-up garbage, a noisy line) is passed over wherever the 55 AA header
// starts; a line that carries only noise still times out when a silent one does.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "sim/RadioModel.h"
#include "tests/protocol/EngineFixture.h"

namespace srdo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes frameOf(std::uint8_t code, Bytes data) {
    Bytes f{frame::Header0, frame::Header1, static_cast<std::uint8_t>(data.size() + 2), code};
    f.insert(f.end(), data.begin(), data.end());
    f.resize(f.size() + 2);
    StampChecksum(f.data());
    return f;
}

// The simulated radio, with what the tests do to its answers: one request (counted from
// 0, the first connect probe; kEvery: every request) answered with other bytes, and noise
// before every answer, arriving one tick ahead of it when `noiseAhead` is set.
class ScriptedRadio : public FakeDevice::Peer {
public:
    static constexpr int kEvery = -2;

    void onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) override {
        const int request = requests_++;
        if (request == substituteAt || substituteAt == kEvery) {
            answers_.push_back(substitute);
            return;
        }
        model.receive(data, n, dev.settings, now_);
    }
    void advance(FakeDevice& dev, int ms) override {
        now_ += ms;
        if (!held_.empty()) {
            dev.deliver(held_);
            held_.clear();
        }
        for (RadioModel::Sent& s : model.takeDueReplies(now_)) {
            dev.pendingErrors |= RadioPeer::arrive(s, dev.settings);
            answers_.push_back(s.bytes);
        }
        for (const Bytes& a : answers_) {
            Bytes out = noise;
            if (noiseAhead) {
                dev.deliver(out);
                out.clear();
                held_.insert(held_.end(), a.begin(), a.end());
            } else {
                out.insert(out.end(), a.begin(), a.end());
            }
            dev.deliver(out);
        }
        answers_.clear();
    }

    RadioModel model;
    int substituteAt = -1;
    Bytes substitute;
    Bytes noise;
    bool noiseAhead = false;

private:
    int requests_ = 0;
    long long now_ = 0;
    std::deque<Bytes> answers_;
    Bytes held_;
};

// The radio API on the in-process port with the scripted radio at COM1.
class ReplyFixture : public EngineFixture {
protected:
    ReplyFixture() {
        dev().peer = &radio2;
        radio2.model.options().channel = 5;
        radio2.model.options().airRate = 3;
        radio2.model.options().id = {0x00, 0x00, 0x42};
        sub = api.finished.connect([this](const RadioOutcome& o) { outcomes.push_back(o); });
    }
    const RadioOutcome& run(bool write = false) {
        if (write) {
            RadioWriteSet v;
            v.channel = 2;
            v.id = {0x65, 0x43, 0x21};
            v.airRate = 1;
            v.serialBaud = 1;
            v.serialParity = 0;
            api.write(v);
        } else {
            api.read();
        }
        while (api.running() && ticks < 5000) {
            tick();
            ++ticks;
            if (!requestCodes().empty() && requestCodes().size() != requests) {
                requests = requestCodes().size();
                lastRequestTick = ticks;
            }
        }
        EXPECT_EQ(outcomes.size(), 1u);
        if (outcomes.empty()) outcomes.emplace_back();
        return outcomes.back();
    }

    ScriptedRadio radio2;
    Subscription sub;
    std::vector<RadioOutcome> outcomes;
    int ticks = 0;
    std::size_t requests = 0;
    int lastRequestTick = 0;  // the tick whose send tick wrote the last request
};

// What answers a request instead of its reply.
struct WrongCase {
    std::string name;
    int request;  // 0: the first connect probe; 1..4: read steps 0..3
    Bytes answer;
};

std::vector<WrongCase> wrongCases() {
    // Per request: the reply's code and data as the radio would send them.
    const std::uint8_t codes[] = {cmd::Identify, cmd::Identify, cmd::ReadAirRate, cmd::ReadChannel,
                                  cmd::ReadId};
    const Bytes data[] = {{1, 0x12}, {1, 0x12}, {3}, {5}, {0x00, 0x00, 0x42}};
    const char* names[] = {"Probe", "Step0Identify", "Step1AirRate", "Step2Channel", "Step3Id"};
    std::vector<WrongCase> out;
    for (int r = 0; r < 5; ++r) {
        const std::string n = names[r];
        const Bytes& d = data[r];
        // Another request's code, with the right length.
        const std::uint8_t other =
            codes[r] == cmd::ReadAirRate ? cmd::ReadChannel : cmd::ReadAirRate;
        out.push_back({n + "OtherCodeSameLength", r, frameOf(other, d)});
        // The right code, one data byte short and one too many.
        Bytes shorter(d.begin(), d.end() - 1);
        out.push_back({n + "ShortFrame", r, frameOf(codes[r], shorter)});
        Bytes longer = d;
        longer.push_back(0x01);
        out.push_back({n + "LongFrame", r, frameOf(codes[r], longer)});
        // The air-rate reply with two more bytes: as long as the awaited reply at the ID
        // step, and taken there as the ID 01 00 27 before.
        // (At the air-rate step itself that is its reply, and two stray bytes after it.)
        Bytes airRate = frameOf(cmd::ReadAirRate, {1});
        airRate.insert(airRate.end(), {0x00, 0x00});
        if (codes[r] != cmd::ReadAirRate) out.push_back({n + "AirRateFramePadded", r, airRate});
        // The write acknowledgement is a frame too, but no read's reply.
        out.push_back({n + "WriteAck", r, Bytes(WriteAck.begin(), WriteAck.end())});
    }
    return out;
}

class WrongReply : public ReplyFixture, public ::testing::WithParamInterface<WrongCase> {};

TEST_P(WrongReply, IsABadReplyAndNeverReadCorrect) {
    const WrongCase& c = GetParam();
    radio2.substituteAt = c.request;
    radio2.substitute = c.answer;
    const RadioOutcome& o = run();
    EXPECT_FALSE(o.ok());
    EXPECT_NE(o.message, Msg::ReadCorrect);
    if (c.request == 0) {
        // A bad answer to the probe costs its attempt and the time-out's after it, and
        // the probing moves on from the radio's settings: no radio is found.
        EXPECT_EQ(o.message, Msg::ConnectError);
        return;
    }
    EXPECT_EQ(o.failure, RadioFailure::BadReply);
    EXPECT_EQ(o.message, Msg::ReadError);
    // Nothing of the wrong frame is kept as the step's value.
    if (c.request == 2) {
        EXPECT_EQ(codec.params().AirRateCode, 0);
    }
    if (c.request == 3) {
        EXPECT_EQ(codec.params().ChannelNumber, 0);
    }
    if (c.request == 4) {
        EXPECT_EQ(o.reading.id, (std::array<std::uint8_t, 3>{}));
    }
    // The exchange ended with that request: nothing more went out.
    EXPECT_EQ(requestCodes().size(), static_cast<std::size_t>(c.request) + 1);
}

INSTANTIATE_TEST_SUITE_P(PerStep, WrongReply, ::testing::ValuesIn(wrongCases()),
                         [](const auto& p) { return p.param.name; });

// Stray bytes before every reply: all lengths 1..40 of a pattern rich in 55 and AA, and
// the shapes that look like a header.
struct NoiseCase {
    std::string name;
    Bytes noise;
    bool ahead;  // the noise arrives one tick before the reply
};

Bytes noisePattern(std::size_t n) {
    static constexpr std::uint8_t kBytes[] = {0x55, 0x55, 0xAA, 0x1D, 0x00, 0xAA,
                                              0x55, 0xFF, 0x55, 0xAA, 0x04, 0x27};
    Bytes out;
    std::uint32_t x = 7;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out.push_back(i % 3 == 2 ? static_cast<std::uint8_t>(x >> 16)
                                 : kBytes[(x >> 8) % sizeof kBytes]);
    }
    return out;
}

std::vector<NoiseCase> noiseCases() {
    std::vector<NoiseCase> out;
    for (std::size_t n = 1; n <= 40; ++n)
        out.push_back({"Pattern" + std::to_string(n), noisePattern(n), n % 2 == 0});
    const std::vector<std::pair<std::string, Bytes>> shapes = {
        {"Lone55", {0x55}},
        {"Twice55ThenAA", {0x55, 0x55, 0xAA}},
        {"HeaderOnly", {0x55, 0xAA}},
        {"HeaderLen29", {0x55, 0xAA, 0x1D}},
        {"HeaderLen255", {0x55, 0xAA, 0xFF}},
        {"HeaderLen2", {0x55, 0xAA, 0x02}},
        {"ReversedHeader", {0xAA, 0x55}},
        {"IdentifyStart", {0x55, 0xAA, 0x04, 0x27}},
        {"FrameWithBadChecksum", {0x55, 0xAA, 0x03, 0x24, 0x05, 0x00, 0x00}},
        {"Trailing55", {0x00, 0x13, 0x55}},
    };
    for (const auto& [name, bytes] : shapes) {
        out.push_back({name, bytes, false});
        out.push_back({name + "Ahead", bytes, true});
    }
    return out;
}

class NoiseBeforeReply : public ReplyFixture, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(NoiseBeforeReply, TheReplyIsFoundBehindIt) {
    const NoiseCase& c = GetParam();
    // The noise on its own is no frame: the test is about passing it over.
    ASSERT_EQ(FindReply(c.noise.data(), c.noise.size(), ReadReplyShape(3)).result, ReplyScan::Wait);
    radio2.noise = c.noise;
    radio2.noiseAhead = c.ahead;
    const RadioOutcome& o = run();
    ASSERT_TRUE(o.ok()) << (o.message ? messageText(*o.message, true) : "no message");
    EXPECT_EQ(o.reading.model, 1);
    EXPECT_EQ(o.reading.airRate, 3);
    EXPECT_EQ(o.reading.channel, 5);
    EXPECT_EQ(o.reading.id, (std::array<std::uint8_t, 3>{0x00, 0x00, 0x42}));
    // Found by the first probe: no attempt was lost to the noise.
    EXPECT_EQ(requestCodes().size(), 5u);
}

TEST_P(NoiseBeforeReply, AWriteFindsEveryAcknowledgementBehindIt) {
    const NoiseCase& c = GetParam();
    radio2.noise = c.noise;
    radio2.noiseAhead = c.ahead;
    const RadioOutcome& o = run(true);
    ASSERT_TRUE(o.ok()) << (o.message ? messageText(*o.message, true) : "no message");
    EXPECT_EQ(radio2.model.options().channel, 2);
    EXPECT_EQ(radio2.model.options().id, (std::array<std::uint8_t, 3>{0x65, 0x43, 0x21}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, NoiseBeforeReply, ::testing::ValuesIn(noiseCases()),
                         [](const auto& p) { return p.param.name; });

// The time-outs are those of a silent radio: a line with only noise on it costs one
// attempt per probe, each at its time-out (a bad reply would cost two and probe half as
// often), and a step answered only by noise fails at its time-out, not before.
TEST_F(ReplyFixture, NoiseWithoutAReplyTimesOutEveryProbe) {
    radio2.noise = noisePattern(40);
    radio2.substituteAt = ScriptedRadio::kEvery;
    radio2.substitute = {};
    const RadioOutcome& o = run();
    EXPECT_EQ(o.message, Msg::ConnectError);
    EXPECT_EQ(requestCodes(), std::vector<std::uint8_t>(RadioApi::ConnectAttempts, cmd::Identify));
    // Every probe went out under the next line setting: each one timed out.
    EXPECT_EQ(dev().settingsLog.size(), static_cast<std::size_t>(RadioApi::ConnectAttempts));
}

struct StepNoise {
    const char* name;
    Bytes answer;
};

class StepAnsweredBy : public ReplyFixture, public ::testing::WithParamInterface<StepNoise> {};

TEST_P(StepAnsweredBy, FailsAtTheStepTimeOut) {
    radio2.substituteAt = 2;  // read step 1
    radio2.substitute = GetParam().answer;
    const RadioOutcome& o = run();
    EXPECT_EQ(o.failure, RadioFailure::NoAnswer);
    EXPECT_EQ(o.message, Msg::ReadError);
    // The (ReplyTimeoutBase + 21)th receive tick after the request.
    EXPECT_EQ(ticks - lastRequestTick + 1, link.ReplyTimeoutBase() + 21);
}

INSTANTIATE_TEST_SUITE_P(Answers, StepAnsweredBy,
                         ::testing::Values(StepNoise{"Silence", {}},
                                           StepNoise{"Noise40", noisePattern(40)},
                                           StepNoise{"FalseHeader", {0x55, 0xAA, 0x1D, 0x00}}),
                         [](const auto& p) { return std::string(p.param.name); });

// FindReply on its own: where the frame starts, what a partial one lacks.
TEST(FindReplyTest, ReportsWhereTheFrameStartsAndWhatAPartialOneLacks) {
    const Bytes id = frameOf(cmd::ReadId, {0x12, 0x34, 0x56});
    const ReplyShape shape = ReadReplyShape(3);
    Bytes rx{0x00, 0x55, 0x55};
    rx.insert(rx.end(), id.begin(), id.end());
    ReplySearch s = FindReply(rx.data(), rx.size(), shape);
    EXPECT_EQ(s.result, ReplyScan::Match);
    EXPECT_EQ(s.at, 3u);
    // Cut short: the frame lacks its last two bytes.
    s = FindReply(rx.data(), rx.size() - 2, shape);
    EXPECT_EQ(s.result, ReplyScan::Wait);
    EXPECT_EQ(s.lacking, 2u);
    // Nothing yet: a whole reply is lacking.
    s = FindReply(rx.data(), 0, shape);
    EXPECT_EQ(s.lacking, 9u);
    // Another code of the same length is found, but it is no match.
    const Bytes air = frameOf(cmd::ReadAirRate, {1, 2, 3});
    s = FindReply(air.data(), air.size(), shape);
    EXPECT_EQ(s.result, ReplyScan::Mismatch);
    EXPECT_EQ(s.at, 0u);
    // A step outside the catalogue awaits nothing any frame can match.
    EXPECT_EQ(FindReply(id.data(), id.size(), ReadReplyShape(4)).result, ReplyScan::Mismatch);
}

}  // namespace
}  // namespace srdo

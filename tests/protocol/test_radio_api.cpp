// The radio API as a program uses it (no window control read or written), and the main
// window's handlers that sit on it: values taken once at Write, the ID and air-rate codes
// a read cannot show.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/protocol/EngineFixture.h"

namespace srdo {
namespace {

using namespace ctl::form1;
using Id = std::array<std::uint8_t, 3>;

// Everything the API reports, in order.
class RadioApiTest : public EngineFixture {
protected:
    RadioApiTest() {
        subs.push_back(
            api.progress.connect([this](const RadioProgress& p) { progress.push_back(p); }));
        subs.push_back(
            api.finished.connect([this](const RadioOutcome& o) { outcomes.push_back(o); }));
    }

    // Tick until the call has finished.
    const RadioOutcome& finish() {
        for (int i = 0; i < 5000 && outcomes.empty(); ++i) tick();
        EXPECT_EQ(outcomes.size(), 1u);
        if (outcomes.empty()) outcomes.emplace_back();
        return outcomes.back();
    }
    // The position events of a phase.
    std::vector<int> positions(RadioPhase phase) const {
        std::vector<int> at;
        for (const RadioProgress& p : progress)
            if (p.phase == phase) at.push_back(p.position);
        return at;
    }

    std::vector<Subscription> subs;
    std::vector<RadioProgress> progress;
    std::vector<RadioOutcome> outcomes;
};

TEST_F(RadioApiTest, AReadGivesTheRadiosParametersAsAValue) {
    radioOptions().modelCode = 3;
    radioOptions().firmware = 0x1A;
    radioOptions().channel = 6;
    radioOptions().id = {0x02, 0x46, 0x80};
    radioOptions().airRate = 2;
    api.read();
    const RadioOutcome& o = finish();
    ASSERT_TRUE(o.ok());
    EXPECT_FALSE(o.write);
    EXPECT_EQ(o.message, Msg::ReadCorrect);
    EXPECT_EQ(o.reading.model, 3);
    EXPECT_EQ(o.reading.version, "RE_ZED1.10");
    EXPECT_EQ(o.reading.channel, 6);
    EXPECT_EQ(o.reading.id, (Id{0x02, 0x46, 0x80}));
    EXPECT_TRUE(o.reading.idDecimal);
    EXPECT_EQ(o.reading.airRate, 2);
    EXPECT_EQ(SerialText(o.reading.serialBaud, o.reading.serialParity), "9600-N-1");
    EXPECT_EQ(o.reading.portNumber, 1);
    EXPECT_EQ(o.reading.device, kRadioDevice);
    // Progress: the connect phase (16 attempts) began, then the read's four steps.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_TRUE(progress[0].begun);
    EXPECT_EQ(progress[0].phase, RadioPhase::Connecting);
    EXPECT_EQ(progress[0].maximum, 16);
    EXPECT_EQ(positions(RadioPhase::Reading), (std::vector<int>{0, 1, 2, 3}));
    // No window control was touched: the parameter fields are as the layout has them.
    EXPECT_EQ(host.text(EditID), "");
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(api.phase(), RadioPhase::Idle);
}

TEST_F(RadioApiTest, AWriteSendsTheGivenSetAndThePortFollows) {
    RadioWriteSet v;
    v.channel = 4;
    v.id = {0x65, 0x43, 0x21};
    v.airRate = 3;
    v.serialBaud = 2;
    v.serialParity = 1;
    api.write(v);
    const RadioOutcome& o = finish();
    ASSERT_TRUE(o.ok()) << static_cast<int>(o.failure);
    EXPECT_EQ(o.message, Msg::WriteCorrect);
    EXPECT_EQ(radioOptions().channel, 4);
    EXPECT_EQ(radioOptions().id, v.id);
    EXPECT_EQ(radioOptions().airRate, 3);
    EXPECT_EQ(dev().settings.baud, 4800u);
    EXPECT_EQ(dev().settings.parity, Parity::Odd);
    EXPECT_EQ(positions(RadioPhase::Writing), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(progress.back().maximum, 5);
}

enum class Trouble { NoPort, Silent, UnknownModel, Cancel, PortClosed, NoChannel, SerialBaud5 };

struct FailureCase {
    const char* name;
    Trouble trouble;
    RadioFailure failure;
    std::optional<Msg> message;
};

class RadioApiFails : public RadioApiTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RadioApiFails, WithATypedFailureAndItsMessage) {
    const FailureCase& c = GetParam();
    RadioWriteSet v;
    switch (c.trouble) {
        case Trouble::NoPort:
            dev().present = false;
            api.read();
            break;
        case Trouble::Silent:
            radioOptions().fault = RadioFault::Silent;
            api.read();
            break;
        case Trouble::UnknownModel:  // passes the connect phase but not read step 0
            radioOptions().modelCode = 4;
            api.read();
            break;
        case Trouble::Cancel:
            api.read();
            tick();
            api.cancel();
            break;
        case Trouble::PortClosed:
            api.read();
            tick();
            link.closeByUser();
            break;
        case Trouble::NoChannel:
            v.channel = 0;
            api.write(v);
            break;
        case Trouble::SerialBaud5:
            v.serialBaud = 5;
            api.write(v);
            break;
    }
    const RadioOutcome& o = finish();
    EXPECT_EQ(o.failure, c.failure);
    EXPECT_EQ(o.message, c.message);
    EXPECT_FALSE(api.running());
    // The API shows nothing itself: no message box, no progress window.
    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(progressShown());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RadioApiFails,
    ::testing::Values(
        FailureCase{"NoPort", Trouble::NoPort, RadioFailure::NoPort, Msg::NoIdlePort},
        FailureCase{"Silent", Trouble::Silent, RadioFailure::NoAnswer, Msg::ConnectError},
        FailureCase{"UnknownModel", Trouble::UnknownModel, RadioFailure::BadReply, Msg::ReadError},
        FailureCase{"Cancelled", Trouble::Cancel, RadioFailure::Cancelled, std::nullopt},
        FailureCase{"PortClosed", Trouble::PortClosed, RadioFailure::PortLost, std::nullopt},
        FailureCase{"NoChannel", Trouble::NoChannel, RadioFailure::InvalidValue,
                    Msg::InvalidChannel},
        FailureCase{"SerialBaudBeyondTheRadios", Trouble::SerialBaud5, RadioFailure::InvalidValue,
                    Msg::InvalidSerialBaud}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(RadioApiTest, ASubscriptionEndsWithItsLifetime) {
    int events = 0;
    {
        const Subscription s = api.progress.connect([&](const RadioProgress&) { ++events; });
        api.read();
        finish();
    }
    const int during = events;
    EXPECT_GT(during, 0);
    outcomes.clear();
    api.read();
    finish();
    EXPECT_EQ(events, during);
}

TEST_F(RadioApiTest, TheWindowFollowsOnlyTheExchangesItStarted) {
    api.read();
    finish();
    // Read by a program: the window's fields and messages stay as they were.
    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(host.enabled(Speed_W));
    outcomes.clear();
    engine.readParameters();
    finish();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ReadCorrect});
    EXPECT_EQ(host.text(EditID), "123456");
}

// ---- IDs a read cannot show as six digits -----------------------------------------

TEST_F(RadioApiTest, AnIdWithANibbleAbove9IsNotShownAndNotWrittenBack) {
    radioOptions().id = {0x12, 0x3A, 0x56};
    engine.readParameters();
    finish();
    EXPECT_EQ(messages(), (std::vector<Msg>{Msg::ReadCorrect, Msg::IdNotDecimal}));
    EXPECT_EQ(host.shown.back().arg, "12 3A 56");
    EXPECT_EQ(host.text(EditID), "");
    EXPECT_FALSE(outcomes.back().reading.idDecimal);

    // Write without a new ID: refused, naming the ID field; nothing sent.
    host.shown.clear();
    dev().written.clear();
    engine.writeParameters(parameters.chosen());
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::InvalidId});
    EXPECT_TRUE(dev().written.empty());

    // With an ID the user typed, the write goes out.
    host.shown.clear();
    outcomes.clear();
    host.setText(EditID, "123456");
    engine.writeParameters(parameters.chosen());
    finish();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::WriteCorrect});
    EXPECT_EQ(radioOptions().id, (Id{0x12, 0x34, 0x56}));
}

TEST_F(RadioApiTest, AProgramWritingTheIdItReadKeepsTheRadiosIdUntouched) {
    radioOptions().id = {0x12, 0x3A, 0xC6};
    api.read();
    const RadioReading r = finish().reading;
    EXPECT_EQ(r.id, (Id{0x12, 0x3A, 0xC6}));  // as it came, no byte cleared
    outcomes.clear();
    RadioWriteSet v;
    v.channel = 2;
    v.id = r.id;
    v.airRate = r.airRate;
    v.serialBaud = r.serialBaud;
    v.serialParity = r.serialParity;
    api.write(v);
    ASSERT_TRUE(finish().ok());
    EXPECT_EQ(radioOptions().id, (Id{0x12, 0x3A, 0xC6}));
    EXPECT_EQ(radioOptions().channel, 2);
}

TEST_F(RadioApiTest, AnAirRateCodeWithoutARowIsWrittenBackAsTheRadioReportedIt) {
    radioOptions().airRate = 5;
    engine.readParameters();
    finish();
    ASSERT_EQ(host.index(ComboAirBaud), -1);  // 5 has no row of the list
    host.shown.clear();
    outcomes.clear();
    host.setIndex(ComboChnn, 2);
    engine.writeParameters(parameters.chosen());
    finish();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::WriteCorrect});
    EXPECT_EQ(radioOptions().airRate, 5);
    EXPECT_EQ(radioOptions().channel, 3);
}

TEST_F(RadioApiTest, AfterAFailedReadAWriteWithoutAnAirRateIsStillRefused) {
    radioOptions().airRate = 5;
    engine.readParameters();
    finish();
    // The next read fails at its first step: the start of the read sequence emptied
    // the fields, and the code is forgotten. (A read that never finds the radio
    // leaves the fields, and the code, as they were.)
    radioOptions().modelCode = 4;
    outcomes.clear();
    engine.readParameters();
    finish();
    host.shown.clear();
    host.setText(EditID, "123456");
    host.setIndex(ComboRadioSerBaud, 1);
    host.setIndex(ComboRadioParity, 0);
    engine.writeParameters(parameters.chosen());
    // The air-rate list is out of the user's reach: reading is what the user can do.
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ReadRadioFirst});
}

// The simulated radio answering while the request is still going out: its reply is in
// the receive queue before the write returns.
class QuickRadio : public FakeDevice::Peer {
public:
    explicit QuickRadio(RadioPeer& radio) : radio_(radio) {}
    void onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) override {
        radio_.onWrite(dev, data, n);
        radio_.advance(dev, kReplyWithinMs);
    }
    void advance(FakeDevice& dev, int ms) override { radio_.advance(dev, ms); }

private:
    static constexpr int kReplyWithinMs = 1000;
    RadioPeer& radio_;
};

// No reply is cut by the exchange's own purge, however soon it comes.
TEST_F(RadioApiTest, RepliesThatComeAtOnceAreTakenWhole) {
    QuickRadio quick(radio);
    dev().peer = &quick;
    radioOptions().channel = 6;
    api.read();
    const RadioOutcome& read = finish();
    ASSERT_TRUE(read.ok()) << static_cast<int>(read.failure);
    EXPECT_EQ(read.reading.channel, 6);

    outcomes.clear();
    RadioWriteSet v;
    v.channel = 3;
    v.id = read.reading.id;
    v.airRate = read.reading.airRate;
    v.serialBaud = read.reading.serialBaud;
    v.serialParity = read.reading.serialParity;
    api.write(v);
    const RadioOutcome& written = finish();
    EXPECT_TRUE(written.ok()) << static_cast<int>(written.failure);
    EXPECT_EQ(radioOptions().channel, 3);
}

}  // namespace
}  // namespace srdo

// A Read through a port behind a serial server, on the in-process port made to act as
// one: the request waits while the server connects and no time-out runs meanwhile, the
// round trip is added to the reply time-outs, a failure names its cause, and a line the
// server fixes is the only one the probe tries.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/protocol/EngineFixture.h"

namespace srdo {
namespace {

constexpr const char* kAddress = "rfc2217://gw.example:4001";  // as the port says it

// The in-process port as a serial server's port: the test says how its connection
// stands. While it connects, what is written waits; a failure makes the port lost.
class ServerPort : public FakeSerialPort {
public:
    using FakeSerialPort::FakeSerialPort;

    std::optional<NetStatus> netStatus() const override { return status; }
    bool lost() const override { return FakeSerialPort::lost() || failed_; }
    const PortError& lastError() const override {
        return failed_ ? failure_ : FakeSerialPort::lastError();
    }
    CommStatus poll() override {
        CommStatus st = FakeSerialPort::poll();
        st.lost = st.lost || failed_;
        return st;
    }
    bool write(const std::uint8_t* data, std::size_t n, std::size_t* taken = nullptr) override {
        if (!status.connecting) return FakeSerialPort::write(data, n, taken);
        held_.insert(held_.end(), data, data + n);
        if (taken) *taken = n;
        return true;
    }
    bool setSettings(const LineSettings& s) override {
        if (status.lineFixed && fixed_ && !(s.baud == fixed_->baud && s.parity == fixed_->parity)) {
            status.failure = NetFailure::LineFixed;
            return false;
        }
        if (status.lineFixed && !fixed_) fixed_ = s;
        return FakeSerialPort::setSettings(s);
    }

    // The server has answered: what waited goes out.
    void connect() {
        status.connecting = false;
        status.carried = true;
        const std::vector<std::uint8_t> held = std::move(held_);
        held_.clear();
        if (!held.empty()) FakeSerialPort::write(held.data(), held.size());
    }
    void fail(NetFailure why, std::string osText = {}) {
        status.failure = why;
        failed_ = true;
        failure_ = PortError{PortErrorKind::Other, 0, std::move(osText)};
    }

    NetStatus status{.address = kAddress, .connecting = true};

private:
    std::vector<std::uint8_t> held_;
    std::optional<LineSettings> fixed_;
    bool failed_ = false;
    PortError failure_;
};

// The exchange engine of the fixture, over a ServerPort in COM1.
class NetworkExchange : public EngineOn<ServerPort> {
protected:
    // The line settings programmed, as rate and parity.
    std::vector<std::pair<std::uint32_t, Parity>> settingsTried() {
        std::vector<std::pair<std::uint32_t, Parity>> out;
        for (const LineSettings& s : dev().settingsLog) out.emplace_back(s.baud, s.parity);
        return out;
    }
};

TEST_F(NetworkExchange, NoTimeOutRunsWhileTheServerConnects) {
    engine.readParameters();
    ASSERT_TRUE(engine.running());
    // Far longer than a connect attempt's time-out: nothing counts while the server has not
    // taken the line, and the probe stays at its first setting.
    for (int i = 0; i < 300; ++i) tick();
    EXPECT_EQ(api.attemptsLeft(), RadioApi::ConnectAttempts);
    EXPECT_TRUE(dev().written.empty()) << "the request waits in the port";
    const auto before = settingsTried();
    port.connect();
    runToEnd();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ReadCorrect});
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(settingsTried().front(), before.front());
}

TEST_F(NetworkExchange, ReplyTimeOutsAddTheRoundTripInWholeTicks) {
    port.connect();
    link.OpenFirstFreePort();
    link.SelectLineSetting(LineChoice(1, 0));
    link.ApplyLineSettings();
    const int local = 1 + 5;  // the 9600 row's ticks, as on a device of this machine
    struct Case {
        std::chrono::microseconds roundTrip;
        int extraTicks;
    };
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    for (const Case& c : {Case{microseconds(0), 0}, Case{microseconds(1), 1},
                          Case{milliseconds(10), 1}, Case{microseconds(10001), 2},
                          Case{milliseconds(48), 5}, Case{milliseconds(60000), 100}}) {
        port.status.roundTrip = c.roundTrip;
        EXPECT_EQ(link.ReplyTimeoutBase(), local + c.extraTicks) << c.roundTrip.count() << " us";
    }
}

TEST_F(NetworkExchange, AFailureNamesItsCause) {
    struct Case {
        const char* name;
        NetFailure failure;
        bool carried;
        bool writing;  // a write request went out
        const char* osText;
        Msg said;
        std::string arg;
        std::vector<std::string> detail;
    };
    const std::string com1 = std::string("COM1 ") + kRadioDevice;
    const std::vector<Case> cases = {
        {"refused",
         NetFailure::Refused,
         false,
         false,
         "Connection refused",
         Msg::NetRefused,
         kAddress,
         {}},
        {"no host",
         NetFailure::HostNotFound,
         false,
         false,
         "Name or service not known",
         Msg::NetHostNotFound,
         kAddress,
         {"Name or service not known"}},
        {"no route",
         NetFailure::Unreachable,
         false,
         false,
         "Connection timed out",
         Msg::NetUnreachable,
         kAddress,
         {"Connection timed out"}},
        {"closed",
         NetFailure::ClosedByServer,
         true,
         false,
         "closed by the server",
         Msg::NetClosed,
         kAddress,
         {}},
        // A write cut short says so first: the radio may hold part of the new values.
        {"mid-write",
         NetFailure::ClosedByServer,
         true,
         true,
         "closed by the server",
         Msg::PortLostMidWrite,
         com1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerPort server{bus};
        FakeHost h;
        PortLink l{h, server, table};
        LinkPresenter face{h, l};
        l.OpenFirstFreePort();
        ASSERT_TRUE(l.PortHandleValid());
        if (c.carried) server.connect();
        l.setWriteUnderway(c.writing);
        server.fail(c.failure, c.osText);
        l.Poll();
        EXPECT_FALSE(l.PortHandleValid());
        ASSERT_EQ(h.shown.size(), 1u);
        EXPECT_EQ(h.shown[0].id, c.said);
        EXPECT_EQ(h.shown[0].arg, c.arg);
        EXPECT_EQ(h.shown[0].detail, c.detail);
        ASSERT_TRUE(l.lastLoss().has_value());
        EXPECT_EQ(l.lastLoss()->id, c.said);
    }
}

TEST_F(NetworkExchange, AServerThatNeverAnswersEndsTheReadWithItsCause) {
    engine.readParameters();
    for (int i = 0; i < 50; ++i) tick();
    port.fail(NetFailure::Unreachable, "Connection timed out");
    runToEnd();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::NetUnreachable});
    EXPECT_FALSE(link.PortHandleValid());
}

TEST_F(NetworkExchange, OnALineTheServerFixesOnlyItsSettingIsTried) {
    port.status.lineFixed = true;
    port.connect();
    radio.model().options().baudIndex = 3;  // the radio talks at 2400, the server at 9600
    engine.readParameters();
    runToEnd();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::ConnectError});
    const auto tried = settingsTried();
    ASSERT_FALSE(tried.empty());
    for (const auto& s : tried) EXPECT_EQ(s, tried.front());
    EXPECT_EQ(RadioApi::ConnectAttempts - api.attemptsLeft(), RadioApi::kFixedLineAttempts);
    EXPECT_EQ(progressMaximum(), RadioApi::kFixedLineAttempts);
    EXPECT_NE(host.text(ctl::form1::StatusPanel(1)).find("line fixed"), std::string::npos)
        << host.text(ctl::form1::StatusPanel(1));
}

TEST_F(NetworkExchange, AnotherSettingOnAFixedLineIsRefusedAndThePortStays) {
    port.status.lineFixed = true;
    port.connect();
    link.OpenFirstFreePort();
    link.SelectLineSetting(LineChoice(1, 0));
    link.ApplyLineSettings();  // the first setting stands for the server's
    link.SelectLineSetting(LineChoice(0, 2));
    link.ApplyLineSettings();
    EXPECT_TRUE(link.PortHandleValid());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].id, Msg::NetLineFixed);
    EXPECT_EQ(host.shown[0].arg, kAddress);
    EXPECT_EQ(host.shown[0].detail, std::vector<std::string>{"19200-E-1"});
    // The status bar shows the setting in force, the server's.
    EXPECT_EQ(host.text(ctl::form1::StatusPanel(2)), "9600-N-1");
}

}  // namespace
}  // namespace srdo

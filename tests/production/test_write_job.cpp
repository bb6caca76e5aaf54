// A write read back: on the in-process fake port with the simulated radio, which sees
// every line setting exactly (parity included).
#include <gtest/gtest.h>

#include <optional>

#include "production/OutcomeText.h"
#include "production/WriteJob.h"
#include "sim/FakeSerialPort.h"
#include "sim/RadioPeer.h"
#include "tests/support/FakeHost.h"
#include "tests/support/RequestLines.h"

namespace srdo {
namespace {

constexpr const char* kDevice = "/dev/ttyFAKE0";

class WriteJobRig : public ::testing::Test {
protected:
    WriteJobRig() {
        bus.add(kDevice);
        radio.attach(*bus.find(kDevice));
    }
    void tick() {
        if (host.timerOn(TimerId::RequestSend)) api.sendTick();
        bus.find(kDevice)->advance(10);
        if (host.timerOn(TimerId::ReplyPoll)) api.receiveTick();
        host.advance(10);
    }
    WriteResult run(const RadioWriteSet& v, bool verify) {
        std::optional<WriteResult> result;
        const Subscription s = job.done.connect([&](const WriteResult& r) { result = r; });
        job.run(v, verify);
        for (int n = 0; !result && n < 20000; ++n) tick();
        EXPECT_TRUE(result) << "the job never ended";
        return result.value_or(WriteResult{});
    }
    static RadioWriteSet fleet() {
        RadioWriteSet v;
        v.channel = 5;
        v.id = {0x00, 0x01, 0x00};
        v.airRate = 2;
        v.serialBaud = 2;  // 4800
        v.serialParity = 1;
        return v;
    }
    RadioOptions& radioOptions() { return radio.model().options(); }

    RadioPeer radio;
    FakeBus bus;
    PortTable table{{kDevice}, false};
    FakeSerialPort port{bus};
    FakeHost host;
    PortLink link{host, port, table};
    RadioCodec codec;
    RadioApi api{host, link, codec};
    WriteJob job{host, link, api};
};

TEST_F(WriteJobRig, AWriteTheRadioAppliedIsVerified) {
    const WriteResult r = run(fleet(), true);
    EXPECT_TRUE(r.ok());
    ASSERT_TRUE(r.readBack);
    EXPECT_TRUE(r.mismatches.empty());
    EXPECT_FALSE(r.foundElsewhere);
    EXPECT_EQ(r.readBack->reading.channel, 5);
    EXPECT_TRUE(writeMessages(r, true).empty());
    // The PC line is at the radio's new settings.
    EXPECT_EQ(link.BaudIndex(), 2);
    EXPECT_EQ(link.ParityIndex(), 1);
}

TEST_F(WriteJobRig, WithoutVerifyNothingIsReadBack) {
    const WriteResult r = run(fleet(), false);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.readBack);
}

TEST_F(WriteJobRig, ARadioThatIgnoresWritesIsFoundAndEveryFieldNamed) {
    radioOptions().fault = RadioFault::IgnoreWrites;
    radioOptions().channel = 3;
    radioOptions().airRate = 1;
    const WriteResult r = run(fleet(), true);
    EXPECT_TRUE(r.write.ok());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.foundElsewhere);
    ASSERT_EQ(r.mismatches.size(), 4u);
    const auto said = writeMessages(r, true);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].id, Msg::RadioFoundAt);
    EXPECT_EQ(said[0].arg, std::string("COM1 ") + kDevice + " 9600-N-1");
    EXPECT_EQ(said[1].id, Msg::VerifyFailed);
    EXPECT_EQ(said[1].arg,
              "channel: written 5, read back 3; ID: written 000100, read back 123456; "
              "air rate: written 2, read back 1; serial: written 4800-O-1, read back 9600-N-1");
    EXPECT_EQ(messageText(Msg::VerifyFailed, false, mismatchText(r.mismatches, false)),
              "校验失败: 信道: 写入 5, 读回 3; ID码: 写入 000100, 读回 123456; 空中速率: 写入 2, "
              "读回 1; 串口设置: 写入 4800-O-1, 读回 9600-N-1");
}

// The radio took the new settings otherwise than asked: the read-back finds it where it
// is and says so, beyond the probe's five rates too.
struct ElsewhereCase {
    const char* name;
    std::uint8_t baudIndex;
    Parity parity;
    const char* serial;
};

class WriteJobElsewhere : public WriteJobRig,
                          public ::testing::WithParamInterface<ElsewhereCase> {};

TEST_P(WriteJobElsewhere, TheRadioIsFoundWhereItIs) {
    const ElsewhereCase& c = GetParam();
    // Once the write has ended, the radio talks at other settings than those written.
    bool moved = false;
    job.startReadBackWhen([&] {
        if (!moved) {
            radioOptions().baudIndex = c.baudIndex;
            radioOptions().parity = c.parity;
            moved = true;
        }
        return true;
    });
    const WriteResult r = run(fleet(), true);
    ASSERT_TRUE(r.readBack);
    ASSERT_TRUE(r.readBack->ok()) << static_cast<int>(r.readBack->failure);
    EXPECT_TRUE(r.foundElsewhere);
    ASSERT_EQ(r.mismatches.size(), 1u);
    EXPECT_EQ(r.mismatches[0].field, WriteField::Serial);
    EXPECT_EQ(r.mismatches[0].read, c.serial);
    const auto said = writeMessages(r, true);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0].arg, std::string("COM1 ") + kDevice + " " + c.serial);
    // The PC line stays where the radio answered.
    EXPECT_EQ(link.BaudIndex(), c.baudIndex);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WriteJobElsewhere,
    ::testing::Values(ElsewhereCase{"ProbeRate1200Even", 4, Parity::Even, "1200-E-1"},
                      ElsewhereCase{"Row5_38400None", 5, Parity::None, "38400-N-1"},
                      ElsewhereCase{"Row7_115200Odd", 7, Parity::Odd, "115200-O-1"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WriteJobRig, ARadioThatIsGoneAfterTheWriteIsSaidToBeNowhere) {
    job.startReadBackWhen([&] {
        radioOptions().fault = RadioFault::Silent;
        return true;
    });
    const WriteResult r = run(fleet(), true);
    ASSERT_TRUE(r.readBack);
    EXPECT_EQ(r.readBack->failure, RadioFailure::NoAnswer);
    const auto said = writeMessages(r, true);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].id, Msg::RadioNotFound);
    // The PC line is left where the radio was told to be.
    EXPECT_EQ(link.BaudIndex(), 2);
    EXPECT_EQ(link.ParityIndex(), 1);
}

// The search for a radio that is gone: the whole probe from the settings written, then
// each row beyond the probe's rates at its three parities, then the line goes back to the
// settings written.
TEST_F(WriteJobRig, ASearchTriesTheProbeThenTheParitiesOfEachFurtherRow) {
    RequestLines requests(link, *bus.find(kDevice));
    job.startReadBackWhen([&] {
        radioOptions().fault = RadioFault::Silent;
        requests.sent.clear();
        return true;
    });
    const WriteResult r = run(fleet(), true);
    ASSERT_TRUE(r.readBack);
    EXPECT_EQ(r.readBack->failure, RadioFailure::NoAnswer);
    std::vector<std::string> expected;
    for (const char* at : {"4800-O-1", "4800-E-1"}) expected.push_back(at);
    for (const char* rate : {"2400", "1200", "19200", "9600"})
        for (const char* parity : {"-N-1", "-O-1", "-E-1"})
            expected.push_back(rate + std::string(parity));
    expected.push_back("4800-N-1");
    expected.push_back("4800-O-1");
    ASSERT_EQ(expected.size(), RadioApi::ConnectAttempts);
    for (const char* rate : {"38400", "57600", "115200"})
        for (const char* parity : {"-N-1", "-O-1", "-E-1"})
            expected.push_back(rate + std::string(parity));
    EXPECT_EQ(requests.lines(), expected);
    for (const auto& s : requests.sent) EXPECT_EQ(s.code, IdentifyRequest[frame::CodeOffset]);
    EXPECT_EQ(requests.portLine(), "4800-O-1");
}

TEST_F(WriteJobRig, AFailedWriteIsNotReadBack) {
    radioOptions().fault = RadioFault::Silent;
    const WriteResult r = run(fleet(), true);
    EXPECT_EQ(r.write.failure, RadioFailure::NoAnswer);
    EXPECT_FALSE(r.readBack);
    const auto said = writeMessages(r, true);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].id, Msg::ConnectError);
}

// A radio that falls silent after some write steps: the result counts the steps it
// acknowledged (what reached it), all four after a write that ended well.
TEST_F(WriteJobRig, TheStepsTheRadioAcknowledgedAreCounted) {
    for (const int silentAfter : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(silentAfter);
        radioOptions().fault = RadioFault::None;
        // The write's first steps reach the radio at its own settings.
        radioOptions().baudIndex = 1;
        radioOptions().parity = Parity::None;
        const Subscription quiet = api.progress.connect([&](const RadioProgress& p) {
            if (p.phase == RadioPhase::Writing && p.position == silentAfter)
                radioOptions().fault = RadioFault::Silent;
        });
        const WriteResult r = run(fleet(), false);
        EXPECT_EQ(r.acknowledged, silentAfter);
        EXPECT_EQ(r.write.ok(), silentAfter == 4);
    }
}

// The window's way: the write is someone else's; the job reads it back after it ended.
TEST_F(WriteJobRig, TheNextWriteOfAnotherCallerIsReadBackOnlyWhenItWentWell) {
    std::optional<WriteResult> result;
    const Subscription s = job.done.connect([&](const WriteResult& r) { result = r; });
    // A read first: the armed job lets go without a word.
    job.verifyNextWrite(fleet());
    api.read();
    for (int n = 0; api.running() && n < 5000; ++n) tick();
    EXPECT_FALSE(job.running());
    EXPECT_FALSE(result);

    job.verifyNextWrite(fleet());
    api.write(fleet());
    for (int n = 0; !result && n < 20000; ++n) tick();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->ok());
    EXPECT_TRUE(result->readBack);
}

}  // namespace
}  // namespace srdo

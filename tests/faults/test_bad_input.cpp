// Bad input in every field a user types into or picks from: the radio ID, the parameter
// lists left empty, the send period, hex send text, the register number and value, and
// the port dialog with no row selected. Each must give the outcome the rules give (or
// the mended one: a write with a value the radio cannot take is refused by name), and
// the line must carry exactly what that outcome sends: nothing wrong, nothing more.
#include <optional>
#include <utility>

#include "tests/faults/FaultRig.h"
#include "tests/support/RequestRules.h"

namespace srdo::faults {
namespace {

using faults::PrintTo;
namespace f1 = ctl::form1;
namespace ft = ctl::form_test;
using Bytes = std::vector<std::uint8_t>;

std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    return s;
}

void expectSent(const Bytes& sent, const Bytes& expected) {
    EXPECT_EQ(hex(sent), hex(expected)) << "the bytes on the line";
}

// A write with one field spoilt: refused by name before anything goes out, or, for a
// valid value, written through to the radio.
constexpr int kTyped = -2;

struct WriteCase {
    std::string name;
    Control field;
    int row;           // for a list; kTyped: text typed into its field
    std::string text;  // for the ID, or typed into a list
    std::optional<Msg> refusal;
};

void runWrite(const WriteCase& c) {
    FakeStation st;
    st.setWriteValues();
    if (c.field == f1::EditID || c.row == kTyped)
        st.host.setText(c.field, c.text);
    else
        st.host.setIndex(c.field, c.row);
    st.station.Speed_WClick();
    if (c.refusal) {
        if (st.host.shown.size() != 1 || st.host.shown[0].id != *c.refusal)
            ADD_FAILURE() << "not refused with \"" << messageText(*c.refusal, true) << "\"";
        if (st.station.exchange().running() || st.host.windowVisible(Win::Form_Progress))
            ADD_FAILURE() << "the write started";
        for (int i = 0; i < 100; ++i) st.tick();
        expectSent(st.dev.written, {});
        return;
    }
    for (int i = 0; i < 300 && st.count(Msg::WriteCorrect) == 0; ++i) st.tick();
    if (st.count(Msg::WriteCorrect) != 1) ADD_FAILURE() << "the write did not succeed";
    if (!rules::onlyEngineRequests(st.dev.written)) ADD_FAILURE() << "an invalid request was sent";
    const auto& id = st.radio.model.options().id;
    const std::string written = std::to_string(id[0] >> 4) + std::to_string(id[0] & 15) +
                                std::to_string(id[1] >> 4) + std::to_string(id[1] & 15) +
                                std::to_string(id[2] >> 4) + std::to_string(id[2] & 15);
    if (c.field == f1::EditID && written != c.text)
        ADD_FAILURE() << "the radio's ID is " << written;
    const int channel = st.radio.model.options().channel;
    if (c.field == f1::ComboChnn && c.row == kTyped && "NO." + std::to_string(channel) != c.text)
        ADD_FAILURE() << "the radio's channel is " << channel;
}

std::vector<WriteCase> writeCases() {
    std::vector<WriteCase> cases;
    for (const char* id : {"", "12345", "1234567", "12a456", "12 456", "-12345", " 12345",
                           "12345\n", "1A3456", "\xEF\xBC\x91\xEF\xBC\x92", "12:456"})
        cases.push_back({std::string("ID \"") + id + "\"", f1::EditID, 0, id, Msg::InvalidId});
    for (const char* id : {"000000", "999999", "090807"})
        cases.push_back({std::string("ID \"") + id + "\"", f1::EditID, 0, id, std::nullopt});
    cases.push_back({"no channel", f1::ComboChnn, -1, "", Msg::InvalidChannel});
    // The air-rate list is hidden: the user is told to read the radio first.
    cases.push_back({"no air rate", f1::ComboAirBaud, -1, "", Msg::ReadRadioFirst});
    cases.push_back({"channel typed NO.9", f1::ComboChnn, kTyped, "NO.9", Msg::InvalidChannel});
    cases.push_back({"channel field emptied", f1::ComboChnn, kTyped, "", Msg::InvalidChannel});
    cases.push_back(
        {"radio baud typed 38400", f1::ComboRadioSerBaud, kTyped, "38400", Msg::InvalidSerialBaud});
    cases.push_back(
        {"radio parity typed X", f1::ComboRadioParity, kTyped, "X", Msg::InvalidSerialParity});
    cases.push_back({"channel typed NO.7", f1::ComboChnn, kTyped, "NO.7", std::nullopt});
    cases.push_back({"no radio baud", f1::ComboRadioSerBaud, -1, "", Msg::InvalidSerialBaud});
    cases.push_back({"no radio parity", f1::ComboRadioParity, -1, "", Msg::InvalidSerialParity});
    cases.push_back({"channel 8", f1::ComboChnn, 7, "", std::nullopt});
    return cases;
}

class BadWriteField : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BadWriteField, AWriteSendsOnlyValuesTheRadioTakes) {
    SCOPED_TRACE(GetParam().name);
    runWrite(GetParam());
}
INSTANTIATE_TEST_SUITE_P(BadInput, BadWriteField, ::testing::ValuesIn(writeCases()), ByCaseName());

// The send period, taken when the field is left: an integer P sends every (P div 15) + 1
// ticks, every tick for P below 15; a text that is no integer is shown at the field, with
// no message, and the sends go on at the period in force.
struct PeriodCase {
    std::string name;
    std::string text;
    std::optional<int> everyTicks;  // nothing: not an integer
};

void runPeriod(const PeriodCase& c) {
    FakeStation st;
    st.openWithDialog(1, 0);
    st.host.setText(f1::Memo_Trtt, "A");
    st.host.setText(f1::Edit_TrttPerio, c.text);
    st.station.terminalPresenter().Edit_TrttPerioExit();
    st.host.click(f1::Check_AutoTrtt);
    constexpr int kTicks = 200;
    for (int i = 0; i < kTicks; ++i) st.tick();
    const std::size_t sends = st.dev.written.size();
    if (c.everyTicks) {
        if (sends != static_cast<std::size_t>(kTicks / *c.everyTicks))
            ADD_FAILURE() << sends << " sends in " << kTicks << " ticks";
        if (!st.host.shown.empty()) ADD_FAILURE() << "a message was shown";
        return;
    }
    // The layout's 1000 is in force: a send every 67 ticks.
    if (sends != static_cast<std::size_t>(kTicks / 67))
        ADD_FAILURE() << sends << " sends with an invalid period";
    if (!st.host.shown.empty()) ADD_FAILURE() << "a message about the period";
    if (st.host.colour(f1::Edit_TrttPerio) != Colour::Red) ADD_FAILURE() << "the field is not red";
    if (!st.host.checked(f1::Check_AutoTrtt)) ADD_FAILURE() << "Auto Send unchecked while sending";
    // Corrected, it sends from the next tick on.
    st.host.setText(f1::Edit_TrttPerio, "0");
    st.station.terminalPresenter().Edit_TrttPerioExit();
    st.tick();
    if (st.dev.written.size() != sends + 1)
        ADD_FAILURE() << "no send after the period was corrected";
}

std::vector<PeriodCase> periodCases() {
    const std::pair<std::string, std::optional<int>> rows[] = {
        {"", {}},           {"abc", {}},         {"12x", {}}, {"1e3", {}}, {"15 ", {}},
        {"2147483648", {}}, {"99999999999", {}}, {"$", {}},   {"0x", {}},  {"--5", {}},
        {"1000", 67},       {" 15", 2},          {"+15", 2},  {"14", 1},   {"-5", 1},
        {"-2147483648", 1}, {"$F", 2},           {"0x10", 2}, {"x10", 2},  {"$FFFFFFFF", 1},
    };
    std::vector<PeriodCase> cases;
    for (const auto& [text, every] : rows)
        cases.push_back({"period \"" + text + "\"", text, every});
    return cases;
}

class BadSendPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(BadSendPeriod, APeriodThatIsNoIntegerSendsNothingAndIsReportedOnce) {
    SCOPED_TRACE(GetParam().name);
    runPeriod(GetParam());
}
INSTANTIATE_TEST_SUITE_P(BadInput, BadSendPeriod, ::testing::ValuesIn(periodCases()), ByCaseName());

// Hex send: the digits of each typed line pair up and every byte is sent (no cut at
// 1024); a group that is no pair of hex digits (a letter, a prefix, a digit left over at
// a line's end) is named and nothing is sent.
void runHexSend(const std::string& memo, const Bytes& expected, const std::string& bad) {
    FakeStation st;
    st.openWithDialog(1, 0);
    st.host.setChecked(f1::Check_TrttHex, true);
    st.host.setText(f1::Memo_Trtt, memo);
    st.station.terminal().sendOnce();
    expectSent(st.dev.written, expected);
    if (st.station.terminal().sender().txByteCount() != static_cast<std::int64_t>(expected.size()))
        ADD_FAILURE() << "counted " << st.station.terminal().sender().txByteCount();
    if (bad.empty()) {
        if (!st.host.shown.empty()) ADD_FAILURE() << "a message was shown";
    } else if (st.host.shown.size() != 1 || st.host.shown[0].id != Msg::BadHexPair ||
               st.host.shown[0].arg != bad) {
        ADD_FAILURE() << "the bad pair " << bad << " was not named";
    }
}

struct HexSendCase {
    std::string memo;
    Bytes expected;
    std::string bad;  // the group named; empty: sent
    std::string name = "hex \"" + memo.substr(0, 16) + "\"";
};

class BadHexSend : public ::testing::TestWithParam<HexSendCase> {};

TEST_P(BadHexSend, HexSendSendsWhatTheDigitsSpellOrNamesTheBadPair) {
    SCOPED_TRACE(GetParam().name);
    runHexSend(GetParam().memo, GetParam().expected, GetParam().bad);
}

const HexSendCase kHexSendCases[] = {
    {"zz", {}, "zz"},
    {"5", {}, "5"},
    {"0x1F", {}, "0x"},
    {"G1 H2", {}, "G1"},
    {"55 AA 01 GG", {}, "GG"},
    {"55 AA\r\n01 02", {0x55, 0xAA, 0x01, 0x02}, ""},
    {"55,AA\t01", {0x55, 0xAA, 0x01}, ""},
    {"123\r\n45", {}, "3"},
    {"\xC3\x84\xC3\x96 ab", {}, "\xC3\x84\xC3\x96"},
    {"hello", {}, "he"},
    {" ", {}, ""},
    {std::string(2050, 'A'), Bytes(1025, 0xAA), ""},
};
INSTANTIATE_TEST_SUITE_P(BadInput, BadHexSend, ::testing::ValuesIn(kHexSendCases), ByCaseName());

// The register fields fold every character into the byte, the last two deciding: the
// request goes out with that byte, stamped, and nothing else.
Bytes registerRequest(std::uint8_t code, const Bytes& data) {
    Bytes f(data.size() + 6);
    f[0] = frame::Header0;
    f[1] = frame::Header1;
    f[2] = static_cast<std::uint8_t>(data.size() + 2);
    f[3] = code;
    std::copy(data.begin(), data.end(), f.begin() + frame::DataOffset);
    StampChecksum(f.data());
    return f;
}

void runRegister(bool write, const std::string& reg, const std::string& value,
                 const Bytes& expected) {
    FakeStation st;
    st.openWithDialog(1, 0);
    st.host.setText(write ? ft::Edit3 : ft::Edit2, reg);
    st.host.setText(ft::Edit4, value);
    if (write)
        st.station.registerPresenter().Button4Click();
    else
        st.station.registerPresenter().Button3Click();
    for (int i = 0; i < 20; ++i) st.tick();
    expectSent(st.dev.written, expected);
    if (st.host.text(ft::EditDis).size() < 3) ADD_FAILURE() << "no reply shown";
}

struct RegisterFold {
    std::string text;
    std::uint8_t byte;
    std::string name = "register \"" + text + "\"";
};

class BadRegisterField : public ::testing::TestWithParam<RegisterFold> {};

TEST_P(BadRegisterField, ReadFoldsEveryCharacterIntoTheByteSent) {
    const RegisterFold& f = GetParam();
    SCOPED_TRACE("read register \"" + f.text + "\"");
    runRegister(false, f.text, "", registerRequest(cmd::ReadRegister, {f.byte}));
}

TEST_P(BadRegisterField, WriteFoldsEveryCharacterIntoTheBytesSent) {
    const RegisterFold& f = GetParam();
    SCOPED_TRACE("write register \"" + f.text + "\" value \"" + f.text + "\"");
    runRegister(true, f.text, f.text, registerRequest(cmd::WriteRegister, {f.byte, f.byte}));
}

const RegisterFold kRegisterFolds[] = {{"", 0x00},    {"1A", 0x1A}, {"1a", 0x1A}, {"zz", 0x1A},
                                       {"123", 0x23}, {"G", 0x47},  {" 5", 0x05}, {"5 ", 0x70},
                                       {"ff", 0xFF},  {"0x", 0x78}};
INSTANTIATE_TEST_SUITE_P(BadInput, BadRegisterField, ::testing::ValuesIn(kRegisterFolds),
                         ByCaseName());

// The port dialog with lists left empty: no port row opens "COM0", which is no port; no
// baud or parity row programs 9600 without parity.
TEST(BadInput, PortDialogWithoutAPortRowOpensNothing) {
    {
        FakeStation st;
        st.host.showWindow(Win::Serial_Form);
        st.host.setIndex(ctl::serial_form::Comb_ComNo, -1);
        st.station.portDialog().Button1Click();
        if (st.host.shown.size() != 1 || st.host.shown[0].id != Msg::PortOpenError)
            ADD_FAILURE() << "no \"Port open error!\"";
        if (st.port.isOpen() || st.station.link().PortNumber() != 0)
            ADD_FAILURE() << "a port is open or recorded";
        if (!st.host.windowVisible(Win::Serial_Form)) ADD_FAILURE() << "the dialog closed";
    }
}

TEST(BadInput, PortDialogWithoutBaudOrParityRowOpensTheDefaults) {
    {
        FakeStation st;
        st.openWithDialog(-1, -1);
        const LineSettings& s = st.dev.settings;
        if (!st.port.isOpen()) ADD_FAILURE() << "the port did not open";
        if (s.baud != 9600 || s.parity != Parity::None || s.parityCheck)
            ADD_FAILURE() << "not programmed 9600 without parity";
        if (st.host.text(f1::StatusPanel(2)) != "9600-N-1")
            ADD_FAILURE() << "panel 2 reads " << st.host.text(f1::StatusPanel(2));
        if (st.station.link().ReplyTimeoutBase() != 4)
            ADD_FAILURE() << "ReplyTimeoutBase " << int(st.station.link().ReplyTimeoutBase());
        if (st.station.registerActions().singleWaitMs() != 70)
            ADD_FAILURE() << "register wait " << st.station.registerActions().singleWaitMs()
                          << " ms";
        if (!st.host.shown.empty()) ADD_FAILURE() << "a message was shown";
    }
}

}  // namespace
}  // namespace srdo::faults

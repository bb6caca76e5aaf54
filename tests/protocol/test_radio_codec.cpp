/*
 * Feeds hand-built reply frames to the radio codec and checks three things: the record it keeps,
 * what the fields show from that record, and the exact request bytes a write makes from the
 * fields. Most tests share one fixture, where the presenter stands between fields and codec: a
 * read goes from reply to record to controls, a write from controls to chosen values to request.
 * The record lives in the codec and outlasts the single calls, so a write may depend on an earlier
 * read. Steps are numbered separately for the two directions. The last tests use the codec, or the
 * version text, with no host at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/presenters/ParameterPresenter.h"
#include "protocol/ExchangeEngine.h"
#include "protocol/Frames.h"
#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"
#include "sim/FakeSerialPort.h"
#include "tests/support/FakeHost.h"

namespace srdo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace ctl::form1;

// Builds a well-formed reply. LEN is the data size plus 2, so the whole frame is LEN + 4 bytes:
// reply(0x24, {5}) gives 55 AA 03 24 05 00 2C. The two checksum bytes must be appended before
// stamping, because StampChecksum gets only a pointer and writes into space that has to exist
// already.
Bytes reply(std::uint8_t code, Bytes data) {
    Bytes f{0x55, 0xAA, static_cast<std::uint8_t>(data.size() + 2), code};
    f.insert(f.end(), data.begin(), data.end());
    f.resize(f.size() + 2);
    StampChecksum(f.data());
    return f;
}

// The radio's replies to the four read steps, carrying p, decoded: the codec's record is
// p (with the ID as it came).
void readRecord(RadioCodec& codec, const RadioParams& p) {
    // The index in this array is the read step, so the order is fixed: model and firmware, air
    // rate, channel, ID.
    const Bytes replies[] = {reply(0x27, {p.ModelCode, p.FirmwareVersion}),
                             reply(0x23, {p.AirRateCode}), reply(0x24, {p.ChannelNumber}),
                             reply(0x26, {p.IdBytes[0], p.IdBytes[1], p.IdBytes[2]})};
    // The results are dropped on purpose of brevity in the callers: a record whose model step 0
    // refuses still gets its air rate, channel and ID decoded by the later steps.
    for (int step = 0; step < 4; ++step)
        codec.DecodeReadReply(step, replies[step].data(), replies[step].size());
}

// The codec with the parameter area's presenter over a host of plain values: what the
// fields show after a read, and what a write takes from them.
class Codec : public ::testing::Test {
protected:
    // The body runs after the members below are built, so the engine and the presenter already
    // exist when the layout's defaults go into the host.
    Codec() { host.loadLayoutDefaults(); }

    bool decode(int step, const Bytes& b) {
        return codec.DecodeReadReply(step, b.data(), b.size());
    }
    // The request a write step sends, built in a buffer that held stale bytes.
    Bytes encode(int step) {
        // The 0xEE filling makes a byte that neither the template nor the encoder sets visible in
        // the comparison. The buffer has the full request size and is cut to the frame's own
        // length at the end. An empty result means that the codec refused the step, which the
        // write checks below rely on.
        Bytes buf(frame::WriteRequestBytes, 0xEE);
        std::copy(WriteTemplates[step].begin(), WriteTemplates[step].end(), buf.begin());
        if (!codec.EncodeWriteRequest(buf.data(), step, parameters.chosen())) return {};
        buf.resize(FrameBytes(buf.data()));
        return buf;
    }
    // Every value of a write selected and valid.
    void selectValidWrite() {
        // Rows, not radio values: row 2 of the channel list is channel 3, and row 1 of the serial
        // rates is 9600. Tests start from this set and then spoil or replace single fields.
        host.setIndex(ComboChnn, 2);
        host.setIndex(ComboAirBaud, 1);
        host.setIndex(ComboRadioSerBaud, 1);
        host.setIndex(ComboRadioParity, 0);
        host.setText(EditID, "123456");
    }

    // Declaration order matters here: members are built from top to bottom, and each one that
    // takes others in its braces must come after them. Destruction runs the other way, so the
    // presenter goes before the engine, codec and link it was given.
    FakeBus bus;
    FakeSerialPort port{bus};
    PortTable table{{}, false};
    FakeHost host;
    PortLink link{host, port, table};
    RadioCodec codec;
    RadioApi api{host, link, codec};
    ExchangeEngine engine{host, codec, api};
    ParameterPresenter parameters{host, engine, codec, link};
};

// For a refused model airRateEnabled is false because nothing announces the model, so the list
// stays disabled as the layout left it.
struct ModelCase {
    std::uint8_t model;
    bool accepted;
    bool airRateEnabled;
};

class CodecModel : public Codec, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(CodecModel, StepZeroAcceptsOnlyKnownModels) {
    const ModelCase& c = GetParam();
    // The version text is put into the status panel by hand, since calling the codec directly
    // fills no control.
    host.setText(StatusPanel(0), "RE_ZED1.2");
    EXPECT_EQ(decode(0, reply(0x27, {c.model, 0x12})), c.accepted);
    // Both bytes are stored even when the step is refused, so a filled record does not by itself
    // mean that the model was accepted.
    EXPECT_EQ(codec.params().ModelCode, c.model);
    EXPECT_EQ(codec.params().FirmwareVersion, 0x12);
    // Decoding touches no control; an accepted model is then shown.
    EXPECT_EQ(host.text(EditModelVer), "");
    // The test raises the engine's signal itself because no exchange is running; this is what
    // makes the presenter show the model.
    if (c.accepted) engine.modelRead.notify(codec.params().ModelCode);
    EXPECT_EQ(host.text(EditModelVer), c.accepted ? "RE_ZED1.2" : "");
    EXPECT_EQ(host.enabled(ComboAirBaud), c.airRateEnabled);
}

// Model codes are decimal here. Model 10 is the special one: it is accepted, yet its air-rate list
// stays disabled.
INSTANTIATE_TEST_SUITE_P(Models, CodecModel,
                         ::testing::Values(ModelCase{1, true, true}, ModelCase{2, true, true},
                                           ModelCase{3, true, true}, ModelCase{16, true, true},
                                           ModelCase{10, true, false}, ModelCase{4, false, false},
                                           ModelCase{17, false, false},
                                           ModelCase{0, false, false}));

// The steps are decoded without step 0 before them, so the codec does not insist on a model first.
// In the ID, 0x9A is above 0x99 and becomes 0x00, while 0x1A stays although its low nibble is no
// decimal digit; refusing to show such an ID is left to the display.
TEST_F(Codec, StoresSingleValuesAndTheIdWithWholeBytesAbove99Cleared) {
    EXPECT_TRUE(decode(1, reply(0x23, {4})));
    EXPECT_TRUE(decode(2, reply(0x24, {7})));
    EXPECT_TRUE(decode(3, reply(0x26, {0x12, 0x9A, 0x1A})));
    EXPECT_EQ(codec.params().AirRateCode, 4);
    EXPECT_EQ(codec.params().ChannelNumber, 7);
    EXPECT_EQ(codec.params().IdBytes, (std::array<std::uint8_t, 3>{0x12, 0x00, 0x1A}));
}

// Two kinds of damage: a flipped bit in the checksum's last byte, and a 9-byte frame of which 8
// bytes came. The record must keep its initial zeros in both cases.
TEST_F(Codec, RejectsABadFrameWithoutStoringAnything) {
    Bytes bad = reply(0x24, {5});
    bad.back() ^= 1;
    EXPECT_FALSE(decode(2, bad));
    // An ID reply cut short: its LEN reaches beyond the bytes that came.
    Bytes cut = reply(0x26, {0x11, 0x22, 0x33});
    cut.pop_back();
    EXPECT_FALSE(decode(3, cut));
    EXPECT_EQ(codec.params().ChannelNumber, 0);
    EXPECT_EQ(codec.params().IdBytes, (std::array<std::uint8_t, 3>{}));
}

// The cases fill this by position, and many neighbours are plain numbers, so a swapped pair would
// still compile. The params come in the order model, firmware, air rate, channel, ID. An empty id
// means that showing must report false and leave the ID field empty.
struct ShowCase {
    const char* name;
    RadioParams params;
    std::uint8_t baudIndex, parityIndex;
    int chnnRow, airRow, serBaudRow, parityRow;
    std::string id;
    std::uint8_t storedChannel, storedAirRate;
};

class CodecShow : public Codec, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(CodecShow, PutsTheRecordAndThePortSettingsIntoTheControls) {
    const ShowCase& c = GetParam();
    readRecord(codec, c.params);
    // No read reply carries the serial settings. The two serial rows shown come from the setting
    // selected on the link, which is why it is chosen before showing.
    link.SelectLineSetting(LineChoice(c.baudIndex, c.parityIndex));
    EXPECT_EQ(parameters.showRadioParams(), !c.id.empty());  // false: the ID is not shown
    EXPECT_EQ(host.index(ComboChnn), c.chnnRow);
    EXPECT_EQ(host.index(ComboAirBaud), c.airRow);
    EXPECT_EQ(host.index(ComboRadioSerBaud), c.serBaudRow);
    EXPECT_EQ(host.index(ComboRadioParity), c.parityRow);
    EXPECT_EQ(host.text(EditID), c.id);
    // Showing can change the record as well as the controls: channel 9 becomes 1 and air rate 6
    // becomes 1, and the stored value must match what the field then says. Channel 0 and air rate
    // 5 have no row and stay stored as they came.
    EXPECT_EQ(codec.params().ChannelNumber, c.storedChannel);
    EXPECT_EQ(codec.params().AirRateCode, c.storedAirRate);
}

// Channel rows are the number less one, so channel 3 selects row 2 and channel 0 gives -1. Port
// rate row 7 lies beyond the radio's list and selects nothing, while its parity row still shows.
INSTANTIATE_TEST_SUITE_P(
    Show, CodecShow,
    ::testing::Values(
        ShowCase{"Plain", {1, 0x12, 2, 3, {0x12, 0x34, 0x56}}, 1, 1, 2, 2, 1, 1, "123456", 3, 2},
        ShowCase{"Channel9ShowsNo1", {1, 0, 0, 9, {}}, 0, 2, 0, 0, 0, 2, "000000", 1, 0},
        ShowCase{"Channel0SelectsNothing", {1, 0, 4, 0, {}}, 4, 0, -1, 4, 4, 0, "000000", 0, 4},
        ShowCase{"AirRate6ShowsAndStores1", {1, 0, 6, 8, {}}, 1, 0, 7, 1, 1, 0, "000000", 8, 1},
        ShowCase{"AirRate5SelectsNothing", {1, 0, 5, 8, {}}, 1, 0, 7, -1, 1, 0, "000000", 8, 5},
        ShowCase{"PortRateBeyondProbeRates", {1, 0, 0, 1, {}}, 7, 2, 0, 0, -1, 2, "000000", 1, 0},
        ShowCase{
            "ClearedBcdByte", {1, 0, 0, 1, {0x12, 0x00, 0x05}}, 1, 0, 0, 0, 1, 0, "120005", 1, 0},
        // A nibble that is no digit would show as its number, and the six-character field
        // would cut that text to another ID: the ID is not shown at all.
        ShowCase{"BadNibble", {1, 0, 0, 1, {0x1A, 0x00, 0x00}}, 1, 0, 0, 0, 1, 0, "", 1, 0},
        ShowCase{"BadLowNibbleInTheMiddle",
                 {1, 0, 0, 1, {0x12, 0x3A, 0x56}},
                 1,
                 0,
                 0,
                 0,
                 1,
                 0,
                 "",
                 1,
                 0}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The four numbers after the step are list rows in the order air rate, channel, serial rate,
// parity. Write steps 0 to 3 send air rate, ID, channel and serial settings.
struct EncodeCase {
    const char* name;
    int step;
    int air, chnn, serBaud, parity;
    const char* id;
    Bytes expected;
};

class CodecEncode : public Codec, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(CodecEncode, FillsAndStampsTheWriteRequest) {
    const EncodeCase& c = GetParam();
    host.setIndex(ComboAirBaud, c.air);
    host.setIndex(ComboChnn, c.chnn);
    host.setIndex(ComboRadioSerBaud, c.serBaud);
    host.setIndex(ComboRadioParity, c.parity);
    host.setText(EditID, c.id);
    EXPECT_EQ(encode(c.step), c.expected);
}

// The last two bytes are the sum from LEN through the data, high byte first: for ID 909090, 05 +
// 32 + 90 + 90 + 90 = 0x01E7. The serial byte holds the rate row in its low nibble and the parity
// in its high one, 0 for none, 2 for odd and 3 for even, so 1200 with even parity (row 4) is 0x34.
INSTANTIATE_TEST_SUITE_P(
    Encode, CodecEncode,
    ::testing::Values(
        EncodeCase{
            "AirRate2", 0, 2, 0, 0, 0, "000000", {0x55, 0xAA, 0x04, 0x20, 0x05, 0x02, 0x00, 0x2B}},
        EncodeCase{
            "AirRate0", 0, 0, 0, 0, 0, "000000", {0x55, 0xAA, 0x04, 0x20, 0x05, 0x00, 0x00, 0x29}},
        EncodeCase{"Id123456",
                   1,
                   0,
                   0,
                   0,
                   0,
                   "123456",
                   {0x55, 0xAA, 0x05, 0x32, 0x12, 0x34, 0x56, 0x00, 0xD3}},
        EncodeCase{"Id909090",
                   1,
                   0,
                   0,
                   0,
                   0,
                   "909090",
                   {0x55, 0xAA, 0x05, 0x32, 0x90, 0x90, 0x90, 0x01, 0xE7}},
        // Bytes 5..7 of the channel request are zero, whatever the buffer held.
        EncodeCase{"ChannelNo8",
                   2,
                   0,
                   7,
                   0,
                   0,
                   "000000",
                   {0x55, 0xAA, 0x06, 0x07, 0x08, 0x00, 0x00, 0x00, 0x00, 0x15}},
        EncodeCase{"ChannelNo1",
                   2,
                   0,
                   0,
                   0,
                   0,
                   "000000",
                   {0x55, 0xAA, 0x06, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0E}},
        EncodeCase{
            "Serial9600None", 3, 0, 0, 1, 0, "000000", {0x55, 0xAA, 0x03, 0x28, 0x01, 0x00, 0x2C}},
        EncodeCase{
            "Serial9600Odd", 3, 0, 0, 1, 1, "000000", {0x55, 0xAA, 0x03, 0x28, 0x21, 0x00, 0x4C}},
        EncodeCase{
            "Serial19200Even", 3, 0, 0, 0, 2, "000000", {0x55, 0xAA, 0x03, 0x28, 0x30, 0x00, 0x5B}},
        EncodeCase{
            "Serial1200Even", 3, 0, 0, 4, 2, "000000", {0x55, 0xAA, 0x03, 0x28, 0x34, 0x00, 0x5F}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// What a list's field shows is what a write sends, whether chosen or typed; the row
// selected before the typing no longer counts.
TEST_F(Codec, WritesWhatTheFieldShows) {
    selectValidWrite();
    host.setIndex(ComboChnn, 6);
    host.setIndex(ComboRadioParity, 2);
    const auto chosenChannel = encode(2);
    const auto chosenSerial = encode(3);
    // Going back to other rows first matters: otherwise the typed texts could seem to work merely
    // because rows 6 and 2 were still selected.
    selectValidWrite();  // channel NO.3, no parity
    host.setText(ComboChnn, "NO.7");
    host.setText(ComboRadioParity, "偶检验");
    EXPECT_EQ(host.index(ComboChnn), 6);
    EXPECT_EQ(encode(2), chosenChannel);
    EXPECT_EQ(encode(3), chosenSerial);
}

// The hidden air-rate list without a value: before any read, and after a read that
// failed, the user is told to read; after a read whose air rate has no row, the code
// the radio reported goes back.
TEST_F(Codec, AnAirRateWithoutAValueAsksForAReadUnlessOneShowedItsRecord) {
    // The other fields are made valid first, so the answer can only be about the air rate.
    selectValidWrite();
    host.setIndex(ComboAirBaud, -1);
    EXPECT_EQ(codec.WriteValuesProblem(parameters.chosen()), Msg::ReadRadioFirst);
    readRecord(codec, {.AirRateCode = 5, .ChannelNumber = 3});  // no row for the air rate
    // This replaces the other fields too, with values that still form a valid set. The check that
    // follows therefore passes only if the reported code 5 stands in for the missing row.
    parameters.showRadioParams();
    EXPECT_EQ(host.index(ComboAirBaud), -1);
    EXPECT_EQ(codec.WriteValuesProblem(parameters.chosen()), std::nullopt);
    codec.ForgetRead();
    EXPECT_EQ(codec.WriteValuesProblem(parameters.chosen()), Msg::ReadRadioFirst);
}

// Encoding step 3 has a side effect: the codec keeps the serial setting it put into the request.
// Nothing is sent here, so the memory follows the encoding, not an answer from the radio.
TEST_F(Codec, RemembersTheSerialSettingsItWrote) {
    selectValidWrite();
    host.setIndex(ComboRadioSerBaud, 3);
    host.setIndex(ComboRadioParity, 1);
    EXPECT_FALSE(codec.serialWritten());
    ASSERT_FALSE(encode(3).empty());
    // An assertion that stops the test, because the next lines dereference the optional.
    ASSERT_TRUE(codec.serialWritten());
    EXPECT_EQ(codec.serialWritten()->baudRow(), 3);
    EXPECT_EQ(codec.serialWritten()->parityRow(), 1);
}

// One valid set of fields is spoiled by a function. The problem is the single message the whole
// set gives, while failingSteps lists each write step that must refuse on its own.
struct CheckCase {
    const char* name;
    std::function<void(FakeHost&)> spoil;
    std::optional<Msg> problem;
    std::vector<int> failingSteps;
};

class CodecWriteCheck : public Codec, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CodecWriteCheck, NamesTheFieldAndRefusesToEncodeIt) {
    const CheckCase& c = GetParam();
    selectValidWrite();
    c.spoil(host);
    EXPECT_EQ(codec.WriteValuesProblem(parameters.chosen()), c.problem);
    // Every step is tried, so a bad field must stop its own request and leave the others
    // encodable. A step may be listed only once, since the count is compared with 1.
    for (int step = 0; step < WriteStepCount; ++step)
        EXPECT_EQ(encode(step).empty(),
                  std::count(c.failingSteps.begin(), c.failingSteps.end(), step) == 1)
            << "step " << step;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, CodecWriteCheck,
    ::testing::Values(
        CheckCase{"AllValid", [](FakeHost&) {}, std::nullopt, {}},
        CheckCase{
            "NoChannel", [](FakeHost& h) { h.setIndex(ComboChnn, -1); }, Msg::InvalidChannel, {2}},
        // A list longer than the radio's eight channels still cannot send channel 9.
        CheckCase{"Channel9",
                  [](FakeHost& h) {
                      // Adding a ninth row makes row 8 a real selection, so the refusal has to
                      // come from the channel's range and not from a missing row.
                      auto items = h.items(ComboChnn);
                      items.push_back("NO.9");
                      h.setItems(ComboChnn, items);
                      h.setIndex(ComboChnn, 8);
                  },
                  Msg::InvalidChannel,
                  {2}},
        // The air-rate list is hidden: only a read can give it a value.
        CheckCase{"NoAirRate",
                  [](FakeHost& h) { h.setIndex(ComboAirBaud, -1); },
                  Msg::ReadRadioFirst,
                  {0}},
        CheckCase{"NoAirRateOnAListTheUserReaches",
                  [](FakeHost& h) {
                      // The same missing value gets another message once the list is both visible
                      // and enabled, because the user can then choose a rate there. Step 0 is
                      // refused either way.
                      h.setIndex(ComboAirBaud, -1);
                      h.setVisible(ComboAirBaud, true);
                      h.setEnabled(ComboAirBaud, true);
                  },
                  Msg::InvalidAirRate,
                  {0}},
        // Typed into a list's field: a text that names no row is no selection.
        CheckCase{"TypedChannelNotARow",
                  [](FakeHost& h) { h.setText(ComboChnn, "NO.9"); },
                  Msg::InvalidChannel,
                  {2}},
        CheckCase{"EmptiedChannelField",
                  [](FakeHost& h) { h.setText(ComboChnn, ""); },
                  Msg::InvalidChannel,
                  {2}},
        CheckCase{"TypedChannelRow", [](FakeHost& h) { h.setText(ComboChnn, "NO.7"); }, {}, {}},
        CheckCase{"TypedSerialRateNotARow",
                  [](FakeHost& h) { h.setText(ComboRadioSerBaud, "38400"); },
                  Msg::InvalidSerialBaud,
                  {3}},
        CheckCase{"TypedParityNotARow",
                  [](FakeHost& h) { h.setText(ComboRadioParity, "O"); },
                  Msg::InvalidSerialParity,
                  {3}},
        CheckCase{"NoSerialBaud",
                  [](FakeHost& h) { h.setIndex(ComboRadioSerBaud, -1); },
                  Msg::InvalidSerialBaud,
                  {3}},
        CheckCase{"NoParity",
                  [](FakeHost& h) { h.setIndex(ComboRadioParity, -1); },
                  Msg::InvalidSerialParity,
                  {3}},
        CheckCase{"EmptyId", [](FakeHost& h) { h.setText(EditID, ""); }, Msg::InvalidId, {1}},
        CheckCase{
            "FiveDigits", [](FakeHost& h) { h.setText(EditID, "12345"); }, Msg::InvalidId, {1}},
        CheckCase{
            "SevenDigits", [](FakeHost& h) { h.setText(EditID, "1234567"); }, Msg::InvalidId, {1}},
        CheckCase{"Letter", [](FakeHost& h) { h.setText(EditID, "12a456"); }, Msg::InvalidId, {1}},
        CheckCase{"Blank", [](FakeHost& h) { h.setText(EditID, "12 456"); }, Msg::InvalidId, {1}},
        CheckCase{"ChannelNamedFirst",
                  [](FakeHost& h) {
                      // With three fields bad at once the channel is reported, although its
                      // request is step 2 and comes after those for air rate and ID. The order of
                      // messages is not the order of steps.
                      h.setIndex(ComboChnn, -1);
                      h.setIndex(ComboAirBaud, -1);
                      h.setText(EditID, "");
                  },
                  Msg::InvalidChannel,
                  {0, 1, 2}}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The codec alone, on values: a write choice as a face reads it from its fields.
WriteChoice validChoice() {
    // The same set as the fixture's valid write, but with no controls behind it. The channel is a
    // row, so 2 means channel 3, and the air-rate list counts as out of the user's reach.
    return WriteChoice{.channel = 2,
                       .airRate = 1,
                       .airRateSelected = true,
                       .airRateReachable = false,
                       .serialBaud = 1,
                       .serialParity = 0,
                       .id = "123456"};
}

// A selection that names no row differs from no selection. Only the latter may fall back on the
// code from the last read; with airRateSelected still true, the read merely changes the message
// from ReadRadioFirst to InvalidAirRate.
TEST(CodecValues, AnAirRateSelectionThatIsNoRowIsRefusedEvenAfterARead) {
    RadioCodec codec;
    WriteChoice c = validChoice();
    c.airRate = -1;  // selected, but not one of the list's rows
    EXPECT_EQ(codec.WriteValuesProblem(c), Msg::ReadRadioFirst);
    readRecord(codec, {.AirRateCode = 5, .ChannelNumber = 3});
    codec.ShowRadioParams();
    EXPECT_EQ(codec.WriteValuesProblem(c), Msg::InvalidAirRate);
    // No selection at all: the code the read showed goes back.
    c.airRateSelected = false;
    // Checks and converts in one call: row 2 becomes channel 3, the six digits become three bytes
    // with a digit in each nibble, and the air rate is the remembered 5.
    const RadioCodec::Snapshot snap = codec.TakeWriteSet(c);
    ASSERT_FALSE(snap.problem);
    EXPECT_EQ(snap.values.airRate, 5);
    EXPECT_EQ(snap.values.channel, 3);
    EXPECT_EQ(snap.values.id, (std::array<std::uint8_t, 3>{0x12, 0x34, 0x56}));
}

// The shown channel is a row, so channel 9, taken as 1, gives 0. The second record replaces the
// first in the same codec, and its ID keeps the leading zeros to fill six digits.
TEST(CodecValues, TheRecordShownIsClampedAndItsIdShownOnlyAsDigits) {
    RadioCodec codec;
    readRecord(codec, {1, 0x12, 6, 9, {0x12, 0x3A, 0x56}, {}});
    const ShownParams shown = codec.ShowRadioParams();
    EXPECT_EQ(shown.channel, 0);
    EXPECT_EQ(shown.airRate, 1);
    EXPECT_FALSE(shown.idDecimal);
    EXPECT_EQ(shown.id, "");
    readRecord(codec, {1, 0x12, 6, 9, {0x00, 0x00, 0x42}, {}});
    EXPECT_EQ(codec.ShowRadioParams().id, "000042");
}

// The nibbles are neither hexadecimal digits nor one joint number: 0x1A splits into 1 and 10 and
// reads 1.10, so a version part can take two characters.
TEST(VersionText, WritesEachNibbleAsADecimalNumber) {
    EXPECT_EQ(VersionText(0x12), "RE_ZED1.2");
    EXPECT_EQ(VersionText(0x1A), "RE_ZED1.10");
    EXPECT_EQ(VersionText(0xF0), "RE_ZED15.0");
}

}  // namespace
}  // namespace srdo

/*
 * Checks how radio frames are stamped and accepted, working on byte vectors alone with no port.
 * Small builders produce finished frames from the request templates or from a LEN, code and fill
 * byte, and tables of named cases compare them with literal bytes or feed them to the validators.
 * The checksum covers LEN and the body but not the two header bytes, so a frame is filled in first
 * and stamped last. Bytes changed after stamping are how the rejected cases are made.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol/Frames.h"

namespace srdo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame of the given LEN whose body is the code followed by `fill` bytes.
Bytes makeFrame(std::uint8_t len, std::uint8_t code, std::uint8_t fill) {
    // Overhead covers the header, LEN itself and the two checksum bytes less the one already
    // counted: LEN 3 makes 7 bytes, LEN 29 makes 33.
    Bytes f(len + frame::Overhead, fill);
    f[0] = 0x55;
    f[1] = 0xAA;
    f[2] = len;
    f[3] = code;
    // Must come last, since the sum is taken over the LEN and body bytes just set.
    StampChecksum(f.data());
    return f;
}

template <std::size_t N>
Bytes stamped(const std::array<std::uint8_t, N>& tmpl) {
    // StampChecksum finds its place from LEN and knows nothing of the vector's size, so the buffer
    // has room for the largest frame until the stamp is written. The template must fit in
    // MaxFrameBytes.
    Bytes buf(frame::MaxFrameBytes, 0x00);
    std::copy(tmpl.begin(), tmpl.end(), buf.begin());
    StampChecksum(buf.data());
    // Cuts the padding so that the comparison with the expected bytes also checks the length.
    buf.resize(FrameBytes(buf.data()));
    return buf;
}

struct CatalogueCase {
    const char* name;
    Bytes sent;
    Bytes expected;
};

class CatalogueFrame : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(CatalogueFrame, StampsToTheFrameTheRadioExpectsAndValidates) {
    const CatalogueCase& c = GetParam();
    EXPECT_EQ(c.sent, c.expected);
    EXPECT_TRUE(ValidateFrame(c.sent.data(), c.sent.size()));
}

Bytes readRequest(const ReadRow& row) {
    // Taken without stamping, so the checksum stored in the row is itself under test.
    return Bytes(row.begin(), row.begin() + ReadRequestBytes);
}

// Expected bytes are written out rather than computed, so an error in StampChecksum cannot hide.
// For WriteAirRate the sum is 0x04 + 0x20 + 0x05 = 0x29, with a high byte of 0.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, CatalogueFrame,
    ::testing::Values(
        CatalogueCase{
            "Identify", readRequest(IdentifyRequest), {0x55, 0xAA, 0x03, 0x27, 0x00, 0x00, 0x2A}},
        CatalogueCase{"ReadAirRate",
                      readRequest(ReadAirRateRequest),
                      {0x55, 0xAA, 0x03, 0x23, 0x00, 0x00, 0x26}},
        CatalogueCase{"ReadChannel",
                      readRequest(ReadChannelRequest),
                      {0x55, 0xAA, 0x03, 0x24, 0x00, 0x00, 0x27}},
        CatalogueCase{
            "ReadId", readRequest(ReadIdRequest), {0x55, 0xAA, 0x03, 0x26, 0x00, 0x00, 0x29}},
        // The stored read requests are complete: stamping them again changes nothing.
        CatalogueCase{"IdentifyRestamped", stamped(IdentifyRequest), readRequest(IdentifyRequest)},
        CatalogueCase{"WriteAirRate",
                      stamped(WriteAirRateRequest),
                      {0x55, 0xAA, 0x04, 0x20, 0x05, 0x00, 0x00, 0x29}},
        CatalogueCase{"WriteId",
                      stamped(WriteIdRequest),
                      {0x55, 0xAA, 0x05, 0x32, 0x00, 0x00, 0x00, 0x00, 0x37}},
        CatalogueCase{"WriteChannel",
                      stamped(WriteChannelRequest),
                      {0x55, 0xAA, 0x06, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D}},
        CatalogueCase{
            "WriteSerial", stamped(WriteSerialRequest), {0x55, 0xAA, 0x03, 0x28, 0x00, 0x00, 0x2B}},
        CatalogueCase{
            "ReadOne", stamped(ReadOneRequest), {0x55, 0xAA, 0x03, 0x99, 0x00, 0x00, 0x9C}},
        CatalogueCase{
            "WriteOne", stamped(WriteOneRequest), {0x55, 0xAA, 0x04, 0x88, 0x00, 0x00, 0x00, 0x8C}},
        CatalogueCase{
            "ReadAll", stamped(ReadAllRequest), {0x55, 0xAA, 0x03, 0x99, 0x00, 0x00, 0x9C}},
        CatalogueCase{"StartTest",
                      stamped(StartTestRequest),
                      {0x55, 0xAA, 0x04, 0x20, 0x08, 0x00, 0x00, 0x2C}},
        CatalogueCase{
            "EndTest", stamped(EndTestRequest), {0x55, 0xAA, 0x04, 0x20, 0x09, 0x00, 0x00, 0x2D}},
        CatalogueCase{"TxFreq",
                      stamped(TxFreqRequest),
                      {0x55, 0xAA, 0x04, 0x20, 0x08, 0x03, 0x00, 0x2F}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(StampChecksum, OverwritesWhateverTheBufferHeldAndLeavesTheRestAlone) {
    // LEN 3 puts the checksum at offsets 5 and 6: 0x03 + 0x99 + 0x07 = 0xA3. The old 0xEE bytes
    // there must not enter the sum, and the one at offset 7 must survive.
    Bytes buf{0x55, 0xAA, 0x03, 0x99, 0x07, 0xEE, 0xEE, 0xEE};
    StampChecksum(buf.data());
    EXPECT_EQ(buf, (Bytes{0x55, 0xAA, 0x03, 0x99, 0x07, 0x00, 0xA3, 0xEE}));
}

struct ValidateCase {
    const char* name;
    Bytes data;
    std::size_t received;  // bytes actually read; the rest of data is stale buffer content
    bool accepted;
};

// Works on a copy and does not stamp again, so changing LEN or a body byte also leaves the
// checksum wrong. `at` must lie inside the frame.
Bytes withByte(Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
}

// The sum needs both checksum bytes and they differ, so swapping them is detectable; a small
// frame's high byte is 0.
Bytes frameLen29AllFF() {
    return makeFrame(29, 0xFF, 0xFF);
}

class Validate : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(Validate, AcceptsExactlyWellFormedFramesWithinTheBytesReceived) {
    const ValidateCase& c = GetParam();
    EXPECT_EQ(ValidateFrame(c.data.data(), c.received), c.accepted);
}

// LEN is accepted from 3 to 29. The LEN 30 frame is complete and correctly stamped, so its length
// alone rejects it. The same holds for the reversed header, which the checksum does not cover.
INSTANTIATE_TEST_SUITE_P(
    Frames, Validate,
    ::testing::Values(
        ValidateCase{"Len3", makeFrame(3, 0x23, 0x01), 7, true},
        ValidateCase{"Len29", makeFrame(29, 0x10, 0x42), 33, true},
        ValidateCase{"Len29AllFF", frameLen29AllFF(), 33, true},
        ValidateCase{"Len30", makeFrame(30, 0x10, 0x42), 34, false},
        ValidateCase{"Len2IsWriteAck", Bytes(WriteAck.begin(), WriteAck.end()), 6, false},
        ValidateCase{"HeaderReversed", withByte(withByte(makeFrame(3, 0x27, 0), 0, 0xAA), 1, 0x55),
                     7, false},
        ValidateCase{"ChecksumOffByOne", withByte(makeFrame(4, 0x27, 0x01), 7, 0x2E), 8, false},
        ValidateCase{"ChecksumBytesSwapped",
                     withByte(withByte(frameLen29AllFF(), 31, 0x01), 32, 0x1C), 33, false},
        ValidateCase{"TrailingBytesIgnored",
                     [] {
                         // Grown after stamping: the added bytes lie beyond the 7 that LEN 3
                         // accounts for.
                         auto f = makeFrame(3, 0x24, 5);
                         f.resize(100, 0x77);
                         return f;
                     }(),
                     100, true},
        // LEN + 4 beyond what was read: the tail is stale buffer content, never trusted.
        ValidateCase{"LenBeyondReceived", makeFrame(5, 0x26, 0x12), 8, false},
        ValidateCase{"Len29BeyondReceived", frameLen29AllFF(), 32, false},
        ValidateCase{"NothingReceived", makeFrame(3, 0x27, 0), 0, false},
        ValidateCase{"HeaderOnly", makeFrame(3, 0x27, 0), 2, false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(FrameChecksum, IsThePlainSumOfLenAndBodyStoredHighByteFirst) {
    const Bytes f = frameLen29AllFF();
    EXPECT_EQ(FrameChecksum(f.data()), 0x1C01);  // 0x1D + 28 * 0xFF
    // The checksum sits at LEN + 2 and LEN + 3, here 31 and 32.
    EXPECT_EQ(f[31], 0x1C);
    EXPECT_EQ(f[32], 0x01);
}

TEST(ValidateFrame, UsesTheHeaderBytesTheCallerExpects) {
    Bytes f = makeFrame(3, 0x27, 0);
    EXPECT_FALSE(ValidateFrame(f.data(), f.size(), 0xAA, 0x55));
    // No new stamp is needed, because the header is outside the sum.
    f[0] = 0xAA;
    f[1] = 0x55;
    EXPECT_TRUE(ValidateFrame(f.data(), f.size(), 0xAA, 0x55));
}

struct AckCase {
    const char* name;
    Bytes data;
    bool ack;
};

// The acknowledgement has its own check because its LEN of 2 is below what ValidateFrame accepts.
class WriteAckCheck : public ::testing::TestWithParam<AckCase> {};

TEST_P(WriteAckCheck, ComparesTheFirstSixBytesExactly) {
    const AckCase& c = GetParam();
    EXPECT_EQ(CheckWriteAck(c.data.data(), c.data.size()), c.ack);
}

// A well-formed frame of another kind is still no acknowledgement, and five matching bytes are not
// enough.
INSTANTIATE_TEST_SUITE_P(
    Acks, WriteAckCheck,
    ::testing::Values(
        AckCase{"Exact", {0x55, 0xAA, 0x02, 0x20, 0x00, 0x22}, true},
        AckCase{"TrailingBytes", {0x55, 0xAA, 0x02, 0x20, 0x00, 0x22, 0x55, 0xAA, 0x01}, true},
        AckCase{"WrongChecksum", {0x55, 0xAA, 0x02, 0x20, 0x00, 0x23}, false},
        AckCase{"WrongCode", {0x55, 0xAA, 0x02, 0x21, 0x00, 0x22}, false},
        AckCase{"OnlyFiveReceived", {0x55, 0xAA, 0x02, 0x20, 0x00}, false},
        AckCase{"ValidOtherFrame", {0x55, 0xAA, 0x03, 0x27, 0x00, 0x00, 0x2A}, false}),
    [](const auto& tp) { return std::string(tp.param.name); });

}  // namespace
}  // namespace srdo

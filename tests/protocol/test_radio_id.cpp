#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/RadioId.h"

namespace srdo {
namespace {

using Bytes = RadioId::Bytes;

// One ID in every form it takes on its way from a batch's --id-from to the radio and the
// report, and back from a radio's reply.
struct IdCase {
    const char* name;
    Bytes bytes;
    bool decimal;
    std::optional<long> number;
    std::string text;
};

class RadioIdForms : public ::testing::TestWithParam<IdCase> {};

TEST_P(RadioIdForms, BytesNumberAndTextAgree) {
    const IdCase& c = GetParam();
    const RadioId id(c.bytes);
    EXPECT_EQ(id.decimal(), c.decimal);
    EXPECT_EQ(id.number(), c.number);
    EXPECT_EQ(id.text(), c.text);
    if (c.number) {
        // A decimal ID goes number -> bytes and digits -> bytes to the same bytes.
        EXPECT_EQ(RadioId::fromNumber(*c.number), id);
        EXPECT_EQ(RadioId::fromDigits(c.text), id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RadioIdForms,
    ::testing::Values(IdCase{"zero", {0x00, 0x00, 0x00}, true, 0, "000000"},
                      IdCase{"leading_zeros", {0x00, 0x01, 0x23}, true, 123, "000123"},
                      IdCase{"plain", {0x12, 0x34, 0x56}, true, 123456, "123456"},
                      IdCase{"last", {0x99, 0x99, 0x99}, true, 999999, "999999"},
                      // Bytes that are no digits are shown as the radio holds them.
                      IdCase{"low_nibble_hex", {0x12, 0x3A, 0x56}, false, std::nullopt, "12 3A 56"},
                      IdCase{
                          "high_nibble_hex", {0xA0, 0x00, 0x01}, false, std::nullopt, "A0 00 01"},
                      IdCase{"all_ff", {0xFF, 0xFF, 0xFF}, false, std::nullopt, "FF FF FF"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(RadioIdParse, TakesExactlySixDigitsAndNumbersInRange) {
    for (const char* bad : {"", "12345", "1234567", "12345a", " 123456", "12 345", "-12345"})
        EXPECT_FALSE(RadioId::fromDigits(bad)) << '"' << bad << '"';
    for (long bad : {-1L, 1'000'000L, 99'999'999L}) EXPECT_FALSE(RadioId::fromNumber(bad)) << bad;
    EXPECT_EQ(RadioId::fromDigits("090807")->bytes(), (Bytes{0x09, 0x08, 0x07}));
}

TEST(RadioIdParse, DigitsOfANonDecimalIdKeepEachNibble) {
    // The radio's own digits shown as they are: a nibble of 10 is written "10".
    EXPECT_EQ(RadioId(Bytes{0x1A, 0x00, 0x00}).digits(), "1100000");
}

}  // namespace
}  // namespace srdo

/*
 * Checks the conversions between bytes and hex text in both directions. Writing spells each byte
 * as two uppercase digits and a space, into a caller's buffer or a returned string. Reading pairs
 * digits line by line, either into a fixed buffer that ends the conversion when full or into a
 * vector that takes every pair, and one table of cases holds both to the same result. Separate
 * tables cover the search for the first group that is no pair and the folding of a short text into
 * one byte.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "terminal/HexText.h"

namespace srdo {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HexDigit, GivesUppercaseDigits) {
    const std::string all = "0123456789ABCDEF";
    for (int v = 0; v < 16; ++v) EXPECT_EQ(HexDigit(static_cast<std::uint8_t>(v)), all[v]) << v;
}

TEST(BytesToHexText, WritesThreeCharactersPerByteAndATerminator) {
    const Bytes in{0x55, 0xAA, 0x0F, 0x00, 0xA5};
    // Five bytes take 15 characters, the terminator lands at index 15, and the one spare element
    // is there to reveal an overrun.
    std::array<char, 3 * 5 + 2> out;
    out.fill('#');
    EXPECT_EQ(BytesToHexText(in.data(), 5, out.data()), 15);
    EXPECT_EQ(std::string(out.data()), "55 AA 0F 00 A5 ");
    EXPECT_EQ(out[16], '#');  // nothing written past the terminator

    // A count of zero still writes the terminator and nothing else, so index 1 keeps the second
    // '5' of the earlier "55".
    EXPECT_EQ(BytesToHexText(in.data(), 0, out.data()), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], '5');
}

TEST(BytesToHexText, StringFormsMatchTheBufferForm) {
    // The explicit length keeps the leading NUL in the input; a view made from the bare literal
    // would be empty.
    EXPECT_EQ(BytesToHexText(std::string_view("\x00\x41\xff", 3)), "00 41 FF ");
    EXPECT_EQ(BytesToHexText(std::string_view()), "");
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::vector<char> buf(3 * 256 + 1);
    BytesToHexText(all.data(), 256, buf.data());
    EXPECT_EQ(BytesToHexText(all.data(), all.size()), std::string(buf.data()));
}

// The expected bytes serve both forms, so a case here must fit in kHexSendBufferBytes; longer
// input has its own tests.
struct LinesCase {
    const char* name;
    std::vector<std::string> lines;
    Bytes bytes;
};

class HexLinesToBytesTable : public ::testing::TestWithParam<LinesCase> {};

TEST_P(HexLinesToBytesTable, PairsDigitsWithinEachLine) {
    const LinesCase& c = GetParam();
    std::array<std::uint8_t, kHexSendBufferBytes> out{};
    int n = HexLinesToBytes(c.lines, out.data());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.bytes);
    EXPECT_EQ(HexLinesToAllBytes(c.lines), c.bytes);
}

// Characters that are no digits are skipped without breaking a pair: "0x1F" pairs 0 with 1 and
// drops the F left over. In the last case 4 and 1 meet across \xcc to give 0x41; its literal is
// split because a hex escape would otherwise swallow the digit after it.
INSTANTIATE_TEST_SUITE_P(
    Examples, HexLinesToBytesTable,
    ::testing::Values(LinesCase{"two_lines", {"55 AA", "01 02"}, {0x55, 0xAA, 0x01, 0x02}},
                      LinesCase{"run_together", {"55AA0102"}, {0x55, 0xAA, 0x01, 0x02}},
                      LinesCase{"spaced_lowercase", {"5 5 a a"}, {0x55, 0xAA}},
                      LinesCase{"odd_digit_dropped_at_line_end", {"123", "45"}, {0x12, 0x45}},
                      LinesCase{"x_skipped", {"0x1F"}, {0x01}}, LinesCase{"no_pair", {"hello"}, {}},
                      LinesCase{"empty_memo", {}, {}}, LinesCase{"empty_lines", {"", "", ""}, {}},
                      LinesCase{"high_characters_skipped",
                                {"\xb5\xe7"
                                 "4\xcc"
                                 "1,zz"},
                                {0x41}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HexLinesToBytes, TheNumberOfLinesIsNoLimit) {
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) lines.push_back(std::string(1, HexDigit(i % 16)) + "F");
    std::array<std::uint8_t, kHexSendBufferBytes> out{};
    ASSERT_EQ(HexLinesToBytes(lines, out.data()), 200);
    EXPECT_EQ(out[0], 0x0F);
    EXPECT_EQ(out[199], 0x7F);  // 199 % 16 == 7
}

TEST(HexLinesToBytes, StopsAt1024BytesWithoutWritingPastTheBuffer) {
    std::string digits;
    // Digits cycle through 0 to F, so the pairs run 01, 23, up to EF and repeat every eight. Pair
    // 1023 starts at digit 2046, and 2046 % 16 is 14, hence EF; pair 1024 starts the cycle again
    // with 01.
    for (int i = 0; i < 2050; ++i) digits += HexDigit(static_cast<std::uint8_t>(i % 16));
    // The guard value 0xEE is no pair of this text, so a stray write into the last eight bytes
    // can't go unnoticed.
    std::vector<std::uint8_t> out(kHexSendBufferBytes + 8, 0xEE);
    ASSERT_EQ(HexLinesToBytes({digits}, out.data()), 1024);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1023], 0xEF);
    for (std::size_t i = kHexSendBufferBytes; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;

    // The sender's conversion takes all 1025 pairs.
    Bytes all = HexLinesToAllBytes({digits});
    ASSERT_EQ(all.size(), 1025u);
    EXPECT_EQ(all[1024], 0x01);
}

TEST(HexLinesToBytes, AFullBufferEndsTheConversionMidLine) {
    // After 1023 zero bytes one slot is free: AB takes it, while CD on the same line and EE on the
    // next are left out. Without the bound the count is 1023 + 2 + 1 = 1026.
    std::vector<std::string> lines(1023, "00");
    lines.push_back("ABCD");
    lines.push_back("EE");
    std::vector<std::uint8_t> out(kHexSendBufferBytes + 1, 0x11);
    ASSERT_EQ(HexLinesToBytes(lines, out.data()), 1024);
    EXPECT_EQ(out[1023], 0xAB);
    EXPECT_EQ(out[1024], 0x11);
    Bytes all = HexLinesToAllBytes(lines);
    ASSERT_EQ(all.size(), 1026u);
    EXPECT_EQ(all[1024], 0xCD);
    EXPECT_EQ(all[1025], 0xEE);
}

// The first group that is no pair of hex digits, as typed; every pair of a clean text
// is what HexLinesToAllBytes spells.
TEST(FirstBadHexPair, NamesTheFirstGroupThatIsNoPair) {
    // An empty result means the text is clean. Spaces, commas, tabs and carriage returns separate
    // groups, but '-' does not, so it takes the next character with it as "-A".
    const struct {
        std::vector<std::string> lines;
        std::string bad;
    } cases[] = {
        {{}, ""},
        {{"55 AA 01 02"}, ""},
        {{"55AA0102"}, ""},
        {{"55, aa\t0F\r"}, ""},
        {{"5 5"}, ""},  // digits pair across a space, as the conversion pairs them
        {{"55 AA 01 GG"}, "GG"},
        {{"55 AA 01 GG 0Z"}, "GG"},
        {{"0x55"}, "0x"},
        {{"55 A"}, "A"},
        {{"55 A", "B0"}, "A"},  // pairing starts afresh on every line
        {{"55", "ZZ"}, "ZZ"},
        {{"5\xC3\xA4"}, "5\xC3\xA4"},  // a character beyond ASCII is named whole
        {{"\xE4\xB8\xAD"}, "\xE4\xB8\xAD"},
        {{"55-AA"}, "-A"},
    };
    for (const auto& c : cases) {
        const std::string joined = c.lines.empty() ? "" : c.lines.front();
        EXPECT_EQ(FirstBadHexPair(c.lines), c.bad) << '"' << joined << '"';
    }
}

TEST(HexTextToByte, FoldsEveryCharacterKeepingTheLastTwo) {
    // Each character shifts the value left by four bits, and one that is no hex digit brings its
    // whole character code. "5 " gives 0x50 and 0x20, so 0x70; in " 5" the space is shifted out of
    // the byte, leaving 0x05.
    const struct {
        std::string_view text;
        std::uint8_t value;
    } cases[] = {
        {"", 0x00},
        {"5", 0x05},
        {"3f", 0x3F},
        {"1234", 0x34},
        {"5 ", 0x70},
        {" 5", 0x05},
        {"G", 0x47},
        {"ff", 0xFF},
        {"FF", 0xFF},
        {"\xff", 0xFF},
        {std::string_view("\0", 1), 0x00},
    };
    for (const auto& c : cases) EXPECT_EQ(HexTextToByte(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace srdo

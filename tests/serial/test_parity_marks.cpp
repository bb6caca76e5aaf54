/*
 * Feeds ParityMarks streams in which FF 00 x stands for a byte x that came with a parity error and
 * FF FF for a true FF. strip() shortens each read in place and returns the length left,
 * remembering a mark cut off at the end of a read. takeMarked() gives the count of marked bytes
 * and clears it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "serial/ParityMarks.h"

namespace srdo {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct MarkCase {
    const char* name;
    std::vector<Bytes> reads;  // what the driver gave, read by read
    Bytes delivered;
    std::uint32_t marked;
};

class ParityMarksTable : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ParityMarksTable, DeliversEveryByteAsItArrivedAndCountsTheMarkedOnes) {
    const MarkCase& c = GetParam();
    ParityMarks marks;
    Bytes out;
    // Copied, because strip() rewrites the buffer and the case is const.
    for (Bytes r : c.reads) {
        const std::size_t n = marks.strip(r.data(), r.size());
        out.insert(out.end(), r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
    }
    EXPECT_EQ(out, c.delivered);
    EXPECT_EQ(marks.takeMarked(), c.marked);
    EXPECT_EQ(marks.takeMarked(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ParityMarksTable,
    ::testing::Values(
        MarkCase{"Plain", {{0x55, 0xAA, 0x00}}, {0x55, 0xAA, 0x00}, 0},
        // Read as 0x00 before: the byte 0x41 that came with a parity error.
        MarkCase{"ParityErrorByte", {{0x55, 0xFF, 0x00, 0x41, 0x42}}, {0x55, 0x41, 0x42}, 1},
        MarkCase{"TrueFF", {{0xFF, 0xFF, 0x01}}, {0xFF, 0x01}, 0},
        MarkCase{"MarkedFF", {{0xFF, 0x00, 0xFF}}, {0xFF}, 1},
        MarkCase{"BreakAsMarkedNul", {{0xFF, 0x00, 0x00}}, {0x00}, 1},
        MarkCase{"MarkCutAfterEscape", {{0x01, 0xFF}, {0x00, 0x41}}, {0x01, 0x41}, 1},
        MarkCase{"MarkCutAfterZero", {{0xFF, 0x00}, {0x41}}, {0x41}, 1},
        MarkCase{"TrueFFCut", {{0xFF}, {0xFF}, {0x07}}, {0xFF, 0x07}, 0}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(ParityMarks, AResetForgetsAHalfReadMark) {
    ParityMarks marks;
    Bytes a{0x01, 0xFF};
    EXPECT_EQ(marks.strip(a.data(), a.size()), 1u);
    marks.reset();
    Bytes b{0x00, 0x41};
    // Without the reset the pending FF would join 00 41 into a mark, leaving one byte, 41, and a
    // count of 1.
    EXPECT_EQ(marks.strip(b.data(), b.size()), 2u);
    EXPECT_EQ(b, (Bytes{0x00, 0x41}));
    EXPECT_EQ(marks.takeMarked(), 0u);
}

}  // namespace
}  // namespace srdo

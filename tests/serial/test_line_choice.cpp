// The line setting the user chose: every row of the tables, no row, and the text the
// status bar and srdo-cli write, read back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "serial/LineChoice.h"

namespace srdo {
namespace {

struct RowCase {
    std::uint8_t baud;
    std::uint8_t parity;
    std::uint32_t rate;
    Parity parityValue;
    bool check;
    const char* text;
};

constexpr RowCase kRows[] = {
    {0, 0, 19200, Parity::None, false, "19200-N-1"},
    {1, 1, 9600, Parity::Odd, true, "9600-O-1"},
    {2, 2, 4800, Parity::Even, true, "4800-E-1"},
    {3, 0, 2400, Parity::None, false, "2400-N-1"},
    {4, 1, 1200, Parity::Odd, true, "1200-O-1"},
    {5, 2, 38400, Parity::Even, true, "38400-E-1"},
    {6, 0, 57600, Parity::None, false, "57600-N-1"},
    {7, 1, 115200, Parity::Odd, true, "115200-O-1"},
};

TEST(LineChoice, EveryRowOfTheTablesGivesItsRateParityAndText) {
    for (const RowCase& c : kRows) {
        SCOPED_TRACE(c.text);
        const LineChoice line(c.baud, c.parity);
        EXPECT_TRUE(line.hasBaudRow());
        EXPECT_TRUE(line.hasParityRow());
        EXPECT_EQ(line.baudRow(), c.baud);
        EXPECT_EQ(line.parityRow(), c.parity);
        EXPECT_EQ(line.rateRow(), c.baud);
        EXPECT_EQ(line.rate(), c.rate);
        EXPECT_EQ(line.parity(), c.parityValue);
        EXPECT_EQ(line.check(), c.check);
        EXPECT_EQ(line.letter(), std::string("NOE")[c.parity]);
        EXPECT_EQ(line.text(), c.text);
        // The text and the rate lead back to the same rows.
        EXPECT_EQ(LineChoice::parse(c.text), line);
        EXPECT_EQ(LineChoice::ofRate(c.rate, c.parityValue), line);
        EXPECT_EQ(parityLetter(c.parityValue), line.letter());
    }
}

// A list with nothing chosen, or a row beyond a table: 9600 and no parity, but the row is
// kept as given (the reply time-out counts from it).
struct NoRowCase {
    std::uint8_t baud;
    std::uint8_t parity;
    bool hasBaud;
    bool hasParity;
    const char* text;
};

TEST(LineChoice, NoRowProgramsNineSixHundredWithoutParity) {
    for (const NoRowCase& c :
         {NoRowCase{LineChoice::kNoRow, LineChoice::kNoRow, false, false, "9600-N-1"},
          NoRowCase{8, 1, false, true, "9600-O-1"}, NoRowCase{5, 3, true, false, "38400-N-1"},
          NoRowCase{LineChoice::kNoRow, 2, false, true, "9600-E-1"}}) {
        SCOPED_TRACE(c.text);
        const LineChoice line(c.baud, c.parity);
        EXPECT_EQ(line.hasBaudRow(), c.hasBaud);
        EXPECT_EQ(line.hasParityRow(), c.hasParity);
        EXPECT_EQ(line.baudRow(), c.baud);
        EXPECT_EQ(line.parityRow(), c.parity);
        EXPECT_EQ(line.text(), c.text);
        if (!c.hasBaud) {
            EXPECT_EQ(line.rate(), 9600u);
            EXPECT_EQ(line.rateRow(), 1);
        }
        if (!c.hasParity) {
            EXPECT_EQ(line.parity(), Parity::None);
            EXPECT_FALSE(line.check());
        }
    }
    // A fresh choice is where a fresh port starts probing.
    EXPECT_EQ(LineChoice().text(), "9600-N-1");
    EXPECT_EQ(LineChoice(), LineChoice(1, 0));
}

TEST(LineChoice, TextReadsTheParityInEitherCase) {
    EXPECT_EQ(LineChoice::parse("4800-e-1"), LineChoice(2, 2));
    EXPECT_EQ(LineChoice::parse("115200-o-1")->text(), "115200-O-1");
}

TEST(LineChoice, BadTextIsRefused) {
    for (const char* bad :
         {"", "9600", "9600-N", "9600-N-", "9600-N-2", "9600-X-1", "9601-N-1", "230400-N-1", "-N-1",
          "9600--1", "9600-NN-1", "9600-N-1 ", " 9600-N-1", "9600_N_1", "09600-N-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(LineChoice::parse(bad));
    }
    EXPECT_FALSE(LineChoice::ofRate(230400));
    EXPECT_FALSE(LineChoice::ofRate(0));
}

TEST(LineChoice, ALineWithoutAKnownRateIsWrittenWithoutOne) {
    EXPECT_EQ(lineText(0, 'N'), "-N-1");
    EXPECT_EQ(lineText(250000, 'E'), "250000-E-1");
}

}  // namespace
}  // namespace srdo

// The line setting the user chose: a row of the baud table and a row of the parity table,
// either of which may be no row (nothing chosen in the port dialog's list). Everything
// said of a line setting comes from here: the rate a baud row programs (no row: 9600),
// the parity and its checking, the letter, and the text the status bar and srdo-cli write
// ("9600-N-1").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serial/LineRates.h"
#include "serial/SerialPort.h"

namespace srdo {

class LineChoice {
public:
    static constexpr std::uint8_t kNoRow = 255;

    // 9600-N-1: where a fresh port starts probing.
    constexpr LineChoice() = default;
    // Rows of the baud and parity tables. A row beyond a table (kNoRow, or whatever a
    // caller gave) is no row, but is kept as given: the reply time-out counts from it.
    constexpr LineChoice(std::uint8_t baudRow, std::uint8_t parityRow)
        : baud_(baudRow), parity_(parityRow) {}

    // The rows of a rate of the table and a parity.
    static std::optional<LineChoice> ofRate(std::uint64_t rate, Parity parity = Parity::None);
    // The rows of a setting written as text is: "9600-N-1" (parity letter in either case).
    static std::optional<LineChoice> parse(std::string_view text);

    std::uint8_t baudRow() const { return baud_; }  // as given
    std::uint8_t parityRow() const { return parity_; }
    bool hasBaudRow() const { return baud_ < kBaudRows; }
    bool hasParityRow() const { return parity_ < std::size(kParities); }

    // What the port is programmed with: no baud row gives 9600 (row 1), no parity row none.
    std::uint8_t rateRow() const { return hasBaudRow() ? baud_ : 1; }
    std::uint32_t rate() const { return kBaudRates[rateRow()]; }
    Parity parity() const { return row().parity; }
    bool check() const { return row().check; }
    char letter() const { return row().letter; }
    // "9600-N-1".
    std::string text() const;

    friend constexpr bool operator==(const LineChoice&, const LineChoice&) = default;

private:
    const ParityRow& row() const { return kParities[hasParityRow() ? parity_ : 0]; }

    std::uint8_t baud_ = 1;
    std::uint8_t parity_ = 0;
};

// A line setting as it is written: "9600-N-1"; a rate of 0 (none known yet) is left out
// ("-N-1").
std::string lineText(std::uint32_t rate, char letter);
// The letter of a parity: N, O or E.
char parityLetter(Parity parity);

}  // namespace srdo

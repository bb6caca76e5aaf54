/*
 * Searches the shared baud and parity tables from the front, where a match's index is the row, and
 * lists the rates as text.
 */
#include "serial/LineRates.h"

namespace srdo {

std::optional<int> baudRowOf(std::string_view text, std::size_t rows) {
    for (std::size_t i = 0; i < rows && i < kBaudRows; ++i)
        if (std::to_string(kBaudRates[i]) == text) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> baudRowOf(std::uint64_t rate, std::size_t rows) {
    for (std::size_t i = 0; i < rows && i < kBaudRows; ++i)
        if (kBaudRates[i] == rate) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> parityRowOf(std::string_view letter) {
    if (letter.size() != 1) return std::nullopt;
    // ASCII small letters lie 32 above the capitals: 'n' (110) becomes 'N' (78).
    const char up =
        letter[0] >= 'a' && letter[0] <= 'z' ? static_cast<char>(letter[0] - 32) : letter[0];
    for (std::size_t i = 0; i < std::size(kParities); ++i)
        if (kParities[i].letter == up) return static_cast<int>(i);
    return std::nullopt;
}

std::string baudRateList(std::size_t rows) {
    std::string out;
    for (std::size_t i = 0; i < rows && i < kBaudRows; ++i) {
        // With rows = 5, index 4 is the last and gets " or ".
        if (i > 0) out += i + 1 == rows ? " or " : ", ";
        out += std::to_string(kBaudRates[i]);
    }
    return out;
}

}  // namespace srdo

/*
 * Finds the table rows for a rate and parity or for a written setting, and writes a setting as
 * text; a result exists only when both rows were found.
 */
#include "serial/LineChoice.h"

namespace srdo {

std::optional<LineChoice> LineChoice::ofRate(std::uint64_t rate, Parity parity) {
    const auto baud = baudRowOf(rate);
    if (!baud) return std::nullopt;
    // The position in kParities is itself the parity row that is stored.
    for (std::size_t i = 0; i < std::size(kParities); ++i)
        if (kParities[i].parity == parity)
            return LineChoice(static_cast<std::uint8_t>(*baud), static_cast<std::uint8_t>(i));
    return std::nullopt;
}

std::optional<LineChoice> LineChoice::parse(std::string_view text) {
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(dash + 1);
    // Past the first dash exactly a letter and "-1" may remain: "9600-N-1" leaves "N-1", while
    // "9600-N-2" is refused.
    if (rest.size() != 3 || rest.substr(1) != "-1") return std::nullopt;
    const auto baud = baudRowOf(text.substr(0, dash));
    const auto parity = parityRowOf(rest.substr(0, 1));
    if (!baud || !parity) return std::nullopt;
    return LineChoice(static_cast<std::uint8_t>(*baud), static_cast<std::uint8_t>(*parity));
}

std::string LineChoice::text() const {
    return lineText(rate(), letter());
}

std::string lineText(std::uint32_t rate, char letter) {
    std::string out = rate != 0 ? std::to_string(rate) : std::string();
    out += '-';
    out += letter;
    out += "-1";
    return out;
}

char parityLetter(Parity parity) {
    for (const ParityRow& row : kParities)
        if (row.parity == parity) return row.letter;
    // A parity that is not in the table is written with the first row's letter, N.
    return kParities[0].letter;
}

}  // namespace srdo

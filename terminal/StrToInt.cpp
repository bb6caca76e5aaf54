/*
 * One index moves left to right over spaces, sign, prefix and digits; a character that does not
 * fit ends the parse with nullopt.
 */
#include "terminal/StrToInt.h"

namespace srdo {

std::optional<std::int32_t> StrToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    unsigned base = 10;
    // Decimal reaches one further below zero: -2147483648 passes, 2147483648 does not.
    std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        ++i;
        base = 16;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
        base = 16;
    }
    if (base == 16) limit = 0xFFFFFFFFu;
    if (i == text.size()) return std::nullopt;

    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        unsigned digit;
        if (ch >= '0' && ch <= '9')
            digit = static_cast<unsigned>(ch - '0');
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = static_cast<unsigned>(ch - 'a' + 10);
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = static_cast<unsigned>(ch - 'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        // Checked at each digit, so value is at most 32 bits wide before the next multiplication
        // and cannot overflow 64 bits, however long the text.
        if (value > limit) return std::nullopt;
    }
    // Two's complement wrap: hexadecimal fills 32 bits, and a negative value is negated.
    auto bits = static_cast<std::uint32_t>(value);
    // Unsigned negation wraps without undefined behaviour: "-$FFFFFFFF" gives 1, and 0x80000000
    // stays as it is.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

}  // namespace srdo

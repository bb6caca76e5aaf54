// Text to integer with the rules of the period field: leading spaces skipped, an optional
// sign, then decimal digits, or hexadecimal digits after a $, x or 0x prefix. Anything
// else (the empty text, trailing characters, a value outside 32 bits) is no number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace srdo {

// Hexadecimal values take the full 32 bits, so "$FFFFFFFF" is -1.
std::optional<std::int32_t> StrToInt(std::string_view text);

}  // namespace srdo

/*
 * Converts an ID between text, number and three packed BCD bytes; the parsing functions refuse bad
 * input, while the bytes of an existing ID may hold nibbles above 9.
 */
#include "protocol/RadioId.h"

namespace srdo {

std::optional<RadioId> RadioId::fromDigits(std::string_view t) {
    Bytes b{};
    if (t.size() != 2 * b.size()) return std::nullopt;
    for (char ch : t)
        if (ch < '0' || ch > '9') return std::nullopt;
    // The high nibble takes the first digit of a pair: "12" becomes 1 * 16 + 2 = 0x12.
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>((t[2 * i] - '0') * 16 + (t[2 * i + 1] - '0'));
    return RadioId(b);
}

std::optional<RadioId> RadioId::fromNumber(long n) {
    if (n < 0 || n > kLast) return std::nullopt;
    Bytes b{};
    // Fills from the last byte: 123456 gives 0x56, then 1234 gives 0x34, then 12 gives 0x12.
    for (std::size_t i = b.size(); i-- > 0; n /= 100)
        b[i] = static_cast<std::uint8_t>((n % 100 / 10) * 16 + n % 10);
    return RadioId(b);
}

bool RadioId::decimal() const {
    for (std::uint8_t b : bytes_)
        if ((b >> 4) > 9 || (b & 0x0F) > 9) return false;
    return true;
}

std::optional<long> RadioId::number() const {
    // A nibble above 9 would make the number ambiguous: 0x1A would count as 20, just like 0x20.
    if (!decimal()) return std::nullopt;
    long n = 0;
    for (std::uint8_t b : bytes_) n = n * 100 + (b >> 4) * 10 + (b & 0x0F);
    return n;
}

std::string RadioId::digits() const {
    std::string t;
    for (std::uint8_t b : bytes_) t += std::to_string(b >> 4) + std::to_string(b & 0x0F);
    return t;
}

std::string RadioId::hex() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string t;
    for (std::uint8_t b : bytes_) {
        if (!t.empty()) t += ' ';
        t += kDigits[b >> 4];
        t += kDigits[b & 0x0F];
    }
    return t;
}

}  // namespace srdo

// A radio's ID: the three bytes the radio keeps, normally six decimal digits in packed
// BCD (first digit high). A radio may hold bytes that are no digits; they are kept as
// they came and shown in hexadecimal.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace srdo {

class RadioId {
public:
    using Bytes = std::array<std::uint8_t, 3>;
    static constexpr long kLast = 999'999;

    RadioId() = default;
    // The bytes as the radio sent them (or as a write sends them), none changed.
    explicit RadioId(const Bytes& bytes) : bytes_(bytes) {}
    // Exactly six decimal digits; nothing for any other text.
    static std::optional<RadioId> fromDigits(std::string_view digits);
    // 0..999999; nothing outside.
    static std::optional<RadioId> fromNumber(long n);

    const Bytes& bytes() const { return bytes_; }
    // Every nibble is a digit 0..9.
    bool decimal() const;
    // The number the digits spell; nothing when the ID is not decimal.
    std::optional<long> number() const;
    // Each nibble written as a decimal number: "123456" (a nibble above 9 gives two
    // characters; used where the radio's own digits are shown as they are).
    std::string digits() const;
    // The bytes in hexadecimal: "12 3A 56".
    std::string hex() const;
    // How the ID is shown everywhere: its digits when decimal, else its bytes in hex.
    std::string text() const { return decimal() ? digits() : hex(); }

    friend bool operator==(const RadioId&, const RadioId&) = default;

private:
    Bytes bytes_{};
};

}  // namespace srdo

#include "terminal/HexText.h"

#include <algorithm>
#include <limits>

namespace srdo {

namespace {

// Value of a hex digit character, or -1 for any other character.
int digitValue(unsigned char ch) {
    if (ch >= '0' && ch <= '9') return ch - 0x30;
    if (ch >= 'A' && ch <= 'F') return ch - 0x37;
    if (ch >= 'a' && ch <= 'f') return ch - 0x57;
    return -1;
}

// Pairs the digits of each line into bytes and hands each byte to put(); stops after
// limit bytes. Returns the number of bytes produced.
template <typename Put>
std::size_t pairDigits(const std::vector<std::string>& lines, std::size_t limit, Put put) {
    std::size_t n = 0;
    for (const std::string& line : lines) {
        int high = -1;  // pending digit; pairing starts afresh on every line
        for (char ch : line) {
            int v = digitValue(static_cast<unsigned char>(ch));
            if (v < 0) continue;
            if (high < 0) {
                high = v;
                continue;
            }
            put(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
            if (++n == limit) return n;
        }
    }
    return n;
}

}  // namespace

char HexDigit(std::uint8_t value) {
    return static_cast<char>(value < 10 ? 0x30 + value : 0x37 + value);
}

int BytesToHexText(const std::uint8_t* bytes, int count, char* out) {
    int written = 0;
    for (int i = 0; i < count; ++i) {
        out[written++] = HexDigit(static_cast<std::uint8_t>(bytes[i] >> 4));
        out[written++] = HexDigit(static_cast<std::uint8_t>(bytes[i] & 0x0F));
        out[written++] = ' ';
    }
    out[written] = '\0';
    return written;
}

std::string BytesToHexText(const std::uint8_t* bytes, std::size_t count) {
    std::string out(3 * count, ' ');
    for (std::size_t i = 0; i < count; ++i) {
        out[3 * i] = HexDigit(static_cast<std::uint8_t>(bytes[i] >> 4));
        out[3 * i + 1] = HexDigit(static_cast<std::uint8_t>(bytes[i] & 0x0F));
    }
    return out;
}

std::string BytesToHexText(std::string_view bytes) {
    return BytesToHexText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

int HexLinesToBytes(const std::vector<std::string>& lines, std::uint8_t* out) {
    std::size_t n = 0;
    pairDigits(lines, kHexSendBufferBytes, [&](std::uint8_t b) { out[n++] = b; });
    return static_cast<int>(n);
}

std::vector<std::uint8_t> HexLinesToAllBytes(const std::vector<std::string>& lines) {
    std::vector<std::uint8_t> out;
    pairDigits(lines, std::numeric_limits<std::size_t>::max(),
               [&](std::uint8_t b) { out.push_back(b); });
    return out;
}

std::string FirstBadHexPair(const std::vector<std::string>& lines) {
    const auto isDigit = [](char ch) { return digitValue(static_cast<unsigned char>(ch)) >= 0; };
    for (const std::string& line : lines) {
        std::string pair;  // as typed: a character beyond ASCII keeps all its bytes
        int chars = 0;
        bool clean = true;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char ch = line[i];
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == ',') continue;
            pair += ch;
            clean = clean && isDigit(ch);
            // UTF-8 continuation bytes belong to the character before them.
            while (i + 1 < line.size() && (static_cast<unsigned char>(line[i + 1]) & 0xC0) == 0x80)
                pair += line[++i];
            if (++chars < 2) continue;
            if (!clean) return pair;
            pair.clear();
            chars = 0;
            clean = true;
        }
        if (chars == 1) return pair;  // a character left over at the line's end
    }
    return {};
}

std::uint8_t HexTextToByte(std::string_view text) {
    unsigned r = 0;
    for (char ch : text) {
        auto code = static_cast<unsigned char>(ch);
        int v = digitValue(code);
        r = (r * 16 + (v < 0 ? code : static_cast<unsigned>(v))) & 0xFF;
    }
    return static_cast<std::uint8_t>(r);
}

}  // namespace srdo

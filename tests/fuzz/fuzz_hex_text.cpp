// The four hex conversions on arbitrary text and bytes: HexDigit gives uppercase digits,
// BytesToHexText writes exactly 3 x count characters and a terminator into a buffer of
// exactly that size and reads back to the same bytes, HexLinesToBytes never stores more
// than its 1024-byte buffer takes and agrees with the unlimited conversion, and
// HexTextToByte depends on the last two characters only.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/HexText.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using namespace srdo;

unsigned foldValue(unsigned char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return ch;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', at);
        lines.emplace_back(text.substr(at, nl == std::string_view::npos ? nl : nl - at));
        if (nl == std::string_view::npos) return lines;
        at = nl + 1;
    }
}

std::size_t digitsPaired(const std::vector<std::string>& lines) {
    std::size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += static_cast<std::size_t>(std::count_if(
                     line.begin(), line.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) /
                 2;
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;  // enough for several 1024-byte sends, fast to replay
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (unsigned v = 0; v < 16; ++v)
        FUZZ_CHECK(HexDigit(static_cast<std::uint8_t>(v)) == "0123456789ABCDEF"[v]);

    // Bytes to text, into a buffer of exactly 3 x count + 1 characters.
    const int count = static_cast<int>(size);
    std::vector<char> out(3 * size + 1, '\x7f');
    FUZZ_CHECK(BytesToHexText(data, count, out.data()) == 3 * count);
    FUZZ_CHECK(out.back() == '\0');
    const std::string asString = BytesToHexText(data, size);
    FUZZ_CHECK(asString == std::string_view(out.data(), 3 * size));
    FUZZ_CHECK(HexLinesToAllBytes({asString}) == std::vector<std::uint8_t>(data, data + size));

    // Typed lines to bytes: the limited conversion is the start of the unlimited one.
    const std::vector<std::string> lines = splitLines(text);
    const std::vector<std::uint8_t> all = HexLinesToAllBytes(lines);
    FUZZ_CHECK(all.size() == digitsPaired(lines));
    std::vector<std::uint8_t> buf(kHexSendBufferBytes);
    const int n = HexLinesToBytes(lines, buf.data());
    FUZZ_CHECK(n == static_cast<int>(std::min<std::size_t>(all.size(), kHexSendBufferBytes)));
    FUZZ_CHECK(std::equal(buf.begin(), buf.begin() + n, all.begin()));

    // Folding a field: r = r x 16 + v keeps the last two characters only.
    unsigned expect = 0;
    if (size >= 1) expect = foldValue(data[size - 1]);
    if (size >= 2) expect += foldValue(data[size - 2]) * 16;
    FUZZ_CHECK(HexTextToByte(text) == static_cast<std::uint8_t>(expect & 0xFF));
    return 0;
}

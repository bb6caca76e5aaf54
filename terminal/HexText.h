// Conversions between raw bytes and hexadecimal text: the receive monitor shows bytes as
// hex, the data sender turns the hex digits typed into the send memo into bytes, and the
// register window folds its address and value fields into single bytes. None of them
// fails: characters that are not hex digits are skipped or folded in, as each states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace srdo {

// The hex send buffer of the documented contract: HexLinesToBytes stores at most this many.
inline constexpr int kHexSendBufferBytes = 1024;

// The uppercase hex character of a value 0..15 ('0'..'9', 'A'..'F').
char HexDigit(std::uint8_t value);

// Writes every byte as high digit, low digit and a space ("55 AA 0F "), then a NUL.
// out must hold 3 x count + 1 characters. Returns 3 x count; a count of 0 or less writes
// only the terminator and returns 0.
int BytesToHexText(const std::uint8_t* bytes, int count, char* out);
// The same text as a string (without the terminator).
std::string BytesToHexText(const std::uint8_t* bytes, std::size_t count);
std::string BytesToHexText(std::string_view bytes);

// The bytes spelled by the hex digits of the memo lines, in order. Digits pair up within
// a line (0-9, A-F, a-f); anything else is skipped, and an unpaired digit at the end of a
// line is dropped. Stores at most kHexSendBufferBytes bytes into out, which must hold
// that many, and ignores the rest. Returns the number stored.
int HexLinesToBytes(const std::vector<std::string>& lines, std::uint8_t* out);
// The first word of a hex text (words end at white space) with a letter that is no hex
// digit ("GG" in "55 AA 01 GG", "0x55"), cut to 16 characters; empty when there
// is none. The conversions above skip such characters, which would pair the digits
// around them into other bytes; a sender that refuses the text instead sends nothing and
// names the word. Punctuation between pairs ("55,AA") stays a separator.
std::string BadHexWord(std::string_view text);
// The same conversion without a limit: every byte the lines spell (the data sender).
std::vector<std::uint8_t> HexLinesToAllBytes(const std::vector<std::string>& lines);

// Folds every character of the text into an 8-bit value, r = r x 16 + v: v is the digit's
// value for 0-9, A-F and a-f, and the character's own code for anything else. Only the
// last two characters decide the result ("1234" gives 0x34, "5 " gives 0x70).
std::uint8_t HexTextToByte(std::string_view text);

}  // namespace srdo

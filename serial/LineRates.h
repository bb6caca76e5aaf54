// The baud rates and parities of the serial line: the one table every program uses (the
// port dialog's lists, the radio's serial codes, the options of srdo-cli and radio-sim).
// The row of a rate is BaudIndex (the radio's serial baud code for the first five rows,
// the rates the radio itself takes); the row of a parity is ParityIndex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serial/SerialPort.h"

namespace srdo {

inline constexpr std::uint32_t kBaudRates[8] = {19200, 9600,  4800,  2400,
                                                1200,  38400, 57600, 115200};
inline constexpr std::size_t kBaudRows = std::size(kBaudRates);
inline constexpr std::size_t kRadioBaudRows = 5;  // the rates the radio takes

struct ParityRow {
    Parity parity;
    bool check;   // input parity checking
    char letter;  // as the line settings are written: 9600-N-1
};
inline constexpr ParityRow kParities[3] = {
    {Parity::None, false, 'N'}, {Parity::Odd, true, 'O'}, {Parity::Even, true, 'E'}};

// The row of a rate written in decimal, among the first `rows` rows.
std::optional<int> baudRowOf(std::string_view text, std::size_t rows = kBaudRows);
// The row of a rate among the first `rows` rows.
std::optional<int> baudRowOf(std::uint64_t rate, std::size_t rows = kBaudRows);
// The row of a parity letter N, O or E, in either case.
std::optional<int> parityRowOf(std::string_view letter);
// The first `rows` rates as a reader is told them: "19200, 9600, 4800, 2400 or 1200".
std::string baudRateList(std::size_t rows = kBaudRows);

}  // namespace srdo

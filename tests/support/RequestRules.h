// What the parameter exchange may put on the line: the four read requests as they stand
// in the catalogue, and the four write requests built from valid values only (air rate
// 0..4, or 5 sent back as the radio reported it, six BCD digits, channel 1..8 with bytes 5..7 zero,
// a serial code of the five probe rates and three parities). Shared by the fuzz targets and the
// fault tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/Frames.h"

namespace srdo::rules {

inline bool bcdByte(std::uint8_t b) {
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

// Whether the stamped write request of step 0..3 in buf carries only valid values.
inline bool validWriteRequest(int step, const std::uint8_t* buf) {
    if (buf[frame::CodeOffset] != WriteTemplates[static_cast<std::size_t>(step)][frame::CodeOffset])
        return false;
    const std::uint8_t* d = buf + frame::DataOffset;
    switch (step) {
        case 0:
            return d[0] == cmd::SetAirRate && d[1] <= 5;
        case 1:
            return bcdByte(d[0]) && bcdByte(d[1]) && bcdByte(d[2]);
        case 2:
            return d[0] >= 1 && d[0] <= 8 && d[1] == 0 && d[2] == 0 && d[3] == 0;
        case 3: {
            const std::uint8_t parity = d[0] & 0xF0;
            return (d[0] & 0x0F) <= 4 && (parity == 0x00 || parity == 0x20 || parity == 0x30);
        }
        default:
            return false;
    }
}

// The length of the engine request at the start of p (avail bytes), or 0 when the bytes
// there are not one of the requests above.
inline std::size_t engineRequestAt(const std::uint8_t* p, std::size_t avail) {
    for (const ReadRow& row : ReadCommands)
        if (avail >= ReadRequestBytes && std::equal(p, p + ReadRequestBytes, row.begin()))
            return ReadRequestBytes;
    if (avail < 4) return 0;
    const std::size_t n = FrameBytes(p);
    if (n > avail || n > frame::WriteRequestBytes || !ValidateFrame(p, n)) return 0;
    for (int step = 0; step < WriteStepCount; ++step)
        if (p[frame::LenOffset] ==
                WriteTemplates[static_cast<std::size_t>(step)][frame::LenOffset] &&
            validWriteRequest(step, p))
            return n;
    return 0;
}

// Whether everything written is a sequence of whole engine requests.
inline bool onlyEngineRequests(const std::vector<std::uint8_t>& written) {
    std::size_t at = 0;
    while (at < written.size()) {
        const std::size_t n = engineRequestAt(written.data() + at, written.size() - at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

}  // namespace srdo::rules

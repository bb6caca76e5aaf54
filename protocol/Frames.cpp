#include "protocol/Frames.h"

#include <algorithm>

namespace srdo {

std::uint16_t FrameChecksum(const std::uint8_t* frame) {
    const unsigned len = frame[frame::LenOffset];
    unsigned sum = 0;
    for (unsigned i = 0; i < len; ++i) sum += frame[frame::LenOffset + i];
    return static_cast<std::uint16_t>(sum);
}

void StampChecksum(std::uint8_t* buf) {
    const std::size_t len = buf[frame::LenOffset];
    const std::uint16_t sum = FrameChecksum(buf);
    buf[len + 2] = static_cast<std::uint8_t>(sum >> 8);
    buf[len + 3] = static_cast<std::uint8_t>(sum & 0xFF);
}

bool ValidateFrame(const std::uint8_t* data, std::size_t received, std::uint8_t h0,
                   std::uint8_t h1) {
    if (received <= frame::LenOffset) return false;
    if (data[0] != h0 || data[1] != h1) return false;
    const unsigned len = data[frame::LenOffset];
    if (len < frame::MinLen || len > frame::MaxLen) return false;
    // The frame's own length byte is not trusted beyond the bytes actually read.
    if (len + frame::Overhead > received) return false;
    const unsigned stored = data[len + 2] * 256u + data[len + 3];
    return FrameChecksum(data) == stored;
}

bool CheckWriteAck(const std::uint8_t* data, std::size_t received) {
    return received >= WriteAck.size() && std::equal(WriteAck.begin(), WriteAck.end(), data);
}

}  // namespace srdo

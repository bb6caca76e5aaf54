/*
 * Completes outgoing frames and recognises incoming ones. ValidateFrame and CheckWriteAck judge a
 * buffer that must begin with the frame, while FindReply searches for one behind noise, against a
 * shape such as ReadReplyShape gives. FrameChecksum takes the LEN byte as it stands, so both
 * receiving callers check it against the bytes received first.
 */
#include "protocol/Frames.h"

#include <algorithm>

namespace srdo {

std::uint16_t FrameChecksum(const std::uint8_t* frame) {
    // LEN is itself summed: for IdentifyRequest 03 + 27 + 00 gives 2A, stamped as 00 2A.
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
    // The minimum of 3 turns away the write acknowledgement, whose LEN is 2.
    if (len < frame::MinLen || len > frame::MaxLen) return false;
    // The frame's own length byte is not trusted beyond the bytes actually read.
    if (len + frame::Overhead > received) return false;
    const unsigned stored = data[len + 2] * 256u + data[len + 3];
    return FrameChecksum(data) == stored;
}

bool CheckWriteAck(const std::uint8_t* data, std::size_t received) {
    return received >= WriteAck.size() && std::equal(WriteAck.begin(), WriteAck.end(), data);
}

ReplyShape ReadReplyShape(int step) {
    // The empty shape asks for 0 bytes, which no frame of at least 6 can match.
    if (step < 0 || step >= ReadStepCount) return ReplyShape{};
    const auto i = static_cast<std::size_t>(step);
    return ReplyShape{ReadCommands[i][frame::CodeOffset],
                      static_cast<std::size_t>(ReadReplyLengths[i])};
}

ReplySearch FindReply(const std::uint8_t* data, std::size_t n, ReplyShape shape) {
    // A frame may still come after everything received so far.
    std::size_t lacking = std::max<std::size_t>(shape.bytes, 1);
    for (std::size_t p = 0; p < n; ++p) {
        if (data[p] != frame::Header0) continue;
        const std::size_t have = n - p;
        // A header cut off by the end of what came: the frame it begins may complete.
        if (have < 2 || (data[p + 1] == frame::Header1 && have < 3)) {
            // With 8 bytes awaited and a lone 55 at the end, 7 are lacking; have + 1 keeps the
            // result at 1 or more.
            lacking = std::min(lacking, std::max(shape.bytes, have + 1) - have);
            break;
        }
        if (data[p + 1] != frame::Header1) continue;
        const unsigned len = data[p + frame::LenOffset];
        // LEN 2 is the write acknowledgement's.
        if (len < 2 || len > frame::MaxLen) continue;
        const std::size_t whole = len + frame::Overhead;
        if (whole > have) {
            lacking = std::min(lacking, whole - have);
            // This header may be noise, so a whole frame is still looked for behind it.
            continue;
        }
        // A failed checksum moves on by one byte, not by the frame, so a real header inside it is
        // found.
        if (FrameChecksum(data + p) != data[p + len + 2] * 256u + data[p + len + 3]) continue;
        const bool fits = whole == shape.bytes && data[p + frame::CodeOffset] == shape.code;
        return ReplySearch{fits ? ReplyScan::Match : ReplyScan::Mismatch, p, 0};
    }
    return ReplySearch{ReplyScan::Wait, 0, lacking};
}

}  // namespace srdo

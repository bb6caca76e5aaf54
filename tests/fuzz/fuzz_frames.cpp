// Frame checks on arbitrary received bytes: ValidateFrame and CheckWriteAck against a
// plain restatement of the frame rules, never reading past the bytes received (each
// input sits in a buffer of exactly its size, so AddressSanitizer sees any overrun);
// and StampChecksum on a buffer of exactly LEN + 4 bytes, whose result must validate.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "protocol/Frames.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using namespace srdo;

bool acceptable(const std::vector<std::uint8_t>& f) {
    if (f.size() < 3 || f[0] != 0x55 || f[1] != 0xAA) return false;
    const unsigned len = f[2];
    if (len < 3 || len > 29 || len + 4 > f.size()) return false;
    unsigned sum = 0;
    for (unsigned i = 0; i < len; ++i) sum += f[2 + i];
    return sum == f[len + 2] * 256u + f[len + 3];
}

void stampAndValidate(const std::vector<std::uint8_t>& input) {
    if (input.size() < 3) return;
    const std::size_t len = input[2];
    std::vector<std::uint8_t> buf(len + 4);
    std::copy_n(input.begin(), std::min(input.size(), buf.size()), buf.begin());
    const std::uint16_t before = len >= 2 ? FrameChecksum(buf.data()) : 0;
    StampChecksum(buf.data());
    if (len < 2) return;  // the checksum overlaps the length byte: nothing more to say
    FUZZ_CHECK(buf[len + 2] == before >> 8 && buf[len + 3] == (before & 0xFF));
    buf[0] = frame::Header0;
    buf[1] = frame::Header1;
    FUZZ_CHECK(ValidateFrame(buf.data(), buf.size()) == (len >= 3 && len <= 29));
    // One byte short of the frame is never enough.
    FUZZ_CHECK(!ValidateFrame(buf.data(), buf.size() - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64) return 0;  // a frame is at most 33 bytes; a little more covers trailing bytes
    const std::vector<std::uint8_t> rx(data, data + size);

    FUZZ_CHECK(ValidateFrame(rx.data(), rx.size()) == acceptable(rx));
    // Other expected header bytes: the frame must carry them.
    if (size >= 2) {
        const bool other = ValidateFrame(rx.data(), rx.size(), rx[0], rx[1]);
        if (rx[0] != 0x55 || rx[1] != 0xAA) {
            std::vector<std::uint8_t> asStandard = rx;
            asStandard[0] = 0x55;
            asStandard[1] = 0xAA;
            FUZZ_CHECK(other == acceptable(asStandard));
        }
    }
    const bool ack =
        size >= WriteAck.size() && std::equal(WriteAck.begin(), WriteAck.end(), rx.begin());
    FUZZ_CHECK(CheckWriteAck(rx.data(), rx.size()) == ack);
    // The write acknowledgement is LEN 2: never a frame ValidateFrame accepts.
    if (ack) FUZZ_CHECK(!ValidateFrame(rx.data(), rx.size()));

    stampAndValidate(rx);
    return 0;
}

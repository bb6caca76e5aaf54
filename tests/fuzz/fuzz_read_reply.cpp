// DecodeReadReply for every read step on arbitrary reply bytes, then what a read shows
// and what a write built from that would send: a reply is taken only when it is a valid
// frame of the step's code and length, the record keeps only values the fields can show, and
// every write request that is built is a valid frame carrying valid values.
#include <climits>
#include <cstdint>
#include <vector>

#include "protocol/RadioCodec.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/RequestRules.h"

using namespace srdo;

namespace {
// A list's row as the window selects it: -1 for a value that is none of its rows.
int rowOf(int value, int rows) {
    return value >= 0 && value < rows ? value : -1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 128) return 0;  // a reply read takes at most 100 bytes
    RadioCodec codec;

    const std::vector<std::uint8_t> rx(data, data + size);
    for (int step = 0; step < ReadStepCount; ++step) {
        // Taken only as the step's own reply: its code and its length.
        const ReplyShape shape = ReadReplyShape(step);
        const bool valid = ValidateFrame(rx.data(), rx.size()) &&
                           rx[frame::CodeOffset] == shape.code &&
                           FrameBytes(rx.data()) == shape.bytes;
        const RadioParams before = codec.params();
        const bool ok = codec.DecodeReadReply(step, rx.data(), rx.size());
        if (!valid) {
            FUZZ_CHECK(!ok);
            FUZZ_CHECK(codec.params().ChannelNumber == before.ChannelNumber &&
                       codec.params().IdBytes == before.IdBytes &&
                       codec.params().ModelCode == before.ModelCode);
            continue;
        }
        const std::uint8_t value = rx[frame::DataOffset];
        switch (step) {
            case 0:
                FUZZ_CHECK(ok == KnownModelCode(value));
                break;
            case 1:
                FUZZ_CHECK(ok && codec.params().AirRateCode == value);
                break;
            case 2:
                FUZZ_CHECK(ok && codec.params().ChannelNumber == value);
                break;
            default:
                FUZZ_CHECK(ok);
                for (std::uint8_t b : codec.params().IdBytes) FUZZ_CHECK(b <= 0x99);
        }
    }
    for (int step : {-1, ReadStepCount, INT_MAX, INT_MIN})
        FUZZ_CHECK(!codec.DecodeReadReply(step, rx.data(), rx.size()));

    const ShownParams shown = codec.ShowRadioParams();
    FUZZ_CHECK(codec.params().ChannelNumber <= 8 && codec.params().AirRateCode <= 5);
    FUZZ_CHECK(shown.channel >= -1 && shown.channel < 8);
    FUZZ_CHECK(shown.id.empty() || shown.id.size() == 6);
    // The fields as the read left them (eight channels, five air rates), the radio's
    // serial settings those of a port not yet probed (row 0, no parity).
    const int airRow = rowOf(shown.airRate, 5);
    const WriteChoice chosen{.channel = rowOf(shown.channel, 8),
                             .airRate = airRow,
                             .airRateSelected = airRow >= 0,
                             .airRateReachable = false,
                             .serialBaud = 0,
                             .serialParity = 0,
                             .id = shown.id};

    // A write from what was shown: each request is built only from valid values.
    for (int step = 0; step < WriteStepCount; ++step) {
        std::uint8_t buf[frame::WriteRequestBytes] = {};
        const WriteRow& row = WriteTemplates[static_cast<std::size_t>(step)];
        std::copy(row.begin(), row.end(), buf);
        const bool built = codec.EncodeWriteRequest(buf, step, chosen);
        FUZZ_CHECK(built == !codec.WriteValueProblem(step, chosen).has_value());
        if (!built) continue;
        const std::size_t n = FrameBytes(buf);
        FUZZ_CHECK(n <= frame::WriteRequestBytes && ValidateFrame(buf, n));
        FUZZ_CHECK(rules::validWriteRequest(step, buf));
    }
    return 0;
}

// DecodeReadReply for every read step on arbitrary reply bytes, then what a read shows
// and what a write built from that would send: a reply is taken only when it is a valid
// frame of the step's code and length, the record keeps only values the controls can show, and
// every write request that is built is a valid frame carrying valid values.
#include <climits>
#include <cstdint>
#include <vector>

#include "protocol/RadioCodec.h"
#include "serial/PortLink.h"
#include "sim/FakeSerialPort.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/FakeHost.h"
#include "tests/support/RequestRules.h"

using namespace srdo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 128) return 0;  // a reply read takes at most 100 bytes
    static FakeBus bus;
    static FakeSerialPort port(bus);
    static const PortTable table({}, false);
    FakeHost host;
    host.loadLayoutDefaults();
    PortLink link(host, port, table);
    RadioCodec codec(host, link);
    // The connect phase's version text, which step 0 copies into the model field.
    host.setText(ctl::form1::StatusPanel(0), "RE_ZED1.2");

    const std::vector<std::uint8_t> rx(data, data + size);
    for (int step = 0; step < ReadStepCount; ++step) {
        // Taken only as the step's own reply: its code and its length.
        const ReplyShape shape = ReadReplyShape(step);
        const bool valid = ValidateFrame(rx.data(), rx.size()) &&
                           rx[frame::CodeOffset] == shape.code &&
                           FrameBytes(rx.data()) == shape.bytes;
        const RadioParams before = codec.RadioParams;
        const bool ok = codec.DecodeReadReply(step, rx.data(), rx.size());
        if (!valid) {
            FUZZ_CHECK(!ok);
            FUZZ_CHECK(codec.RadioParams.ChannelNumber == before.ChannelNumber &&
                       codec.RadioParams.IdBytes == before.IdBytes &&
                       codec.RadioParams.ModelCode == before.ModelCode);
            continue;
        }
        const std::uint8_t value = rx[frame::DataOffset];
        switch (step) {
            case 0:
                FUZZ_CHECK(ok == KnownModelCode(value));
                break;
            case 1:
                FUZZ_CHECK(ok && codec.RadioParams.AirRateCode == value);
                break;
            case 2:
                FUZZ_CHECK(ok && codec.RadioParams.ChannelNumber == value);
                break;
            default:
                FUZZ_CHECK(ok);
                for (std::uint8_t b : codec.RadioParams.IdBytes) FUZZ_CHECK(b <= 0x99);
        }
    }
    for (int step : {-1, ReadStepCount, INT_MAX, INT_MIN})
        FUZZ_CHECK(!codec.DecodeReadReply(step, rx.data(), rx.size()));

    codec.ShowRadioParams();
    FUZZ_CHECK(codec.RadioParams.ChannelNumber <= 8 && codec.RadioParams.AirRateCode <= 5);
    const int channelRow = host.index(ctl::form1::ComboChnn);
    FUZZ_CHECK(channelRow >= -1 && channelRow < 8);

    // A write from what was shown: each request is built only from valid values.
    for (int step = 0; step < WriteStepCount; ++step) {
        std::uint8_t buf[frame::WriteRequestBytes] = {};
        const WriteRow& row = WriteTemplates[static_cast<std::size_t>(step)];
        std::copy(row.begin(), row.end(), buf);
        const bool built = codec.EncodeWriteRequest(buf, step);
        FUZZ_CHECK(built == !codec.WriteValueProblem(step).has_value());
        if (!built) continue;
        const std::size_t n = FrameBytes(buf);
        FUZZ_CHECK(n <= frame::WriteRequestBytes && ValidateFrame(buf, n));
        FUZZ_CHECK(rules::validWriteRequest(step, buf));
    }
    return 0;
}

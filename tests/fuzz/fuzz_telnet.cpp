// What a serial server sends, taken apart by the Telnet decoder: the same bytes cut into
// reads anywhere give the same data and commands; data escaped for the server comes back
// unchanged; the option negotiation answers every verb with at most one command and never
// answers a refusal repeated; no subnegotiation grows beyond its bound.
#include <cstdint>
#include <span>
#include <vector>

#include "serial/Telnet.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using namespace srdo;
using namespace srdo::telnet;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> all(data, size);

    Decoder whole;
    std::vector<std::uint8_t> wholeData;
    std::vector<Event> wholeEvents;
    whole.feed(all, wholeData, wholeEvents);
    for (const Event& e : wholeEvents) FUZZ_CHECK(e.payload.size() <= Decoder::kMaxPayload);
    FUZZ_CHECK(wholeData.size() <= size);

    // The same bytes in reads whose lengths the input itself picks.
    Decoder cut;
    std::vector<std::uint8_t> cutData;
    std::vector<Event> cutEvents;
    std::size_t at = 0;
    unsigned step = 1;
    while (at < size) {
        const std::size_t n = std::min<std::size_t>(size - at, 1 + (data[at] ^ step) % 7);
        cut.feed(all.subspan(at, n), cutData, cutEvents);
        at += n;
        step = step * 5 + 3;
    }
    FUZZ_CHECK(cutData == wholeData);
    FUZZ_CHECK(cutEvents == wholeEvents);

    // Escaped, any bytes come back as they were, with no command among them.
    std::vector<std::uint8_t> wire;
    appendEscaped(all, wire);
    Decoder back;
    std::vector<std::uint8_t> backData;
    std::vector<Event> backEvents;
    back.feed(wire, backData, backEvents);
    FUZZ_CHECK(backEvents.empty());
    FUZZ_CHECK(backData == std::vector<std::uint8_t>(all.begin(), all.end()));

    // The negotiation: one command at most per verb; a verb repeated gets no answer.
    Options o;
    o.start();
    for (const Event& e : wholeEvents) {
        const std::vector<std::uint8_t> answer = o.take(e);
        FUZZ_CHECK(answer.empty() || answer.size() == 3);
        if (e.verb == DONT || e.verb == WONT) FUZZ_CHECK(o.take(e).empty());
    }
    return 0;
}

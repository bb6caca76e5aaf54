// read and write, on the radio API.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/Commands.h"

namespace srdo {

namespace {

// The progress window's caption of a phase.
Txt captionOf(RadioPhase phase) {
    switch (phase) {
        case RadioPhase::Reading:
            return Txt::ReadCaption;
        case RadioPhase::Writing:
            return Txt::WriteCaption;
        default:
            return Txt::ConnectCaption;
    }
}

// Runs one call of the API to its end, progress as lines on stderr. Nothing when a
// stop signal came first (the exchange is cancelled).
std::optional<RadioOutcome> runRadio(Session& s, const std::function<void(RadioApi&)>& call) {
    RadioApi& api = s.station.radio;
    std::optional<RadioOutcome> outcome;
    const Subscription progress = api.progress.connect([&](const RadioProgress& p) {
        if (s.host.quiet) return;
        std::fprintf(stderr, "%s: %d/%d\n",
                     std::string(text(captionOf(p.phase), s.host.englishMode())).c_str(),
                     p.position, p.maximum);
        std::fflush(stderr);
    });
    const Subscription finished = api.finished.connect([&](const RadioOutcome& o) { outcome = o; });
    call(api);
    s.run([&] { return outcome.has_value(); });
    if (!outcome) api.cancel();
    if (outcome && outcome->failure == RadioFailure::Cancelled) return std::nullopt;
    return outcome;
}

// The ID as six digits, or its bytes in hexadecimal when they are no decimal digits.
std::string idText(const RadioReading& r, bool compact) {
    if (r.idDecimal) return IdDigits(r.id);
    std::string hex = IdHex(r.id);
    if (compact) std::erase(hex, ' ');
    return hex;
}

std::string portText(const RadioReading& r) {
    return "COM" + std::to_string(r.portNumber) + (r.device.empty() ? "" : " " + r.device);
}

void printReading(const RadioReading& r, bool json) {
    const std::string serial = SerialText(r.serialBaud, r.serialParity);
    if (json) {
        const nlohmann::ordered_json j = {
            {"port", portText(r)},   {"model", r.model},      {"version", r.version},
            {"channel", r.channel},  {"id", idText(r, true)}, {"id_decimal", r.idDecimal},
            {"air_rate", r.airRate}, {"serial", serial},
        };
        std::printf("%s\n", j.dump().c_str());
    } else {
        std::printf("port: %s\n", portText(r).c_str());
        std::printf("model: %u\n", r.model);
        std::printf("version: %s\n", r.version.c_str());
        std::printf("channel: %u\n", r.channel);
        std::printf("id: %s\n", idText(r, false).c_str());
        std::printf("air_rate: %u\n", r.airRate);
        std::printf("serial: %s\n", serial.c_str());
    }
    std::fflush(stdout);
}

// Says how the call ended, in the language in force; false when it failed.
bool report(Session& s, const std::optional<RadioOutcome>& o) {
    if (!o) return false;
    if (o->message) s.host.message(*o->message);
    if (!o->ok()) s.explainRefusals();
    return o->ok();
}

// Finds the radio and reads it like the Read button.
std::optional<RadioOutcome> readRadio(Session& s) {
    // Given line settings are programmed first, so that probing starts from them.
    if ((s.options.baudIndex || s.options.parityIndex) && !s.openPort()) return std::nullopt;
    auto o = runRadio(s, [](RadioApi& api) { api.read(); });
    if (!report(s, o)) return std::nullopt;
    if (!o->reading.idDecimal) s.host.message(Msg::IdNotDecimal, IdHex(o->reading.id));
    return o;
}

// What the radio has, with the given fields changed. The ID is sent back as the radio
// sent it unless a new one is given.
RadioWriteSet changed(const RadioReading& r, const WriteFields& w) {
    RadioWriteSet v;
    v.channel = static_cast<std::uint8_t>(w.channel.value_or(r.channel));
    v.id = w.id ? ParseId(*w.id).value_or(r.id) : r.id;
    v.airRate = static_cast<std::uint8_t>(w.airRate.value_or(r.airRate));
    v.serialBaud = static_cast<std::uint8_t>(w.serialBaud.value_or(r.serialBaud));
    v.serialParity = static_cast<std::uint8_t>(w.serialParity.value_or(r.serialParity));
    return v;
}

}  // namespace

int commandRead(Session& s) {
    const auto o = readRadio(s);
    if (!o) return unfinished(s);
    printReading(o->reading, s.options.json);
    return kExitOk;
}

int commandWrite(Session& s) {
    const auto read = readRadio(s);
    if (!read) return unfinished(s);
    const RadioWriteSet values = changed(read->reading, s.options.write);
    // The result goes to stdout, unless the JSON object is the result.
    if (!s.options.json) s.host.resultMessages = {Msg::WriteCorrect};
    const auto o = runRadio(s, [&](RadioApi& api) { api.write(values); });
    if (!report(s, o)) return unfinished(s);
    // The PC line has followed the radio's new serial settings by now (or failed to,
    // with its own message).
    if (!s.station.link.PortHandleValid()) return kExitFailed;
    if (s.options.json) {
        RadioReading r = o->reading;
        r.channel = values.channel;
        r.id = values.id;
        r.idDecimal = IdIsDecimal(values.id);
        r.airRate = values.airRate;
        printReading(r, true);
    } else {
        std::printf("serial: %s\n", SerialText(values.serialBaud, values.serialParity).c_str());
    }
    return kExitOk;
}

}  // namespace srdo

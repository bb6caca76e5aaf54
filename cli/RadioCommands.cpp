// read and write, on the radio API; write reads the radio back (WriteJob).
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "cli/Commands.h"
#include "production/OutcomeText.h"
#include "production/Profile.h"
#include "production/WriteJob.h"
#include "protocol/RadioId.h"

namespace srdo {

namespace {

// A port behind a serial server says so as the connect phase begins: that the server is
// awaited, and that a server which fixes the line has only its setting tried.
void sayNetwork(Session& s) {
    const auto net = s.link().Network();
    if (!net) return;
    if (net->connecting) s.console().explain(Txt::NetWaiting, net->address);
    if (net->lineFixed) s.console().explain(Txt::NetOneSetting, net->address);
}

void printProgress(Session& s, const RadioProgress& p) {
    if (s.console().quiet()) return;
    if (p.begun && p.phase == RadioPhase::Connecting) sayNetwork(s);
    std::fprintf(stderr, "%s: %d/%d\n",
                 std::string(text(phaseTexts(p.phase).caption, s.console().englishMode())).c_str(),
                 p.position, p.maximum);
    std::fflush(stderr);
}

// Runs one call of the API to its end, progress as lines on stderr. Nothing when a
// stop signal came first (the exchange is cancelled).
std::optional<RadioOutcome> runRadio(Session& s, const std::function<void(RadioApi&)>& call) {
    RadioApi& api = s.radio();
    std::optional<RadioOutcome> outcome;
    const Subscription progress =
        api.progress.connect([&](const RadioProgress& p) { printProgress(s, p); });
    const Subscription finished = api.finished.connect([&](const RadioOutcome& o) { outcome = o; });
    call(api);
    s.run([&] { return outcome.has_value(); });
    if (!outcome) api.cancel();
    if (outcome && outcome->failure == RadioFailure::Cancelled) return std::nullopt;
    return outcome;
}

}  // namespace

// The ID as six digits, or its bytes in hexadecimal when they are no decimal digits.
std::string idText(const RadioReading& r, bool compact) {
    std::string t = RadioId(r.id).text();
    if (compact && !r.idDecimal) std::erase(t, ' ');
    return t;
}

std::string portText(const RadioReading& r) {
    return portLabel(r.portNumber, r.device);
}

std::string readingJson(const RadioReading& r) {
    const nlohmann::ordered_json j = {
        {"port", portText(r)},   {"model", r.model},
        {"version", r.version},  {"channel", r.channel},
        {"id", idText(r, true)}, {"id_decimal", r.idDecimal},
        {"air_rate", r.airRate}, {"serial", SerialText(r.serialBaud, r.serialParity)},
    };
    return j.dump();
}

void printReading(const RadioReading& r, bool json) {
    const std::string serial = SerialText(r.serialBaud, r.serialParity);
    if (json) {
        std::printf("%s\n", readingJson(r).c_str());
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

namespace {

// Says how the call ended, in the language in force; false when it failed.
bool report(Session& s, const std::optional<RadioOutcome>& o) {
    if (!o) return false;
    if (o->message) s.console().message(*o->message);
    if (!o->ok()) s.explainRefusals();
    return o->ok();
}

// Finds the radio and reads it like the Read button.
std::optional<RadioOutcome> readRadio(Session& s) {
    // Given line settings are programmed first, so that probing starts from them.
    if ((s.options().baudIndex || s.options().parityIndex) && !s.openPort()) return std::nullopt;
    auto o = runRadio(s, [](RadioApi& api) { api.read(ProbePlan::whole()); });
    if (!report(s, o)) return std::nullopt;
    if (!o->reading.idDecimal) s.console().message(Msg::IdNotDecimal, IdHex(o->reading.id));
    return o;
}

// What the radio has, with the profile's fields and then the given fields changed. The
// ID is sent back as the radio sent it unless a new one is given.
RadioWriteSet changed(const RadioReading& r, const std::optional<Profile>& p,
                      const WriteFields& w) {
    RadioWriteSet v;
    v.channel = p ? p->channel : r.channel;
    v.id = r.id;
    v.airRate = p ? p->airRate : r.airRate;
    v.serialBaud = p ? p->serialBaud : r.serialBaud;
    v.serialParity = p ? p->serialParity : r.serialParity;
    if (w.channel) v.channel = static_cast<std::uint8_t>(*w.channel);
    if (w.id) v.id = ParseId(*w.id).value_or(r.id);
    if (w.airRate) v.airRate = static_cast<std::uint8_t>(*w.airRate);
    if (w.serialBaud) v.serialBaud = static_cast<std::uint8_t>(*w.serialBaud);
    if (w.serialParity) v.serialParity = static_cast<std::uint8_t>(*w.serialParity);
    return v;
}

// Writes values and reads them back (unless --no-verify), progress on stderr. Nothing
// when a stop signal came first.
std::optional<WriteResult> writeAndVerify(Session& s, const RadioWriteSet& values) {
    RadioApi& api = s.radio();
    WriteJob job(s.clock(), s.link(), api);
    std::optional<WriteResult> result;
    const Subscription progress =
        api.progress.connect([&](const RadioProgress& p) { printProgress(s, p); });
    const Subscription begun = job.readBackBegun.connect([&](bool searching) {
        if (s.console().quiet()) return;
        const Txt label = searching ? Txt::RecoveryLabel : Txt::VerifyLabel;
        std::fprintf(stderr, "%s\n", std::string(text(label, s.console().englishMode())).c_str());
    });
    const Subscription done = job.done.connect([&](const WriteResult& r) { result = r; });
    job.run(values, s.options().verify);
    s.run([&] { return result.has_value(); });
    if (!result) job.cancel();
    if (result && (result->write.failure == RadioFailure::Cancelled ||
                   (result->readBack && result->readBack->failure == RadioFailure::Cancelled)))
        return std::nullopt;
    return result;
}

// The profile of --profile, or the message naming the file and the field.
std::variant<std::optional<Profile>, std::string> givenProfile(Session& s) {
    if (s.options().profilePath.empty()) return std::optional<Profile>{};
    auto loaded = loadProfile(s.options().profilePath);
    if (auto* e = std::get_if<ProfileError>(&loaded))
        return profileErrorText(*e, s.console().englishMode());
    return std::optional<Profile>(std::get<Profile>(loaded));
}

}  // namespace

int commandRead(Session& s) {
    const auto o = readRadio(s);
    if (!o) return unfinished(s);
    printReading(o->reading, s.options().json);
    if (!s.options().saveProfilePath.empty()) {
        if (auto e = saveProfile(s.options().saveProfilePath, profileOf(o->reading))) {
            std::fprintf(stderr, "%s\n", profileErrorText(*e, s.console().englishMode()).c_str());
            return kExitFailed;
        }
    }
    return kExitOk;
}

int commandWrite(Session& s) {
    // A profile that does not load stops everything before the port is touched.
    const auto given = givenProfile(s);
    if (const auto* why = std::get_if<std::string>(&given)) {
        std::fprintf(stderr, "%s\n", why->c_str());
        return kExitFailed;
    }
    const std::optional<Profile>& profile = std::get<std::optional<Profile>>(given);
    const auto read = readRadio(s);
    if (!read) return unfinished(s);
    if (profile) {
        if (auto e = checkModel(*profile, s.options().profilePath, read->reading.model)) {
            std::fprintf(stderr, "%s\n", profileErrorText(*e, s.console().englishMode()).c_str());
            return kExitFailed;
        }
    }
    const RadioWriteSet values = changed(read->reading, profile, s.options().write);
    const auto r = writeAndVerify(s, values);
    if (!r) return unfinished(s);
    const bool english = s.console().englishMode();
    if (!r->write.ok()) {
        if (r->write.message) s.console().message(*r->write.message);
        return kExitFailed;
    }
    // The result goes to stdout, unless the JSON object is the result.
    if (s.options().json)
        s.console().message(Msg::WriteCorrect);
    else
        s.console().resultMessage(Msg::WriteCorrect);
    for (const auto& said : writeMessages(*r, english)) s.console().message(said.id, said.arg);
    if (!r->ok()) return kExitFailed;
    if (r->readBack) s.console().message(Msg::VerifyCorrect);
    // The PC line has followed the radio's new serial settings by now (or failed to,
    // with its own message).
    if (!s.link().PortHandleValid()) return kExitFailed;
    if (s.options().json) {
        RadioReading shown = r->readBack ? r->readBack->reading : r->write.reading;
        if (!r->readBack) {
            shown.channel = values.channel;
            shown.id = values.id;
            shown.idDecimal = IdIsDecimal(values.id);
            shown.airRate = values.airRate;
        }
        printReading(shown, true);
    } else {
        std::printf("serial: %s\n", SerialText(values.serialBaud, values.serialParity).c_str());
    }
    return kExitOk;
}

}  // namespace srdo

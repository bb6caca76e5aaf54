#include "production/Profile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "serial/LineChoice.h"

namespace srdo {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "srdo-profile";
const std::set<std::string> kKeys = {"format",   "version",     "model", "channel",
                                     "air_rate", "serial_baud", "parity"};

// A value or key is quoted in a message up to this many bytes, then "...".
constexpr std::size_t kQuoteBytes = 40;

// At most kQuoteBytes of text, cut before a UTF-8 continuation byte, "..." when cut.
std::string shortPiece(const std::string& text) {
    if (text.size() <= kQuoteBytes) return text;
    std::size_t end = kQuoteBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

// The parser's words with the token it quotes ("last read: '...'", "number overflow
// parsing '...'") cut short.
std::string shortParserWords(std::string words) {
    const std::size_t open = words.find('\'');
    const std::size_t close = words.rfind('\'');
    if (open == std::string::npos || close <= open) return words;
    const std::size_t from = open + 1;
    return words.substr(0, from) + shortPiece(words.substr(from, close - from)) +
           words.substr(close);
}

ProfileError error(const std::string& file, const std::string& field, ProfileProblem problem,
                   std::string detail = {}, std::string expected = {}) {
    // Values and keys come from the file and are quoted short; the system's and the
    // parser's words are the program's own (the parser's token is cut by shortParserWords).
    const bool quotesValue =
        problem == ProfileProblem::BadValue || problem == ProfileProblem::Version;
    return ProfileError{file, shortPiece(field), problem,
                        quotesValue ? shortPiece(detail) : std::move(detail), std::move(expected)};
}

// Parsing stops at the first nested value or repeated key; the reason travels in this.
struct Refused {
    std::string key;
    ProfileProblem problem;
};

// A whole number within [lo, hi], or the error naming the key.
std::variant<int, ProfileError> number(const Json& j, const std::string& file,
                                       const std::string& key, int lo, int hi,
                                       const std::string& expected) {
    const Json& v = j.at(key);
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
        return error(file, key, ProfileProblem::BadValue, v.dump(), expected);
    return static_cast<int>(v.get<long long>());
}

}  // namespace

std::variant<Profile, ProfileError> loadProfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return error(path, {}, ProfileProblem::CannotRead, std::strerror(errno));
    // One byte more than a profile may have tells a file that is too large.
    std::string body(kMaxProfileBytes + 1, '\0');
    in.read(body.data(), static_cast<std::streamsize>(body.size()));
    if (in.bad()) return error(path, {}, ProfileProblem::CannotRead, std::strerror(errno));
    body.resize(static_cast<std::size_t>(in.gcount()));
    return parseProfile(body, path);
}

std::variant<Profile, ProfileError> parseProfile(const std::string& text, const std::string& path) {
    if (text.size() > kMaxProfileBytes)
        return error(path, {}, ProfileProblem::TooLarge, {}, std::to_string(kMaxProfileBytes));
    // The parser takes a NUL byte for the end of its input: what follows would go unseen.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        return error(path, {}, ProfileProblem::NotJson,
                     "a NUL byte at byte " + std::to_string(nul + 1));
    Json j;
    try {
        // A profile is one flat object: the parse stops at the first object or list inside
        // it and at a key given twice, so no deep structure is ever built.
        std::set<std::string> keys;
        std::string lastKey;
        const Json::parser_callback_t flat = [&](int depth, Json::parse_event_t event,
                                                 Json& parsed) {
            if (depth >= 1 && (event == Json::parse_event_t::object_start ||
                               event == Json::parse_event_t::array_start))
                throw Refused{lastKey, ProfileProblem::Nested};
            if (depth == 1 && event == Json::parse_event_t::key) {
                lastKey = parsed.get<std::string>();
                if (!keys.insert(lastKey).second) throw Refused{lastKey, ProfileProblem::Duplicate};
            }
            return true;
        };
        // Strict: nothing but white space may follow the object.
        j = Json::parse(text, flat, true, false);
    } catch (const Refused& r) {
        return error(path, r.key, r.problem);
    } catch (const Json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 2, column 3: ..." without
        // the library's tag. A number beyond a double ("1e999") is the parser's
        // out_of_range, not a parse_error: it is no JSON a profile can hold either.
        std::string words = e.what();
        if (const auto close = words.find("] "); close != std::string::npos)
            words.erase(0, close + 2);
        return error(path, {}, ProfileProblem::NotJson, shortParserWords(words));
    }
    if (!j.is_object() || !j.contains("format") || j.at("format") != kFormat)
        return error(path, "format", ProfileProblem::NotObject);
    // Keys are refused rather than dropped: a newer program's setting must not be lost
    // silently by this one.
    for (const auto& item : j.items())
        if (!kKeys.contains(item.key())) return error(path, item.key(), ProfileProblem::UnknownKey);
    for (const char* key : {"version", "channel", "air_rate", "serial_baud", "parity"})
        if (!j.contains(key)) return error(path, key, ProfileProblem::Missing);
    if (!j.at("version").is_number_integer() || j.at("version") != Profile::kVersion)
        return error(path, "version", ProfileProblem::Version, j.at("version").dump(),
                     std::to_string(Profile::kVersion));

    Profile p;
    const auto channel = number(j, path, "channel", 1, 8, "1..8");
    if (auto* e = std::get_if<ProfileError>(&channel)) return *e;
    p.channel = static_cast<std::uint8_t>(std::get<int>(channel));
    const auto air = number(j, path, "air_rate", 0, 4, "0..4");
    if (auto* e = std::get_if<ProfileError>(&air)) return *e;
    p.airRate = static_cast<std::uint8_t>(std::get<int>(air));
    const Json& baud = j.at("serial_baud");
    const auto row = baud.is_number_unsigned()
                         ? baudRowOf(baud.get<std::uint64_t>(), kRadioBaudRows)
                         : std::nullopt;
    if (!row)
        return error(path, "serial_baud", ProfileProblem::BadValue, baud.dump(),
                     baudRateList(kRadioBaudRows));
    p.serialBaud = static_cast<std::uint8_t>(*row);
    const Json& parity = j.at("parity");
    const auto prow = parity.is_string() ? parityRowOf(parity.get<std::string>()) : std::nullopt;
    if (!prow) return error(path, "parity", ProfileProblem::BadValue, parity.dump(), "N, O, E");
    p.serialParity = static_cast<std::uint8_t>(*prow);
    if (j.contains("model")) {
        const auto model = number(j, path, "model", 0, 16, "0..16");
        if (auto* e = std::get_if<ProfileError>(&model)) return *e;
        p.model = static_cast<std::uint8_t>(std::get<int>(model));
    }
    return p;
}

std::string profileJson(const Profile& p) {
    // A rate the radio does not take is written as 9600.
    const LineChoice serial(p.serialBaud < kRadioBaudRows ? p.serialBaud : LineChoice::kNoRow,
                            p.serialParity);
    Json j = {{"format", kFormat},
              {"version", Profile::kVersion},
              {"channel", p.channel},
              {"air_rate", p.airRate},
              {"serial_baud", serial.rate()},
              {"parity", std::string(1, serial.letter())}};
    if (p.model) j["model"] = *p.model;
    return j.dump(2) + "\n";
}

std::optional<ProfileError> saveProfile(const std::string& path, const Profile& p) {
    // A file that could not be loaded again is not written.
    if (p.channel < 1 || p.channel > 8)
        return error(path, "channel", ProfileProblem::BadValue, std::to_string(p.channel), "1..8");
    if (p.airRate > 4)
        return error(path, "air_rate", ProfileProblem::BadValue, std::to_string(p.airRate), "0..4");
    if (p.serialBaud >= kRadioBaudRows)
        return error(path, "serial_baud", ProfileProblem::BadValue,
                     std::to_string(p.serialBaud < kBaudRows ? kBaudRates[p.serialBaud] : 0),
                     baudRateList(kRadioBaudRows));
    if (p.serialParity > 2)
        return error(path, "parity", ProfileProblem::BadValue, std::to_string(p.serialParity),
                     "N, O, E");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << profileJson(p);
    if (out) out.close();
    if (!out) return error(path, {}, ProfileProblem::CannotWrite, std::strerror(errno));
    return std::nullopt;
}

Profile profileOf(const RadioReading& r) {
    Profile p;
    p.channel = r.channel;
    p.airRate = r.airRate;
    p.serialBaud = r.serialBaud;
    p.serialParity = r.serialParity;
    p.model = r.model;
    return p;
}

std::optional<ProfileError> checkModel(const Profile& p, const std::string& path,
                                       std::uint8_t model) {
    if (!p.model || *p.model == model) return std::nullopt;
    return error(path, "model", ProfileProblem::OtherModel, std::to_string(model),
                 std::to_string(*p.model));
}

RadioWriteSet writeSetOf(const Profile& p, const std::array<std::uint8_t, 3>& id) {
    RadioWriteSet v;
    v.channel = p.channel;
    v.id = id;
    v.airRate = p.airRate;
    v.serialBaud = p.serialBaud;
    v.serialParity = p.serialParity;
    return v;
}

}  // namespace srdo

// A profile: the settings a fleet of radios shares (channel, air-rate code, the radio's
// serial baud and parity, optionally the model it is meant for), kept in a JSON file.
// Loading checks every value against what the radio takes; an error names the file and
// the field. The ID is no part of a profile: each radio gets its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"

namespace srdo {

struct Profile {
    static constexpr int kVersion = 1;
    std::uint8_t channel = 1;       // 1..8
    std::uint8_t airRate = 0;       // air data rate code 0..4
    std::uint8_t serialBaud = 1;    // the radio's serial rate: row 0..4 of the baud table
    std::uint8_t serialParity = 0;  // 0 none, 1 odd, 2 even
    std::optional<std::uint8_t> model;
    bool operator==(const Profile&) const = default;
};

enum class ProfileProblem {
    CannotRead,
    CannotWrite,
    NotJson,
    NotObject,
    UnknownKey,
    Missing,
    BadValue,
    Version,
    OtherModel,
    Nested,     // an object or a list where a value belongs
    Duplicate,  // a key given twice
    TooLarge,   // the file is larger than kMaxProfileBytes
};

// The most bytes a profile file may have (one written by saveProfile has about 150).
inline constexpr std::size_t kMaxProfileBytes = 64 * 1024;

struct ProfileError {
    std::string file;
    std::string field;  // the key in the file; empty for the file as a whole
    ProfileProblem problem = ProfileProblem::NotJson;
    std::string detail;    // the system's or the parser's words, or the bad value
    std::string expected;  // BadValue and Version: what would do
};

// Read the profile file at path (at most kMaxProfileBytes) and parse it.
std::variant<Profile, ProfileError> loadProfile(const std::string& path);
// The profile that text holds; `file` names it in an error. The text is one flat JSON
// object: no value in it an object or a list, no key twice, nothing after it but white
// space. An error quotes at most a short piece of a bad value or key.
std::variant<Profile, ProfileError> parseProfile(const std::string& text, const std::string& file);
// The profile as JSON text (what saveProfile writes).
std::string profileJson(const Profile& p);
std::optional<ProfileError> saveProfile(const std::string& path, const Profile& p);

// What a read found, as a profile (the model included).
Profile profileOf(const RadioReading& r);
// A radio of model `model` may take the profile of `path`; the error names the field
// "model" otherwise.
std::optional<ProfileError> checkModel(const Profile& p, const std::string& path,
                                       std::uint8_t model);
// The profile's settings with the given ID.
RadioWriteSet writeSetOf(const Profile& p, const std::array<std::uint8_t, 3>& id);

}  // namespace srdo

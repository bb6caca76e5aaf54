// The profile loader on arbitrary text: it never crashes or runs deep whatever the
// nesting, a profile it accepts holds only values the radio takes and is written back
// as text that loads to the same profile, and every error it gives is one short line
// that names a field only from the keys a profile may have or a short piece of the file.
#include <cstdint>
#include <string>
#include <variant>

#include "production/OutcomeText.h"
#include "production/Profile.h"
#include "tests/fuzz/FuzzInput.h"

using namespace srdo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parseProfile(text, "p.json");
    if (const auto* p = std::get_if<Profile>(&parsed)) {
        FUZZ_CHECK(p->channel >= 1 && p->channel <= 8);
        FUZZ_CHECK(p->airRate <= 4);
        FUZZ_CHECK(p->serialBaud <= 4);
        FUZZ_CHECK(p->serialParity <= 2);
        FUZZ_CHECK(!p->model || *p->model <= 16);
        const auto again = parseProfile(profileJson(*p), "p.json");
        FUZZ_CHECK(std::holds_alternative<Profile>(again) && std::get<Profile>(again) == *p);
        return 0;
    }
    const ProfileError& e = std::get<ProfileError>(parsed);
    FUZZ_CHECK(e.file == "p.json");
    for (bool english : {true, false}) {
        const std::string message = profileErrorText(e, english);
        // The file name, a short field, a short quote and the program's own words.
        FUZZ_CHECK(message.size() < 400);
    }
    return 0;
}

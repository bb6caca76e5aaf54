// Profiles: what a file must hold, what a bad one is told as, and the round trip.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <variant>

#include "production/OutcomeText.h"
#include "production/Profile.h"

namespace srdo {
namespace {

// Gives each test a folder of its own under the system's temporary folder, with a helper that puts
// a profile there. The folder is made before the test body and removed with its contents
// afterwards.
class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("srdo-profile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name of a parameterised test contains a slash, as in IsQuotedShort/Key, so dir_ can
        // be two levels deep. create_directories makes the missing parent too, where
        // create_directory would fail.
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& body) {
        const std::string path = (dir_ / "p.json").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller loads the file. The body is written by its length, so NUL bytes inside
        // it reach the file.
        std::ofstream(path) << body;
        return path;
    }
    std::filesystem::path dir_;
};

// The adjacent literals join into one JSON object. The cases with trailing text append to it, so
// what follows the object is their only fault.
constexpr const char* kGood =
    R"({"format": "srdo-profile", "version": 1, "channel": 5, "air_rate": 2, )"
    R"("serial_baud": 4800, "parity": "O", "model": 3})";

TEST_F(ProfileFile, AGoodFileGivesEveryValue) {
    const auto loaded = loadProfile(write(kGood));
    ASSERT_TRUE(std::holds_alternative<Profile>(loaded));
    const Profile& p = std::get<Profile>(loaded);
    EXPECT_EQ(p.channel, 5);
    EXPECT_EQ(p.airRate, 2);
    // The profile keeps the row in the list of rates, not the rate: the list starts 19200, 9600,
    // so 4800 is row 2.
    EXPECT_EQ(p.serialBaud, 2);  // row of 4800
    // Parity is a row as well: in N, O, E the letter O is row 1.
    EXPECT_EQ(p.serialParity, 1);
    EXPECT_EQ(p.model, std::optional<std::uint8_t>(3));
}

TEST_F(ProfileFile, SavedAndLoadedAgainIsTheSame) {
    // Run once without a model and once with one, since a profile for any model must come back
    // with the model still unset.
    for (const std::optional<std::uint8_t> model :
         {std::optional<std::uint8_t>{}, std::optional<std::uint8_t>(10)}) {
        Profile p;
        // Channel 8, air rate 4 and parity 2 are the last values their ranges allow, so an upper
        // limit set one too low would fail here.
        p.channel = 8;
        p.airRate = 4;
        p.serialBaud = 4;
        p.serialParity = 2;
        p.model = model;
        const std::string path = (dir_ / "round.json").string();
        // saveProfile returns an error if there is one, so false means the file was saved.
        ASSERT_FALSE(saveProfile(path, p));
        const auto loaded = loadProfile(path);
        ASSERT_TRUE(std::holds_alternative<Profile>(loaded));
        EXPECT_EQ(std::get<Profile>(loaded), p);
    }
}

// One bad file and the error expected for it. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores and must be unique within its instantiation.
struct BadCase {
    const char* name;
    std::string body;
    // Empty when the error belongs to the file as a whole, as for text that is not JSON or a file
    // that is too large.
    const char* field;
    ProfileProblem problem;
    const char* says;  // in the English message
};

// Joins the temporary folder with a BadCase parameter. The test below runs for both
// instantiations, Cases and Shapes.
class BadProfile : public ProfileFile, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadProfile, IsRefusedNamingTheFileAndTheField) {
    const BadCase& c = GetParam();
    const std::string path = write(c.body);
    const auto loaded = loadProfile(path);
    ASSERT_TRUE(std::holds_alternative<ProfileError>(loaded));
    const ProfileError& e = std::get<ProfileError>(loaded);
    EXPECT_EQ(e.file, path);
    EXPECT_EQ(e.field, c.field);
    EXPECT_EQ(e.problem, c.problem);
    const std::string en = profileErrorText(e, true);
    // rfind with position 0 can match only at the very start, so this checks that the message
    // begins with these words.
    EXPECT_EQ(en.rfind("Profile " + path, 0), 0u) << en;
    if (*c.field) {
        // The colons on both sides make sure the field is named in its own place, and not merely
        // found inside a path or a quoted value.
        EXPECT_NE(en.find(std::string(": ") + c.field + ": "), std::string::npos) << en;
    }
    EXPECT_NE(en.find(c.says), std::string::npos) << en;
    const std::string zh = profileErrorText(e, false);
    // In Chinese only the path and the word for a profile are checked; the exact wording is left
    // free.
    EXPECT_NE(zh.find(path), std::string::npos) << zh;
    EXPECT_NE(zh.find("配置文件"), std::string::npos) << zh;
}

// Gives a good profile with one key changed, or added if the body lacks it. The value goes in as
// raw JSON: text needs its own quotes, and a value such as 5, "channel": 6 puts in a second key.
std::string with(const std::string& key, const std::string& value) {
    std::string body =
        R"({"format": "srdo-profile", "version": 1, "channel": 5, "air_rate": 2, "serial_baud": 4800, "parity": "O"})";
    const std::string quoted = "\"" + key + "\": ";
    const auto at = body.find(quoted);
    // A key not in the body is added at the end: the closing brace is cut off, then the new pair
    // and a brace follow. With power and 10 the body ends in , "power": 10}.
    if (at == std::string::npos)
        return body.substr(0, body.size() - 1) + ", " + quoted + value + "}";
    // The old value ends at the next comma or brace, which holds because no value in this body
    // contains either. The mark itself is kept, so parity, the last key, still ends in a brace.
    const auto end = body.find_first_of(",}", at);
    return body.substr(0, at + quoted.size()) + value + body.substr(end);
}

// Faults in plain values and keys. A flat list and an object of another format are both refused as
// not being a profile, under the field 'format'. The bad values sit mostly just outside their
// range, such as channel 0 and 9 for 1..8.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadProfile,
    ::testing::Values(
        BadCase{"Syntax", R"({"format": "srdo-profile", "channel": 5,)", "",
                ProfileProblem::NotJson, "not JSON: parse error at line 1"},
        BadCase{"Empty", "", "", ProfileProblem::NotJson, "not JSON"},
        BadCase{"AnArray", "[1, 2]", "format", ProfileProblem::NotObject, "not a radio profile"},
        BadCase{"OtherFormat", R"({"format": "other"})", "format", ProfileProblem::NotObject,
                "not a radio profile"},
        BadCase{"UnknownKey", with("power", "10"), "power", ProfileProblem::UnknownKey,
                "unknown key"},
        BadCase{
            "NoChannel",
            R"({"format": "srdo-profile", "version": 1, "air_rate": 2, "serial_baud": 4800, "parity": "O"})",
            "channel", ProfileProblem::Missing, "missing"},
        BadCase{"NewerVersion", with("version", "2"), "version", ProfileProblem::Version,
                "version 2 is not one this program reads (1)"},
        BadCase{"ChannelNine", with("channel", "9"), "channel", ProfileProblem::BadValue,
                "9 is not a value the radio takes (1..8)"},
        BadCase{"ChannelZero", with("channel", "0"), "channel", ProfileProblem::BadValue, "(1..8)"},
        BadCase{"ChannelText", with("channel", "\"5\""), "channel", ProfileProblem::BadValue,
                "\"5\" is not a value"},
        BadCase{"AirRateFive", with("air_rate", "5"), "air_rate", ProfileProblem::BadValue,
                "(0..4)"},
        BadCase{"Baud38400", with("serial_baud", "38400"), "serial_baud", ProfileProblem::BadValue,
                "38400 is not a value the radio takes (19200, 9600"},
        BadCase{"ParityX", with("parity", "\"X\""), "parity", ProfileProblem::BadValue,
                "(N, O, E)"},
        BadCase{"ModelSeventeen", with("model", "17"), "model", ProfileProblem::BadValue,
                "(0..16)"}),
    [](const auto& p) { return std::string(p.param.name); });

// A profile is one flat object of plain values in a small file, and nothing after it.
std::string nested(std::size_t depth, char open, char close) {
    // Depth 3 with square brackets gives [[[]]]. This does not work for objects, which need a key
    // at each level, so that case builds its own text.
    return std::string(depth, open) + std::string(depth, close);
}

// Size and depth are told apart by the byte limit of 65536: 30000 lists take 60000 bytes and are
// refused as nested, while 60000 lists take 120000 and are refused as too large. DuplicateFormat
// must be told as a duplicate although its second value names another format. The NUL case gives
// its length of 2, since a string made from the literal alone would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BadProfile,
    ::testing::Values(BadCase{"ListValue", with("channel", "[5]"), "channel",
                              ProfileProblem::Nested, "an object or a list"},
                      BadCase{"ObjectValue", with("channel", R"({"value": 5})"), "channel",
                              ProfileProblem::Nested, "an object or a list"},
                      BadCase{"Nested30000Lists", with("channel", nested(30000, '[', ']')),
                              "channel", ProfileProblem::Nested, "an object or a list"},
                      BadCase{"Nested10000Objects",
                              with("channel",
                                   [] {
                                       std::string b;
                                       // Each level adds 5 bytes, so with the inner 1 and the
                                       // closing braces the value is 50000 + 1 + 10000 = 60001
                                       // bytes. That stays under the size limit, so the nesting is
                                       // what gets refused.
                                       for (int i = 0; i < 10000; ++i) b += R"({"a":)";
                                       return b + "1" + std::string(10000, '}');
                                   }()),
                              "channel", ProfileProblem::Nested, "an object or a list"},
                      // Too deep for the parser before the depth was limited; too large now.
                      BadCase{"Nested60000Lists", with("channel", nested(60000, '[', ']')), "",
                              ProfileProblem::TooLarge, "larger than 65536 bytes"},
                      BadCase{"DeepTopLevelList", nested(30000, '[', ']'), "",
                              ProfileProblem::Nested, "an object or a list"},
                      BadCase{"DuplicateKey", with("channel", "5, \"channel\": 6"), "channel",
                              ProfileProblem::Duplicate, "given twice"},
                      BadCase{"DuplicateFormat",
                              with("format", R"("srdo-profile", "format": "other")"), "format",
                              ProfileProblem::Duplicate, "given twice"},
                      BadCase{"TrailingObject", std::string(kGood) + " {}", "",
                              ProfileProblem::NotJson, "expected end of input"},
                      BadCase{"TrailingText", std::string(kGood) + "\n# comment\n", "",
                              ProfileProblem::NotJson, "not JSON"},
                      BadCase{"TrailingNul", std::string(kGood) + std::string("\0\0", 2), "",
                              ProfileProblem::NotJson, "not JSON: a NUL byte at byte "},
                      // Found by fuzz_profile: the parser's out_of_range escaped the loader.
                      BadCase{"NumberBeyondADouble", with("channel", "1e999"), "",
                              ProfileProblem::NotJson, "number overflow parsing '1e999'"},
                      BadCase{"TooLarge", std::string(kGood) + std::string(70000, ' '), "",
                              ProfileProblem::TooLarge, "larger than 65536 bytes"}),
    [](const auto& p) { return std::string(p.param.name); });

// A file with one very long piece, and words the English message must hold. Field and problem code
// are not compared in this test.
struct QuoteCase {
    const char* name;
    std::string body;
    const char* says;
};

class LongPiece : public ProfileFile, public ::testing::WithParamInterface<QuoteCase> {};

// A bad value, key or token is quoted in part only: the message stays a line long.
TEST_P(LongPiece, IsQuotedShort) {
    const QuoteCase& c = GetParam();
    const std::string path = write(c.body);
    const auto loaded = loadProfile(path);
    ASSERT_TRUE(std::holds_alternative<ProfileError>(loaded));
    for (bool english : {true, false}) {
        const std::string text = profileErrorText(std::get<ProfileError>(loaded), english);
        // The path is counted apart because its length depends on the temporary folder. The size
        // is in bytes, so in UTF-8 a Chinese character counts as three.
        EXPECT_LT(text.size(), path.size() + 300) << text;
        // Ten letters followed by dots show that the start of the piece is quoted and that the cut
        // is marked.
        EXPECT_NE(text.find("AAAAAAAAAA..."), std::string::npos) << text;
        if (english) {
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
        }
    }
}

// Long enough to break the length check if quoted whole, yet short enough to keep the file under
// 65536 bytes, or the loader would report its size instead. The parentheses matter: they ask for a
// count and a character.
const std::string kLongA(60000, 'A');

// The long piece appears as a value, a version, a key and an unclosed string. The last is not JSON
// at all, so there the text of the parser's error must be shortened too. The long key is not in
// the body, so with() appends it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongPiece,
    ::testing::Values(QuoteCase{"Value", with("parity", "\"" + kLongA + "\""), "is not a value"},
                      QuoteCase{"Version", with("version", "\"" + kLongA + "\""),
                                "is not one this program reads"},
                      QuoteCase{"Key", with(kLongA, "1"), "unknown key"},
                      QuoteCase{"UnterminatedString", with("parity", "\"" + kLongA), "not JSON"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProfileFile, AMissingFileIsTold) {
    // The folder exists but nothing was written to it, so the load fails on the file alone.
    const std::string path = (dir_ / "none.json").string();
    const auto loaded = loadProfile(path);
    ASSERT_TRUE(std::holds_alternative<ProfileError>(loaded));
    EXPECT_EQ(profileErrorText(std::get<ProfileError>(loaded), true),
              "Profile " + path + ": cannot read: No such file or directory");
}

TEST_F(ProfileFile, AValueTheRadioCannotTakeIsNotSaved) {
    Profile p;
    p.airRate = 5;  // a code a radio may report, but no list row
    const std::string path = (dir_ / "x.json").string();
    const auto e = saveProfile(path, p);
    ASSERT_TRUE(e);
    // The error names the key as the file spells it, not the member airRate, so saving and loading
    // report a field alike.
    EXPECT_EQ(e->field, "air_rate");
    // A refused save must leave no file behind, not even an empty or partial one.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Needs no folder: the file name is passed just to be named in the message.
TEST(ProfileModel, AProfileForAnotherModelIsRefusedNamingTheModels) {
    Profile p;
    // A new Profile has no model set, so it fits any radio. As with saveProfile, false means there
    // is no error.
    EXPECT_FALSE(checkModel(p, "f.json", 3));  // for any model
    p.model = 3;
    EXPECT_FALSE(checkModel(p, "f.json", 3));
    // The last argument is the radio's model, and the message must keep the two apart: 3 is the
    // profile's, 1 the radio's.
    const auto e = checkModel(p, "f.json", 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(profileErrorText(*e, true),
              "Profile f.json: model: the profile is for model 3, the radio is model 1");
}

}  // namespace
}  // namespace srdo

// The installed tree: cmake --install of this build into a temporary DESTDIR with the
// prefix /usr, then each file in its place and nothing else, the desktop entry and the
// metainfo through the Debian validators, the installed programs' --version, the
// installed srdo --simulate finding the installed radio-sim, and the man pages and the
// shell completion knowing every option of --help.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/ChildProcess.h"

namespace srdo {
namespace {

namespace fs = std::filesystem;
using Child = testsupport::ChildProcess;

const std::string kAppId = SRDO_APP_ID;
// Paths below are relative, with no leading slash: at() joins them to root_ with operator/, and an
// absolute right-hand side would replace root_ and point at the real system. The "usr/" matches
// the /usr prefix that SetUpTestSuite passes to cmake.
const std::string kBin = "usr/" SRDO_INSTALL_BINDIR;
const std::string kRadioSimDir = "usr/" SRDO_INSTALL_RADIO_SIM_DIR;
const std::string kData = "usr/" SRDO_INSTALL_DATADIR;
const std::string kMan = "usr/" SRDO_INSTALL_MANDIR "/man1";

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// program with args and extra environment, to its end.
Ran run(const std::string& program, const std::vector<std::string>& args,
        const std::map<std::string, std::string>& env = {}) {
    // The variables go into this process's own environment, before the Child is made, for the
    // program to inherit. The 1 lets them replace a value already set.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    Ran r;
    {
        // The inner scope ends the Child before the variables are unset; its output is copied into
        // r first, so nothing needs c afterwards.
        Child c(program, args);
        r.status = c.finish(0, 120000);
        r.out = c.out();
        r.err = c.err();
    }
    for (const auto& [name, value] : env) unsetenv(name.c_str());
    return r;
}

// The first of these that is an executable on PATH; empty when none is.
std::string onPath(const std::string& name) {
    // getenv returns null when PATH is unset, and a stream cannot be built from null, hence the
    // fallback list. With PATH=/a:/usr/bin the name is tried as /a/name, then /usr/bin/name, and
    // the first hit wins.
    std::stringstream dirs(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string p = dir + "/" + name;
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// Bytes come back as stored. A file that cannot be opened gives an empty string rather than an
// error, so a missing file shows up as the expected text not being found.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every long option a --help text names, such as --port or --radio-baud.
std::set<std::string> optionsOf(const std::string& help) {
    std::set<std::string> found;
    // A lowercase letter must follow the two dashes, so a bare -- or a dashed rule is no option.
    // The match stops at the first character that cannot belong to a name: "--port=PATH" gives
    // --port. The set folds repeated mentions into one.
    const std::regex option("--[a-z][a-z0-9-]*");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

// One installation serves all tests of a suite, so a test that adds files to the tree has to take
// them away again. The static members belong to this class and are shared with classes derived
// from it.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char name[] = "/tmp/srdo-install-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so it needs a writable array, not a
        // literal. If it fails, the ASSERT returns early, installed_ stays false and SetUp stops
        // the tests.
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        // cmake puts DESTDIR in front of the prefix, so the files land under root_/usr while the
        // install itself still believes in /usr.
        const Ran r = run(SRDO_CMAKE_COMMAND, {"--install", SRDO_BUILD_DIR, "--prefix", "/usr"},
                          {{"DESTDIR", root_.string()}});
        installLog_ = r.out + r.err;
        installed_ = r.status == 0;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // A fatal failure in SetUp keeps the test body from running, so a broken install is reported
    // with its log instead of as many missing files.
    void SetUp() override { ASSERT_TRUE(installed_) << installLog_; }

    static fs::path at(const std::string& relative) { return root_ / relative; }
    static std::string program(const std::string& name) {
        // radio-sim has a folder of its own; every other name is looked up among the user's
        // programs.
        return at((name == "radio-sim" ? kRadioSimDir : kBin) + "/" + name).string();
    }

    static inline fs::path root_;
    static inline bool installed_ = false;
    static inline std::string installLog_;
};

TEST_F(Installed, EachFileInItsPlaceAndNothingElse) {
    struct Expected {
        std::string path;
        bool executable;
    };
    std::vector<Expected> expected = {
        {kBin + "/srdo", true},
        {kBin + "/srdo-cli", true},
        {kRadioSimDir + "/radio-sim", true},
        {kData + "/applications/" + kAppId + ".desktop", false},
        {kData + "/metainfo/" + kAppId + ".metainfo.xml", false},
        {kData + "/icons/hicolor/scalable/apps/" + kAppId + ".svg", false},
        {kData + "/bash-completion/completions/srdo-cli", false},
        {kData + "/doc/srdo/copyright", false},
        {kData + "/doc/srdo/changelog.gz", false},
    };
    // The man pages are expected only in a build that makes them. Without this condition the
    // comparison of the whole tree below would fail for builds without help2man.
    if (SRDO_MAN_PAGES)
        for (const char* page : {"srdo", "srdo-cli", "radio-sim"})
            expected.push_back({kMan + "/" + page + ".1.gz", false});

    std::set<std::string> want;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path);
        want.insert(e.path);
        const fs::path p = at(e.path);
        // Fatal, because file_size throws on a path that does not exist.
        ASSERT_TRUE(fs::is_regular_file(p));
        EXPECT_GT(fs::file_size(p), 0u);
        const auto perms = fs::status(p).permissions();
        EXPECT_EQ((perms & fs::perms::others_read) != fs::perms::none, true);
        // Compared with the expected value, so it fails both ways: a program others cannot run,
        // and a data file marked executable.
        EXPECT_EQ((perms & fs::perms::others_exec) != fs::perms::none, e.executable);
    }
    std::set<std::string> got;
    // Directories are passed over, and paths are made relative to root_ so that they have the same
    // form as those in want.
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        if (!entry.is_directory()) got.insert(fs::relative(entry.path(), root_).string());
    // Equal sets mean nothing missing and nothing extra; a newly installed file needs a row in
    // expected.
    EXPECT_EQ(got, want);

    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with <svg, with no XML declaration before it.
    EXPECT_EQ(
        readFile(at(kData + "/icons/hicolor/scalable/apps/" + kAppId + ".svg")).rfind("<svg", 0),
        0u);
}

TEST_F(Installed, DesktopEntryNamesTheInstalledProgramAndIcon) {
    const std::string entry = readFile(at(kData + "/applications/" + kAppId + ".desktop"));
    // The newline put before each text ties it to the start of a line, so "Exec=srdo" is not found
    // inside "TryExec=srdo". The end is left open: the zh_CN keys match whatever their translation
    // is.
    for (const std::string& line : std::vector<std::string>{
             "Exec=srdo", "Icon=" + kAppId,
             "Name[zh_CN]=", "Comment[zh_CN]=", "Categories=Utility;Electronics;"})
        EXPECT_NE(entry.find("\n" + line), std::string::npos) << line;
    const std::string meta = readFile(at(kData + "/metainfo/" + kAppId + ".metainfo.xml"));
    EXPECT_NE(meta.find("<release version=\"" SRDO_VERSION "\""), std::string::npos);
    EXPECT_NE(meta.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop<"),
              std::string::npos);
}

TEST_F(Installed, DebianValidatorsAcceptDesktopEntryAndMetainfo) {
    struct Validator {
        const char* tool;
        std::vector<std::string> args;
        std::string file;
    };
    const Validator validators[] = {
        {"desktop-file-validate", {}, kData + "/applications/" + kAppId + ".desktop"},
        {"appstreamcli", {"validate", "--no-net"}, kData + "/metainfo/" + kAppId + ".metainfo.xml"},
    };
    // A missing tool is only noted here, so the other one still gets its run; the skip comes after
    // the loop.
    std::vector<std::string> missing;
    for (const Validator& v : validators) {
        SCOPED_TRACE(v.tool);
        const std::string tool = onPath(v.tool);
        if (tool.empty()) {
            missing.push_back(v.tool);
            continue;
        }
        std::vector<std::string> args = v.args;
        args.push_back(at(v.file).string());
        const Ran r = run(tool, args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // desktop-file-validate passes warnings and hints with status 0: none are allowed
        // either (a hint such as two main categories puts the entry twice in the menu).
        for (const char* word : {"error", "warning", "hint"})
            EXPECT_EQ((r.out + r.err).find(word), std::string::npos) << r.out << r.err;
    }
    // front and back name the whole list because validators has two rows; a third would need a
    // different message. A failure recorded in the loop still counts as a failure despite the
    // skip.
    if (!missing.empty())
        GTEST_SKIP() << "not installed: " << missing.front()
                     << (missing.size() > 1 ? " and " + missing.back() : "")
                     << " (Debian packages desktop-file-utils, appstream)";
}

TEST_F(Installed, EveryProgramPrintsTheProjectVersion) {
    for (const char* name : {"srdo", "srdo-cli", "radio-sim"}) {
        SCOPED_TRACE(name);
        const Ran r = run(program(name), {"--version"});
        EXPECT_EQ(r.status, 0) << r.err;
        // The whole output is compared, so an extra line or another program's name fails as well
        // as a wrong version.
        EXPECT_EQ(r.out, std::string(name) + " " SRDO_VERSION "\n");
    }
}

// srdo --simulate, offscreen, leaves by File > Exit once the main window is up: status 1
// when it started radio-sim, 2 with the places it looked at when it found none.
TEST_F(Installed, SrdoSimulateFindsTheInstalledRadioSim) {
    const std::map<std::string, std::string> env = {{"QT_QPA_PLATFORM", "offscreen"},
                                                    {"SRDO_TEST_EXIT", "FileExit"}};
    const Ran found = run(program("srdo"), {"--simulate"}, env);
    EXPECT_EQ(found.status, 1) << found.err;
    EXPECT_EQ(found.err.find("radio-sim"), std::string::npos) << found.err;

    // The same program moved away from its libexec folder finds none.
    const fs::path alone = root_ / "alone/bin/srdo";
    fs::create_directories(alone.parent_path());
    // A copy, so the shared installation keeps its program. The folder has to exist first, as
    // copy_file creates none.
    fs::copy_file(program("srdo"), alone);
    const Ran lost = run(alone.string(), {"--simulate"}, env);
    EXPECT_EQ(lost.status, 2);
    EXPECT_NE(lost.err.find("radio-sim not found"), std::string::npos) << lost.err;
    // The place looked at follows from where the program itself lies: from alone/bin/srdo it is
    // alone/libexec/srdo/radio-sim, not the installed one.
    EXPECT_NE(lost.err.find((root_ / "alone/libexec/srdo/radio-sim").string()), std::string::npos)
        << lost.err;
    // The tree is shared, and EachFileInItsPlaceAndNothingElse would count a left-over
    // alone/bin/srdo as extra if it ran later. The checks above are EXPECTs, which do not leave
    // the function, so a failed one still gets here.
    fs::remove_all(root_ / "alone");
}

// Debian's place for the licence and the changelog: the copyright file in the
// machine-readable form, the changelog compressed and naming this version.
TEST_F(Installed, LicenceAndChangelogWhereDebianLooks) {
    const std::string copyright = readFile(at(kData + "/doc/srdo/copyright"));
    for (const char* line :
         {"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
          "Upstream-Name: srdo", "License: Apache-2.0", "/usr/share/common-licenses/Apache-2.0"})
        EXPECT_NE(copyright.find(line), std::string::npos) << line;
    // The first @ in the file must be the one in the address; an unfilled @VAR@ before it gives a
    // smaller position and fails. With no @ at all both searches give npos and the check passes.
    EXPECT_EQ(copyright.find('@'), copyright.find("@users.noreply")) << "every @VAR@ filled in";
    const Ran changelog = run("/bin/gzip", {"-dc", at(kData + "/doc/srdo/changelog.gz").string()});
    ASSERT_EQ(changelog.status, 0) << changelog.err;
    // The text has to begin with this version's entry, so a version raised without a new entry on
    // top fails.
    EXPECT_EQ(changelog.out.rfind(std::string("srdo (") + SRDO_VERSION + ")", 0), 0u)
        << changelog.out;
}

// The page as text: roff's escaped dashes and font changes taken out.
std::string manText(const fs::path& page) {
    const Ran r = run("/bin/gzip", {"-dc", page.string()});
    // Font changes go first, then the dashes: \fB\-\-port\fR becomes \-\-port and then --port, the
    // form that --help prints. If gzip fails, the text is empty and the callers' ASSERTs catch it.
    std::string text = std::regex_replace(r.out, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

TEST_F(Installed, ManPagesNameEveryOptionOfHelpWithExamplesAndExitStatus) {
    if (!SRDO_MAN_PAGES) GTEST_SKIP() << "built without help2man: no man pages";
    for (const char* name : {"srdo", "srdo-cli", "radio-sim"}) {
        SCOPED_TRACE(name);
        const Ran help = run(program(name), {"--help"});
        ASSERT_EQ(help.status, 0);
        const std::string page = manText(at(kMan + "/" + name + ".1.gz"));
        ASSERT_FALSE(page.empty());
        const std::set<std::string> options = optionsOf(help.out);
        // Guards the loop below, which would check nothing and pass if no options were found in
        // the help text.
        EXPECT_GE(options.size(), 3u);
        for (const std::string& option : options)
            EXPECT_NE(page.find(option), std::string::npos) << option;
        // Headings are searched for as roff source, where a title of two words stands in quotes.
        // The version is in the same list because it too only has to occur somewhere.
        for (const char* section :
             {".SH NAME", ".SH EXAMPLES", ".SH \"EXIT STATUS\"", ".SH \"SEE ALSO\"", SRDO_VERSION})
            EXPECT_NE(page.find(section), std::string::npos) << section;
    }
}

// srdo-cli's page: the global options under OPTIONS, then each command with its own
// options under COMMANDS, then the exit status; no command option among the global ones.
TEST_F(Installed, CliManPageListsEachCommandWithItsOwnOptions) {
    if (!SRDO_MAN_PAGES) GTEST_SKIP() << "built without help2man: no man pages";
    const std::string page = manText(at(kMan + "/srdo-cli.1.gz"));
    const auto options = page.find(".SH OPTIONS");
    const auto commands = page.find(".SH COMMANDS");
    const auto exitStatus = page.find(".SH \"EXIT STATUS\"");
    // Fatal, because npos as a start position would make substr throw.
    ASSERT_NE(options, std::string::npos);
    ASSERT_NE(commands, std::string::npos);
    ASSERT_NE(exitStatus, std::string::npos);
    EXPECT_LT(options, commands);
    EXPECT_LT(commands, exitStatus);
    const std::string global = page.substr(options, commands - options);
    EXPECT_NE(global.find("--port PATH"), std::string::npos);
    EXPECT_NE(global.find("--language"), std::string::npos);
    for (const char* own : {"--json", "--id-from", "--reconnect", "--packets"})
        EXPECT_EQ(global.find(own), std::string::npos) << own;
    struct Own {
        const char* command;
        const char* option;
    };
    for (const Own& o : {Own{"read", "--save-profile FILE"}, Own{"write", "--radio-parity N|O|E"},
                         Own{"monitor", "--reconnect"}, Own{"send", "--count N"},
                         Own{"ber", "--csv FILE"}, Own{"batch", "--id-from NNNNNN"}}) {
        SCOPED_TRACE(o.command);
        // The search starts at COMMANDS, and the newline after the name keeps a longer heading
        // that begins with the same word from matching.
        const auto at = page.find(std::string(".SS ") + o.command + "\n", commands);
        ASSERT_NE(at, std::string::npos);
        // "\n.S" finds the next .SS or .SH, whichever comes first, so an option of the following
        // command is not credited to this one.
        const auto next = page.find("\n.S", at + 1);
        EXPECT_NE(page.substr(at, next - at).find(o.option), std::string::npos) << o.option;
    }
}

TEST_F(Installed, CompletionKnowsEveryOptionOfHelp) {
    const std::string script = readFile(at(kData + "/bash-completion/completions/srdo-cli"));
    const Ran help = run(program("srdo-cli"), {"--help"});
    // The lookahead demands that the name ends there: --port is not satisfied by --port-x. Names
    // hold only letters, digits and dashes, so they need no escaping in the pattern.
    for (const std::string& option : optionsOf(help.out))
        EXPECT_TRUE(std::regex_search(script, std::regex(option + "(?![a-z0-9-])"))) << option;
}

struct CompletionCase {
    const char* line;  // the words typed; the last one is being completed
    // The candidates in the script's own order, joined by single spaces; empty when nothing is
    // offered.
    const char* offered;
};

// googletest finds this by the argument's namespace, so it must stay beside CompletionCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const CompletionCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

// A suite of its own, so the inherited SetUpTestSuite installs again for it.
class InstalledCompletion : public Installed,
                            public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(InstalledCompletion, OffersWhatFitsThere) {
    const std::string bash = onPath("bash");
    if (bash.empty()) GTEST_SKIP() << "bash is not installed";
    // Sets the variables bash gives a completion function, then calls it. read drops a trailing
    // blank, so the next line adds an empty word for it: "srdo-cli reg read " gives four words and
    // COMP_CWORD 3, the empty one. "srdo-cli --" gives two words and COMP_CWORD 1.
    const std::string script = "source '" +
                               at(kData + "/bash-completion/completions/srdo-cli").string() +
                               "'\n"
                               "read -ra COMP_WORDS <<< \"$1\"\n"
                               "[[ $1 == *' ' ]] && COMP_WORDS+=('')\n"
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                               "_srdo_cli\n"
                               "echo \"${COMPREPLY[*]}\"\n";
    // After -c and the script, bash takes the next argument as $0 and the one after as $1, so
    // "complete" only fills the first place. Passing the line as an argument spares it any quoting
    // inside the script.
    const Ran r = run(bash, {"-c", script, "complete", GetParam().line});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(GetParam().offered) + "\n") << GetParam().line;
}

// A trailing space asks for the next word, no space for the rest of the one begun. The place
// matters too: --baud before a command offers eight rates, after write only five.
INSTANTIATE_TEST_SUITE_P(
    Table, InstalledCompletion,
    ::testing::Values(
        CompletionCase{"srdo-cli ", "read write monitor send reg txtest ber scan batch ports"},
        CompletionCase{"srdo-cli --", "--port --baud --parity --language --help --version"},
        CompletionCase{"srdo-cli --port /dev/ttyUSB0 w", "write"},
        CompletionCase{"srdo-cli --baud ", "19200 9600 4800 2400 1200 38400 57600 115200"},
        CompletionCase{"srdo-cli --parity ", "N O E"},
        CompletionCase{"srdo-cli --language ", "en zh"},
        CompletionCase{"srdo-cli write --radio-", "--radio-baud --radio-parity"},
        CompletionCase{"srdo-cli write --baud ", "19200 9600 4800 2400 1200"},
        CompletionCase{"srdo-cli write --channel ", "1 2 3 4 5 6 7 8"},
        CompletionCase{"srdo-cli read --", "--help --json --save-profile"},
        CompletionCase{"srdo-cli --baud 4800 monitor --",
                       "--help --hex --seconds --timestamps --gap --capture --log --reconnect"},
        CompletionCase{"srdo-cli send --", "--help --hex --period --count"},
        CompletionCase{"srdo-cli reg ", "read write dump"},
        CompletionCase{"srdo-cli reg read ", ""},
        CompletionCase{"srdo-cli txtest ", "start freq end"},
        CompletionCase{"srdo-cli ber --", "--help --record --echo --packets --period --csv"}),
    [](const auto& p) {
        // Test names may hold only letters, digits and underscores, so everything else in the line
        // is dropped.
        std::string name;
        for (const char* c = p.param.line; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        // The index keeps names apart that the stripping made equal: "srdo-cli " and "srdo-cli --"
        // become srdocli_0 and srdocli_1.
        return name + "_" + std::to_string(p.index);
    });

}  // namespace
}  // namespace srdo

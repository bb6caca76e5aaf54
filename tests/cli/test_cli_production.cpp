// Profiles, the read-back after a write, scan and batch, against radio-sim on ptys.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "CliChild.h"
#include "production/BatchReport.h"

namespace srdo {
namespace {

using namespace clitest;

// A folder of its own for each test's files.
class CliFiles : public ::testing::Test {
protected:
    // Builds the folder's name from the process ID, suite and test, so tests running side by side
    // in several processes don't share files.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            std::filesystem::temp_directory_path() / ("srdo-cli-" + std::to_string(getpid()) + "-" +
                                                      info->test_suite_name() + "-" + info->name());
        // A crashed earlier run with the same process ID may have left its files; a stale report
        // would shift the IDs a batch hands out.
        std::filesystem::remove_all(dir_);
        // The plural form is needed: a parameterized test has slashes in its suite and test names,
        // as in Cases/CliBadReport, which turn into nested folders.
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    // The stream is a temporary, closed at the end of the statement, so the body is in the file
    // before the path is handed to a child process.
    std::string write(const std::string& name, const std::string& body) const {
        std::ofstream(file(name)) << body;
        return file(name);
    }
    // A file that can't be opened gives an empty string, not an error, so callers find out through
    // their own checks on the content.
    static std::string contents(const std::string& path) {
        std::ifstream in(path);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_;
};

// The port goes in front because --port is a global option and has to precede the command word.
CliRun on(const std::string& device, std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", device});
    return runCli(args);
}

// Passes no --baud, even where a test has just moved the radio to 2400-O-1, so it also relies on
// read finding the radio's settings. On failure it records the error and returns an empty object;
// a caller's at() then throws and ends that test.
nlohmann::json readJson(const std::string& device) {
    const CliRun r = on(device, {"read", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? nlohmann::json::parse(r.out) : nlohmann::json::object();
}

// Each value differs from what a plain RadioSim starts with (channel 1, air rate 1, 9600-N-1), so
// a write that did nothing can't pass for a good one. It has no model key, so it is not tied to
// one model.
constexpr const char* kFleet =
    R"({"format": "srdo-profile", "version": 1, "channel": 5, "air_rate": 2, "serial_baud": 4800, "parity": "O"})";

using CliProfile = CliFiles;

TEST_F(CliProfile, SavedFromOneRadioAndWrittenToAnother) {
    // Settings away from the simulator's defaults, so the saved profile must come from the radio
    // and not from default values.
    RadioSim a({"--channel", "6", "--air-rate", "3", "--baud", "2400", "--parity", "O", "--id",
                "111111", "--model", "2"});
    // The same model as the first radio: the saved profile records model 2, and a radio of another
    // model would be refused.
    RadioSim b({"--id", "222222", "--model", "2"});
    const CliRun saved = on(a.device(), {"read", "--save-profile", file("a.json")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const nlohmann::json p = nlohmann::json::parse(contents(file("a.json")));
    EXPECT_EQ(p.at("format"), "srdo-profile");
    EXPECT_EQ(p.at("version"), 1);
    EXPECT_EQ(p.at("channel"), 6);
    EXPECT_EQ(p.at("air_rate"), 3);
    // The file holds the rate itself and the parity letter, not the row numbers the command line
    // options use inside.
    EXPECT_EQ(p.at("serial_baud"), 2400);
    EXPECT_EQ(p.at("parity"), "O");
    EXPECT_EQ(p.at("model"), 2);

    const CliRun w = on(b.device(), {"write", "--profile", file("a.json")});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.err.find("Verify correct!"), std::string::npos) << w.err;
    const nlohmann::json after = readJson(b.device());
    EXPECT_EQ(after.at("channel"), 6);
    EXPECT_EQ(after.at("air_rate"), 3);
    EXPECT_EQ(after.at("serial"), "2400-O-1");
    EXPECT_EQ(after.at("id"), "222222");  // a profile carries no ID
}

TEST_F(CliProfile, FieldsOnTheCommandLineOverrideTheProfile) {
    RadioSim sim({});
    // Channel is in both places, 5 in the profile and 7 on the line, and 7 has to win. The ID can
    // come only from the line.
    const CliRun w = on(sim.device(), {"write", "--profile", write("f.json", kFleet), "--channel",
                                       "7", "--id", "000042"});
    ASSERT_EQ(w.status, 0) << w.err;
    const nlohmann::json after = readJson(sim.device());
    EXPECT_EQ(after.at("channel"), 7);
    EXPECT_EQ(after.at("id"), "000042");
    // Air rate and serial settings were not on the line, so they must still come from the profile:
    // overriding one field doesn't drop the others.
    EXPECT_EQ(after.at("air_rate"), 2);
    EXPECT_EQ(after.at("serial"), "4800-O-1");
}

// The body is written to a file as it stands. The message is searched for, not compared whole, so
// a case can stop before wording that may vary, such as the rest of a JSON parse error.
struct BadProfileCase {
    const char* name;
    const char* body;
    const char* says;  // after "Profile FILE"
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one CliFiles already has.
class CliBadProfile : public CliFiles, public ::testing::WithParamInterface<BadProfileCase> {};

// A profile that does not load stops the write before the port is touched.
TEST_P(CliBadProfile, IsNamedAndNothingIsSent) {
    const BadProfileCase& c = GetParam();
    // A bare pty with no radio behind it: whatever srdo-cli sent would be waiting on the test's
    // side.
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const std::string path = write("bad.json", c.body);
    const CliRun w = on(pty.path(), {"write", "--profile", path});
    EXPECT_EQ(w.status, 1);
    EXPECT_NE(w.err.find("Profile " + path + c.says), std::string::npos) << w.err;
    EXPECT_TRUE(pty.read(1, 200).empty());
}

// 57600 is a rate the PC's --baud accepts, but not one of the five the radio takes, so the profile
// is checked against the radio's list. The unknown key case is complete otherwise, which leaves
// the extra key as its only fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadProfile,
    ::testing::Values(
        BadProfileCase{"Syntax", R"({"format": "srdo-profile", "channel": )",
                       ": not JSON: parse error at line 1"},
        BadProfileCase{
            "ChannelOutOfRange",
            R"({"format": "srdo-profile", "version": 1, "channel": 12, "air_rate": 2, "serial_baud": 4800, "parity": "O"})",
            ": channel: 12 is not a value the radio takes (1..8)"},
        BadProfileCase{
            "BaudOutOfRange",
            R"({"format": "srdo-profile", "version": 1, "channel": 1, "air_rate": 2, "serial_baud": 57600, "parity": "O"})",
            ": serial_baud: 57600 is not a value the radio takes"},
        BadProfileCase{
            "UnknownKey",
            R"({"format": "srdo-profile", "version": 1, "channel": 1, "air_rate": 2, "serial_baud": 4800, "parity": "O", "power": 3})",
            ": power: unknown key"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CliProfile, AProfileForAnotherModelWritesNothing) {
    // Channel 3 is neither the default 1 nor the profile's 5, so finding it afterwards shows the
    // radio was left as it was.
    RadioSim sim({"--model", "1", "--channel", "3"});
    const std::string path = write(
        "m3.json",
        R"({"format": "srdo-profile", "version": 1, "channel": 5, "air_rate": 2, "serial_baud": 4800, "parity": "O", "model": 3})");
    const CliRun w = on(sim.device(), {"write", "--profile", path});
    EXPECT_EQ(w.status, 1);
    EXPECT_NE(
        w.err.find("Profile " + path + ": model: the profile is for model 3, the radio is model 1"),
        std::string::npos)
        << w.err;
    // The model is known only after asking the radio, so unlike a profile that doesn't load, this
    // one is refused with the port already in use; the write itself must not have begun.
    EXPECT_EQ(w.err.find("Write: "), std::string::npos) << w.err;
    const nlohmann::json after = readJson(sim.device());
    EXPECT_EQ(after.at("channel"), 3);
    EXPECT_EQ(after.at("serial"), "9600-N-1");
}

TEST(CliVerify, ARadioThatAcknowledgesWithoutApplyingIsNamedFieldByField) {
    // This fault makes the radio confirm a write and keep its old values, so only reading back can
    // tell. The ID it keeps is the simulator's default, 123456.
    RadioSim sim({"--fault", "ignore-writes", "--channel", "3"});
    const CliRun w = on(sim.device(), {"write", "--channel", "4", "--id", "000042"});
    EXPECT_EQ(w.status, 1);
    EXPECT_NE(w.err.find("Verify failed: channel: written 4, read back 3; ID: written 000042, "
                         "read back 123456"),
              std::string::npos)
        << w.err;
    // The write itself was acknowledged.
    EXPECT_NE(w.out.find("Write correct!"), std::string::npos) << w.out;
    // Without the read-back the same write passes.
    const CliRun quick = on(sim.device(), {"write", "--channel", "4", "--no-verify"});
    EXPECT_EQ(quick.status, 0) << quick.err;
    EXPECT_EQ(quick.err.find("Verify"), std::string::npos) << quick.err;
}

TEST(CliVerify, ARadioThatKeptItsSerialSettingsIsFoundWhereItIs) {
    RadioSim sim({"--fault", "ignore-writes"});
    // A write of new serial settings means the radio should next answer at 2400-O-1. This one
    // stays at 9600-N-1, so a read-back that tried only the new settings would find silence
    // instead of naming the mismatch.
    const CliRun w = on(sim.device(), {"write", "--radio-baud", "2400", "--radio-parity", "O"});
    EXPECT_EQ(w.status, 1);
    EXPECT_NE(w.err.find("The radio answers at COM1 " + sim.device() +
                         " 9600-N-1, not at the serial settings written"),
              std::string::npos)
        << w.err;
    EXPECT_NE(w.err.find("serial: written 2400-O-1, read back 9600-N-1"), std::string::npos)
        << w.err;
}

TEST(CliScan, FindsEveryRadioAtItsSettingsAndSkipsAnEmptyPort) {
    RadioSim a({"--id", "111111", "--channel", "2"});
    // Placed second on purpose: COM2 is missing from the output, yet the next radio is still COM3,
    // so the names follow the position on the command line and not the count of radios found.
    PtyPair empty;
    RadioSim b({"--id", "222222", "--baud", "1200", "--parity", "O"});
    RadioSim c({"--id", "333333", "--baud", "19200", "--model", "10"});
    const std::vector<std::string> ports{"--port", a.device(), "--port", empty.path(),
                                         "--port", b.device(), "--port", c.device()};
    std::vector<std::string> args = ports;
    args.push_back("scan");
    const CliRun r = runCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, which also fixes the order of the lines to the order of the
    // ports. The three radios use three different serial settings and the scan is told none of
    // them.
    EXPECT_EQ(r.out, "COM1 " + a.device() +
                         " serial=9600-N-1 model=1 version=RE_ZED1.2 channel=2 id=111111 "
                         "air_rate=1\n"
                         "COM3 " +
                         b.device() +
                         " serial=1200-O-1 model=1 version=RE_ZED1.2 channel=1 id=222222 "
                         "air_rate=1\n"
                         "COM4 " +
                         c.device() +
                         " serial=19200-N-1 model=10 version=RE_ZED1.2 channel=1 id=333333 "
                         "air_rate=1\n");
    // --json: one object a radio, with the keys of read --json.
    args.push_back("--json");
    const CliRun j = runCli(args);
    ASSERT_EQ(j.status, 0) << j.err;
    std::istringstream lines(j.out);
    std::vector<nlohmann::json> objs;
    // Each line must be a JSON object by itself; parse throws on anything else, which fails the
    // test.
    for (std::string line; std::getline(lines, line);) objs.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objs.size(), 3u);
    const nlohmann::json one = readJson(a.device());
    for (const auto& [key, value] : one.items()) EXPECT_TRUE(objs[0].contains(key)) << key;
    // With every key of read --json present and the sizes equal, the two key sets are the same;
    // either check alone would let an extra or a missing key through.
    EXPECT_EQ(objs[0].size(), one.size());
    EXPECT_EQ(objs[1].at("serial"), "1200-O-1");
    EXPECT_EQ(objs[2].at("model"), 10);
}

TEST(CliScan, NoRadioAnywhereIsStatus1) {
    PtyPair one;
    PtyPair two;
    const CliRun r = runCli({"--port", one.path(), "--port", two.path(), "scan"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No radio found"), std::string::npos) << r.err;
}

// Every line of the report, without the header, as fields.
std::vector<std::map<std::string, std::string>> reportLines(const std::string& text) {
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    // Checked in full because the values below are matched to names by position: a moved column
    // would otherwise show up as odd values in unrelated tests.
    EXPECT_EQ(line,
              "time,port,device,model,version,old_id,new_id,channel,air_rate,serial,result,state");
    const std::vector<std::string> keys{"time",     "port",   "device", "model",
                                        "version",  "old_id", "new_id", "channel",
                                        "air_rate", "serial", "result", "state"};
    while (std::getline(in, line)) {
        const auto fields = csvFields(line);
        EXPECT_TRUE(fields && fields->size() == keys.size()) << line;
        // The failure is recorded above; skipping the row keeps the loop below from indexing past
        // the end of a short one.
        if (!fields || fields->size() != keys.size()) continue;
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < keys.size(); ++i) row[keys[i]] = (*fields)[i];
        rows.push_back(row);
    }
    return rows;
}

// The report's outcome lines (one a radio); each ID handed out was reserved before.
std::vector<std::map<std::string, std::string>> reportRows(const std::string& text) {
    std::vector<std::map<std::string, std::string>> rows;
    std::set<std::string> reserved;
    for (const auto& row : reportLines(text)) {
        // A radio that gets an ID leaves two lines, first the reservation and later the outcome.
        // Reservations are gathered here and left out of the result, so callers count radios, not
        // lines.
        if (row.at("state") == "reserved") {
            // The set covers the whole report, earlier runs included, so an ID reserved again
            // after a restart is caught as well.
            EXPECT_TRUE(reserved.insert(row.at("new_id")).second) << "reserved twice";
            continue;
        }
        // A radio that was refused has no new ID and needs no reservation. The lines are read in
        // file order, so a reservation standing after its outcome would not count.
        if (!row.at("new_id").empty()) {
            EXPECT_EQ(reserved.count(row.at("new_id")), 1u) << row.at("new_id") << " unreserved";
        }
        rows.push_back(row);
    }
    return rows;
}

using CliBatch = CliFiles;

// Ports come first because they are global options; their order decides which radio is COM1, COM2
// and so on. The batch's own options follow the command word.
std::vector<std::string> batchArgs(const std::vector<const RadioSim*>& sims,
                                   std::vector<std::string> tail) {
    std::vector<std::string> args;
    for (const RadioSim* s : sims) args.insert(args.end(), {"--port", s->device()});
    args.push_back("batch");
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
}

TEST_F(CliBatch, ThreeRadiosThenARestartContinuesTheSequence) {
    const std::string profile = write("fleet.json", kFleet);
    const std::string report = file("report.csv");
    std::set<std::string> given;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<RadioSim>> sims;
        // Fresh radios with their old IDs in each round; only the report lives on between rounds.
        for (const char* id : {"900001", "900002", "900003"})
            sims.push_back(std::make_unique<RadioSim>(std::vector<std::string>{"--id", id}));
        // Both rounds pass the same --id-from 000100, so the second can reach 000103 only by
        // reading the report of the first.
        const CliRun r = runCli(batchArgs(
            {sims[0].get(), sims[1].get(), sims[2].get()},
            {"--profile", profile, "--id-from", "000100", "--count", "3", "--report", report}));
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = reportRows(contents(report));
        // The report grows: 3 outcomes after the first round, 6 after the second.
        ASSERT_EQ(rows.size(), 3u * (round + 1));
        std::set<std::string> now;
        // Starts at this round's own rows, 0 to 2 and then 3 to 5. The new IDs go into a set
        // because three radios are programmed at a time and may finish in either order.
        for (std::size_t i = 3 * round; i < rows.size(); ++i) {
            const auto& row = rows[i];
            EXPECT_EQ(row.at("result"), "ok");
            EXPECT_EQ(row.at("channel"), "5");
            EXPECT_EQ(row.at("air_rate"), "2");
            EXPECT_EQ(row.at("serial"), "4800-O-1");
            EXPECT_EQ(row.at("model"), "1");
            EXPECT_EQ(row.at("version"), "RE_ZED1.2");
            // 900001 to 900003 share their first five digits, so this holds whichever radio a row
            // is about.
            EXPECT_EQ(row.at("old_id").substr(0, 5), "90000");
            EXPECT_EQ(row.at("time").size(), 20u);
            now.insert(row.at("new_id"));
        }
        // The first run hands out 100..102, the restart goes on after the highest.
        const std::set<std::string> expected =
            round == 0 ? std::set<std::string>{"000100", "000101", "000102"}
                       : std::set<std::string>{"000103", "000104", "000105"};
        EXPECT_EQ(now, expected);
        // What the radios hold now, read back.
        std::set<std::string> held;
        for (const auto& s : sims) {
            const nlohmann::json j = readJson(s->device());
            EXPECT_EQ(j.at("channel"), 5);
            EXPECT_EQ(j.at("serial"), "4800-O-1");
            held.insert(j.at("id").get<std::string>());
        }
        // The report and the radios must agree: each ID it calls ok is held by one of the three.
        EXPECT_EQ(held, expected);
        given.insert(now.begin(), now.end());
    }
    // Three IDs a round over two rounds; fewer than 6 distinct ones would mean an ID was given out
    // twice.
    EXPECT_EQ(given.size(), 6u);
}

TEST_F(CliBatch, StoppingFinishesTheRadioInProgressAndAVanishedOneKeepsItsId) {
    const std::string profile = write("fleet.json", kFleet);
    const std::string report = file("report.csv");
    {
        // Slow replies: the stop comes while the radio is being programmed.
        RadioSim slow({"--delay", "150"});
        // No --count, so the batch goes on waiting for radios until it is told to stop.
        Child batch(kCli, batchArgs({&slow}, {"--profile", profile, "--id-from", "000500",
                                              "--report", report}));
        ASSERT_TRUE(batch.waitForErr(": programming", 30000)) << batch.err();
        // Status 0 although it was interrupted: the radio in progress was finished and none
        // failed.
        EXPECT_EQ(batch.finish(SIGINT, 30000), 0) << batch.err();
        const auto rows = reportRows(contents(report));
        ASSERT_EQ(rows.size(), 1u) << batch.err();
        EXPECT_EQ(rows[0].at("new_id"), "000500");
        EXPECT_EQ(rows[0].at("result"), "ok");
        EXPECT_EQ(readJson(slow.device()).at("id"), "000500");
    }
    {
        // The radio goes away in the middle of its write: its ID is spent, never reused.
        auto vanishing = std::make_unique<RadioSim>(std::vector<std::string>{"--delay", "150"});
        // Uses the same report and the same --id-from as the block above, so the next free ID is
        // 000501.
        Child batch(kCli, batchArgs({vanishing.get()}, {"--profile", profile, "--id-from", "000500",
                                                        "--report", report}));
        ASSERT_TRUE(batch.waitForErr(": programming", 30000)) << batch.err();
        vanishing->finish(SIGTERM);
        // Waits until the batch has printed the outcome. Stopped sooner, it might be interrupted
        // before it notices that the line is gone.
        ASSERT_TRUE(
            batch.waitFor([&] { return batch.out().find("000501") != std::string::npos; }, 30000))
            << batch.err();
        // Status 1 because this run had a radio that failed, even though it was stopped the same
        // way as the one above.
        EXPECT_EQ(batch.finish(SIGINT, 30000), 1) << batch.err();
        const auto rows = reportRows(contents(report));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].at("new_id"), "000501");
        // The loss names the port (and, when a write was under way, what that means).
        EXPECT_EQ(rows[1].at("result").rfind("Port lost: COM1 ", 0), 0u) << rows[1].at("result");
    }
    RadioSim next({});
    const CliRun r = runCli(batchArgs({&next}, {"--profile", profile, "--id-from", "000500",
                                                "--count", "1", "--report", report}));
    ASSERT_EQ(r.status, 0) << r.err;
    // 000500 was written and 000501 was lost with its radio, so 000502 is the first ID nobody can
    // have.
    EXPECT_EQ(readJson(next.device()).at("id"), "000502");
}

// The radio's line goes away under the batch (radio-sim ends) and comes back at the
// same path (radio-sim started again): the port is opened again and the radio there
// is the next one, with the next ID.
TEST_F(CliBatch, ALineBackAtItsPathIsOpenedAgainForTheNextRadio) {
    const std::string profile = write("fleet.json", kFleet);
    const std::string report = file("report.csv");
    // A fixed path in the test's folder. Plain pty names are handed out by the system, so a
    // restarted simulator could turn up under another one.
    const std::string link = file("radio");
    auto sim =
        std::make_unique<RadioSim>(std::vector<std::string>{"--link", link, "--id", "900001"});
    ASSERT_EQ(sim->device(), link);
    Child batch(kCli, {"--port", link, "batch", "--profile", profile, "--id-from", "000100",
                       "--count", "2", "--report", report});
    ASSERT_TRUE(
        batch.waitFor([&] { return batch.out().find("-> 000100") != std::string::npos; }, 30000))
        << batch.err();
    EXPECT_EQ(sim->finish(SIGTERM, 10000), 0);
    // The loss must be noticed before the new simulator starts; otherwise the path could be back
    // before the batch had tried to open it and failed.
    ASSERT_TRUE(batch.waitForErr("COM1 " + link + ": cannot open", 10000)) << batch.err();
    sim = std::make_unique<RadioSim>(std::vector<std::string>{"--link", link, "--id", "900002"});
    // No stop signal this time: with --count 2 the batch has to end by itself after the second
    // radio.
    EXPECT_EQ(batch.finish(0, 30000), 0) << batch.err();
    const auto rows = reportRows(contents(report));
    ASSERT_EQ(rows.size(), 2u) << batch.err();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].at("device"), link);
        EXPECT_EQ(rows[i].at("old_id"), i == 0 ? "900001" : "900002");
        EXPECT_EQ(rows[i].at("new_id"), i == 0 ? "000100" : "000101");
        EXPECT_EQ(rows[i].at("result"), "ok");
    }
    EXPECT_EQ(readJson(link).at("id"), "000101");
}

// Ports that can never open (a folder) or are held by another process say why, once for
// each cause, while the batch waits for them; a freed one is opened at a later try, by
// which time every port has been tried again.
TEST_F(CliBatch, APortThatWillNotOpenSaysWhyOncePerCause) {
    const std::string profile = write("fleet.json", kFleet);
    const std::string folder = file("a-folder");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    PtyPair busy;
    ASSERT_TRUE(busy.ok());
    // flock belongs to the open file description, so this lock shuts out the batch's own open of
    // the same pty for as long as the test holds it.
    ASSERT_EQ(flock(busy.slave(), LOCK_EX | LOCK_NB), 0);
    Child batch(kCli, {"--port", folder, "--port", busy.path(), "batch", "--profile", profile,
                       "--id-from", "000100"});
    const std::string notSerial = "COM1 " + folder + ": not a serial device";
    // Ends at the opening bracket, leaving open the process name that follows.
    const std::string inUse =
        "COM2 " + busy.path() + ": in use by process " + std::to_string(getpid()) + " (";
    // Asks for the error text anew at each step, since the batch is still writing while waitFor
    // calls this.
    const auto count = [&](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = batch.err().find(line); at != std::string::npos;
             at = batch.err().find(line, at + 1))
            ++n;
        return n;
    };
    // Both reasons have to be out before the lock is released; a port freed earlier might open at
    // the first try and never be reported as in use.
    ASSERT_TRUE(batch.waitFor([&] { return count(notSerial) > 0 && count(inUse) > 0; }, 30000))
        << batch.err();
    ASSERT_EQ(flock(busy.slave(), LOCK_UN), 0);
    ASSERT_TRUE(batch.waitForErr("COM2 " + busy.path() + ": waiting for a radio", 30000))
        << batch.err();
    // Nothing was programmed and nothing failed, so stopping gives status 0 even though one port
    // never opened.
    EXPECT_EQ(batch.finish(SIGINT, 30000), 0) << batch.err();
    EXPECT_EQ(count(notSerial), 1u) << batch.err();
    EXPECT_EQ(count(inUse), 1u) << batch.err();
}

TEST_F(CliBatch, ARadioOfAnotherModelGetsNoId) {
    const std::string profile = write(
        "m3.json",
        R"({"format": "srdo-profile", "version": 1, "channel": 5, "air_rate": 2, "serial_baud": 4800, "parity": "O", "model": 3})");
    RadioSim other({"--model", "1"});
    Child batch(kCli, batchArgs({&other}, {"--profile", profile, "--id-from", "000001", "--report",
                                           file("r.csv")}));
    // Waits for an outcome line of any kind, as there is no new ID to look for.
    ASSERT_TRUE(batch.waitFor([&] { return batch.out().find(" -> ") != std::string::npos; }, 30000))
        << batch.err();
    EXPECT_EQ(batch.finish(SIGINT, 30000), 1);
    const auto rows = reportRows(contents(file("r.csv")));
    ASSERT_EQ(rows.size(), 1u);
    // Empty, not 000001: the model is compared before an ID is reserved, so a wrong radio uses up
    // no number.
    EXPECT_EQ(rows[0].at("new_id"), "");
    EXPECT_NE(rows[0].at("result").find("the profile is for model 3, the radio is model 1"),
              std::string::npos);
    EXPECT_EQ(readJson(other.device()).at("id"), "123456");
}

// Two runs, one report: the second is refused at once, naming the first (pid and name),
// and its radio is left alone.
TEST_F(CliBatch, ASecondRunOnTheReportIsRefusedNamingTheFirst) {
    const std::string profile = write("fleet.json", kFleet);
    const std::string report = file("report.csv");
    RadioSim a({"--id", "900001"});
    RadioSim b({"--id", "900002"});
    // Without --count the first run stays alive after its radio is done, and so keeps hold of the
    // report while the second one starts.
    Child first(kCli,
                batchArgs({&a}, {"--profile", profile, "--id-from", "000100", "--report", report}));
    ASSERT_TRUE(
        first.waitFor([&] { return first.out().find("-> 000100") != std::string::npos; }, 30000))
        << first.err();
    const CliRun second = runCli(batchArgs(
        {&b}, {"--profile", profile, "--id-from", "000100", "--count", "1", "--report", report}));
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find(report + ": another batch run uses this report: process " +
                              std::to_string(first.pid()) + " (srdo-cli)"),
              std::string::npos)
        << second.err;
    // Nothing on standard output: the second run ends before it has a radio to report on.
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(readJson(b.device()).at("id"), "900002");
    EXPECT_EQ(first.finish(SIGINT, 30000), 0) << first.err();
    // The first run gone, the report is free.
    const CliRun third = runCli(batchArgs(
        {&b}, {"--profile", profile, "--id-from", "000100", "--count", "1", "--report", report}));
    EXPECT_EQ(third.status, 0) << third.err;
    // The report already holds 000100 from the first run, and the refused second run took no
    // number, so the third goes on with 000101.
    EXPECT_EQ(readJson(b.device()).at("id"), "000101");
}

// Killed (kill -9) while the radio is being programmed: its ID stays reserved, the
// restart goes on after it and names it.
TEST_F(CliBatch, AKilledRunLeavesItsIdReservedAndTheRestartNamesIt) {
    const std::string profile = write("fleet.json", kFleet);
    const std::string report = file("report.csv");
    RadioSim slow({"--delay", "150", "--id", "900001"});
    Child batch(kCli, batchArgs({&slow},
                                {"--profile", profile, "--id-from", "000500", "--report", report}));
    ASSERT_TRUE(batch.waitForErr(": programming", 30000)) << batch.err();
    // finish reports death by a signal the way a shell does, 128 plus the signal number: 128 + 9 =
    // 137.
    EXPECT_EQ(batch.finish(SIGKILL, 30000), 128 + SIGKILL);
    // reportLines and not reportRows, because the latter leaves out reservations, and a
    // reservation is all this run got to write.
    const auto lines = reportLines(contents(report));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("new_id"), "000500");
    EXPECT_EQ(lines[0].at("state"), "reserved");
    // The reservation already carries the radio's old ID and the settings meant for it, enough to
    // find the radio again without an outcome line.
    EXPECT_EQ(lines[0].at("old_id"), "900001");
    EXPECT_EQ(lines[0].at("channel"), "5");

    RadioSim next({"--id", "900002"});
    const CliRun r = runCli(batchArgs({&next}, {"--profile", profile, "--id-from", "000500",
                                                "--count", "1", "--report", report}));
    // An ID left over from the killed run is told about but isn't a failure of this run, so the
    // status is still 0.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Left reserved by an interrupted run, not known whether the radio got "
                         "it (check those radios): 000500 (COM1 " +
                         slow.device() + ")"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readJson(next.device()).at("id"), "000501");
    const auto rows = reportRows(contents(report));
    // The report now has a reservation for 000500 without an outcome, and a reservation and an
    // outcome for 000501, so just one row remains.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("new_id"), "000501");
    EXPECT_EQ(rows[0].at("state"), "ok");
}

// A report that cannot be used stops srdo-cli at once, before any port is opened.
struct BadReportCase {
    const char* name;
    std::function<std::string(const std::string& dir)> make;  // the report's path
    const char* says;                                         // after "PATH: "
};

void PrintTo(const BadReportCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes the folder from CliFiles, because each case builds its report inside it.
class CliBadReport : public CliFiles, public ::testing::WithParamInterface<BadReportCase> {};

TEST_P(CliBadReport, IsRefusedBeforeAnyPortOpens) {
    const BadReportCase& c = GetParam();
    const std::string profile = write("fleet.json", kFleet);
    // Called here and not in the table, since the folder exists only once SetUp has run.
    const std::string report = c.make(dir_.string());
    // Only a plain file is read: opening a fifo with no writer would block, and reading /dev/zero
    // would never end.
    const std::string before = std::filesystem::is_regular_file(report) ? contents(report) : "";
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const CliRun r = runCli({"--port", pty.path(), "batch", "--profile", profile, "--id-from",
                             "000100", "--report", report});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Batch stopped: " + report + ": " + c.says), std::string::npos) << r.err;
    // Messages about a port begin with its COM name, so finding none shows the report was checked
    // first.
    EXPECT_EQ(r.err.find("COM1"), std::string::npos) << "a port was opened: " << r.err;
    EXPECT_TRUE(pty.read(1, 200).empty());
    if (std::filesystem::is_regular_file(report)) {
        // A refused report must be left byte for byte as it was, neither repaired nor added to.
        EXPECT_EQ(contents(report), before);
    }
}

// Writes the body in binary with nothing added, so a case can leave the last line without a line
// end.
std::string madeFile(const std::string& dir, const std::string& body) {
    const std::string path = dir + "/report.csv";
    std::ofstream(path, std::ios::binary) << body;
    return path;
}

const std::string kReportHeader =
    "time,port,device,model,version,old_id,new_id,channel,air_rate,serial,result,state\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadReport,
    ::testing::Values(
        BadReportCase{"Fifo",
                      [](const std::string& dir) {
                          const std::string p = dir + "/fifo.csv";
                          ::mkfifo(p.c_str(), 0600);
                          return p;
                      },
                      "a report must be a plain file, not a folder, a device or a fifo"},
        BadReportCase{"Device", [](const std::string&) { return std::string("/dev/zero"); },
                      "a report must be a plain file, not a folder, a device or a fifo"},
        BadReportCase{"Folder", [](const std::string& dir) { return dir; },
                      "a report must be a plain file, not a folder, a device or a fifo"},
        BadReportCase{"CutInsideQuotes",
                      [](const std::string& dir) {
                          // The last field opens a quote that is never closed and the file ends
                          // there with no line end, as if writing had stopped midway.
                          return madeFile(
                              dir, kReportHeader + "t,COM1,d,1,v,123456,000150,5,2,4800-O-1,\"Po");
                      },
                      "line 2: no line end, and the line is not whole (cut short?): a quoted "
                      "field is not closed"},
        BadReportCase{"UnreadableLine",
                      [](const std::string& dir) {
                          return madeFile(dir, kReportHeader +
                                                   "t,COM1,d,1,v,123456,000150,5,2,4800-O-1,ok,ok\n"
                                                   "t,COM1,d,1,v,123456,000151,5,2\n");
                      },
                      "line 3: 9 fields where a report line has 12"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace srdo

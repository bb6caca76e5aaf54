// The batch report: CSV lines, the header, and where a restart goes on.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "production/BatchReport.h"
#include "production/OutcomeText.h"

namespace srdo {
namespace {

// Why the report was refused, as the user is told.
std::string said(const BatchReport& r, bool english = true) {
    return reportProblemText(r.problem(), english);
}

// Whatever csvLine writes, csvFields must give back field for field: commas, quotes, and empty
// fields, also at the end of a line.
TEST(Csv, FieldsThatNeedQuotesComeBackAsWritten) {
    const std::vector<std::vector<std::string>> rows{
        {"a", "b", ""},
        {"verify failed: channel, id", "say \"hi\"", "x"},
        {"", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(csvLine(row));
        const auto back = csvFields(csvLine(row));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, row);
    }
    // Only the field that needs quotes gets them; the plain one stays bare.
    EXPECT_EQ(csvLine({"a,b", "c"}), "\"a,b\",c");
    EXPECT_FALSE(csvFields("\"open"));
}

// Gives each test a path of its own in the temporary folder, made from the process number and the
// test's name, so that tests running side by side do not meet on one report and its lock.
class ReportFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a test with parameters holds a '/', which would make the path point into a
        // folder that does not exist.
        std::replace(name.begin(), name.end(), '/', '-');
        path_ = (std::filesystem::temp_directory_path() /
                 ("srdo-report-" + std::to_string(::getpid()) + "-" + name + ".csv"))
                    .string();
        // A file left behind by an earlier process with the same number would turn a new report
        // into a reopened one.
        std::filesystem::remove(path_);
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::string contents() const {
        // Reads through a stream of its own, so it sees what has reached the file, not what an
        // open report may still hold in memory.
        std::ifstream in(path_);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Any result but "ok" gives the state Failed. A test that needs a reservation sets the state
    // itself afterwards.
    static BatchRecord record(const std::string& newId, const std::string& result) {
        BatchRecord r;
        r.time = "2026-12-17T08:00:00Z";
        r.port = "COM1";
        r.device = "/dev/ttyUSB0";
        r.model = "1";
        r.version = "RE_ZED1.2";
        r.oldId = "123456";
        r.newId = newId;
        r.channel = "5";
        r.airRate = "2";
        r.serial = "4800-O-1";
        r.result = result;
        r.ok = result == "ok";
        r.state = r.ok ? RecordState::Ok : RecordState::Failed;
        return r;
    }
    std::string path_;
};

TEST_F(ReportFile, ANewReportGetsTheHeaderAndEachLineAtOnce) {
    BatchReport report;
    ASSERT_TRUE(report.open(path_)) << said(report);
    // A report with only its header has no highest ID at all, which is not the same as ID 0.
    EXPECT_FALSE(report.highestId());
    EXPECT_EQ(
        contents(),
        "time,port,device,model,version,old_id,new_id,channel,air_rate,serial,result,state\n");
    ASSERT_TRUE(report.append(record("000100", "ok")));
    // On disk while the report is still open.
    EXPECT_NE(contents().find("COM1,/dev/ttyUSB0,1,RE_ZED1.2,123456,000100,5,2,4800-O-1,ok,ok\n"),
              std::string::npos);
    // The highest ID follows each append, without the report being opened again.
    EXPECT_EQ(report.highestId(), 100);
}

TEST_F(ReportFile, AReopenedReportKnowsItsHighestIdWhateverTheResult) {
    {
        BatchReport report;
        ASSERT_TRUE(report.open(path_));
        // The highest ID stands first and its write failed. It counts all the same, as a radio may
        // hold it: taking the last line (104) or the last good one (103) would hand out 105 again.
        ASSERT_TRUE(report.append(record("000105", "verify failed: channel, id")));
        ASSERT_TRUE(report.append(record("000103", "ok")));
        // A radio of another model: no ID spent.
        ASSERT_TRUE(report.append(record("", "Profile p.json: model: ...")));
        ASSERT_TRUE(report.append(record("000104", "Port lost")));
    }
    // The first report went out of scope above and freed the lock; otherwise this open would be
    // refused.
    BatchReport again;
    ASSERT_TRUE(again.open(path_)) << said(again);
    EXPECT_EQ(again.highestId(), 105);
    // The header is not written twice.
    const std::string all = contents();
    // The first and the last place where the header's start is found are the same, so it stands in
    // the file once.
    EXPECT_EQ(all.find("time,port"), all.rfind("time,port"));
}

TEST_F(ReportFile, AFileThatIsNoReportIsRefusedAndLeftAlone) {
    struct Case {
        const char* name;
        const char* body;
        const char* says;
    };
    const Case cases[] = {
        {"OtherHeader", "a,b,c\n1,2,3\n", "line 1 is not the report's header"},
        {"DamagedId",
         "time,port,device,model,version,old_id,new_id,channel,air_rate,serial,result,state\n"
         "t,COM1,d,1,v,123456,12x456,5,2,4800-O-1,ok,ok\n",
         "line 2: new_id '12x456' is not six digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is a temporary that closes at the end of this statement, so the whole body is
        // in the file before the report opens it.
        std::ofstream(path_, std::ios::trunc) << c.body;
        BatchReport report;
        EXPECT_FALSE(report.open(path_));
        EXPECT_NE(said(report).find(c.says), std::string::npos) << said(report);
        // A refused file must keep every byte: it may be another table of the user's, named by
        // mistake.
        EXPECT_EQ(contents(), c.body);
    }
}

TEST(Csv, IsReadAsRfc4180WritesItAndNeverGuesses) {
    // The writer: a line break inside a field never reaches the file.
    EXPECT_EQ(csvLine({"cannot write: disk\nfull", "a\r\nb"}), "cannot write: disk full,a  b");
    EXPECT_EQ(csvLine({"say \"hi\"", "x,y", "plain"}), "\"say \"\"hi\"\"\",\"x,y\",plain");
    struct Case {
        const char* line;
        std::optional<std::vector<std::string>> fields;
        CsvProblem why;
    };
    using V = std::vector<std::string>;
    // An empty line is one empty field, not none. In the case ending with a quote pair, the two
    // quotes stand for one quote character inside the field, so the field is still open when the
    // line ends.
    const Case cases[] = {
        {"", V{""}, CsvProblem::None},
        {"a,,b", V{"a", "", "b"}, CsvProblem::None},
        {"\"\"", V{""}, CsvProblem::None},
        {"\"a\"\"b\",c", V{"a\"b", "c"}, CsvProblem::None},
        {"\"a,b\",\"\"", V{"a,b", ""}, CsvProblem::None},
        {"a,\"open", std::nullopt, CsvProblem::OpenQuote},
        {"a,\"ends with a quote pair\"\"", std::nullopt, CsvProblem::OpenQuote},
        {"say \"hi\"", std::nullopt, CsvProblem::StrayQuote},
        {"\"closed\"then text", std::nullopt, CsvProblem::StrayQuote},
        {"a\rb", std::nullopt, CsvProblem::LineBreak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Set to None beforehand, so the rows that parse also check that no problem is reported
        // for them.
        CsvProblem why = CsvProblem::None;
        EXPECT_EQ(csvFields(c.line, &why), c.fields);
        EXPECT_EQ(why, c.why);
    }
}

// Kept without a line end, so that a case can add "\n", "\r\n" or nothing.
const std::string kHeader =
    "time,port,device,model,version,old_id,new_id,channel,air_rate,serial,result,state";

// Builds the line by hand and not with csvLine: the result goes in raw, so a case can pass stray
// or unclosed quotes that the writer would never produce.
std::string line(const std::string& id, const std::string& result, const std::string& state) {
    return "2026-12-17T08:00:00Z,COM1,/dev/ttyUSB0,1,RE_ZED1.2,123456," + id + ",5,2,4800-O-1," +
           result + "," + state;
}

// What a damaged or unusual report gives: refused with what (naming the line), or read
// with the highest ID and the IDs left reserved. A refused report is left as it was; a
// read one gets what it lacks (the header, the last line's end) and takes the next
// line as a line of its own.
struct DamagedCase {
    // The name also becomes part of the test's name. Where refused is set, highest, left and after
    // are not looked at.
    const char* name;
    std::string body;
    const char* refused;  // part of the error; none: read
    std::optional<long> highest;
    std::vector<std::string> left;
    std::optional<std::string> after = {};  // the file after opening, when not the body
};

// Without this gtest would print the struct's raw bytes when a case fails; the name says more.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedReport : public ReportFile, public ::testing::WithParamInterface<DamagedCase> {};

// A refused body is checked for its exact message and for being untouched, and the test ends
// there. A readable one is checked as opened, then after one more line, then once more through a
// second open, as a restart would do.
TEST_P(DamagedReport, IsReadOrRefusedNeverGuessed) {
    const DamagedCase& c = GetParam();
    // Binary, so that carriage returns and zero bytes reach the file just as the case gives them.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.body;
    BatchReport report;
    if (c.refused) {
        EXPECT_FALSE(report.open(path_));
        // The whole message is compared, path first, because the line number and the reason are
        // what the user needs to mend the file.
        EXPECT_EQ(said(report), path_ + ": " + c.refused);
        EXPECT_EQ(contents(), c.body) << "a refused report is left as it was";
        return;
    }
    ASSERT_TRUE(report.open(path_)) << said(report);
    EXPECT_EQ(report.highestId(), c.highest);
    std::vector<std::string> left;
    for (const BatchRecord& r : report.leftReserved()) left.push_back(r.newId);
    EXPECT_EQ(left, c.left);
    // Only the cases where opening itself adds something, a header or a missing line end, give
    // after. For the others the file must still equal the body.
    const std::string opened = c.after.value_or(c.body);
    EXPECT_EQ(contents(), opened);
    // The next line is one of its own, and a restart reads both.
    BatchRecord next = record("000200", "ok");
    // The state column comes from this field and not from the result, so the line says "reserved"
    // although its result is "ok". 000200 lies above every ID in the cases, so it must become the
    // highest.
    next.state = RecordState::Reserved;
    ASSERT_TRUE(report.append(next));
    EXPECT_EQ(contents(), opened +
                              csvLine({next.time, next.port, next.device, next.model, next.version,
                                       next.oldId, next.newId, next.channel, next.airRate,
                                       next.serial, next.result, "reserved"}) +
                              "\n");
    // Frees the lock; the reopening below would be refused while this report holds it.
    report.close();
    BatchReport again;
    ASSERT_TRUE(again.open(path_)) << said(again);
    EXPECT_EQ(again.highestId(), 200);
    ASSERT_FALSE(again.leftReserved().empty());
    // IDs left reserved keep the file's order, so the one just added is last, after any that the
    // case had already.
    EXPECT_EQ(again.leftReserved().back().newId, "000200");
}

// Fills a case that must not open; what follows the path in the message is given in full.
DamagedCase refused(const char* name, const std::string& body, const char* what) {
    return DamagedCase{name, body, what, std::nullopt, {}, std::nullopt};
}
// Fills a case that must open. The last argument is left out when opening changes nothing in the
// file.
DamagedCase readable(const char* name, const std::string& body, std::optional<long> highest,
                     std::vector<std::string> left,
                     std::optional<std::string> after = std::nullopt) {
    return DamagedCase{name, body, nullptr, highest, std::move(left), std::move(after)};
}

// The lines the cases are put together from: 100 reserved and then settled, and 101 reserved with
// no outcome.
const std::string kOk100 = line("000100", "ok", "ok");
const std::string kRes100 = line("000100", "", "reserved");
const std::string kRes101 = line("000101", "", "reserved");
// The UTF-8 byte order mark, which some spreadsheets put at the start of a file. It must not make
// the header look foreign, and it stays in the file.
const std::string kBom = "\xEF\xBB\xBF";

// How some numbers come about: the first 60 characters of a line end two digits into new_id, the
// seventh field. Two glued lines give 23 fields, not 24, because the state of the first and the
// time of the second run together. Forty zero bytes hold no comma, so they are one field. In
// LeftReserved, 000100 has an outcome after its reservation, so only 000101 is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedReport,
    ::testing::Values(
        readable("Empty", "", std::nullopt, {},
                 "time,port,device,model,version,"
                 "old_id,new_id,channel,air_rate,serial,result,state\n"),
        readable("NoFinalNewlineWholeLine", kHeader + "\n" + kRes100 + "\n" + kOk100, 100, {},
                 kHeader + "\n" + kRes100 + "\n" + kOk100 + "\n"),
        readable("HeaderWithoutNewline", kHeader, std::nullopt, {}, kHeader + "\n"),
        refused("NoFinalNewlineCutLine", kHeader + "\n" + kOk100 + "\n" + kRes101.substr(0, 60),
                "line 3: no line end, and the line is not whole (cut short?): 7 fields where "
                "a report line has 12"),
        refused(
            "CutInsideQuotes",
            kHeader + "\n" + kRes100 + "\n" +
                line("000100", "\"verify failed: channel, id\"", "verify failed").substr(0, 100),
            "line 3: no line end, and the line is not whole (cut short?): a quoted field "
            "is not closed"),
        refused("OpenQuote",
                kHeader + "\n" + line("000150", "\"Port lost", "failed") + "\n" + kOk100 + "\n",
                "line 2: a quoted field is not closed"),
        refused("StrayQuote", kHeader + "\n" + line("000150", "say \"hi\"", "failed") + "\n",
                "line 2: a quote inside a field that is not quoted, or text after a closing "
                "quote"),
        // What an old writer made of a line appended onto one without its end.
        refused("GluedLines", kHeader + "\n" + kOk100 + kRes101 + "\n",
                "line 2: 23 fields where a report line has 12"),
        refused("UnknownState", kHeader + "\n" + line("000100", "ok", "done") + "\n",
                "line 2: state 'done' is none of reserved, ok, failed, verify failed"),
        // A spreadsheet that saved the IDs as numbers.
        refused("IdAsNumber", kHeader + "\n" + line("100", "ok", "ok") + "\n",
                "line 2: new_id '100' is not six digits"),
        refused("ReservedWithoutId", kHeader + "\n" + line("", "", "reserved") + "\n",
                "line 2: state 'reserved' without a new_id"),
        refused("HeaderOfAnotherTable", "a,b,c\n1,2,3\n",
                "line 1 is not the report's header (time,port,device,model,version,old_id,"
                "new_id,channel,air_rate,serial,result,state)"),
        refused("ZerosAfterAPowerCut", kHeader + "\n" + kOk100 + "\n" + std::string(40, '\0'),
                "line 3: no line end, and the line is not whole (cut short?): 1 fields where "
                "a report line has 12"),
        refused("OverlongLine", kHeader + "\n" + std::string(70000, 'x'),
                "line 2: longer than any report line (over 65536 bytes)"),
        readable("Bom", kBom + kHeader + "\r\n" + kOk100 + "\r\n", 100, {}),
        readable("BomOnly", kBom, std::nullopt, {},
                 "\xEF\xBB\xBFtime,port,device,model,version,old_id,new_id,channel,"
                 "air_rate,serial,result,state\n"),
        readable("BlankLines", kHeader + "\n\n" + kOk100 + "\n\n", 100, {}),
        readable("LeftReserved",
                 kHeader + "\n" + kRes100 + "\n" + kOk100 + "\n" + kRes101 + "\n" +
                     line("", "Profile p.json: model: ...", "failed") + "\n",
                 101, {"000101"}),
        readable("QuotedFieldsAsASpreadsheetSavesThem",
                 kHeader + "\n\"2026-12-17T08:00:00Z\",\"COM1\",\"/dev/ttyUSB0\",\"1\",\"RE\","
                           "\"123456\",\"000107\",\"5\",\"2\",\"4800-O-1\",\"\",\"reserved\"\n",
                 107, {"000107"})),
    [](const auto& p) { return std::string(p.param.name); });

// Not a regular file: refused at once by what it is, never read (a fifo or a device
// would be read forever) and never created or changed.
TEST_F(ReportFile, AFolderAFifoOrADeviceIsNoReport) {
    const std::filesystem::path dir = path_ + ".d";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& p : {dir.string(), fifo, std::string("/dev/zero"),
                                 std::string("/dev/full"), std::string("/dev/null")}) {
        SCOPED_TRACE(p);
        BatchReport report;
        EXPECT_FALSE(report.open(p));
        EXPECT_EQ(said(report),
                  p + ": a report must be a plain file, not a folder, a device or a fifo");
        BatchReport zh;
        EXPECT_FALSE(zh.open(p));
        EXPECT_EQ(said(zh, false), p + ": 报告必须是普通文件, 不能是文件夹、设备或管道");
    }
    // Only the fifo made above is in the folder: a refused open left no file of its own beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator{}),
              1);
    std::filesystem::remove_all(dir);
}

// The name as Linux keeps it, cut to 15 characters, so the holder's name in the message is
// compared with this and not with the program's path.
std::string commandName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// One run per report: the second open is refused at once, naming the holder; the lock
// goes with the holder, also when it is killed.
TEST_F(ReportFile, OneRunAtATimeAndAKilledHolderFreesIt) {
    BatchReport first;
    ASSERT_TRUE(first.open(path_)) << said(first);
    ASSERT_TRUE(first.append(record("000100", "ok")));
    const std::string body = contents();
    BatchReport second;
    // Both reports are in one process here, so the lock must belong to the open report. A lock
    // held by the process as a whole, as POSIX record locks are, would let the second one in.
    EXPECT_FALSE(second.open(path_));
    EXPECT_EQ(said(second), path_ + ": another batch run uses this report: process " +
                                std::to_string(::getpid()) + " (" + commandName() + ")");
    EXPECT_FALSE(second.open(path_));
    EXPECT_NE(said(second, false)
                  .find("另一个批量写参数正在使用此报告: 进程 " + std::to_string(::getpid())),
              std::string::npos)
        << said(second, false);
    // A report that did not open takes no line: the append fails and the file keeps its bytes.
    EXPECT_FALSE(second.append(record("000101", "ok")));
    EXPECT_EQ(contents(), body);
    // Closed before the fork, so that the child can take the report and does not inherit a
    // descriptor of this one.
    first.close();

    // A holder killed while it holds the report.
    int ready[2];
    // The child sends one byte once it has tried to open the report. Without this wait the parent
    // could open first and find no holder.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child then sleeps until it is killed, so this object's destructor never runs and
        // only the system can free the lock.
        BatchReport held;
        const char ok = held.open(path_) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    EXPECT_FALSE(second.open(path_));
    // The holder is now the child, so its process number must be the one named, not the parent's.
    EXPECT_NE(said(second).find("process " + std::to_string(child)), std::string::npos)
        << said(second);
    ::kill(child, SIGKILL);
    int status = 0;
    // The signal alone is not enough: the child's descriptors, and the lock with them, are surely
    // gone only once it has been waited for.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ::close(ready[1]);
    // The same object opens after several refusals, so a failed open leaves nothing behind that
    // blocks a later one.
    EXPECT_TRUE(second.open(path_)) << said(second);
    EXPECT_EQ(second.highestId(), 100);
}

// The disk fills up in the middle of a line: the line is taken back, the report stays
// whole and says nothing it did not hold. (A file size limit stands in for the full disk,
// in a child process of its own.)
TEST_F(ReportFile, ALineTheDiskCannotTakeIsTakenBackWhole) {
    {
        BatchReport report;
        ASSERT_TRUE(report.open(path_));
        ASSERT_TRUE(report.append(record("000100", "ok")));
    }
    const std::string before = contents();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which would end the child. With the signal ignored,
        // the write fails with EFBIG and the report has to deal with it.
        std::signal(SIGXFSZ, SIG_IGN);
        BatchReport report;
        // Each step has its own exit code, so the parent's check shows which one failed. _exit
        // also skips the test's TearDown, which in the child would remove the file the parent
        // still checks.
        if (!report.open(path_)) ::_exit(2);
        // Room for 20 bytes more, just the length of the time field: the write can begin the line
        // but not finish it, so there is a piece to take back.
        const rlim_t limit = before.size() + 20;
        const rlimit lim{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(3);
        if (report.append(record("000101", "ok"))) ::_exit(4);
        ::_exit(said(report) == path_ + ": cannot write: " + std::strerror(EFBIG) ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Not even the piece that fitted is left. Otherwise the next open would refuse the report for
    // a line cut short.
    EXPECT_EQ(contents(), before);
    BatchReport again;
    ASSERT_TRUE(again.open(path_)) << said(again);
    EXPECT_EQ(again.highestId(), 100);
}

// Whatever the fields hold (the system's words, a device's name), a line is one line and
// reads back as written.
TEST_F(ReportFile, AnyFieldReadsBackOnOneLine) {
    BatchRecord r = record("000300", "");
    // A comma and a quote in one field: it has to be quoted, and its inner quote doubled, to come
    // back the same.
    r.device = "/dev/serial/by-id/usb-a,b\"c";
    r.result = "Port lost\nagain";
    // A record can be read back only through the list of IDs left reserved, so it needs this
    // state.
    r.state = RecordState::Reserved;
    {
        BatchReport report;
        ASSERT_TRUE(report.open(path_));
        ASSERT_TRUE(report.append(r));
    }
    const std::string all = contents();
    // One line end for the header and one for the record; the break inside the result added none.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2);
    BatchReport again;
    ASSERT_TRUE(again.open(path_)) << said(again);
    ASSERT_EQ(again.leftReserved().size(), 1u);
    const BatchRecord& back = again.leftReserved()[0];
    EXPECT_EQ(back.device, r.device);
    // The one thing that does not come back as given: the writer turns a line break into a space,
    // since a report line must stay one line.
    EXPECT_EQ(back.result, "Port lost again");
    EXPECT_EQ(back.newId, "000300");
    EXPECT_EQ(back.state, RecordState::Reserved);
}

TEST(ReportTime, IsIso8601InUtc) {
    const std::string t = isoTimeNow();
    // Ten characters of date, the T, eight of time and the Z make 20, so there are no fractions of
    // a second and no numeric offset.
    ASSERT_EQ(t.size(), 20u) << t;
    EXPECT_EQ(t[4], '-');
    EXPECT_EQ(t[10], 'T');
    EXPECT_EQ(t.back(), 'Z');
}

}  // namespace
}  // namespace srdo

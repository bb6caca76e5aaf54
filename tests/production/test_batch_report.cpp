// The batch report: CSV lines, the header, and where a restart goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "production/BatchReport.h"

namespace srdo {
namespace {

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
    EXPECT_EQ(csvLine({"a,b", "c"}), "\"a,b\",c");
    EXPECT_FALSE(csvFields("\"open"));
}

class ReportFile : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (std::filesystem::temp_directory_path() /
                 ("srdo-report-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  ".csv"))
                    .string();
        std::filesystem::remove(path_);
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::string contents() const {
        std::ifstream in(path_);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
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
        return r;
    }
    std::string path_;
};

TEST_F(ReportFile, ANewReportGetsTheHeaderAndEachLineAtOnce) {
    BatchReport report;
    ASSERT_TRUE(report.open(path_)) << report.error();
    EXPECT_FALSE(report.highestId());
    EXPECT_EQ(contents(),
              "time,port,device,model,version,old_id,new_id,channel,air_rate,serial,result\n");
    ASSERT_TRUE(report.append(record("000100", "ok")));
    // On disk while the report is still open.
    EXPECT_NE(contents().find("COM1,/dev/ttyUSB0,1,RE_ZED1.2,123456,000100,5,2,4800-O-1,ok\n"),
              std::string::npos);
    EXPECT_EQ(report.highestId(), 100);
}

TEST_F(ReportFile, AReopenedReportKnowsItsHighestIdWhateverTheResult) {
    {
        BatchReport report;
        ASSERT_TRUE(report.open(path_));
        ASSERT_TRUE(report.append(record("000105", "verify failed: channel, id")));
        ASSERT_TRUE(report.append(record("000103", "ok")));
        // A radio of another model: no ID spent.
        ASSERT_TRUE(report.append(record("", "Profile p.json: model: ...")));
        ASSERT_TRUE(report.append(record("000104", "Port lost")));
    }
    BatchReport again;
    ASSERT_TRUE(again.open(path_)) << again.error();
    EXPECT_EQ(again.highestId(), 105);
    // The header is not written twice.
    const std::string all = contents();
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
         "time,port,device,model,version,old_id,new_id,channel,air_rate,serial,result\n"
         "t,COM1,d,1,v,123456,12x456,5,2,4800-O-1,ok\n",
         "line 2: new_id '12x456' is not six digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path_, std::ios::trunc) << c.body;
        BatchReport report;
        EXPECT_FALSE(report.open(path_));
        EXPECT_NE(report.error().find(c.says), std::string::npos) << report.error();
        EXPECT_EQ(contents(), c.body);
    }
}

TEST(ReportTime, IsIso8601InUtc) {
    const std::string t = isoTimeNow();
    ASSERT_EQ(t.size(), 20u) << t;
    EXPECT_EQ(t[4], '-');
    EXPECT_EQ(t[10], 'T');
    EXPECT_EQ(t.back(), 'Z');
}

}  // namespace
}  // namespace srdo

// What the batch, its report and the write report, in words: every outcome in both
// languages, as the window and srdo-cli show it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "production/OutcomeText.h"

namespace srdo {
namespace {

// This is the column line quoted in full by the NotHeader message below. It has twelve names, the
// same number the FieldCount message gives. It is spelled out here by hand, so the test compares
// against its own copy of the columns.
constexpr const char* kHeader =
    "time,port,device,model,version,old_id,new_id,channel,air_rate,serial,result,state";

TEST(OutcomeText, EveryReportProblemInBothLanguages) {
    using C = ReportProblemCode;
    // One problem with its exact text in each language. The comparison is on the whole string, so
    // a changed comma or space fails the test.
    struct Case {
        ReportProblem problem;
        std::string english;
        std::string chinese;
    };
    // The path is only a label for the messages: the test creates no report there.
    const std::string r = "/tmp/r.csv";
    // A problem of the report r; found: what the report holds.
    auto of = [&](C code, std::string found = {}) {
        ReportProblem p;
        p.code = code;
        p.path = r;
        p.found = std::move(found);
        return p;
    };
    // A problem of its seventh line, which has 3 fields.
    auto line = [&](C code, std::string found = {}, bool unended = false) {
        // Starts from of(), so code, path and found are set the same way as for a problem of the
        // whole file. The field count is set for each line problem, though of the texts below only
        // FieldCount's shows the 3.
        ReportProblem p = of(code, std::move(found));
        p.line = 7;
        // An unended line puts the remark about the missing line end before the problem's own
        // words, as the last case shows with new_id '12x'.
        p.unended = unended;
        p.fieldCount = 3;
        return p;
    };
    // InUseBy needs a process number besides the holder's name, which of() does not set. The InUse
    // case is the same situation without a holder, and its text stops before the process.
    ReportProblem heldBy = of(C::InUseBy, "srdo-cli");
    heldBy.holderPid = 42;
    // The first case is a problem left at its defaults, which must give an empty text in both
    // languages. In the cases with a system error, such as 'No locks available', that part stays
    // as it was given even in the Chinese text.
    const std::vector<Case> cases{
        {{}, "", ""},
        {of(C::NotPlainFile),
         r + ": a report must be a plain file, not a folder, a device or a fifo",
         r + ": 报告必须是普通文件, 不能是文件夹、设备或管道"},
        {heldBy, r + ": another batch run uses this report: process 42 (srdo-cli)",
         r + ": 另一个批量写参数正在使用此报告: 进程 42 (srdo-cli)"},
        {of(C::InUse), r + ": another batch run uses this report",
         r + ": 另一个批量写参数正在使用此报告"},
        {of(C::CannotLock, "No locks available"), r + ": cannot lock: No locks available",
         r + ": 无法加锁: No locks available"},
        {of(C::CannotRead, "Permission denied"), r + ": cannot read: Permission denied",
         r + ": 无法读取: Permission denied"},
        {of(C::CannotWrite, "No space left on device"),
         r + ": cannot write: No space left on device", r + ": 无法写入: No space left on device"},
        {of(C::NotHeader), r + ": line 1 is not the report's header (" + kHeader + ")",
         r + ": 第 1 行不是报告的表头 (" + kHeader + ")"},
        {line(C::TooLong), r + ": line 7: longer than any report line (over 65536 bytes)",
         r + ": 第 7 行: 比任何报告行都长 (超过 65536 字节)"},
        {line(C::OpenQuote), r + ": line 7: a quoted field is not closed",
         r + ": 第 7 行: 带引号的字段未闭合"},
        {line(C::StrayQuote),
         r + ": line 7: a quote inside a field that is not quoted, or text after a closing "
             "quote",
         r + ": 第 7 行: 未加引号的字段中有引号, 或闭合引号后还有文字"},
        {line(C::LineBreak), r + ": line 7: a line break inside a field",
         r + ": 第 7 行: 字段中有换行符"},
        {line(C::FieldCount), r + ": line 7: 3 fields where a report line has 12",
         r + ": 第 7 行: 有 3 个字段, 报告的行应有 12 个"},
        {line(C::BadState, "done"),
         r + ": line 7: state 'done' is none of reserved, ok, failed, verify failed",
         r + ": 第 7 行: state 'done' 不是 reserved, ok, failed, verify failed 之一"},
        {line(C::BadId, "12x456"), r + ": line 7: new_id '12x456' is not six digits",
         r + ": 第 7 行: new_id '12x456' 不是六位数字"},
        {line(C::NoId, "ok"), r + ": line 7: state 'ok' without a new_id",
         r + ": 第 7 行: state 为 'ok' 却没有 new_id"},
        {line(C::BadId, "12x", true),
         r + ": line 7: no line end, and the line is not whole (cut short?): new_id '12x' is "
             "not six digits",
         r + ": 第 7 行: 没有行尾, 且该行不完整 (被截断?): new_id '12x' 不是六位数字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(reportProblemText(c.problem, true), c.english);
        EXPECT_EQ(reportProblemText(c.problem, false), c.chinese);
        // A batch stopped by its report says what the report says.
        EXPECT_EQ(batchProblemText({.noIdsLeft = false, .report = c.problem}, true), c.english);
    }
    // Here the report holds no problem, so the words must come from noIdsLeft alone. In the loop
    // above it is the other way round.
    const BatchProblem none{.noIdsLeft = true, .report = {}};
    EXPECT_EQ(batchProblemText(none, true), "no IDs left after 999999");
    EXPECT_EQ(batchProblemText(none, false), "999999 之后已无可用的ID");
}

TEST(OutcomeText, EveryPortStateAndFieldInBothLanguages) {
    struct State {
        BatchPortState state;
        const char* english;
        const char* chinese;
    };
    const State states[] = {
        {BatchPortState::Opening, "cannot open", "无法打开"},
        {BatchPortState::Waiting, "waiting for a radio", "等待电台"},
        {BatchPortState::Programming, "programming", "正在写入"},
        {BatchPortState::Leaving, "waiting for the radio to go", "等待取下电台"},
        {BatchPortState::Stopped, "stopped", "已停止"},
    };
    for (const State& s : states) {
        EXPECT_EQ(batchStateText(s.state, true), s.english);
        EXPECT_EQ(batchStateText(s.state, false), s.chinese);
    }
    // The key does not depend on the language and can differ from the English name: 'air_rate'
    // against 'air rate', 'id' against 'ID'. A report's result lists mismatched fields by these
    // keys.
    struct Field {
        WriteField field;
        const char* english;
        const char* chinese;
        const char* key;
    };
    const Field fields[] = {
        {WriteField::Channel, "channel", "信道", "channel"},
        {WriteField::Id, "ID", "ID码", "id"},
        {WriteField::AirRate, "air rate", "空中速率", "air_rate"},
        {WriteField::Serial, "serial", "串口设置", "serial"},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(fieldName(f.field, true), f.english);
        EXPECT_EQ(fieldName(f.field, false), f.chinese);
        // Both sides are C strings, so the characters must be compared; EXPECT_EQ would compare
        // the two addresses.
        EXPECT_STREQ(fieldKey(f.field), f.key);
    }
    // An ID is shown with leading zeros to six digits, so 42 becomes 000042.
    EXPECT_EQ(nextIdText(42, true), "000042");
    // One past kLastId stands for having no next ID, and words are shown in place of a number.
    EXPECT_EQ(nextIdText(kLastId + 1, false), "已用完");
}

// A radio's turn as the window and the console show it, and as the report keeps it.
TEST(OutcomeText, ABatchResultIsShownInEitherLanguageAndKeptInEnglish) {
    WriteResult verified;  // written and read back as written
    verified.write.failure = RadioFailure::None;
    verified.acknowledged = WriteStepCount;
    verified.readBack = RadioOutcome{};
    // A copy of the verified result, so the two differ in the mismatches alone. A write whose
    // steps were all acknowledged must still be told as failed when the values read back differ.
    WriteResult mismatched = verified;
    // Each entry holds the field, the value written and the value read back, in that order:
    // channel 3 was written and 1 came back.
    mismatched.mismatches = {{WriteField::Channel, "3", "1"}, {WriteField::Id, "000042", "123456"}};
    WriteResult failed;  // the radio did not answer the write
    failed.write.failure = RadioFailure::NoAnswer;
    failed.write.message = Msg::ConnectError;
    // The expected texts for this error come from profileErrorText itself. The case therefore
    // checks that a refusal is passed on in the right language, not how it is worded.
    const ProfileError model{"p.json", "model", ProfileProblem::OtherModel, "7", "5"};
    // The report text is kept apart from the English one because they differ for a mismatch: the
    // report names the field keys and leaves out the values.
    struct Case {
        BatchOutcome outcome;
        std::string english, chinese, report;
    };
    const Case cases[] = {
        {{.refused = std::nullopt, .written = verified}, "ok", "成功", "ok"},
        {{.refused = std::nullopt, .written = mismatched},
         "verify failed: channel: written 3, read back 1; ID: written 000042, read back 123456",
         "校验失败: 信道: 写入 3, 读回 1; ID码: 写入 000042, 读回 123456",
         "verify failed: channel, id"},
        {{.refused = std::nullopt, .written = failed},
         messageText(Msg::ConnectError, true),
         messageText(Msg::ConnectError, false),
         messageText(Msg::ConnectError, true)},
        {{.refused = model, .written = {}},
         profileErrorText(model, true),
         profileErrorText(model, false),
         profileErrorText(model, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_EQ(batchResultText(c.outcome, true), c.english);
        EXPECT_EQ(batchResultText(c.outcome, false), c.chinese);
        // reportResultText takes no language, so the report reads the same whichever language the
        // user has chosen.
        EXPECT_EQ(reportResultText(c.outcome), c.report);
    }
}

}  // namespace
}  // namespace srdo

// The batch report: a ledger of the IDs handed out, as a CSV file an operator opens in a
// spreadsheet. Before an ID goes to a radio its line is on disk with the state
// `reserved`; the outcome (`ok`, `failed`, `verify failed`) follows as a line of its own.
// A restart goes on after the highest ID in any line and names the IDs whose outcome
// never came (the run was killed, the power went).
//
// One run per report: the open report holds an advisory lock (flock) that a crash
// releases; a second open is refused at once, naming the holder where /proc tells.
//
// The reader never guesses: the report is a regular file or absent; every line is read
// (RFC 4180 quoting, one record a line, a UTF-8 BOM and CRLF line ends taken); a line
// that cannot be read refuses the report with its number. A last line without its line
// end is taken when whole (and gets its end before the next line), refused when not.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace srdo {

// What a line says of its ID.
enum class RecordState { Reserved, Ok, Failed, VerifyFailed };

// The state as the report writes it: "reserved", "ok", "failed", "verify failed".
std::string_view stateWord(RecordState s);
std::optional<RecordState> stateOfWord(std::string_view word);

struct BatchRecord {
    std::string time;  // ISO 8601, UTC
    std::string port;  // COMn
    std::string device;
    std::string model;
    std::string version;
    std::string oldId;
    std::string newId;  // empty when no ID was handed out
    std::string channel;
    std::string airRate;
    std::string serial;
    std::string result;  // "ok", "verify failed: fields" or the error text; empty: reserved
    RecordState state = RecordState::Failed;
    bool ok = false;
};

// The header line's fields.
const std::vector<std::string>& batchReportColumns();
// One CSV line (without its end) as RFC 4180 quotes it; a line break inside a field is
// written as a space, so that a record is always one line.
std::string csvLine(const std::vector<std::string>& fields);

enum class CsvProblem { None, OpenQuote, StrayQuote, LineBreak };
// The fields of one line (without its end); nothing for a line that RFC 4180 does not
// read as one record (why says which way).
std::optional<std::vector<std::string>> csvFields(std::string_view line, CsvProblem* why = nullptr);
// Now as ISO 8601 in UTC: 2026-12-17T08:15:03Z.
std::string isoTimeNow();

// Why a report cannot be used.
enum class ReportProblemCode {
    None,
    NotPlainFile,  // a folder, a device or a pipe
    InUseBy,       // another run holds the lock: holderPid, found (its command name)
    InUse,         // the same, the process holding it not found
    CannotLock,    // found: the system's words
    CannotRead,    // found: the system's words
    CannotWrite,   // found: the system's words
    NotHeader,     // the first line is not the header
    // A line that cannot be read (line; unended: the last line, without its line end).
    TooLong,     // longer than ReportReader::kMaxLine
    OpenQuote,   // a quoted field without its closing quote
    StrayQuote,  // a quote inside a field
    LineBreak,   // a carriage return inside the line
    FieldCount,  // fieldCount: the fields found
    BadState,    // found: the state field
    BadId,       // found: the new_id field
    NoId,        // found: the state of a line without an ID
};

struct ReportProblem {
    ReportProblemCode code = ReportProblemCode::None;
    std::string path;  // the report
    int line = 0;      // the line's number, for a line that cannot be read
    bool unended = false;
    std::string found;
    std::size_t fieldCount = 0;
    int holderPid = 0;
    explicit operator bool() const { return code != ReportProblemCode::None; }
};

// Reads a report's bytes, given in pieces of any size, and keeps what a run needs.
class ReportReader {
public:
    // No report line is longer than this.
    static constexpr std::size_t kMaxLine = 64 * 1024;

    // name: how the report is named in what is wrong (its path).
    explicit ReportReader(std::string name);

    // False once the report is refused (problem() says why); then it takes nothing more.
    bool feed(std::string_view bytes);
    // The end of the file.
    bool finish();

    const ReportProblem& problem() const { return problem_; }
    // Nothing in the file but a BOM at most: the header is still to be written.
    bool empty() const { return !headerSeen_; }
    // The last line is whole but has no line end.
    bool needsLineEnd() const { return needsLineEnd_; }
    int lines() const { return number_; }
    std::optional<long> highestId() const { return highest_; }
    // The lines `reserved` that no outcome line followed, by ID.
    std::vector<BatchRecord> leftReserved() const;

private:
    bool take(std::string_view line, bool ended);
    bool refuse(ReportProblem what);
    bool refuseLine(ReportProblem what, bool ended);

    std::string name_;
    std::string partial_;  // the line being read
    int number_ = 0;       // lines taken
    bool headerSeen_ = false;
    bool needsLineEnd_ = false;
    ReportProblem problem_;
    std::optional<long> highest_;
    std::map<long, BatchRecord> reserved_;
};

class BatchReport {
public:
    BatchReport() = default;
    ~BatchReport();
    BatchReport(const BatchReport&) = delete;
    BatchReport& operator=(const BatchReport&) = delete;

    // Open path (created when absent) and lock it for this run; a new or empty file gets
    // the header. An existing report is read through (highestId, leftReserved). False,
    // with problem() saying why, when the file cannot be used; then it is left as it was.
    bool open(const std::string& path);
    // Append one line and have it on disk (fsync) before returning; false (problem() says
    // why) when that failed, the file then cut back to where it was.
    bool append(const BatchRecord& r);
    // Unlock and close (the destructor does the same).
    void close();
    bool isOpen() const { return fd_ >= 0; }

    std::optional<long> highestId() const { return highest_; }
    const std::vector<BatchRecord>& leftReserved() const { return leftReserved_; }
    const ReportProblem& problem() const { return problem_; }
    const std::string& path() const { return path_; }

private:
    bool refuse(ReportProblem why);
    // Write bytes at the end; on failure cut back to the size before.
    bool write(const std::string& bytes);

    int fd_ = -1;
    std::string path_;
    ReportProblem problem_;
    long long size_ = 0;
    std::optional<long> highest_;
    std::vector<BatchRecord> leftReserved_;
};

}  // namespace srdo

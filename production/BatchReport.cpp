/*
 * Keeps a CSV ledger on disk and rebuilds from it which IDs were used. Opening a ledger locks it,
 * streams its bytes through the reader, which cuts them into lines and checks each one, and then
 * takes over the highest ID and the reservations without an outcome. Appending turns a record into
 * one quoted line and returns only after fsync, so a caller may act on the ID once it gets true.
 * Both sides share one column order and one set of state words, and size_ marks the end of the
 * last complete write, to which a failed one is cut back.
 */
#include "production/BatchReport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "serial/PortHolder.h"

namespace srdo {

namespace {

// Positions in the order of batchReportColumns(), counted from 0; fieldsOf and recordOfFields
// follow the same order, so a column that is added or moved must change in all of them.
constexpr std::size_t kNewIdColumn = 6;
constexpr std::size_t kStateColumn = 11;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Indexed by the value of RecordState, so the words stand in the order of the enumerators.
// Existing reports hold these words: a changed one makes their lines fail with BadState.
constexpr std::array<std::string_view, 4> kStateWords{"reserved", "ok", "failed", "verify failed"};

ReportProblem problemOf(ReportProblemCode code, std::string found = {}) {
    ReportProblem p;
    p.code = code;
    p.found = std::move(found);
    return p;
}

std::string systemError(int err) {
    return std::strerror(err);
}

// Checking the length and the digits first means std::stol cannot throw or overflow on an accepted
// ID: the largest is 999999. A sign, a space or a shorter number such as "123" is turned down.
bool sixDigits(const std::string& id) {
    return id.size() == 6 && id.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<std::string> fieldsOf(const BatchRecord& r) {
    return {r.time,  r.port,    r.device,  r.model,  r.version, r.oldId,
            r.newId, r.channel, r.airRate, r.serial, r.result,  std::string(stateWord(r.state))};
}

// Expects a full row, since f is indexed without a check; take() compares the field count before
// it calls this. The ok flag has no column of its own and is derived from the state.
BatchRecord recordOfFields(const std::vector<std::string>& f, RecordState state) {
    BatchRecord r;
    r.time = f[0];
    r.port = f[1];
    r.device = f[2];
    r.model = f[3];
    r.version = f[4];
    r.oldId = f[5];
    r.newId = f[6];
    r.channel = f[7];
    r.airRate = f[8];
    r.serial = f[9];
    r.result = f[10];
    r.state = state;
    r.ok = state == RecordState::Ok;
    return r;
}

// Have the folder's entry for a new file on disk too.
int syncFolderOf(const std::string& path) {
    // A bare file name such as "report.csv" has an empty parent path, which stands for the current
    // folder.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    const int err = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    // A folder that cannot be synced (some network file systems) holds the entry anyway.
    return err == EINVAL || err == EROFS ? 0 : err;
}

}  // namespace

std::string_view stateWord(RecordState s) {
    return kStateWords.at(static_cast<std::size_t>(s));
}

std::optional<RecordState> stateOfWord(std::string_view word) {
    for (std::size_t i = 0; i < kStateWords.size(); ++i)
        if (kStateWords[i] == word) return static_cast<RecordState>(i);
    return std::nullopt;
}

// The header of an existing report is compared with this list as text, so renaming or reordering a
// column makes older reports fail with NotHeader.
const std::vector<std::string>& batchReportColumns() {
    static const std::vector<std::string> columns{"time",     "port",   "device", "model",
                                                  "version",  "old_id", "new_id", "channel",
                                                  "air_rate", "serial", "result", "state"};
    return columns;
}

// Quotes only a field that holds a comma or a quote, and doubles the quotes inside: a"b,c becomes
// "a""b,c". Line breaks turn into spaces first, because the reader splits at every '\n' before it
// looks at quotes.
std::string csvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        std::string f = fields[i];
        std::replace_if(
            f.begin(), f.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        if (f.find_first_of(",\"") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

// Each pass of the outer loop reads one field and stops at a comma or at the end. For a,"b ""c""",
// it yields a, then b "c", then an empty field, because a trailing comma still opens a field. An
// empty line yields one empty field.
std::optional<std::vector<std::string>> csvFields(std::string_view line, CsvProblem* why) {
    auto fail = [why](CsvProblem p) -> std::optional<std::vector<std::string>> {
        if (why) *why = p;
        return std::nullopt;
    };
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    for (;;) {
        std::string& f = fields.back();
        if (i < line.size() && line[i] == '"') {
            // A quoted field: "" is a quote; the closing quote ends it.
            ++i;
            for (;;) {
                // The line was already split at '\n', so a quoted field that runs over a line
                // break ends up here as an open quote.
                if (i >= line.size()) return fail(CsvProblem::OpenQuote);
                const char c = line[i++];
                if (c != '"') {
                    if (c == '\r') return fail(CsvProblem::LineBreak);
                    f += c;
                } else if (i < line.size() && line[i] == '"') {
                    f += '"';
                    ++i;
                } else {
                    break;
                }
            }
            // After the closing quote only a comma or the end may follow; "ab"c is refused rather
            // than joined.
            if (i < line.size() && line[i] != ',') return fail(CsvProblem::StrayQuote);
        } else {
            while (i < line.size() && line[i] != ',') {
                const char c = line[i++];
                if (c == '"') return fail(CsvProblem::StrayQuote);
                if (c == '\r') return fail(CsvProblem::LineBreak);
                f += c;
            }
        }
        if (i >= line.size()) break;
        ++i;  // the comma
        fields.emplace_back();
    }
    if (why) *why = CsvProblem::None;
    return fields;
}

// The text takes 20 characters and its terminator, which fits the buffer. gmtime_r fills a local
// struct, so no static buffer is shared between threads.
std::string isoTimeNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

// --- reading ---------------------------------------------------------------------------

ReportReader::ReportReader(std::string name) : name_(std::move(name)) {}

// The first problem stays: later calls leave problem_ alone, and feed() and finish() stop as soon
// as it is set.
bool ReportReader::refuse(ReportProblem what) {
    what.path = name_;
    if (!problem_) problem_ = std::move(what);
    return false;
}

bool ReportReader::refuseLine(ReportProblem what, bool ended) {
    what.line = number_;
    what.unended = !ended;
    return refuse(std::move(what));
}

// Pieces may end anywhere: "ab" followed by "c\nd" gives take() the line "abc" and leaves "d" in
// partial_ for the next call or for finish().
bool ReportReader::feed(std::string_view bytes) {
    while (!problem_ && !bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, nl);
        // Checked before anything is appended, so partial_ never grows past kMaxLine, even for a
        // file without a single line end. The line number is raised here because take(), which
        // normally counts, is not reached.
        if (partial_.size() + piece.size() > kMaxLine) {
            ++number_;
            return refuseLine(problemOf(ReportProblemCode::TooLong), true);
        }
        if (nl == std::string_view::npos) {
            partial_ += piece;
            return true;
        }
        partial_ += piece;
        bytes.remove_prefix(nl + 1);
        std::string line = std::move(partial_);
        // A moved-from string has no specified content, so it is cleared before the next line
        // collects in it.
        partial_.clear();
        if (!take(line, true)) return false;
    }
    return !problem_;
}

// Call once after the last feed(). A remaining piece goes through the same checks as any line, so
// a record cut off in the middle is refused, while a whole one only sets needsLineEnd_.
bool ReportReader::finish() {
    if (problem_) return false;
    // Nothing after the last line end: every line has been taken.
    if (partial_.empty()) return true;
    std::string line = std::move(partial_);
    partial_.clear();
    // A file holding a BOM alone holds nothing yet.
    if (number_ == 0 && line == kBom) return true;
    if (!take(line, false)) return false;
    needsLineEnd_ = true;
    return true;
}

bool ReportReader::take(std::string_view line, bool ended) {
    ++number_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number_ == 1) {
        if (line.substr(0, kBom.size()) == kBom) line.remove_prefix(kBom.size());
        if (line != csvLine(batchReportColumns()))
            return refuse(problemOf(ReportProblemCode::NotHeader));
        headerSeen_ = true;
        return true;
    }
    if (line.empty()) return true;  // a blank line holds nothing
    CsvProblem why = CsvProblem::None;
    const auto f = csvFields(line, &why);
    if (!f) {
        const ReportProblemCode code = why == CsvProblem::OpenQuote ? ReportProblemCode::OpenQuote
                                       : why == CsvProblem::StrayQuote
                                           ? ReportProblemCode::StrayQuote
                                           : ReportProblemCode::LineBreak;
        return refuseLine(problemOf(code), ended);
    }
    if (f->size() != batchReportColumns().size()) {
        ReportProblem p = problemOf(ReportProblemCode::FieldCount);
        p.fieldCount = f->size();
        return refuseLine(p, ended);
    }
    const std::string& id = (*f)[kNewIdColumn];
    const std::string& word = (*f)[kStateColumn];
    const auto state = stateOfWord(word);
    if (!state) return refuseLine(problemOf(ReportProblemCode::BadState, word), ended);
    if (!id.empty() && !sixDigits(id))
        // Never guess past a damaged line: a reused ID is worse than a stop.
        return refuseLine(problemOf(ReportProblemCode::BadId, id), ended);
    if (id.empty()) {
        // Only a radio that got no ID (another model) has a line without one.
        if (*state != RecordState::Failed)
            return refuseLine(problemOf(ReportProblemCode::NoId, word), ended);
        return true;
    }
    // std::stol reads base 10 here, so leading zeros do no harm: "000123" is 123.
    const long n = std::stol(id);
    if (!highest_ || n > *highest_) highest_ = n;
    // The latest line of an ID decides. With 000123 reserved and then failed, the entry is gone
    // again, yet highest_ stays at 123, so a failed ID counts as used too.
    if (*state == RecordState::Reserved)
        reserved_[n] = recordOfFields(*f, *state);
    else
        reserved_.erase(n);
    return true;
}

std::vector<BatchRecord> ReportReader::leftReserved() const {
    std::vector<BatchRecord> out;
    for (const auto& [id, r] : reserved_) out.push_back(r);
    return out;
}

// --- the file --------------------------------------------------------------------------

BatchReport::~BatchReport() {
    close();
}

void BatchReport::close() {
    if (fd_ < 0) return;
    ::close(fd_);  // the lock goes with the descriptor
    fd_ = -1;
}

// Takes its argument by value because open() passes problem_ itself. Closing releases the lock, so
// a refused report does not stay locked; errno has been turned into text by the caller before
// close() can change it.
bool BatchReport::refuse(ReportProblem why) {
    why.path = path_;
    problem_ = std::move(why);
    close();
    return false;
}

// The order matters: check the file type, open, check again on the descriptor, lock, and only then
// read. Reading before the lock could miss lines that another run is still adding.
bool BatchReport::open(const std::string& path) {
    close();
    path_ = path;
    problem_ = {};
    highest_.reset();
    leftReserved_.clear();
    auto said = [](ReportProblemCode code, int err) { return problemOf(code, systemError(err)); };

    // Whatever is not a regular file is refused before it is opened: a fifo or a device
    // would be read forever, or opening it would act on it.
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (!existed && errno != ENOENT) return refuse(said(ReportProblemCode::CannotRead, errno));
    if (existed && !S_ISREG(st.st_mode)) return refuse(problemOf(ReportProblemCode::NotPlainFile));

    // O_APPEND puts every write at the file's end, whatever the offset. O_NONBLOCK keeps the open
    // from waiting on a device that took the path's place; the fcntl call below drops it once the
    // file is known to be regular.
    fd_ =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) return refuse(said(ReportProblemCode::CannotWrite, errno));
    // What was opened is what was looked at (nothing swapped a fifo in meanwhile).
    if (::fstat(fd_, &st) != 0) return refuse(said(ReportProblemCode::CannotRead, errno));
    if (!S_ISREG(st.st_mode)) return refuse(problemOf(ReportProblemCode::NotPlainFile));
    ::fcntl(fd_, F_SETFL, O_APPEND);

    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since later calls may overwrite errno. EWOULDBLOCK means that someone
        // else holds the lock; other errors mean that locking itself failed.
        const int err = errno;
        if (err != EWOULDBLOCK)
            return refuse(problemOf(ReportProblemCode::CannotLock, systemError(err)));
        if (const auto holder = findLockHolder(path)) {
            ReportProblem p = problemOf(ReportProblemCode::InUseBy, holder->name);
            p.holderPid = holder->pid;
            return refuse(p);
        }
        return refuse(problemOf(ReportProblemCode::InUse));
    }

    // Read it through, under the lock.
    ReportReader reader(path);
    std::string buf(64 * 1024, '\0');
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd_, buf.data(), buf.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(said(ReportProblemCode::CannotRead, errno));
        if (n == 0) break;
        at += n;
        if (!reader.feed(std::string_view(buf.data(), static_cast<std::size_t>(n))))
            return refuse(reader.problem());
    }
    if (!reader.finish()) return refuse(reader.problem());
    // Must be set before the writes below, which cut back to size_ when they fail.
    size_ = at;
    highest_ = reader.highestId();
    leftReserved_ = reader.leftReserved();

    // A file with only a BOM counts as empty too: the header goes right behind those 3 bytes, and
    // take() strips them on the next read.
    if (reader.empty()) {
        if (!write(csvLine(batchReportColumns()) + "\n")) return refuse(problem_);
        // A new file's name is on disk too, not only its bytes.
        if (const int err = syncFolderOf(path))
            return refuse(said(ReportProblemCode::CannotWrite, err));
    } else if (reader.needsLineEnd()) {
        // The last line is whole: end it, so the next line is one of its own.
        if (!write("\n")) return refuse(problem_);
    }
    return true;
}

// A write may accept only part of the bytes, so the loop continues from done; 0 bytes accepted
// counts as EIO to avoid looping forever. A failed fsync is handled like a failed write: the bytes
// are cut off again and size_ stays as it was.
bool BatchReport::write(const std::string& bytes) {
    std::size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd_) != 0) err = errno;
    if (err != 0) {
        // A line cut short (the disk filled up) is taken back, so the report stays whole.
        if (done > 0 && ::ftruncate(fd_, size_) == 0) (void)::fsync(fd_);
        problem_ = problemOf(ReportProblemCode::CannotWrite, systemError(err));
        problem_.path = path_;
        return false;
    }
    size_ += static_cast<long long>(done);
    return true;
}

// highest_ moves only after the line is on disk. leftReserved_ is not touched, so it keeps
// describing the report as it was when opened. Unlike a refusal in open(), a failed write leaves
// the file open and locked.
bool BatchReport::append(const BatchRecord& r) {
    if (fd_ < 0) return false;
    // On disk before the ID reaches a radio: a crash after this never reuses the ID.
    if (!write(csvLine(fieldsOf(r)) + "\n")) return false;
    if (!r.newId.empty() && sixDigits(r.newId)) {
        const long n = std::stol(r.newId);
        if (!highest_ || n > *highest_) highest_ = n;
    }
    return true;
}

}  // namespace srdo

// The batch report's reader on arbitrary bytes (after the header, a BOM, both or
// neither): it ends; it reads the bytes the same in any pieces; a refusal names a line;
// and a report it takes stays one it takes after the writer's next line (the last line
// ended first when it had no end), with that line's ID counted and left reserved: an ID
// on disk is never handed out again. The writer's line is one line whatever its fields
// hold, and reads back as written (line breaks as spaces).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "production/BatchReport.h"
#include "production/OutcomeText.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using namespace srdo;

struct Read {
    bool ok = false;
    std::string problem;
    std::optional<long> highest;
    std::vector<std::string> left;
    bool empty = false;
    bool needsLineEnd = false;
    int lines = 0;
    bool operator==(const Read&) const = default;
};

Read readIn(const std::string& bytes, std::size_t piece) {
    ReportReader reader("r.csv");
    bool ok = true;
    for (std::size_t at = 0; ok && at < bytes.size(); at += piece)
        ok = reader.feed(std::string_view(bytes).substr(at, piece));
    ok = ok && reader.finish();
    Read r;
    r.ok = ok;
    r.problem = reportProblemText(reader.problem(), true);
    if (!ok) return r;
    r.highest = reader.highestId();
    for (const BatchRecord& rec : reader.leftReserved()) r.left.push_back(rec.newId);
    r.empty = reader.empty();
    r.needsLineEnd = reader.needsLineEnd();
    r.lines = reader.lines();
    return r;
}

std::string withoutBreaks(std::string s) {
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 200'000) return 0;  // several long lines; fast to replay
    fuzz::FuzzInput in(data, size);
    const std::uint8_t mode = in.byte();
    const std::size_t piece = 1 + in.pick(97);
    // The writer's next line: its fields from the input, its ID the next one.
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < batchReportColumns().size(); ++i) fields.push_back(in.text(12));
    const std::vector<std::uint8_t> rest = in.bytes(in.left());
    std::string body(rest.begin(), rest.end());
    const std::string header = csvLine(batchReportColumns());
    if (mode & 1) body = header + ((mode & 4) ? "\r\n" : "\n") + body;
    if (mode & 2) body = "\xEF\xBB\xBF" + body;

    const Read whole = readIn(body, body.size() + 1);
    FUZZ_CHECK(readIn(body, piece) == whole);
    if (!whole.ok) {
        FUZZ_CHECK(whole.problem.rfind("r.csv: line ", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(whole.problem.empty());

    // The writer's line.
    const long id = whole.highest ? std::min(*whole.highest + 1, 999'999L) : 100;
    char idText[24];
    std::snprintf(idText, sizeof idText, "%06ld", id);
    fields[6] = idText;
    fields[11] = std::string(stateWord(RecordState::Reserved));
    const std::string line = csvLine(fields);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    const auto back = csvFields(line);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->size() == fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        FUZZ_CHECK((*back)[i] == withoutBreaks(fields[i]));

    // What the report holds after the writer's next line.
    std::string after = body;
    if (whole.empty) after += header + "\n";
    if (whole.needsLineEnd) after += "\n";
    after += line + "\n";
    const Read next = readIn(after, piece);
    FUZZ_CHECK(next.ok);
    FUZZ_CHECK(next.highest == std::max(whole.highest.value_or(0), id));
    FUZZ_CHECK(std::find(next.left.begin(), next.left.end(), idText) != next.left.end());
    FUZZ_CHECK(!next.needsLineEnd);
    return 0;
}

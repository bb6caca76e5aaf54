// The batch report: a CSV file with a header, one line a radio, each line flushed to
// disk before the batch hands out another ID. A report that already holds lines tells
// a restart where the ID sequence goes on.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace srdo {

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
    std::string result;  // "ok", "verify failed: fields" or the error text
    bool ok = false;
};

// The header line's fields.
const std::vector<std::string>& batchReportColumns();
// One CSV line (without its end), fields quoted where they need it.
std::string csvLine(const std::vector<std::string>& fields);
// The fields of one CSV line; nothing for a line that is not one (an open quote).
std::optional<std::vector<std::string>> csvFields(const std::string& line);
// Now as ISO 8601 in UTC: 2026-12-17T08:15:03Z.
std::string isoTimeNow();

class BatchReport {
public:
    BatchReport() = default;
    ~BatchReport();
    BatchReport(const BatchReport&) = delete;
    BatchReport& operator=(const BatchReport&) = delete;

    // Open path for appending; a new or empty file gets the header. An existing report
    // must have the header; its highest new ID is kept (highestId). False, with
    // error() saying why, when the file cannot be used.
    bool open(const std::string& path);
    // Append one line and flush it to disk; false (error() says why) when that failed.
    bool append(const BatchRecord& r);
    std::optional<long> highestId() const { return highest_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    std::optional<long> highest_;
};

}  // namespace srdo

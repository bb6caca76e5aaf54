#include "production/BatchReport.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>

namespace srdo {

namespace {

constexpr std::size_t kNewIdColumn = 6;

std::string systemError() {
    return std::strerror(errno);
}

}  // namespace

const std::vector<std::string>& batchReportColumns() {
    static const std::vector<std::string> columns{"time",     "port",   "device", "model",
                                                  "version",  "old_id", "new_id", "channel",
                                                  "air_rate", "serial", "result"};
    return columns;
}

std::string csvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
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

std::optional<std::vector<std::string>> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    if (quoted) return std::nullopt;
    return fields;
}

std::string isoTimeNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

BatchReport::~BatchReport() {
    if (file_) std::fclose(file_);
}

bool BatchReport::open(const std::string& path) {
    path_ = path;
    const std::string header = csvLine(batchReportColumns());
    bool empty = true;
    if (std::ifstream in{path, std::ios::binary}) {
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (number == 1) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line != header) {
                    error_ = path + ": line 1 is not the report's header (" + header + ")";
                    return false;
                }
                empty = false;
                continue;
            }
            const auto f = csvFields(line);
            if (!f || f->size() <= kNewIdColumn || (*f)[kNewIdColumn].empty()) continue;
            const std::string& id = (*f)[kNewIdColumn];
            if (id.size() != 6 || id.find_first_not_of("0123456789") != std::string::npos) {
                // Never guess past a damaged line: a reused ID is worse than a stop.
                error_ = path + ": line " + std::to_string(number) + ": new_id '" + id +
                         "' is not six digits";
                return false;
            }
            const long n = std::stol(id);
            if (!highest_ || n > *highest_) highest_ = n;
        }
    }
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_) {
        error_ = path + ": " + systemError();
        return false;
    }
    if (empty && (std::fputs((header + "\n").c_str(), file_) < 0 || std::fflush(file_) != 0)) {
        error_ = path + ": " + systemError();
        return false;
    }
    return true;
}

bool BatchReport::append(const BatchRecord& r) {
    if (!file_) return false;
    const std::string line = csvLine({r.time, r.port, r.device, r.model, r.version, r.oldId,
                                      r.newId, r.channel, r.airRate, r.serial, r.result}) +
                             "\n";
    // On disk before the next ID is handed out: a crash after this never reuses the ID.
    if (std::fputs(line.c_str(), file_) < 0 || std::fflush(file_) != 0 ||
        fsync(fileno(file_)) != 0) {
        error_ = path_ + ": " + systemError();
        return false;
    }
    if (!r.newId.empty()) {
        const long n = std::stol(r.newId);
        if (!highest_ || n > *highest_) highest_ = n;
    }
    return true;
}

}  // namespace srdo

/*
 * Turns batch data into display strings, and reads the next ID field back into a value. The
 * functions keep no state: the language comes in with each call that needs it. The two time
 * functions share one strict parser and fall back to their input when it refuses, so a malformed
 * time still fills its cell.
 */
#include "app/BatchPresenter.h"

#include <cstdio>
#include <ctime>

#include "serial/PortErrorText.h"

namespace srdo {

namespace {

// The local time of an ISO 8601 UTC time, formatted; nothing when it is not one.
std::optional<std::string> localTime(const std::string& isoUtc, const char* format) {
    std::tm utc{};
    // %n stores how many characters were read, but only once the Z has matched.
    // "2026-12-17T08:15:03Z" gives 20, its full length; without the Z, n stays 0, and trailing
    // text makes the string longer than n.
    int n = 0;
    if (std::sscanf(isoUtc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &utc.tm_year, &utc.tm_mon,
                    &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &n) != 6 ||
        static_cast<std::size_t>(n) != isoUtc.size())
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0: 2026 becomes 126, December 11.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    const std::time_t t = timegm(&utc);
    std::tm local{};
    // -1 is also the valid time one second before 1970, which is therefore shown unconverted.
    if (t == static_cast<std::time_t>(-1) || !localtime_r(&t, &local)) return std::nullopt;
    char buf[32];
    std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf);
}

}  // namespace

NextIdChoice readNextIdField(const std::string& field, bool english) {
    NextIdChoice c;
    if (field == text(Txt::BatchNoneLeft, english)) {
        c.noneLeft = true;
    } else if (ParseId(field)) {
        // stol reads base ten, so the leading zeros of "000104" are harmless and give 104.
        c.id = std::stol(field);
    }
    return c;
}

std::string batchSummary(int programmed, int failed, long next, bool english) {
    return fillText(
        text(Txt::BatchSummary, english),
        {std::to_string(programmed), std::to_string(failed), nextIdText(next, english)});
}

std::string timeCell(const std::string& isoUtc) {
    return localTime(isoUtc, "%H:%M:%S").value_or(isoUtc);
}

std::string timeHint(const std::string& isoUtc) {
    return localTime(isoUtc, "%Y-%m-%d %H:%M:%S").value_or(isoUtc);
}

std::vector<std::string> batchColumns(bool english) {
    std::vector<std::string> heads;
    for (Txt t : {Txt::BatchColTime, Txt::BatchColPort, Txt::BatchColDevice, Txt::BatchColOldId,
                  Txt::BatchColNewId, Txt::BatchColChannel, Txt::BatchColAirRate,
                  Txt::BatchColSerial, Txt::BatchColResult})
        heads.emplace_back(text(t, english));
    return heads;
}

std::vector<std::string> batchRowCells(const BatchRecord& r, const std::string& shown) {
    return {timeCell(r.time), r.port,    r.device, r.oldId, r.newId,
            r.channel,        r.airRate, r.serial, shown};
}

std::string portLine(int row, const std::string& device, std::string_view state) {
    return "COM" + std::to_string(row) + " " + device + ": " + std::string(state);
}

std::string refusedPortLine(int row, const PortRefusal& r, bool english) {
    const std::vector<std::string> lines = openErrorLines(r.device, r.error, english);
    // Only the first line fits the port's single row; without one the device name stands in.
    return "COM" + std::to_string(row) + " " + (lines.empty() ? r.device : lines.front());
}

std::string heldByMainLine(const ScanPort& p, bool english) {
    return portLine(p.row, p.device, text(Txt::BatchHeldByMain, english));
}

}  // namespace srdo

// What the batch window shows, as texts in the language in force: the next ID, the
// summary, the cells of a radio's row, the lines of the ports. Plain C++: the window
// puts these texts in its widgets, the tests read them as values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "production/OutcomeText.h"

namespace srdo {

// What the next ID field asks for: the ID it holds, or none (no six digits there). noneLeft
// tells the field shows that no ID is left.
struct NextIdChoice {
    std::optional<long> id;
    bool noneLeft = false;
};
NextIdChoice readNextIdField(const std::string& field, bool english);

// "Programmed: 3  Failed: 1  Next ID: 000104" (or none left).
std::string batchSummary(int programmed, int failed, long next, bool english);

// A report line's time (ISO 8601, UTC) as the table shows it: the local time of day,
// "09:15:03"; and in full, local, for the cell's hint: "2026-12-17 09:15:03". A time
// that is not one is shown as it is.
std::string timeCell(const std::string& isoUtc);
std::string timeHint(const std::string& isoUtc);

// The column headers and a radio's row: time, port, device, old ID, new ID, channel,
// air rate, serial settings, result (shown: the result in the language in force).
std::vector<std::string> batchColumns(bool english);
std::vector<std::string> batchRowCells(const BatchRecord& r, const std::string& shown);

// A port's line under the buttons: "COM2 /dev/ttyUSB1: waiting for a radio".
std::string portLine(int row, const std::string& device, std::string_view state);
// The line of a port that would not open: why, "COM2 /dev/ttyUSB1: in use by process
// 4242 (minicom)".
std::string refusedPortLine(int row, const PortRefusal& r, bool english);
// The line of the port the main window has open: listed, not used.
std::string heldByMainLine(const ScanPort& p, bool english);

}  // namespace srdo

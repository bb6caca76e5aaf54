// What the window remembers between runs, in the user's configuration (QSettings, INI,
// "srdo/srdo" under XDG_CONFIG_HOME, the same file as the receive display options): the
// language, the last port by identity with its line settings, the network ports added, the display
// and send options, the send period, where the windows stood and Batch Programming's fields. A
// value that is missing or damaged is not there: the window keeps its own default, and says
// nothing.
#pragma once

#include <QPoint>
#include <QSettings>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace srdo {

struct Remembered {
    std::optional<bool> english;
    std::string portKey;  // the device's identity, or its path; empty: none
    std::optional<int> baudIndex;
    std::optional<int> parityIndex;
    // The network ports added to the port list, as addresses (rfc2217://radio-gw:4001).
    std::optional<std::vector<std::string>> netPorts;
    std::optional<bool> receiveHex;           // Check_RecHex
    std::optional<bool> autoClear;            // Check_AutoClr
    std::optional<bool> sendHex;              // Check_TrttHex
    std::optional<std::string> period;        // Edit_TrttPerio
    std::map<std::string, QPoint> positions;  // by window name
    // Batch Programming's fields: the profile, the next ID (six digits, "none" when no
    // ID is left, empty) and the report.
    std::optional<std::string> batchProfile;
    std::optional<std::string> batchNextId;
    std::optional<std::string> batchReport;

    friend bool operator==(const Remembered&, const Remembered&) = default;
};

// file: an INI file to use instead of the user's configuration (tests); empty: the user's.
std::unique_ptr<QSettings> openSettings(const QString& file);
Remembered loadRemembered(const QString& file = {});
// Writes the values that are there; the others stay as the file has them.
void saveRemembered(const Remembered& r, const QString& file = {});

}  // namespace srdo

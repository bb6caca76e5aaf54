/*
 * Turns port failures into the text shown to the user, with the language picked by a flag. The
 * error kind chooses the message, and for a busy or forbidden device the system is asked for the
 * holder, the group and the user. These look-ups run when the text is built, after the failure, so
 * a holder that has since let go is not named. Nothing is kept between calls.
 */
#include "serial/PortErrorText.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Texts.h"
#include "serial/PortHolder.h"

namespace srdo {

namespace fs = std::filesystem;

namespace {

// The effective user, since the rights to open a device are checked against that one. Without a
// passwd entry it falls back to USER, then to the literal $USER.
std::string userName() {
    passwd pw{};
    passwd* found = nullptr;
    char buf[1024];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found) return pw.pw_name;
    const char* env = std::getenv("USER");
    return env && *env ? env : "$USER";
}

// The device's own name: a by-id link names its target's (ttyACM0).
std::string nodeName(const std::string& device) {
    // canonical() fails when the device is absent; the name is then taken from the path as given.
    std::error_code ec;
    const fs::path real = fs::canonical(device, ec);
    return (ec ? fs::path(device) : real).filename().string();
}

}  // namespace

// The group owning the node, or dialout when the node cannot be read or its group has no entry.
std::string deviceGroup(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return "dialout";
    group gr{};
    group* found = nullptr;
    char buf[4096];
    if (getgrgid_r(st.st_gid, &gr, buf, sizeof buf, &found) != 0 || !found) return "dialout";
    return gr.gr_name;
}

// The kernel cuts comm to 15 characters, so a longer name never matches. A process that ended
// meanwhile, or an entry that is no process, gives no line and is passed over.
bool processRunning(std::string_view name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

// A prefix test on the resolved name: a link to ttyACM0 passes, one to ttyUSB0 does not.
bool modemManagerMayHold(const std::string& device, bool modemManagerRunning) {
    return modemManagerRunning && nodeName(device).rfind("ttyACM", 0) == 0;
}

std::vector<std::string> openErrorLines(const std::string& device, const PortError& e,
                                        bool english) {
    // a2 and a3 are views, so temporaries passed for them last just long enough for this call.
    const auto line = [&](Txt id, std::string_view a2 = {}, std::string_view a3 = {}) {
        return fillText(text(id, english), {device, a2, a3});
    };
    switch (e.kind) {
        case PortErrorKind::None:
            return {};
        case PortErrorKind::Absent:
            return {line(Txt::PortAbsent)};
        case PortErrorKind::Gone:
        case PortErrorKind::Lost:
            return {line(Txt::PortGone)};
        case PortErrorKind::NotSerial:
            return {line(Txt::PortNotSerial)};
        case PortErrorKind::InUse: {
            std::vector<std::string> lines;
            if (const auto holder = findPortHolder(device))
                lines.push_back(line(Txt::PortInUseBy, std::to_string(holder->pid), holder->name));
            else
                lines.push_back(line(Txt::PortInUseUnknown));
            // The hint follows whether or not a holder was found, so InUse gives one or two lines.
            if (modemManagerMayHold(device, processRunning("ModemManager")))
                lines.emplace_back(text(Txt::ModemManagerHint, english));
            return lines;
        }
        case PortErrorKind::PermissionDenied:
            return {line(Txt::PortNoPermission, deviceGroup(device), userName())};
        case PortErrorKind::Refused:
        case PortErrorKind::Other:
            break;
    }
    // Refused and Other have no wording of their own here and show the system's text.
    return {line(Txt::PortOpenFailed, e.osText)};
}

// Here Refused means the rate, so the baud is named; a vanished device reads the same as when
// opening.
std::vector<std::string> settingsErrorLines(const std::string& device, const PortError& e,
                                            std::uint32_t baud, bool english) {
    if (e.kind == PortErrorKind::Refused)
        return {fillText(text(Txt::PortRateRefused, english), {device, std::to_string(baud)})};
    if (e.kind == PortErrorKind::Lost || e.kind == PortErrorKind::Gone)
        return openErrorLines(device, e, english);
    return {fillText(text(Txt::PortSetFailed, english), {device, e.osText})};
}

// Keeps the order of the refusals; one without a device name is skipped.
std::vector<std::string> refusalLines(const std::vector<PortRefusal>& refusals, bool english) {
    std::vector<std::string> lines;
    for (const PortRefusal& r : refusals) {
        if (r.device.empty()) continue;
        for (std::string& line : openErrorLines(r.device, r.error, english))
            lines.push_back(std::move(line));
    }
    return lines;
}

// The device goes in the notice only for PermissionDenied; otherwise just the cause lines can name
// it.
Notice openFailureNotice(const std::vector<PortRefusal>& refusals, const std::string& device,
                         const PortError& e, bool english) {
    std::vector<std::string> cause = refusalLines(refusals, english);
    if (e == PortErrorKind::PermissionDenied)
        return Notice{Msg::PermissionDenied, device, std::move(cause)};
    return Notice{Msg::PortOpenError, {}, std::move(cause)};
}

// With the detail "No route to host" the message ends in " (No route to host)"; an empty detail
// adds no brackets.
std::string netFailureText(const std::string& address, NetFailure failure,
                           const std::string& osText, bool english) {
    std::string out = messageText(netFailureMessage(failure), english, address);
    if (netFailureHasDetail(failure) && !osText.empty()) out += " (" + osText + ")";
    return out;
}

}  // namespace srdo

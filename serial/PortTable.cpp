/*
 * Builds the numbered list of ports, COM1 upwards, that the rest of the program opens by row.
 * Paths given by the user come first, then the serial devices found on the machine, each device
 * once and at most kSlots in all. layout() computes that order from given_ and devices_. follow()
 * and add() change one of those lists and pass through relayout(), which swaps in the new rows
 * while holding one row in place. The lookups entry(), device(), rowOf() and rows() read only
 * entries_, and row numbers start at 1, with 0 for none.
 */
#include "serial/PortTable.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "serial/NetAddress.h"
#include "serial/UdevDevices.h"

namespace srdo {

namespace fs = std::filesystem;

namespace {

// The UART type the kernel found for ttySn: from sysfs, or TIOCGSERIAL on the device.
// -1 when neither says.
int uartType(const fs::path& device, const fs::path& sysTty) {
    std::ifstream typeFile(sysTty / "type");
    int type = -1;
    if (typeFile >> type) return type;
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming the program's controlling terminal.
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    serial_struct ss{};
    const bool known = ioctl(fd, TIOCGSERIAL, &ss) == 0;
    ::close(fd);
    return known ? ss.type : -1;
}

// Every ttyS node exists whether or not a UART answers behind it: keep those the
// kernel found a UART for, or, when it does not say, those bound to a driver other
// than the 8250 platform placeholder.
bool realUart(const fs::path& device, const fs::path& sysTty) {
    const int type = uartType(device, sysTty);
    // A type of 0 (PORT_UNKNOWN) drops the node, 4 (a 16550A) keeps it; only -1 goes on to the
    // driver test.
    if (type >= 0) return type != PORT_UNKNOWN;
    std::error_code ec;
    const fs::path driver = fs::read_symlink(sysTty / "device" / "driver", ec);
    // Only the last part of the link's target is compared, as the link is a relative path; a node
    // without a driver link is dropped.
    return !ec && driver.filename() != "serial8250";
}

std::vector<std::string> devicesNamed(const fs::path& dev, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that cannot be opened gives an empty list through ec, not an exception.
    for (const auto& entry : fs::directory_iterator(dev, ec)) {
        const std::string name = entry.path().filename().string();
        // The name must be longer than the prefix, since all_of is true for an empty range and a
        // bare "ttyS" would pass. "ttyS0" is kept, "ttySAC0" is not.
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](unsigned char c) { return std::isdigit(c) != 0; }))
            names.push_back(name);
    }
    // ttyUSB2 before ttyUSB10.
    std::sort(names.begin(), names.end(), nodeBefore);
    return names;
}

bool sameDevice(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    // equivalent() follows symbolic links, so a by-id link equals its node. An error, as for paths
    // that do not exist, counts as different.
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

// The same port: one device under two names, or one network address in two spellings.
bool samePort(const std::string& a, const std::string& b) {
    if (isNetAddress(a) || isNetAddress(b)) {
        const auto na = parseNetAddress(a);
        const auto nb = parseNetAddress(b);
        if (const auto* x = std::get_if<NetAddress>(&na))
            if (const auto* y = std::get_if<NetAddress>(&nb)) return *x == *y;
        // An address beside a device path, or one that does not parse, is equal only by its text;
        // the file system is not asked.
        return a == b;
    }
    return sameDevice(a, b);
}

}  // namespace

PortTable::PortTable(const std::vector<std::string>& given, bool scanSystem)
    : PortTable(given, scanSystem ? UdevDevices().devices() : std::vector<SerialDevice>{}) {
    // Set in the body because a delegating constructor can initialize no member itself. follow()
    // needs it to know whether found devices belong in the table.
    system_ = scanSystem;
}

PortTable::PortTable(const std::vector<std::string>& given,
                     const std::vector<SerialDevice>& devices) {
    for (const std::string& g : given)
        if (!g.empty()) given_.push_back(resolveGiven(g));
    devices_ = devices;
    entries_ = layout(devices_);
}

std::vector<PortEntry> PortTable::layout(const std::vector<SerialDevice>& devices) const {
    std::vector<PortEntry> out;
    // Marks devices already shown under a given path, so that the second loop does not list them
    // again under their node.
    std::vector<bool> used(devices.size(), false);
    auto taken = [&](const std::string& path) {
        return std::any_of(out.begin(), out.end(),
                           [&](const PortEntry& e) { return sameDevice(e.path, path); });
    };
    for (const std::string& path : given_) {
        if (taken(path)) continue;
        PortEntry e{path, {}};
        // A given path that leads to a device of the machine shows what it is, once.
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (!used[i] && sameDevice(devices[i].node, path)) {
                e.device = devices[i];
                used[i] = true;
                break;
            }
        out.push_back(std::move(e));
    }
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (!used[i] && !taken(devices[i].node)) out.push_back({devices[i].node, devices[i]});
    // Given paths stand first, so devices found on the machine are the first to be cut.
    if (out.size() > static_cast<std::size_t>(kSlots)) out.resize(kSlots);
    return out;
}

bool PortTable::follow(std::vector<SerialDevice> devices, int keep) {
    if (!system_) devices.clear();  // the given paths only
    orderDevices(devices);
    devices_ = std::move(devices);
    return relayout(keep);
}

PortTable::Added PortTable::add(const std::string& path, int keep) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].path.empty() && samePort(entries_[i].path, path))
            return {AddOutcome::Listed, static_cast<int>(i) + 1};
    // Empty slots left in front of a kept row are not counted: they are free for the new path.
    const auto used = std::count_if(entries_.begin(), entries_.end(),
                                    [](const PortEntry& e) { return !e.path.empty(); });
    if (used >= kSlots) return {AddOutcome::Full, 0};
    given_.push_back(path);
    added_.push_back(path);
    relayout(keep);
    // The row is looked up afterwards, because given paths go ahead of found devices and the kept
    // row may shift the rest.
    return {AddOutcome::Added, rowOf(path)};
}

bool PortTable::relayout(int keep) {
    std::vector<PortEntry> next = layout(devices_);
    // The kept row holds its number while others come and go. With A, B, C in rows 1 to 3, keep 3
    // and B gone, the new layout is A, C; C is taken out, an empty slot is added after A, and C
    // goes back in at index 2, still COM3. A keep of 0 pins nothing.
    if (const PortEntry* kept = entry(keep); kept && !kept->path.empty()) {
        const PortEntry pinned = *kept;
        std::erase_if(next, [&](const PortEntry& e) { return e.path == pinned.path; });
        const auto at = static_cast<std::size_t>(keep - 1);
        if (next.size() < at) next.resize(at);  // empty slots up to the kept row
        next.insert(next.begin() + static_cast<std::ptrdiff_t>(at), pinned);
        // Putting the kept row back can make one row too many; the last one gives way.
        if (next.size() > static_cast<std::size_t>(kSlots)) next.resize(kSlots);
    }
    // Empty slots at the end name nothing.
    while (!next.empty() && next.back().path.empty()) next.pop_back();
    if (next == entries_) return false;
    entries_ = std::move(next);
    return true;
}

std::string PortTable::device(int n) const {
    const PortEntry* e = entry(n);
    return e ? e->path : std::string();
}

// The pointer leads into entries_ and must not be held across follow() or add(), which may replace
// the rows.
const PortEntry* PortTable::entry(int n) const {
    if (n < 1 || n > static_cast<int>(entries_.size())) return nullptr;
    return &entries_[static_cast<std::size_t>(n - 1)];
}

int PortTable::rowOf(const std::string& key) const {
    if (key.empty()) return 0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].path.empty() && entries_[i].key() == key) return static_cast<int>(i) + 1;
    return 0;
}

std::string portLabel(int number, const std::string& device) {
    std::string label = "COM" + std::to_string(number);
    if (!device.empty()) label += " " + device;
    return label;
}

std::vector<std::string> PortTable::rows() const {
    std::vector<std::string> rows;
    // Each slot gets a row, filled or not, so list index n - 1 is always COMn.
    for (int n = 1; n <= kSlots; ++n) {
        std::string row = "COM" + std::to_string(n);
        if (const PortEntry* e = entry(n); e && !e->path.empty()) {
            row += "  " + (e->device.node.empty() ? e->path : e->device.node);
            const std::string what = e->device.description();
            if (!what.empty()) row += "  " + what;
        }
        rows.push_back(std::move(row));
    }
    rows.emplace_back();
    return rows;
}

std::string PortTable::resolveGiven(const std::string& value, const std::string& byIdDir) {
    std::error_code ec;
    // Anything with a slash, or that exists as it stands, is left alone. A bare name is then tried
    // in byIdDir, and one found nowhere stays unchanged, so it still gets its row.
    if (value.find('/') != std::string::npos || fs::exists(value, ec)) return value;
    const fs::path link = fs::path(byIdDir) / value;
    return fs::exists(link, ec) ? link.string() : value;
}

std::vector<std::string> PortTable::scan() {
    std::vector<std::string> nodes;
    for (const SerialDevice& d : UdevDevices().devices()) nodes.push_back(d.node);
    return nodes;
}

std::vector<std::string> PortTable::scan(const std::string& devDir,
                                         const std::string& sysClassTty) {
    const fs::path dev(devDir), sys(sysClassTty);
    std::vector<std::string> paths;
    for (const char* prefix : {"ttyUSB", "ttyACM"})
        for (const std::string& name : devicesNamed(dev, prefix))
            paths.push_back((dev / name).string());
    for (const std::string& name : devicesNamed(dev, "ttyS"))
        if (realUart(dev / name, sys / name)) paths.push_back((dev / name).string());
    return paths;
}

}  // namespace srdo

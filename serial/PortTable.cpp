#include "serial/PortTable.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace srdo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSlots = 8;

// The UART type the kernel found for ttySn: from sysfs, or TIOCGSERIAL on the device.
// -1 when neither says.
int uartType(const fs::path& device, const fs::path& sysTty) {
    std::ifstream typeFile(sysTty / "type");
    int type = -1;
    if (typeFile >> type) return type;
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
    if (type >= 0) return type != PORT_UNKNOWN;
    std::error_code ec;
    const fs::path driver = fs::read_symlink(sysTty / "device" / "driver", ec);
    return !ec && driver.filename() != "serial8250";
}

std::vector<std::string> devicesNamed(const fs::path& dev, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dev, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](unsigned char c) { return std::isdigit(c) != 0; }))
            names.push_back(name);
    }
    // Same prefix and digits only: by length, then by text, gives ttyUSB2 before ttyUSB10.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

bool sameDevice(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

}  // namespace

PortTable::PortTable(std::vector<std::string> given, bool scanSystem) {
    if (scanSystem) {
        std::vector<std::string> found = scan();
        given.insert(given.end(), found.begin(), found.end());
    }
    for (const std::string& path : given) {
        if (devices_.size() == kSlots) break;
        if (path.empty()) continue;
        if (std::none_of(devices_.begin(), devices_.end(),
                         [&](const std::string& d) { return sameDevice(d, path); }))
            devices_.push_back(path);
    }
}

std::string PortTable::device(int n) const {
    if (n < 1 || n > static_cast<int>(devices_.size())) return {};
    return devices_[static_cast<std::size_t>(n - 1)];
}

std::vector<std::string> PortTable::rows() const {
    std::vector<std::string> rows;
    for (int n = 1; n <= static_cast<int>(kSlots); ++n) {
        const std::string dev = device(n);
        rows.push_back("COM" + std::to_string(n) + (dev.empty() ? "" : " " + dev));
    }
    rows.emplace_back();
    return rows;
}

std::vector<std::string> PortTable::scan() {
    return scan("/dev", "/sys/class/tty");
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

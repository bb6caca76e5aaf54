#include "serial/UdevDevices.h"

#include <libudev.h>
#include <linux/serial.h>

#include <cstring>
#include <filesystem>

namespace srdo {

namespace fs = std::filesystem;

namespace {

std::string attr(udev_device* dev, const char* name) {
    const char* v = dev ? udev_device_get_sysattr_value(dev, name) : nullptr;
    std::string s = v ? v : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string str(const char* v) {
    return v ? v : "";
}

std::string nodeOf(udev_device* dev) {
    if (const char* node = udev_device_get_devnode(dev)) return node;
    if (const char* name = udev_device_get_sysname(dev)) return std::string("/dev/") + name;
    return {};
}

}  // namespace

std::string byIdNameOf(const std::string& node, const std::string& byIdDir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(byIdDir, ec)) {
        std::error_code same;
        if (fs::equivalent(entry.path(), node, same) && !same) return entry.path().string();
    }
    return {};
}

UdevDevices::UdevDevices(std::string byIdDir) : byIdDir_(std::move(byIdDir)), udev_(udev_new()) {}

UdevDevices::~UdevDevices() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

bool UdevDevices::describe(udev_device* dev, SerialDevice& out) const {
    // Virtual terminals, the console and pseudo-terminals have no device behind them.
    udev_device* parent = udev_device_get_parent(dev);
    if (!parent) return false;
    out.node = nodeOf(dev);
    if (out.node.empty()) return false;
    // The driver of the hardware: newer kernels put the serial core's own "port" and
    // "ctrl" devices between the tty and its UART.
    for (udev_device* d = parent; d && out.driver.empty(); d = udev_device_get_parent(d)) {
        const std::string driver = str(udev_device_get_driver(d));
        if (driver != "port" && driver != "ctrl") out.driver = driver;
    }
    udev_device* usbDev = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    if (usbDev) {
        out.usb = true;
        out.vendorId = attr(usbDev, "idVendor");
        out.productId = attr(usbDev, "idProduct");
        out.vendor = attr(usbDev, "manufacturer");
        out.product = attr(usbDev, "product");
        out.serial = attr(usbDev, "serial");
        udev_device* intf =
            udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_interface");
        out.interface = attr(intf, "bInterfaceNumber");
    } else {
        // Every ttyS slot exists whether or not a UART answers behind it.
        const std::string type = attr(dev, "type");
        if (!type.empty() && type == std::to_string(PORT_UNKNOWN)) return false;
        if (type.empty() && out.driver == "serial8250") return false;
    }
    out.byId = byIdNameOf(out.node, byIdDir_);
    return true;
}

std::vector<SerialDevice> UdevDevices::devices() {
    std::vector<SerialDevice> found;
    if (!udev_) return found;
    // Only a tty with a device behind it can be a serial port; the others (some 60
    // virtual consoles, the console, ptmx) are passed over before libudev looks them up,
    // which its scan of the whole class would do at every start.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/tty", ec)) {
        std::error_code linked;
        if (!fs::exists(entry.path() / "device", linked)) continue;
        const std::string name = entry.path().filename().string();
        udev_device* dev = udev_device_new_from_subsystem_sysname(udev_, "tty", name.c_str());
        if (!dev) continue;
        SerialDevice d;
        if (describe(dev, d)) found.push_back(std::move(d));
        udev_device_unref(dev);
    }
    orderDevices(found);
    return found;
}

int UdevDevices::monitorFd() {
    if (!monitorTried_ && udev_) {
        monitorTried_ = true;
        // The udev daemon's events come after it made the links and set the permissions;
        // without one, the kernel's.
        std::error_code ec;
        const char* from = fs::exists("/run/udev/control", ec) ? "udev" : "kernel";
        monitor_ = udev_monitor_new_from_netlink(udev_, from);
        if (monitor_ &&
            (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
             udev_monitor_enable_receiving(monitor_) < 0)) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
    return monitor_ ? udev_monitor_get_fd(monitor_) : -1;
}

std::vector<DeviceEvent> UdevDevices::takeEvents() {
    std::vector<DeviceEvent> events;
    if (!monitor_) return events;
    while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
        const std::string action = str(udev_device_get_action(dev));
        DeviceEvent ev;
        if (action == "add") {
            ev.action = DeviceAction::Added;
            if (describe(dev, ev.device)) events.push_back(ev);
        } else if (action == "remove") {
            ev.action = DeviceAction::Removed;
            ev.device.node = nodeOf(dev);
            if (!ev.device.node.empty()) events.push_back(ev);
        }
        udev_device_unref(dev);
    }
    return events;
}

}  // namespace srdo

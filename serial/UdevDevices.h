// The machine's serial devices through libudev: what each device is (from the USB
// device above it in sysfs) and a monitor of devices coming and going. Without a udev
// daemon (a container) the kernel's own events are watched.
#pragma once

#include <memory>

#include "serial/SerialDevice.h"

struct udev;
struct udev_device;
struct udev_monitor;

namespace srdo {

class UdevDevices : public DeviceSource {
public:
    // byIdDir: where the stable names are (tests of the name lookup give their own).
    explicit UdevDevices(std::string byIdDir = "/dev/serial/by-id");
    ~UdevDevices() override;
    UdevDevices(const UdevDevices&) = delete;
    UdevDevices& operator=(const UdevDevices&) = delete;

    std::vector<SerialDevice> devices() override;
    // Starts the monitor on the first call.
    int monitorFd() override;
    std::vector<DeviceEvent> takeEvents() override;

private:
    // A serial device worth a row, filled in; false for a virtual tty or an empty UART slot.
    bool describe(udev_device* dev, SerialDevice& out) const;

    std::string byIdDir_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    bool monitorTried_ = false;
};

// The stable name under byIdDir that leads to node; empty when there is none.
std::string byIdNameOf(const std::string& node, const std::string& byIdDir);

}  // namespace srdo

// A recorded set of serial devices standing in for libudev: the tests add and remove
// devices, each change is queued as an event and makes the monitor descriptor (a pipe)
// readable, as udev's netlink socket would be.
#pragma once

#include <string>
#include <vector>

#include "serial/SerialDevice.h"

namespace srdo::testsupport {

class FakeDevices : public DeviceSource {
public:
    explicit FakeDevices(std::vector<SerialDevice> devices = {});
    ~FakeDevices() override;
    FakeDevices(const FakeDevices&) = delete;
    FakeDevices& operator=(const FakeDevices&) = delete;

    std::vector<SerialDevice> devices() override { return devices_; }
    int monitorFd() override { return pipe_[0]; }
    std::vector<DeviceEvent> takeEvents() override;

    void plug(const SerialDevice& d);
    void unplug(const std::string& node);

private:
    void queue(DeviceEvent ev);

    std::vector<SerialDevice> devices_;
    std::vector<DeviceEvent> events_;
    int pipe_[2] = {-1, -1};
};

// A USB adapter as udev describes it; node "/dev/ttyUSBn", by-id link from the names.
SerialDevice usbAdapter(const std::string& node, const std::string& vid, const std::string& pid,
                        const std::string& product, const std::string& serial);
// A UART on the main board.
SerialDevice boardUart(const std::string& node);

}  // namespace srdo::testsupport

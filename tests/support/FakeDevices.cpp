/*
 * Keeps a device list in memory and reports changes to it as a hot-plug monitor would. plug and
 * unplug change the list first, then queue an event and put a byte in the pipe, which makes
 * monitorFd readable; takeEvents empties both pipe and queue.
 */
#include "tests/support/FakeDevices.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace srdo::testsupport {

FakeDevices::FakeDevices(std::vector<SerialDevice> devices) : devices_(std::move(devices)) {
    // takeEvents reads until the pipe is empty, which would block without O_NONBLOCK.
    if (::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
}

FakeDevices::~FakeDevices() {
    for (const int fd : pipe_)
        if (fd >= 0) ::close(fd);
}

std::vector<DeviceEvent> FakeDevices::takeEvents() {
    char drain[64];
    while (pipe_[0] >= 0 && ::read(pipe_[0], drain, sizeof drain) > 0) {
    }
    return std::exchange(events_, {});
}

void FakeDevices::queue(DeviceEvent ev) {
    events_.push_back(std::move(ev));
    const char one = 1;
    if (pipe_[1] >= 0) (void)!::write(pipe_[1], &one, 1);
}

void FakeDevices::plug(const SerialDevice& d) {
    // A node already listed is replaced, so plugging it again leaves no duplicate.
    std::erase_if(devices_, [&](const SerialDevice& x) { return x.node == d.node; });
    devices_.push_back(d);
    queue({DeviceAction::Added, d});
}

void FakeDevices::unplug(const std::string& node) {
    std::erase_if(devices_, [&](const SerialDevice& x) { return x.node == node; });
    // A removal event carries the node alone, and is queued even when that node was not listed.
    SerialDevice gone;
    gone.node = node;
    queue({DeviceAction::Removed, gone});
}

SerialDevice usbAdapter(const std::string& node, const std::string& vid, const std::string& pid,
                        const std::string& product, const std::string& serial) {
    SerialDevice d;
    d.node = node;
    d.usb = true;
    d.vendorId = vid;
    d.productId = pid;
    d.product = product;
    d.serial = serial;
    d.interface = "00";
    d.driver = "ftdi_sio";
    std::string name = product;
    std::replace(name.begin(), name.end(), ' ', '_');
    // Product "USB UART" with serial "A1" gives usb-USB_UART_A1-if00-port0.
    if (!serial.empty()) d.byId = "/dev/serial/by-id/usb-" + name + "_" + serial + "-if00-port0";
    return d;
}

SerialDevice boardUart(const std::string& node) {
    SerialDevice d;
    d.node = node;
    d.driver = "serial8250";
    return d;
}

}  // namespace srdo::testsupport

// What the machine says about one serial device (its node, stable by-id name, USB ids
// and names, serial number, driver), where the devices come from (DeviceSource: libudev
// on the machine, a recorded set in the tests) and the order of the port table.
#pragma once

#include <string>
#include <vector>

namespace srdo {

struct SerialDevice {
    std::string node;       // /dev/ttyUSB0
    std::string byId;       // /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
    std::string vendorId;   // "0403" (USB only)
    std::string productId;  // "6001"
    std::string vendor;     // "FTDI"
    std::string product;    // "FT232R USB UART"
    std::string serial;     // "A50285BI"
    std::string interface;  // USB interface number, "00"
    std::string driver;     // "ftdi_sio", "serial8250", ...
    bool usb = false;       // behind a USB adapter (ttyUSB, ttyACM)

    // What names this adapter wherever it is plugged in: USB ids, serial number and
    // interface; empty for a device that has no serial number (it is known by its path).
    std::string identity() const;
    // The identity, or the node for a device without one: what a reconnect looks for.
    std::string key() const { return identity().empty() ? node : identity(); }
    // "FT232R USB UART  A50285BI": what a person reads in the port list.
    std::string description() const;

    friend bool operator==(const SerialDevice&, const SerialDevice&) = default;
};

enum class DeviceAction { Added, Removed };

struct DeviceEvent {
    DeviceAction action = DeviceAction::Added;
    SerialDevice device;  // on removal at least the node
};

// Where the serial devices come from. The monitor is a descriptor that becomes readable
// when devices come or go; takeEvents() then reads what happened, without waiting.
class DeviceSource {
public:
    virtual ~DeviceSource() = default;
    virtual std::vector<SerialDevice> devices() = 0;
    // -1 when this source tells no changes.
    virtual int monitorFd() = 0;
    virtual std::vector<DeviceEvent> takeEvents() = 0;
};

// The devices after these events: a removed one leaves, an added one replaces what
// had its node.
void applyEvents(std::vector<SerialDevice>& devices, const std::vector<DeviceEvent>& events);

// The port table's order: USB adapters first, by identity (by node when they have
// none), then the other devices by node (ttyS2 before ttyS10).
void orderDevices(std::vector<SerialDevice>& devices);
// Node names compared as people count: same prefix, then the number.
bool nodeBefore(const std::string& a, const std::string& b);

}  // namespace srdo

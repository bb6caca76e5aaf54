// The rows COM1..COM8 of the port list and the devices behind them: the paths given
// with --port first, in order, then the ports added while the program runs (network
// addresses), then the serial devices the system has (USB adapters by identity, then
// UARTs). The rows follow devices that come and go, and the row of
// an open port stays where it is.
#pragma once

#include <string>
#include <vector>

#include "serial/SerialDevice.h"

namespace srdo {

struct PortEntry {
    std::string path;     // what is opened; empty: an empty slot
    SerialDevice device;  // what the machine says about it (node empty: nothing known)

    // What a reconnect looks for: the device's identity, else the path.
    std::string key() const { return device.identity().empty() ? path : device.identity(); }
    friend bool operator==(const PortEntry&, const PortEntry&) = default;
};

// A port as messages name it: "COM1 /dev/ttyUSB0", or "COM1" without a device.
std::string portLabel(int number, const std::string& device);

class PortTable {
public:
    static constexpr int kSlots = 8;

    // given: paths from --port, in order. scanSystem: add the machine's serial devices
    // (through libudev) after them.
    explicit PortTable(const std::vector<std::string>& given = {}, bool scanSystem = true);
    // The given paths, then devices (in the order given; see orderDevices).
    PortTable(const std::vector<std::string>& given, const std::vector<SerialDevice>& devices);

    // Device of port n (1..8); empty when the slot is empty (opens nothing).
    std::string device(int n) const;
    // Entry of port n (1..8); nullptr outside the table.
    const PortEntry* entry(int n) const;
    // The row (1..8) whose entry has this key, 0 for none.
    int rowOf(const std::string& key) const;
    // The nine rows of the port list: "COMn", the device and what it is
    // ("COM2  /dev/ttyUSB0  FT232R USB UART  A50285BI"), and an empty ninth.
    std::vector<std::string> rows() const;

    // What add() did: the port was added, or it was listed already (row: its row, 1..8),
    // or every row holds a port (row 0).
    enum class AddOutcome { Added, Listed, Full };
    struct Added {
        AddOutcome outcome = AddOutcome::Full;
        int row = 0;
    };
    // Adds path (a network address) after the given paths and those added before it, ahead
    // of the machine's devices; row keep (1..8; 0 none), an open port's, keeps its entry.
    // A port already listed, under this spelling or another of the same address, is
    // not listed twice.
    Added add(const std::string& path, int keep);
    // The paths add() listed, in order.
    const std::vector<std::string>& added() const { return added_; }

    // The devices now on the machine: the rows are laid out again, and row keep (1..8;
    // 0 none), an open port's, keeps its entry. A table made without the machine's
    // devices keeps the given paths only. True when a row changed.
    bool follow(std::vector<SerialDevice> devices, int keep);

    // A --port value: a path as given, or the name of a stable by-id link.
    static std::string resolveGiven(const std::string& value,
                                    const std::string& byIdDir = "/dev/serial/by-id");

    // The machine's serial devices in a stable order.
    static std::vector<std::string> scan();
    // The same below other roots without udev (for the tests): devDir for the device
    // nodes, sysClassTty for what the kernel says about each tty.
    static std::vector<std::string> scan(const std::string& devDir, const std::string& sysClassTty);

private:
    std::vector<PortEntry> layout(const std::vector<SerialDevice>& devices) const;
    // The rows laid out again over devices_, row keep keeping its entry.
    bool relayout(int keep);

    std::vector<std::string> given_;  // --port paths, then the added ones
    std::vector<std::string> added_;
    std::vector<SerialDevice> devices_;  // the machine's devices the rows were last laid out with
    std::vector<PortEntry> entries_;     // at most 8
    bool system_ = true;                 // the machine's devices have rows (follow adds them)
};

}  // namespace srdo

// The rows COM1..COM8 of the port list and the devices behind them: the paths given
// with --port first, in order, then the serial devices the system has.
#pragma once

#include <string>
#include <vector>

namespace srdo {

class PortTable {
public:
    // given: paths from --port, in order. scanSystem: add the machine's serial devices
    // (ttyUSB*, ttyACM*, then ttyS* with a real UART behind it) after them.
    explicit PortTable(std::vector<std::string> given = {}, bool scanSystem = true);

    // Device of port n (1..8); empty when the slot is empty (opens nothing).
    std::string device(int n) const;
    // The nine rows of the port list: "COMn" followed by the device, and an empty ninth.
    std::vector<std::string> rows() const;
    // The machine's serial devices in a stable order.
    static std::vector<std::string> scan();
    // The same below other roots (for the tests): devDir for the device nodes,
    // sysClassTty for what the kernel says about each tty.
    static std::vector<std::string> scan(const std::string& devDir, const std::string& sysClassTty);

private:
    std::vector<std::string> devices_;  // at most 8
};

}  // namespace srdo

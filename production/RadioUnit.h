// One port's own radio: a serial port, a one-row port table, the link, the codec and the
// radio API on a clock of its own. Scan and batch run several at once, each ticked by
// its caller every 10 ms.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/TickClock.h"
#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"
#include "serial/PortLink.h"
#include "serial/PortTable.h"
#include "serial/SystemPort.h"

namespace srdo {

class RadioUnit {
public:
    static constexpr int kTickMs = 10;

    // row: the port's row in the caller's port table (COMn), for what is reported.
    // serial: the port to open the device with (none: the system's serial port).
    RadioUnit(std::string device, int row, std::unique_ptr<SerialPort> serial = {});
    RadioUnit(const RadioUnit&) = delete;
    RadioUnit& operator=(const RadioUnit&) = delete;

    // Open the device (9600-N-1, where probing starts); false when it would not open.
    bool open();
    // The adapter is found at another device now (unplugged, back under another node):
    // that device is this unit's from here on, and is opened as open() does.
    bool openAt(const std::string& device);
    bool isOpen() const { return link_.PortHandleValid(); }
    // One tick of the API's two timers and kTickMs of the clock's deferred calls.
    void tick();

    const std::string& device() const { return device_; }
    int row() const { return row_; }
    // "COMn" of the caller's port table.
    std::string portName() const { return "COM" + std::to_string(row_); }
    // A reading as the caller's port table names it.
    RadioReading named(RadioReading r) const;
    // Why the last open failed, device by device.
    const std::vector<PortRefusal>& refusals() const { return link_.refusals(); }
    // How the port was lost last, as the link told it.
    const std::optional<PortLink::Loss>& lastLoss() const { return link_.lastLoss(); }

    // The radio's API on this port, and what a write job on it works with.
    RadioApi& api() { return api_; }
    const RadioApi& api() const { return api_; }
    Clock& clock() { return clock_; }
    PortLink& link() { return link_; }

private:
    TickClock clock_;
    std::unique_ptr<SerialPort> port_;
    PortTable table_;
    PortLink link_;
    RadioCodec codec_;
    RadioApi api_;
    std::string device_;
    int row_;
};

}  // namespace srdo

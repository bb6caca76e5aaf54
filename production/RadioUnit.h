// One port's own radio: a serial port, a one-row port table, the link, the codec and the
// radio API on a clock of its own. Scan and batch run several at once, each ticked by
// its caller every 10 ms.
#pragma once

#include <memory>
#include <string>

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
    bool isOpen() const { return link.PortHandleValid(); }
    // One tick of the API's two timers and kTickMs of the clock's deferred calls.
    void tick();

    const std::string& device() const { return device_; }
    int row() const { return row_; }
    // "COMn" of the caller's port table.
    std::string portName() const { return "COM" + std::to_string(row_); }
    // A reading as the caller's port table names it.
    RadioReading named(RadioReading r) const;

    TickClock clock;
    std::unique_ptr<SerialPort> port;
    PortTable table;
    PortLink link;
    RadioCodec codec;
    RadioApi api;

private:
    std::string device_;
    int row_;
};

}  // namespace srdo

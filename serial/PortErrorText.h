// What a user is told when a port cannot be opened or programmed: the cause, and what to
// do about it (the process holding the device, ModemManager, the group to join), in the
// language in force.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "serial/SerialPort.h"

namespace srdo {

// Why device could not be opened: one line, then the hint when there is one.
std::vector<std::string> openErrorLines(const std::string& device, const PortError& e,
                                        bool english);
// Why device did not take the line settings at baud.
std::vector<std::string> settingsErrorLines(const std::string& device, const PortError& e,
                                            std::uint32_t baud, bool english);

// ModemManager opens new ttyACM devices to see whether they are modems: worth a word when
// such a device is busy and it is running.
bool modemManagerMayHold(const std::string& device, bool modemManagerRunning);
// A process of this command name runs (/proc/PID/comm).
bool processRunning(std::string_view name);

// The name of the group that owns device ("dialout"); "dialout" when it cannot be found.
std::string deviceGroup(const std::string& device);

}  // namespace srdo

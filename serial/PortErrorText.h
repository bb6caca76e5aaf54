// What a user is told when a port cannot be opened or programmed: the cause, and what to
// do about it (the process holding the device, ModemManager, the group to join), in the
// language in force.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Notice.h"
#include "serial/NetSerialPort.h"
#include "serial/PortLink.h"
#include "serial/SerialPort.h"

namespace srdo {

// Why device could not be opened: one line, then the hint when there is one.
std::vector<std::string> openErrorLines(const std::string& device, const PortError& e,
                                        bool english);
// Why device did not take the line settings at baud.
std::vector<std::string> settingsErrorLines(const std::string& device, const PortError& e,
                                            std::uint32_t baud, bool english);
// What a user is told of the devices an open refused (a link's refusals()), line by line,
// in the language asked for; a row without a device (the empty ninth row, no row chosen)
// gives none.
std::vector<std::string> refusalLines(const std::vector<PortRefusal>& refusals, bool english);
// What opening device that failed with e tells: the message, with the refusals' causes
// under it (who holds the device, the group to join).
Notice openFailureNotice(const std::vector<PortRefusal>& refusals, const std::string& device,
                         const PortError& e, bool english);
// What a user is told of failure at address, in the language in force; osText: the
// system's or the resolver's words.
std::string netFailureText(const std::string& address, NetFailure failure,
                           const std::string& osText, bool english);

// ModemManager opens new ttyACM devices to see whether they are modems: worth a word when
// such a device is busy and it is running.
bool modemManagerMayHold(const std::string& device, bool modemManagerRunning);
// A process of this command name runs (/proc/PID/comm).
bool processRunning(std::string_view name);

// The name of the group that owns device ("dialout"); "dialout" when it cannot be found.
std::string deviceGroup(const std::string& device);

}  // namespace srdo

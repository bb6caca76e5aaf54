// The commands of srdo-cli. read, write, reg and txtest call the radio API and the
// register bus; monitor, send and ber drive the data terminal. Each gives the exit
// status (kExitOk, kExitFailed, kExitInterrupted).
#pragma once

#include "cli/Session.h"

namespace srdo {

int runCommand(Session& s);

int commandRead(Session& s);
int commandWrite(Session& s);
int commandMonitor(Session& s);
int commandSend(Session& s);
int commandBer(Session& s);
// The port table with what each device is and who holds it.
int commandPorts(Session& s);
// reg read, reg write, reg dump and txtest.
int commandRegister(Session& s);
// scan and batch, over several ports at once.
int commandScan(Session& s);
int commandBatch(Session& s);

// A reading as read prints it: 'key: value' lines, or one JSON object.
void printReading(const RadioReading& r, bool json);
std::string readingJson(const RadioReading& r);
// "COM1 /dev/ttyUSB0".
std::string portText(const RadioReading& r);
// The ID as six digits, or its bytes in hexadecimal (compact: without spaces).
std::string idText(const RadioReading& r, bool compact);

// The status of a command that did not finish: interrupted, or failed.
inline int unfinished(const Session& s) {
    return s.interrupted() ? kExitInterrupted : kExitFailed;
}

}  // namespace srdo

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

// The status of a command that did not finish: interrupted, or failed.
inline int unfinished(const Session& s) {
    return s.interrupted() ? kExitInterrupted : kExitFailed;
}

}  // namespace srdo

/*
 * Hands the chosen command to the function that carries it out and returns that function's exit
 * status unchanged. The three reg commands and txtest share commandRegister, which looks at the
 * command again to tell them apart.
 */
#include "cli/Commands.h"

namespace srdo {

int runCommand(Session& s) {
    switch (s.options().command) {
        case Command::Read:
            return commandRead(s);
        case Command::Write:
            return commandWrite(s);
        case Command::Monitor:
            return commandMonitor(s);
        case Command::Send:
            return commandSend(s);
        case Command::Ber:
            return commandBer(s);
        case Command::Ports:
            return commandPorts(s);
        case Command::RegRead:
        case Command::RegWrite:
        case Command::RegDump:
        case Command::TxTest:
            return commandRegister(s);
        case Command::Scan:
            return commandScan(s);
        case Command::Batch:
            return commandBatch(s);
        case Command::None:
            break;
    }
    // Reached with Command::None, where no command ran.
    return kExitUsage;
}

}  // namespace srdo

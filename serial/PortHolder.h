// Which process holds a serial device: found through /proc, the way fuser finds it.
#pragma once

#include <optional>
#include <string>

namespace srdo {

struct PortHolder {
    int pid;
    std::string name;  // the process's command name (/proc/PID/comm)
};

// The process that holds devicePath open; of several, the one holding its lock. Nothing
// when no process can be seen holding it (another user's open files are hidden from an
// unprivileged user, but not its locks).
std::optional<PortHolder> findPortHolder(const std::string& devicePath);

}  // namespace srdo

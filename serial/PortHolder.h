// Which process holds a serial device or a lock on a file: found through /proc, the way
// fuser finds it.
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
// The process holding a lock (flock, POSIX or OFD) on the file at path, as /proc/locks
// tells; nothing when none can be named (the lock is held on another machine, or by a
// process that has ended).
std::optional<PortHolder> findLockHolder(const std::string& path);

}  // namespace srdo

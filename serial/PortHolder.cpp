#include "serial/PortHolder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace srdo {

namespace fs = std::filesystem;

namespace {

// A pseudo-terminal's far end. Every devpts instance (a container's, a chroot's) numbers
// its terminals from 0 with the same device numbers, so /dev/pts/0 of another instance
// is another terminal.
bool isPtySlave(const struct stat& s) {
    constexpr unsigned kFirstPtySlaveMajor = 136, kPtySlaveMajors = 8;
    return S_ISCHR(s.st_mode) && major(s.st_rdev) >= kFirstPtySlaveMajor &&
           major(s.st_rdev) < kFirstPtySlaveMajor + kPtySlaveMajors;
}

// The same file: the same device number for device nodes (a device may have several
// nodes: /dev/ttyUSB0, its by-id link's target), in the same devpts instance for
// pseudo-terminals; else the same inode.
bool sameFile(const struct stat& a, const struct stat& b) {
    const bool devA = S_ISCHR(a.st_mode) || S_ISBLK(a.st_mode);
    const bool devB = S_ISCHR(b.st_mode) || S_ISBLK(b.st_mode);
    if (devA || devB)
        return devA && devB && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) &&
               a.st_rdev == b.st_rdev && (!isPtySlave(a) || a.st_dev == b.st_dev);
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::vector<int> processIds() {
    std::vector<int> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(),
                                         [](unsigned char c) { return std::isdigit(c) != 0; }))
            pids.push_back(std::stoi(name));
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

bool holdsOpen(int pid, const struct stat& target) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        struct stat st {};
        if (::stat(fd.path().c_str(), &st) == 0 && sameFile(st, target)) return true;
    }
    return false;
}

// The processes holding a lock (flock, POSIX or OFD) on the node of target, from
// /proc/locks: "1: FLOCK  ADVISORY  WRITE 4711 00:05:87 0 EOF". Waiters ("->") hold nothing.
std::vector<int> lockHolders(const struct stat& target) {
    std::vector<int> pids;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        if (line.find("->") != std::string::npos) continue;
        std::istringstream in(line);
        std::string number, kind, mode, access, node;
        int pid = 0;
        if (!(in >> number >> kind >> mode >> access >> pid >> node)) continue;
        unsigned maj = 0, min = 0;
        unsigned long long ino = 0;
        if (std::sscanf(node.c_str(), "%x:%x:%llu", &maj, &min, &ino) != 3) continue;
        if (maj == major(target.st_dev) && min == minor(target.st_dev) && ino == target.st_ino)
            pids.push_back(pid);
    }
    return pids;
}

std::string commandName(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

std::optional<PortHolder> findLockHolder(const std::string& path) {
    struct stat target {};
    if (path.empty() || ::stat(path.c_str(), &target) != 0) return std::nullopt;
    for (int pid : lockHolders(target)) {
        // An OFD lock names no process (-1).
        if (pid <= 0) continue;
        PortHolder holder{pid, commandName(pid)};
        if (!holder.name.empty()) return holder;
    }
    return std::nullopt;
}

std::optional<PortHolder> findPortHolder(const std::string& devicePath) {
    struct stat target {};
    if (devicePath.empty() || ::stat(devicePath.c_str(), &target) != 0) return std::nullopt;
    const std::vector<int> locking = lockHolders(target);
    std::optional<int> found;
    for (int pid : processIds()) {
        if (!holdsOpen(pid, target)) continue;
        if (std::find(locking.begin(), locking.end(), pid) != locking.end()) {
            found = pid;
            break;
        }
        if (!found) found = pid;
    }
    // Another user's descriptors are hidden, its locks are not.
    if (!found && !locking.empty()) found = locking.front();
    if (!found) return std::nullopt;
    PortHolder holder{*found, commandName(*found)};
    // A lock left by a process that has ended names nobody.
    if (holder.name.empty()) return std::nullopt;
    return holder;
}

}  // namespace srdo

/*
 * Watches the folder of a path rather than the path itself, so a name that does not exist yet can
 * be noticed; watch() sets the folder and the name, takeEvents() empties the queue and compares
 * names.
 */
#include "serial/PathWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace srdo {

PathWatch::PathWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

PathWatch::~PathWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void PathWatch::watch(const std::string& path) {
    if (fd_ < 0) return;
    if (wd_ >= 0) inotify_rm_watch(fd_, wd_);
    wd_ = -1;
    name_.clear();
    if (path.empty()) return;
    const std::filesystem::path p(path);
    const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    // IN_ATTRIB also reports a change of mode or owner on a node already there.
    wd_ = inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB);
    if (wd_ >= 0) name_ = p.filename().string();
}

bool PathWatch::takeEvents() {
    if (fd_ < 0) return false;
    bool seen = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            inotify_event ev{};
            std::memcpy(&ev, buf + at, sizeof ev);
            const char* name = buf + at + static_cast<ssize_t>(sizeof ev);
            // Events queued under an earlier watch carry another wd and are dropped.
            if (ev.wd == wd_ && ev.len > 0 && name_ == name) seen = true;
            at += static_cast<ssize_t>(sizeof ev + ev.len);
        }
    }
    return seen;
}

}  // namespace srdo

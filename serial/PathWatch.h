// Tells when a path appears: an inotify watch on its folder (a pty's link that
// radio-sim makes again, a device node without udev). No polling.
#pragma once

#include <string>

namespace srdo {

class PathWatch {
public:
    PathWatch();
    ~PathWatch();
    PathWatch(const PathWatch&) = delete;
    PathWatch& operator=(const PathWatch&) = delete;

    // Readable when something was made in the watched folder; -1 when inotify failed.
    int fd() const { return fd_; }
    // Watch for path (one path at a time); an empty path stops watching.
    void watch(const std::string& path);
    // Reads what waits, without blocking; true when the watched name was made or
    // moved into place.
    bool takeEvents();

private:
    int fd_ = -1;
    int wd_ = -1;
    std::string name_;  // the watched file name in its folder
};

}  // namespace srdo

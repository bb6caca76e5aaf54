// srdo --simulate: radio-sim, started from beside the srdo program, gives a simulated
// radio on a pseudo-terminal. It ends when srdo ends (its standard input closes).
#pragma once

#include <QProcess>
#include <memory>
#include <string>

namespace srdo {

class Simulator {
public:
    // Starts radio-sim and waits for the pty path it prints first. On failure the
    // error says why and devicePath() is empty.
    Simulator();
    const std::string& devicePath() const { return device_; }
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<QProcess> process_;
    std::string device_;
    std::string error_;
};

}  // namespace srdo

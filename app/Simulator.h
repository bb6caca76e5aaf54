// srdo --simulate: radio-sim, started from beside the srdo program (a build tree) or from
// where the installation puts it, gives a simulated radio on a pseudo-terminal. It ends
// when srdo ends (its standard input closes).
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace srdo {

// The places radio-sim is looked for, in order: beside srdo, then the installed place
// relative to srdo's folder (bin/../libexec/srdo for an installation).
QStringList radioSimPlaces(const QString& programDir);
// The first of those that is an executable file; empty when none is.
QString findRadioSim(const QString& programDir);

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

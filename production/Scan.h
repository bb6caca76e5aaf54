// Scan: look for a radio on several ports at once, each with the connect probe, and
// read what each radio holds. All ports probe side by side, so a scan with no radio
// anywhere takes as long as one port's probe.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "production/RadioUnit.h"

namespace srdo {

struct ScanPort {
    std::string device;
    int row = 0;  // COMn
};

struct ScanFind {
    ScanPort port;
    std::optional<RadioReading> reading;  // a radio answered and was read
    std::optional<Msg> problem;           // the port would not open, or the read failed
    std::string problemArg;               // the problem's %1 (the port that was lost)
};

class ScanRun {
public:
    explicit ScanRun(const std::vector<ScanPort>& ports);
    // Open every port and start its probe.
    void start();
    // Every 10 ms.
    void tick();
    bool done() const;
    // Stop every probe still running.
    void cancel();
    // One entry per port, in the order given.
    const std::vector<ScanFind>& finds() const { return finds_; }

private:
    std::vector<std::unique_ptr<RadioUnit>> units_;
    std::vector<ScanFind> finds_;
    std::vector<bool> over_;
    std::vector<Subscription> subs_;
};

}  // namespace srdo

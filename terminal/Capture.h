// Capture to file of the main window (File > Capture to File... / Stop Capture) and of
// srdo-cli monitor: a CaptureFile fed by the port link while it runs, its file name on
// status panel 6. A failing file stops the capture with a message; the display goes on.
#pragma once

#include <memory>
#include <string>

#include "core/Host.h"
#include "serial/PortLink.h"
#include "terminal/CaptureFile.h"

namespace srdo {

class Capture {
public:
    Capture(Host& host, PortLink& link, WallClock clock = systemClock());
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Start capturing to rawPath (every received byte) and, when logPath is not
    // empty, a text log of both directions; a running capture ends first. False, with
    // the message shown, when a file cannot be created.
    bool start(const std::string& rawPath, const std::string& logPath);
    // End the capture; the files stay. Nothing happens when none runs.
    void stop();
    bool running() const { return file_.isOpen(); }
    const CaptureFile& file() const { return file_; }
    void setClock(WallClock clock) { file_.setClock(std::move(clock)); }

private:
    void failed(const std::string& why);

    Host& host_;
    PortLink& link_;
    CaptureFile file_;
    std::shared_ptr<Capture*> self_;  // deferred calls reach us through this
};

}  // namespace srdo

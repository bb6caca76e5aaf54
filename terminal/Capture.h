// Capture to file of the main window (File > Capture to File... / Stop Capture) and of
// srdo-cli monitor: a CaptureFile fed by the port link while it runs, its file name told
// (statusShown) for the status bar. A failing file stops the capture with a message; the
// display goes on.
#pragma once

#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/Notice.h"
#include "core/Signal.h"
#include "serial/PortLink.h"
#include "terminal/CaptureFile.h"

namespace srdo {

class Capture {
public:
    // The clock defers the message of a file that failed inside a port call.
    Capture(Clock& clock, PortLink& link, WallClock wallClock = systemClock());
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

    // A capture runs (true, with the name of its file without the folder) or none does.
    Signal<bool, const std::string&> statusShown;
    // Something to tell the user (a file that cannot be created or written).
    Signal<const Notice&> notice;

private:
    void failed(const std::string& why);

    Clock& clock_;
    PortLink& link_;
    CaptureFile file_;
    std::shared_ptr<Capture*> self_;  // deferred calls reach us through this
};

}  // namespace srdo

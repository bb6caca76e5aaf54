#include "terminal/Capture.h"

#include <filesystem>

namespace srdo {

namespace {
constexpr Control kPanel = ctl::form1::StatusPanel(6);
}  // namespace

Capture::Capture(Host& host, PortLink& link, WallClock clock)
    : host_(host), link_(link), file_(std::move(clock)), self_(std::make_shared<Capture*>(this)) {
    file_.setOnFailed([this](const std::string& why) { failed(why); });
}

Capture::~Capture() {
    link_.removeSink(&file_);
}

bool Capture::start(const std::string& rawPath, const std::string& logPath) {
    stop();
    if (!file_.open(rawPath, logPath)) {
        host_.message(Msg::CaptureOpenFailed, file_.error());
        return false;
    }
    link_.addSink(&file_);
    const std::string shown = rawPath.empty() ? logPath : rawPath;
    host_.setText(kPanel, std::string(text(Txt::CaptureStatus, host_.englishMode())) +
                              std::filesystem::path(shown).filename().string());
    return true;
}

void Capture::stop() {
    link_.removeSink(&file_);
    host_.setText(kPanel, "");
    if (!file_.isOpen()) return;
    if (!file_.close()) host_.message(Msg::CaptureFailed, file_.error());
}

void Capture::failed(const std::string& why) {
    // Called from inside a port read or write: the files are closed already; the sink
    // goes and the message waits until that call has returned, so that the modal box
    // does not run the timers inside the poll that failed.
    link_.removeSink(&file_);
    host_.setText(kPanel, "");
    host_.after(0, [weak = std::weak_ptr<Capture*>(self_), why] {
        if (auto self = weak.lock()) (*self)->host_.message(Msg::CaptureFailed, why);
    });
}

}  // namespace srdo

#include "terminal/Capture.h"

#include <filesystem>

namespace srdo {

Capture::Capture(Clock& clock, PortLink& link, WallClock wallClock)
    : clock_(clock),
      link_(link),
      file_(std::move(wallClock)),
      self_(std::make_shared<Capture*>(this)) {
    file_.setOnFailed([this](const std::string& why) { failed(why); });
}

Capture::~Capture() {
    link_.removeSink(&file_);
}

bool Capture::start(const std::string& rawPath, const std::string& logPath) {
    stop();
    if (!file_.open(rawPath, logPath)) {
        notice.notify(Notice{Msg::CaptureOpenFailed, file_.error(), {}});
        return false;
    }
    link_.addSink(&file_);
    const std::string shown = rawPath.empty() ? logPath : rawPath;
    statusShown.notify(true, std::filesystem::path(shown).filename().string());
    return true;
}

void Capture::stop() {
    link_.removeSink(&file_);
    statusShown.notify(false, {});
    if (!file_.isOpen()) return;
    if (!file_.close()) notice.notify(Notice{Msg::CaptureFailed, file_.error(), {}});
}

void Capture::failed(const std::string& why) {
    // Called from inside a port read or write: the files are closed already; the sink
    // goes and the message waits until that call has returned, so that the modal box
    // does not run the timers inside the poll that failed.
    link_.removeSink(&file_);
    statusShown.notify(false, {});
    clock_.after(0, [weak = std::weak_ptr<Capture*>(self_), why] {
        if (auto self = weak.lock()) (*self)->notice.notify(Notice{Msg::CaptureFailed, why, {}});
    });
}

}  // namespace srdo

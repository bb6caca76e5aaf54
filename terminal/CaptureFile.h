// A capture on disk: every received byte, exactly and in order, to a raw file, and
// optionally a text log of both directions (local time, RX or TX, hex and printable
// text, at most 16 bytes a line). The first failed write (a full disk, a file that
// became unwritable) closes both files and tells onFailed once; later bytes are dropped.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "serial/ByteSink.h"
#include "terminal/WallClock.h"

namespace srdo {

class CaptureFile : public ByteSink {
public:
    // why: the system's text for the failure, with the file's path.
    using OnFailed = std::function<void(const std::string& why)>;

    explicit CaptureFile(WallClock clock = systemClock());
    ~CaptureFile() override;
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Create (or empty) the raw file and, when logPath is not empty, the log. Either
    // path may be empty, not both. False, with the reason in error(), when one of them
    // cannot be opened; then nothing is open.
    bool open(const std::string& rawPath, const std::string& logPath);
    // Flush and close; the reason in error() when the last bytes could not be written.
    bool close();
    bool isOpen() const { return raw_ || log_; }
    const std::string& error() const { return error_; }
    const std::string& rawPath() const { return rawPath_; }
    const std::string& logPath() const { return logPath_; }

    void setOnFailed(OnFailed fn) { onFailed_ = std::move(fn); }
    void setClock(WallClock clock) { clock_ = std::move(clock); }

    void bytes(Direction dir, std::span<const std::uint8_t> data) override;

    // One log line: time, direction, up to 16 bytes as hex, then as printable text.
    static std::string logLine(WallTime at, Direction dir, std::span<const std::uint8_t> data);

private:
    bool put(std::FILE*& f, const std::string& path, const void* data, std::size_t n);
    void fail();

    WallClock clock_;
    OnFailed onFailed_;
    std::FILE* raw_ = nullptr;
    std::FILE* log_ = nullptr;
    std::string rawPath_;
    std::string logPath_;
    std::string error_;
};

}  // namespace srdo

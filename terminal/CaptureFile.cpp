/*
 * Writes received bytes to a raw file and both directions to a text log through C stdio, where a
 * null stream means that file is not wanted. Data enters at bytes and reaches disk through put; a
 * write that fails there ends in fail, which closes both streams before calling onFailed_, so the
 * handler finds isOpen() false.
 */
#include "terminal/CaptureFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace srdo {

namespace {

constexpr std::size_t kLogBytesPerLine = 16;

std::string reason(const std::string& path, int err) {
    return path + ": " + std::strerror(err);
}

}  // namespace

CaptureFile::CaptureFile(WallClock clock) : clock_(std::move(clock)) {}

CaptureFile::~CaptureFile() {
    close();
}

bool CaptureFile::open(const std::string& rawPath, const std::string& logPath) {
    close();
    error_.clear();
    rawPath_ = rawPath;
    logPath_ = logPath;
    // An empty path succeeds and leaves f null. errno is cleared first because fopen need not set
    // it; EIO then stands in.
    auto openOne = [&](const std::string& path, std::FILE*& f) {
        if (path.empty()) return true;
        errno = 0;
        f = std::fopen(path.c_str(), "wb");
        if (!f) error_ = reason(path, errno ? errno : EIO);
        return f != nullptr;
    };
    if (rawPath.empty() && logPath.empty()) {
        error_ = "no capture file given";
        return false;
    }
    // When the log fails after the raw file opened, close() releases the raw one too. The reason
    // is held aside because close() may overwrite error_.
    if (!openOne(rawPath, raw_) || !openOne(logPath, log_)) {
        const std::string why = error_;
        close();
        error_ = why;
        return false;
    }
    return true;
}

bool CaptureFile::close() {
    bool ok = true;
    for (auto [f, path] : {std::pair{&raw_, &rawPath_}, std::pair{&log_, &logPath_}}) {
        if (!*f) continue;
        errno = 0;
        const bool flushed = std::fflush(*f) == 0;
        const int err = errno;
        const bool closed = std::fclose(*f) == 0;
        *f = nullptr;
        // Only the first failing file is reported, and fflush's errno is preferred because fclose
        // may change it.
        if ((!flushed || !closed) && ok) {
            error_ = reason(*path, err ? err : (errno ? errno : EIO));
            ok = false;
        }
    }
    return ok;
}

bool CaptureFile::put(std::FILE*& f, const std::string& path, const void* data, std::size_t n) {
    if (!f) return true;
    errno = 0;
    // Flushed at once: a full disk shows at the write that hit it, and what was taken
    // is on disk should the program end.
    if (std::fwrite(data, 1, n, f) == n && std::fflush(f) == 0) return true;
    error_ = reason(path, errno ? errno : EIO);
    fail();
    return false;
}

void CaptureFile::fail() {
    const std::string why = error_;
    for (std::FILE** f : {&raw_, &log_}) {
        if (*f) std::fclose(*f);
        *f = nullptr;
    }
    error_ = why;
    if (onFailed_) onFailed_(why);
}

void CaptureFile::bytes(Direction dir, std::span<const std::uint8_t> data) {
    if (!isOpen() || data.empty()) return;
    // A failed raw write has already closed the log through fail, so nothing more is written.
    if (dir == Direction::Rx && !put(raw_, rawPath_, data.data(), data.size())) return;
    if (!log_) return;
    const WallTime at = clock_();
    std::string text;
    // 40 bytes give lines of 16, 16 and 8, all stamped with the one time read above.
    for (std::size_t i = 0; i < data.size(); i += kLogBytesPerLine)
        text += logLine(at, dir, data.subspan(i, std::min(kLogBytesPerLine, data.size() - i)));
    put(log_, logPath_, text.data(), text.size());
}

// Byte 0x4F prints as "4F " and 'O'. Missing bytes are padded with three spaces each, so the
// printable column stays aligned on short lines.
std::string CaptureFile::logLine(WallTime at, Direction dir, std::span<const std::uint8_t> data) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string line = dateTimeText(at);
    line += dir == Direction::Rx ? " RX " : " TX ";
    std::string printable;
    for (std::size_t i = 0; i < kLogBytesPerLine; ++i) {
        if (i < data.size()) {
            const std::uint8_t b = data[i];
            line += kDigits[b >> 4];
            line += kDigits[b & 15];
            line += ' ';
            printable += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
        } else {
            line += "   ";
        }
    }
    line += ' ';
    line += printable;
    line += '\n';
    return line;
}

}  // namespace srdo

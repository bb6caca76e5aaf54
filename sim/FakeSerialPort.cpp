/*
 * Plays a serial port against a FakeDevice found on the bus: open claims the device, the other
 * calls work directly on its queues, logs and fault switches, and close lets it go. State lives in
 * the device and not in the port, so settings, waiting bytes and logs outlast a close. A hung-up
 * device stays attached until close, and its calls then report loss or yield nothing.
 */
#include "sim/FakeSerialPort.h"

#include <algorithm>
#include <cerrno>

namespace srdo {

bool FakeSerialPort::fail(PortErrorKind kind, int err) {
    error_ = portError(kind, err);
    return false;
}

PortError FakeSerialPort::refused(PortErrorKind kind, int err) {
    fail(kind, err);
    return error_;
}

PortError FakeSerialPort::open(const std::string& device) {
    // This refusal bypasses error_, so lastError() still describes the port that is already open.
    if (dev_) return portError(PortErrorKind::Other, EBUSY);
    FakeDevice* d = device.empty() ? nullptr : bus_.find(device);
    if (!d || !d->present) return refused(PortErrorKind::Absent, ENOENT);
    if (d->permissionDenied) return refused(PortErrorKind::PermissionDenied, EACCES);
    if (d->heldElsewhere || d->isOpen) return refused(PortErrorKind::InUse, EBUSY);
    d->isOpen = true;
    // Reopening a device that is present brings it back after a hang-up.
    d->hungUp = false;
    ++d->opens;
    dev_ = d;
    path_ = device;
    error_ = {};
    return error_;
}

bool FakeSerialPort::getSettings(LineSettings& out) {
    if (!dev_ || dev_->hungUp) return false;
    out = dev_->settings;
    return true;
}

bool FakeSerialPort::setSettings(const LineSettings& s) {
    if (!dev_) return false;
    if (dev_->hungUp) return fail(PortErrorKind::Lost, EIO);
    if (dev_->rejectSettings) return fail(PortErrorKind::Refused, EINVAL);
    dev_->settings = s;
    dev_->settingsLog.push_back(s);
    // The peer is told last, so it already finds the new settings in the device.
    if (dev_->peer) dev_->peer->onSettings(*dev_, s);
    return true;
}

bool FakeSerialPort::purge(PurgeFlags flags) {
    if (!dev_) return false;
    if (dev_->hungUp) return fail(PortErrorKind::Lost, EIO);
    dev_->purgeLog.push_back(flags);
    // Transmit flags are logged but leave the queues alone.
    if (any(flags & (PurgeFlags::RxClear | PurgeFlags::RxAbort))) dev_->rx.clear();
    return true;
}

CommStatus FakeSerialPort::poll() {
    CommStatus st;
    if (!dev_) return st;
    if (dev_->hungUp) {
        st.lost = true;
        return st;
    }
    st.errors = dev_->pendingErrors;
    dev_->pendingErrors = LineErrors::None;
    st.inQueue = static_cast<std::uint32_t>(dev_->rx.size());
    return st;
}

std::size_t FakeSerialPort::read(std::uint8_t* buf, std::size_t n) {
    if (!dev_ || dev_->hungUp) return 0;
    std::size_t k = std::min(n, dev_->rx.size());
    std::copy_n(dev_->rx.begin(), k, buf);
    dev_->rx.erase(dev_->rx.begin(), dev_->rx.begin() + static_cast<std::ptrdiff_t>(k));
    return k;
}

bool FakeSerialPort::write(const std::uint8_t* data, std::size_t n, std::size_t* taken) {
    if (taken) *taken = 0;
    if (!dev_) return false;
    if (dev_->hungUp) return fail(PortErrorKind::Lost, EIO);
    if (dev_->failWrites) return fail(PortErrorKind::Other, EIO);
    // The limit applies to each write separately. With stallAfter 4, a 10-byte write logs 4 bytes,
    // shows the peer those 4, sets taken to 4 and fails with ETIMEDOUT; a 4-byte write succeeds.
    const std::size_t k = dev_->stallAfter ? std::min(n, *dev_->stallAfter) : n;
    dev_->written.insert(dev_->written.end(), data, data + k);
    if (dev_->peer && k > 0) dev_->peer->onWrite(*dev_, data, k);
    if (taken) *taken = k;
    return k == n || fail(PortErrorKind::Other, ETIMEDOUT);
}

void FakeSerialPort::close() {
    if (!dev_) return;
    dev_->isOpen = false;
    ++dev_->closes;
    dev_ = nullptr;
    path_.clear();
}

}  // namespace srdo

#include "sim/FakeSerialPort.h"

#include <algorithm>

namespace srdo {

OpenError FakeSerialPort::open(const std::string& device) {
    if (dev_) return OpenError::Other;
    FakeDevice* d = device.empty() ? nullptr : bus_.find(device);
    if (!d || !d->present) return OpenError::Absent;
    if (d->permissionDenied) return OpenError::PermissionDenied;
    if (d->heldElsewhere || d->isOpen) return OpenError::InUse;
    d->isOpen = true;
    d->hungUp = false;
    ++d->opens;
    dev_ = d;
    path_ = device;
    return OpenError::None;
}

bool FakeSerialPort::getSettings(LineSettings& out) {
    if (!dev_ || dev_->hungUp) return false;
    out = dev_->settings;
    return true;
}

bool FakeSerialPort::setSettings(const LineSettings& s) {
    if (!dev_ || dev_->hungUp || dev_->rejectSettings) return false;
    dev_->settings = s;
    dev_->settingsLog.push_back(s);
    if (dev_->peer) dev_->peer->onSettings(*dev_, s);
    return true;
}

bool FakeSerialPort::purge(int flags) {
    if (!dev_ || dev_->hungUp) return false;
    dev_->purgeLog.push_back(flags);
    if (flags & (PURGE_RXCLEAR | PURGE_RXABORT)) dev_->rx.clear();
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
    dev_->pendingErrors = 0;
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
    if (!dev_ || dev_->hungUp || dev_->failWrites) return false;
    const std::size_t k = dev_->stallAfter ? std::min(n, *dev_->stallAfter) : n;
    dev_->written.insert(dev_->written.end(), data, data + k);
    if (dev_->peer && k > 0) dev_->peer->onWrite(*dev_, data, k);
    if (taken) *taken = k;
    return k == n;
}

void FakeSerialPort::close() {
    if (!dev_) return;
    dev_->isOpen = false;
    ++dev_->closes;
    dev_ = nullptr;
    path_.clear();
}

}  // namespace srdo

#include "sim/RadioPeer.h"

#include <algorithm>

namespace srdo {

void RadioPeer::onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) {
    model_.receive(data, n, dev.settings, nowMs_);
}

void RadioPeer::advance(FakeDevice& dev, int ms) {
    nowMs_ += std::max(ms, 0);
    for (RadioModel::Sent& s : model_.takeDueReplies(nowMs_)) {
        std::uint32_t errors = s.errors;
        if (s.at.baud != dev.settings.baud) {
            std::fill(s.bytes.begin(), s.bytes.end(), std::uint8_t{0});
            errors |= CE_FRAME;
        } else if (s.at.parity != dev.settings.parity) {
            errors |= CE_RXPARITY;
        }
        dev.deliver(s.bytes);
        dev.pendingErrors |= errors;
    }
}

}  // namespace srdo

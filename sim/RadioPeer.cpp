/*
 * Passes bytes between a fake port and the radio model on one clock that moves only in advance(),
 * so a delayed reply waits in the model until enough time has been passed in.
 */
#include "sim/RadioPeer.h"

#include <algorithm>

namespace srdo {

void RadioPeer::onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) {
    model_.receive(data, n, dev.settings, nowMs_);
}

void RadioPeer::advance(FakeDevice& dev, int ms) {
    nowMs_ += std::max(ms, 0);
    for (RadioModel::Sent& s : model_.takeDueReplies(nowMs_)) {
        const LineErrors errors = arrive(s, dev.settings);
        dev.deliver(s.bytes);
        // Or-ing keeps the flags of earlier replies when a later one arrives without errors.
        dev.pendingErrors |= errors;
    }
}

LineErrors RadioPeer::arrive(RadioModel::Sent& sent, const LineSettings& pc) {
    LineErrors errors = sent.errors;
    if (sent.at.baud != pc.baud) {
        std::fill(sent.bytes.begin(), sent.bytes.end(), std::uint8_t{0});
        errors |= LineErrors::Frame;
    } else if (sent.at.parity != pc.parity) {
        errors |= LineErrors::RxParity;
    }
    return errors;
}

}  // namespace srdo

/*
 * Cuts received bytes into packets at pauses: PacketSplitter tracks only times, while
 * PacketCollector holds the bytes and hands them over at a late arrival, a quiet tick, the size
 * limit or a flush.
 */
#include "terminal/PacketSplitter.h"

#include <algorithm>

namespace srdo {

std::chrono::milliseconds minimumGap(std::uint32_t baud) {
    using std::chrono::milliseconds;
    // 3.5 characters of 10 bits, rounded up to whole milliseconds.
    const auto chars = baud == 0 ? 0 : static_cast<long long>((35'000 + baud - 1) / baud);
    // At 1200 baud 29.2 ms rounds up to 30; at 9600 the 4 ms give way to the 10 ms floor, as does
    // baud 0.
    return std::max(milliseconds(chars), 2 * kArrivalPoll);
}

std::chrono::milliseconds effectiveGap(std::chrono::milliseconds wanted, std::uint32_t baud) {
    return std::max(wanted, minimumGap(baud));
}

bool PacketSplitter::arrive(WallTime at) {
    const bool begins = !open_ || at - last_ >= gap_;
    if (begins) start_ = at;
    open_ = true;
    last_ = at;
    return begins;
}

bool PacketSplitter::closeIfQuiet(WallTime now) {
    if (!open_ || now - last_ < gap_) return false;
    open_ = false;
    return true;
}

PacketCollector::PacketCollector(std::chrono::milliseconds gap, OnPacket onPacket)
    : splitter_(gap), onPacket_(std::move(onPacket)) {}

void PacketCollector::feed(std::string_view bytes, WallTime at) {
    if (bytes.empty()) return;
    // Read first, because arrive() overwrites the start time when a new packet begins.
    const WallTime before = splitter_.packetTime();
    if (splitter_.arrive(at) && !bytes_.empty()) {
        onPacket_(before, bytes_);
        bytes_.clear();
    }
    while (!bytes.empty()) {
        const std::size_t room = kLargestPacket - bytes_.size();
        const std::size_t take = std::min(room, bytes.size());
        bytes_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (bytes_.size() == kLargestPacket) {
            // The splitter stays open, so the bytes after the cut carry the same start time; the
            // view handed over lasts only until the clear.
            onPacket_(splitter_.packetTime(), bytes_);
            bytes_.clear();
        }
    }
}

void PacketCollector::tick(WallTime now) {
    if (splitter_.closeIfQuiet(now)) flush();
}

void PacketCollector::flush() {
    if (bytes_.empty()) return;
    onPacket_(splitter_.packetTime(), bytes_);
    bytes_.clear();
}

}  // namespace srdo

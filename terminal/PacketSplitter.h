// Splits a received byte stream into packets at quiet gaps: bytes that arrive after the
// line has been quiet for the gap begin a new packet. The receive display uses it to
// start a line (and a time stamp) per packet, srdo-cli to print one packet a line.
// Arrival times are the times the bytes were read, so the gap is only as fine as the
// reads: see minimumGap.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/WallClock.h"

namespace srdo {

// The gap the user gets unless they set one.
inline constexpr std::chrono::milliseconds kDefaultPacketGap{20};
// While packets or time stamps are shown the window reads arrivals as they come, but
// a stream at most this often.
inline constexpr std::chrono::milliseconds kArrivalPoll{5};

// The shortest gap that means a pause at baud: three and a half character times (10 bits
// each), and never less than two arrival reads, so a continuous stream is not cut
// between two reads.
std::chrono::milliseconds minimumGap(std::uint32_t baud);
// The gap in force: the user's, but not below minimumGap(baud).
std::chrono::milliseconds effectiveGap(std::chrono::milliseconds wanted, std::uint32_t baud);

class PacketSplitter {
public:
    explicit PacketSplitter(std::chrono::milliseconds gap = kDefaultPacketGap) : gap_(gap) {}

    void setGap(std::chrono::milliseconds gap) { gap_ = gap; }
    std::chrono::milliseconds gap() const { return gap_; }

    // Bytes arrived at `at`: true when they begin a new packet (the first bytes, or the
    // first after a quiet gap or a closed packet).
    bool arrive(WallTime at);
    // The arrival time of the packet in progress (its first bytes).
    WallTime packetTime() const { return start_; }
    bool open() const { return open_; }
    // The packet in progress has been quiet for the gap at now: it ends here. True when
    // one ended.
    bool closeIfQuiet(WallTime now);
    // Forget the packet in progress (the display was cleared).
    void reset() { open_ = false; }

private:
    std::chrono::milliseconds gap_;
    bool open_ = false;
    WallTime start_{};
    WallTime last_{};
};

// Whole packets: feed bytes as they arrive and tick the clock; each packet goes to
// onPacket once it has ended (a quiet gap, or the next packet began), with its time.
class PacketCollector {
public:
    using OnPacket = std::function<void(WallTime at, std::string_view bytes)>;
    // A packet is cut here even without a pause, so a flood cannot grow it without bound.
    static constexpr std::size_t kLargestPacket = 64 * 1024;

    PacketCollector(std::chrono::milliseconds gap, OnPacket onPacket);

    void feed(std::string_view bytes, WallTime at);
    void tick(WallTime now);
    // Hand over the packet in progress (at the end of the run).
    void flush();
    // A packet is in progress: it ends at a tick after the gap.
    bool holding() const { return !bytes_.empty(); }

private:
    PacketSplitter splitter_;
    OnPacket onPacket_;
    std::string bytes_;
};

}  // namespace srdo

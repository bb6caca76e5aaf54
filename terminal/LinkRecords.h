// What the link error-rate test keeps per packet on the recording station: when it
// went out, when the reply came back and how it compared. Also the latency figures over
// a run and the packets as CSV rows (the window's export and srdo-cli ber --csv).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>

#include "terminal/WallClock.h"

namespace srdo {

enum class PacketResult : std::uint8_t { Ok, Lost, Changed };

struct PacketRecord {
    std::int64_t sequence = 0;  // 1 for the first packet after the start
    WallTime sent{};
    std::optional<WallTime> reply;  // when the last byte of the reply was read; none: lost
    PacketResult result = PacketResult::Lost;

    // Round trip in milliseconds; none for a lost packet.
    std::optional<double> latencyMs() const;
};

// "ok", "lost", "changed".
const char* resultName(PacketResult r);

struct LatencyStats {
    std::size_t replies = 0;  // packets with a reply (ok or changed); the figures cover these
    double min = 0;
    double median = 0;  // the middle value, or the mean of the two middle ones
    double p95 = 0;     // nearest rank: the smallest value with 95 % of them at or below it
    double max = 0;
};

LatencyStats latencyStats(const std::deque<PacketRecord>& records);

// "sequence,send_time,reply_time,latency_ms,result", then one row a packet; a lost
// packet leaves reply_time and latency_ms empty. Times are local with milliseconds.
void writePacketCsv(std::ostream& out, const std::deque<PacketRecord>& records);
std::string packetCsvRow(const PacketRecord& r);

}  // namespace srdo

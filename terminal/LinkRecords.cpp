/*
 * Turns packet records into latency figures and CSV rows, both built on latencyMs, so a record
 * without a reply stays out of the figures and leaves its reply columns empty.
 */
#include "terminal/LinkRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace srdo {

std::optional<double> PacketRecord::latencyMs() const {
    if (!reply) return std::nullopt;
    return millisBetween(sent, *reply);
}

const char* resultName(PacketResult r) {
    switch (r) {
        case PacketResult::Ok:
            return "ok";
        case PacketResult::Changed:
            return "changed";
        case PacketResult::Lost:
            break;
    }
    return "lost";
}

LatencyStats latencyStats(const std::deque<PacketRecord>& records) {
    std::vector<double> ms;
    ms.reserve(records.size());
    for (const PacketRecord& r : records)
        if (const auto l = r.latencyMs()) ms.push_back(*l);
    LatencyStats s;
    s.replies = ms.size();
    // Without replies the figures stay 0; front() and back() below need at least one value.
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    const std::size_t n = ms.size();
    s.min = ms.front();
    s.max = ms.back();
    s.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    // The rank counts from 1: 30 replies give 28.5, rounded up to 29, so p95 is ms[28]; with 10
    // replies it is the largest value.
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
    s.p95 = ms[std::max<std::size_t>(rank, 1) - 1];
    return s;
}

std::string packetCsvRow(const PacketRecord& r) {
    std::string row = std::to_string(r.sequence) + "," + dateTimeText(r.sent) + ",";
    if (r.reply) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f", *r.latencyMs());
        row += dateTimeText(*r.reply) + "," + ms;
    } else {
        // With the separators around it this keeps five columns: a lost packet 7 reads
        // 7,time,,,lost.
        row += ",";
    }
    row += ",";
    row += resultName(r.result);
    return row;
}

void writePacketCsv(std::ostream& out, const std::deque<PacketRecord>& records) {
    out << "sequence,send_time,reply_time,latency_ms,result\n";
    for (const PacketRecord& r : records) out << packetCsvRow(r) << '\n';
}

}  // namespace srdo

// One direction of the simulated air link between two transparent data radios. The
// sending radio collects what its PC writes into messages (bursts ended by a quiet gap,
// or by reaching the largest message the air carries); each message is then lost, or
// carried with one byte changed, or carried intact, by a seeded draw, and reaches the
// other radio after the air delay. The counts are the link's ground truth.
// Time is given by the caller (microseconds), so the link is tested without waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace srdo {

struct AirLinkOptions {
    double loss = 0.0;             // probability that a message is lost, 0..1
    double corrupt = 0.0;          // probability that a carried message has one byte changed, 0..1
    int airDelayMs = 0;            // from the end of a message to its arrival at the other radio
    int minGapMs = 20;             // quiet time that ends a message (at least 3 byte times)
    std::size_t maxMessage = 512;  // a longer burst goes out as several messages
    std::uint64_t seed = 1;
};

struct AirCounts {
    long long carried = 0;  // delivered, corrupted ones included
    long long lost = 0;
    long long corrupted = 0;  // delivered with one byte changed
    friend bool operator==(const AirCounts&, const AirCounts&) = default;
};

class AirLink {
public:
    explicit AirLink(const AirLinkOptions& opts);

    // Bytes the sending PC wrote at nowUs, its line running at senderBaud.
    void receive(const std::uint8_t* data, std::size_t n, std::uint32_t senderBaud,
                 long long nowUs);
    // Ends the message in progress once the line has been quiet for the gap.
    void tick(long long nowUs);
    // Ends the message in progress at once (the simulation stops).
    void flush(long long nowUs);
    // Messages that have reached the other radio by nowUs, in order.
    std::vector<std::vector<std::uint8_t>> takeArrived(long long nowUs);
    // When something next happens (a gap ends or a message arrives); -1 for nothing.
    long long nextEventUs() const;

    const AirCounts& counts() const { return counts_; }

private:
    struct InAir {
        long long arrivesUs;
        std::vector<std::uint8_t> bytes;
    };
    void endMessage(long long nowUs);
    bool draw(double p);

    AirLinkOptions opts_;
    std::mt19937_64 rng_;
    std::vector<std::uint8_t> message_;  // the burst being collected
    long long lastByteUs_ = 0;
    long long gapUs_ = 0;
    std::deque<InAir> inAir_;
    AirCounts counts_;
};

}  // namespace srdo

/*
 * Gathers incoming bytes into one pending message, decides its fate when it ends, and holds
 * survivors in a queue until the air delay has passed. A message ends by a quiet gap, by size or
 * by flush, and all three go through endMessage, which needs a non-empty message. Callers should
 * pass times that don't run backwards.
 */
#include "sim/AirLink.h"

#include <algorithm>

#include "sim/PtyPacer.h"

namespace srdo {

AirLink::AirLink(const AirLinkOptions& opts) : opts_(opts), rng_(opts.seed) {}

void AirLink::receive(const std::uint8_t* data, std::size_t n, std::uint32_t senderBaud,
                      long long nowUs) {
    if (n == 0) return;
    // Bytes after a quiet gap start a new message.
    if (!message_.empty() && nowUs - lastByteUs_ >= gapUs_) endMessage(nowUs);
    // The longer limit wins: at 9600 baud three bytes take 3126 us, so the default 20 ms holds,
    // while at 1200 baud they take 25002 us and set the gap.
    gapUs_ = std::max<long long>(opts_.minGapMs * 1000LL, 3 * PtyPacer::byteMicros(senderBaud));
    for (std::size_t i = 0; i < n; ++i) {
        message_.push_back(data[i]);
        if (message_.size() >= opts_.maxMessage) endMessage(nowUs);
    }
    lastByteUs_ = nowUs;
}

void AirLink::tick(long long nowUs) {
    if (!message_.empty() && nowUs - lastByteUs_ >= gapUs_) endMessage(nowUs);
}

void AirLink::flush(long long nowUs) {
    if (!message_.empty()) endMessage(nowUs);
}

bool AirLink::draw(double p) {
    // A draw in [0, 1): probability 0 never hits, 1 always does.
    return std::generate_canonical<double, 53>(rng_) < p;
}

void AirLink::endMessage(long long nowUs) {
    std::vector<std::uint8_t> bytes;
    bytes.swap(message_);
    // A lost message returns before the corruption draws, so each outcome shifts the random
    // sequence that later messages see.
    if (draw(opts_.loss)) {
        ++counts_.lost;
        return;
    }
    if (draw(opts_.corrupt)) {
        const auto at = static_cast<std::size_t>(rng_() % bytes.size());
        // XOR with 1..255: the byte always changes.
        bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ (1 + rng_() % 255));
        ++counts_.corrupted;
    }
    ++counts_.carried;
    inAir_.push_back({nowUs + opts_.airDelayMs * 1000LL, std::move(bytes)});
}

std::vector<std::vector<std::uint8_t>> AirLink::takeArrived(long long nowUs) {
    std::vector<std::vector<std::uint8_t>> out;
    // The delay is the same for each message, so the front one arrives first.
    while (!inAir_.empty() && inAir_.front().arrivesUs <= nowUs) {
        out.push_back(std::move(inAir_.front().bytes));
        inAir_.pop_front();
    }
    return out;
}

long long AirLink::nextEventUs() const {
    long long next = -1;
    if (!message_.empty()) next = lastByteUs_ + gapUs_;
    if (!inAir_.empty() && (next < 0 || inAir_.front().arrivesUs < next))
        next = inAir_.front().arrivesUs;
    return next;
}

}  // namespace srdo

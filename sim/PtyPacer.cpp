#include "sim/PtyPacer.h"

namespace srdo {

long long PtyPacer::byteMicros(std::uint32_t baud) {
    if (baud == 0) baud = 9600;
    // Ten bit times, rounded up so that pacing never runs faster than the line.
    return (10'000'000LL + baud - 1) / baud;
}

void PtyPacer::push(const std::vector<std::uint8_t>& bytes, std::uint32_t baud, long long nowUs) {
    if (bytes.empty()) return;
    // An idle line starts the first byte now; a busy one goes on after what is queued.
    if (queue_.empty() && lineFreeUs_ < nowUs) lineFreeUs_ = nowUs;
    const long long micros = byteMicros(baud);
    for (std::uint8_t b : bytes) queue_.push_back({b, micros});
}

std::vector<std::uint8_t> PtyPacer::takeDue(long long nowUs) {
    std::vector<std::uint8_t> out;
    while (!queue_.empty() && lineFreeUs_ + queue_.front().micros <= nowUs) {
        lineFreeUs_ += queue_.front().micros;
        out.push_back(queue_.front().value);
        queue_.pop_front();
    }
    return out;
}

long long PtyPacer::nextDueUs() const {
    return queue_.empty() ? -1 : lineFreeUs_ + queue_.front().micros;
}

}  // namespace srdo

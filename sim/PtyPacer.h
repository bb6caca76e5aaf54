// Paces bytes onto a serial line at its baud rate: one start bit, eight data bits and a
// stop bit, ten bit times a byte. A byte is handed over once its stop bit has gone out,
// so a reply of N bytes at 1200 baud reaches the PC over N x 8.3 ms, as a radio's would.
// Time is given by the caller (microseconds), so the pacing is tested without waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace srdo {

class PtyPacer {
public:
    // Microseconds one byte takes on the line; an unknown rate (0) counts as 9600.
    static long long byteMicros(std::uint32_t baud);

    // Queue bytes to go out at baud, after those already queued.
    void push(const std::vector<std::uint8_t>& bytes, std::uint32_t baud, long long nowUs);
    // The bytes whose stop bit has gone out by nowUs, in order.
    std::vector<std::uint8_t> takeDue(long long nowUs);
    // When the next byte is due; -1 when nothing is queued.
    long long nextDueUs() const;
    bool idle() const { return queue_.empty(); }
    std::size_t queued() const { return queue_.size(); }
    // Drop whatever is still queued (the line went away).
    void clear() { queue_.clear(); }

private:
    struct Byte {
        std::uint8_t value;
        long long micros;  // its time on the line
    };
    std::deque<Byte> queue_;
    long long lineFreeUs_ = 0;  // when the byte at the front started
};

}  // namespace srdo

// Bytes received with a parity or framing error, as the terminal driver marks them
// (PARMRK): such a byte arrives as 0377 0 b, and a true 0377 as 0377 0377. strip()
// removes the marks so that every byte is delivered as it arrived, and counts the
// marked ones. A mark cut between two reads is finished by the next read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace srdo {

class ParityMarks {
public:
    // Strip the marks from data[0..n) in place; gives how many bytes remain.
    std::size_t strip(std::uint8_t* data, std::size_t n) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = data[i];
            switch (state_) {
                case State::Plain:
                    if (b == 0xFF)
                        state_ = State::Escape;
                    else
                        data[out++] = b;
                    break;
                case State::Escape:
                    if (b == 0x00) {
                        state_ = State::Marked;
                    } else {
                        // 0377 0377 is a true 0377; anything else is no mark of ours.
                        data[out++] = b;
                        state_ = State::Plain;
                    }
                    break;
                case State::Marked:
                    data[out++] = b;  // as it arrived
                    ++marked_;
                    state_ = State::Plain;
                    break;
            }
        }
        return out;
    }

    // Marked bytes since the last call.
    std::uint32_t takeMarked() {
        const std::uint32_t n = marked_;
        marked_ = 0;
        return n;
    }

    // The queue was emptied or the settings changed: no mark is half-read.
    void reset() {
        state_ = State::Plain;
        marked_ = 0;
    }

private:
    enum class State { Plain, Escape, Marked };
    State state_ = State::Plain;
    std::uint32_t marked_ = 0;
};

}  // namespace srdo

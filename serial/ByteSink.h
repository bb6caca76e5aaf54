// Where the bytes on the line go besides their reader: the capture file and its text log
// take every byte the port delivered and every byte written to it, in order. PortLink
// calls the sinks right after the port call, on the one thread that makes it.
#pragma once

#include <cstdint>
#include <span>

namespace srdo {

enum class Direction : std::uint8_t { Rx, Tx };

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Bytes the port delivered (Rx) or took (Tx); never empty.
    virtual void bytes(Direction dir, std::span<const std::uint8_t> data) = 0;
};

}  // namespace srdo

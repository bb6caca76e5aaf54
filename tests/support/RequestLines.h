// The requests a link writes, each with the line setting the in-process port held when it
// went out and the tick it went out in: what a probe tried, in order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/Frames.h"
#include "serial/LineChoice.h"
#include "serial/PortLink.h"
#include "sim/FakeSerialPort.h"

namespace srdo {

class RequestLines : public ByteSink {
public:
    struct Sent {
        std::string line;  // "9600-N-1"
        std::uint8_t code = 0;
        int tick = 0;
    };

    RequestLines(PortLink& link, FakeDevice& dev) : link_(link), dev_(dev) { link_.addSink(this); }
    ~RequestLines() override { link_.removeSink(this); }
    RequestLines(const RequestLines&) = delete;
    RequestLines& operator=(const RequestLines&) = delete;

    // The caller's tick count, stamped on what goes out from now on.
    int tick = 0;
    std::vector<Sent> sent;

    void bytes(Direction dir, std::span<const std::uint8_t> data) override {
        if (dir != Direction::Tx || data.size() <= frame::CodeOffset) return;
        sent.push_back({portLine(), data[frame::CodeOffset], tick});
    }
    // The setting the port holds now.
    std::string portLine() const {
        return lineText(dev_.settings.baud, parityLetter(dev_.settings.parity));
    }
    // The settings the requests went out at, in order.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const Sent& s : sent) out.push_back(s.line);
        return out;
    }
    // Ticks from one request to the next.
    std::vector<int> gaps() const {
        std::vector<int> out;
        for (std::size_t i = 1; i < sent.size(); ++i)
            out.push_back(sent[i].tick - sent[i - 1].tick);
        return out;
    }

private:
    PortLink& link_;
    FakeDevice& dev_;
};

}  // namespace srdo

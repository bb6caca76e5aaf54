// The link's port state set directly, for tests that need a state no operation makes
// on its own (a longer reply time-out while the radio still talks at 9600).
#pragma once

#include <cstdint>

#include "serial/PortLink.h"

namespace srdo {

class PortLinkSeam {
public:
    static void setReplyTimeoutBase(PortLink& link, std::uint8_t base) {
        link.replyTimeoutBase_ = base;
    }
};

}  // namespace srdo

/*
 * Wires monitor, sender, error-rate test and capture to one link, with the test as echo hooks of
 * monitor and sender. When the link closes, the sender is told before the test.
 */
#include "terminal/DataTerminal.h"

namespace srdo {

DataTerminal::DataTerminal(Clock& clock, PortLink& link)
    : monitor_(clock, link),
      sender_(clock, link, input_),
      test_(link, monitor_, sender_, input_),
      capture_(clock, link) {
    monitor_.setEchoHooks(&test_);
    sender_.setEchoHooks(&test_);
    onClose_ = link.closed.connect([this] {
        sender_.PortClosed();
        test_.PortClosed();
    });
}

void DataTerminal::setClock(const WallClock& clock) {
    monitor_.setClock(clock);
    test_.setClock(clock);
    capture_.setClock(clock);
}

void DataTerminal::resetCounts() {
    monitor_.ResetRxCount();
    sender_.ResetTxCount();
}

}  // namespace srdo

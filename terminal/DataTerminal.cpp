#include "terminal/DataTerminal.h"

namespace srdo {

DataTerminal::DataTerminal(Host& host, PortLink& link)
    : monitor_(host, link),
      sender_(host, link),
      test_(host, link, monitor_, sender_),
      self_(std::make_shared<DataTerminal*>(this)) {
    monitor_.setEchoHooks(&test_);
    sender_.setEchoHooks(&test_);
    link.addCloseListener([weak = std::weak_ptr<DataTerminal*>(self_)] {
        if (auto self = weak.lock()) (*self)->sender_.PortClosed();
    });
}

void DataTerminal::Button3Click() {
    monitor_.ResetRxCount();
    sender_.ResetTxCount();
}

}  // namespace srdo

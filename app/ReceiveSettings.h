// The receive memo's display options (time stamps, packets, packet gap) and Verify after
// Write, kept between runs in the user's configuration (QSettings, "srdo/srdo").
#pragma once

#include <QString>

#include "terminal/ReceiveMonitor.h"

namespace srdo {

// file: an INI file to use instead of the user's configuration (tests); empty: the user's.
ReceiveView loadReceiveView(const QString& file = {});
void saveReceiveView(const ReceiveView& view, const QString& file = {});
// Edit > Verify after Write, kept beside the receive options; off when never set.
bool loadVerifyAfterWrite(const QString& file = {});
void saveVerifyAfterWrite(bool on, const QString& file = {});

}  // namespace srdo

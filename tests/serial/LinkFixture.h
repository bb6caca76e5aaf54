// A port link on the in-process fake port: eight devices /dev/ttyUSB0..7 behind
// COM1..COM8, the windows' layout values, and the dialog's port list filled; its events
// shown on the host as the windows show them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/presenters/LinkPresenter.h"
#include "app/presenters/PortDialogPresenter.h"
#include "serial/PortLink.h"
#include "sim/FakeSerialPort.h"
#include "tests/support/FakeHost.h"

namespace srdo {

// The flag sets the port contract names by value: 12 clears both queues, 15 also aborts.
inline constexpr PurgeFlags kPurgeBoth = PURGE_TXCLEAR | PURGE_RXCLEAR;
inline constexpr PurgeFlags kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | kPurgeBoth;
static_assert(bits(kPurgeBoth) == 12 && bits(kPurgeAll) == 15 && bits(PURGE_RXCLEAR) == 8 &&
              bits(PURGE_TXCLEAR) == 4);
static_assert(bits(CE_RXOVER) == 1 && bits(CE_OVERRUN) == 2 && bits(CE_RXPARITY) == 4 &&
              bits(CE_FRAME) == 8 && bits(CE_BREAK) == 16);

// Names parameterised cases by their name field.
struct ByName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& p) const {
        return p.param.name;
    }
};

inline std::vector<std::string> fakePaths() {
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back("/dev/ttyUSB" + std::to_string(i));
    return paths;
}

class LinkFixture : public ::testing::Test {
protected:
    LinkFixture() {
        for (const std::string& p : fakePaths()) bus.add(p);
        host.loadLayoutDefaults();
        link.fillPortList();
        closeWatch_ = link.closed.connect([this] { ++closeEvents; });
    }

    // The device behind COMn.
    FakeDevice& com(int n) { return *bus.find(table.device(n)); }
    std::string panel(int n) const { return host.text(ctl::form1::StatusPanel(n)); }
    std::vector<Msg> messages() const {
        std::vector<Msg> ids;
        for (const auto& s : host.shown) ids.push_back(s.id);
        return ids;
    }
    // Open COMn as the scan would, with BaudIndex 1 and ParityIndex 0.
    void openCom(int n) {
        for (int i = 1; i < n; ++i) com(i).present = false;
        link.OpenFirstFreePort();
        for (int i = 1; i < n; ++i) com(i).present = true;
        ASSERT_EQ(link.PortNumber(), n);
    }

    FakeBus bus;
    PortTable table{fakePaths(), false};
    FakeSerialPort port{bus};
    FakeHost host;
    PortLink link{host, port, table};
    LinkPresenter face{host, link};
    PortDialogPresenter dialog{host, link};
    int closeEvents = 0;
    Subscription closeWatch_;
};

}  // namespace srdo

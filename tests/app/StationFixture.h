// A station on the in-process fake port with the layouts' initial values: COM1 is
// /dev/fake0, a free device.
#pragma once

#include <gtest/gtest.h>

#include "app/presenters/Station.h"
#include "sim/FakeSerialPort.h"
#include "tests/support/FakeHost.h"

namespace srdo {

class StationFixture : public ::testing::Test {
protected:
    StationFixture() {
        bus.add("/dev/fake0");
        host.loadLayoutDefaults();
    }
    Station& station() {
        if (!station_) station_ = std::make_unique<Station>(host, port, table);
        return *station_;
    }
    // Opens COM1 through the port dialog's OK, as a user would.
    void openThroughDialog() {
        host.setIndex(ctl::serial_form::Comb_ComNo, 0);
        station().portDialog().Button1Click();
        ASSERT_TRUE(station().link().PortHandleValid());
    }

    FakeBus bus;
    FakeSerialPort port{bus};
    PortTable table{{"/dev/fake0"}, false};
    FakeHost host;

private:
    std::unique_ptr<Station> station_;
};

}  // namespace srdo

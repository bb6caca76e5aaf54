// The exchange engine and the parameter area's presenter on the in-process fake port,
// with the simulated radio at the far end of COM1. tick() is one 10 ms period: the send tick, the
// line, the receive tick.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/presenters/LinkPresenter.h"
#include "app/presenters/ParameterPresenter.h"
#include "protocol/ExchangeEngine.h"
#include "protocol/Frames.h"
#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"
#include "sim/FakeSerialPort.h"
#include "sim/RadioPeer.h"
#include "tests/support/FakeHost.h"

namespace srdo {

inline constexpr const char* kRadioDevice = "/dev/ttyFAKE0";

// Port: the in-process port, or one made from it to act as another kind.
template <class Port = FakeSerialPort>
class EngineOn : public ::testing::Test {
protected:
    EngineOn() {
        bus.add(kRadioDevice);
        radio.attach(dev());
        host.loadLayoutDefaults();
        link.fillPortList();
    }

    FakeDevice& dev() { return *bus.find(kRadioDevice); }
    RadioOptions& radioOptions() { return radio.model().options(); }

    void tick() {
        if (host.timerOn(TimerId::RequestSend)) engine.sendTick();
        dev().advance(10);
        if (host.timerOn(TimerId::ReplyPoll)) engine.receiveTick();
    }
    // Tick until the exchange has ended; gives the ticks it took.
    int runToEnd(int limit = 5000) {
        int n = 0;
        while (engine.running() && n < limit) {
            tick();
            ++n;
        }
        EXPECT_LT(n, limit) << "the exchange never ended";
        return n;
    }
    void read() {
        engine.readParameters();
        runToEnd();
    }

    std::vector<Msg> messages() const {
        std::vector<Msg> ids;
        for (const auto& s : host.shown) ids.push_back(s.id);
        return ids;
    }
    // Command codes of the requests written to the port, in order.
    std::vector<std::uint8_t> requestCodes() {
        std::vector<std::uint8_t> codes;
        const auto& w = dev().written;
        for (std::size_t at = 0; at + frame::CodeOffset < w.size(); at += FrameBytes(&w[at]))
            codes.push_back(w[at + frame::CodeOffset]);
        return codes;
    }
    bool timer(TimerId id) const { return host.timerOn(id); }
    std::string progressCaption() const { return host.text(ctl::progress::Window); }
    int progressPosition() const { return host.position(ctl::progress::ProgressBar1); }
    int progressMaximum() const { return host.maximum(ctl::progress::ProgressBar1); }
    bool progressShown() const { return host.windowVisible(Win::Form_Progress); }

    RadioPeer radio;
    FakeBus bus;
    PortTable table{{kRadioDevice}, false};
    Port port{bus};
    FakeHost host;
    PortLink link{host, port, table};
    LinkPresenter linkFace{host, link};
    RadioCodec codec;
    RadioApi api{host, link, codec};
    ExchangeEngine engine{host, codec, api};
    ParameterPresenter parameters{host, engine, codec, link};
};

using EngineFixture = EngineOn<>;

}  // namespace srdo

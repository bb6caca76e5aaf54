// One station of the data terminal on the in-process fake port: the windows' layout
// values, the terminal with its presenter, a port link with the port open on /dev/fake0,
// the receive timer on, and Check_AutoTrtt wired to its click handler as the window
// wires it.
#pragma once

#include <string>
#include <vector>

#include "app/presenters/LinkPresenter.h"
#include "app/presenters/TerminalPresenter.h"
#include "serial/PortLink.h"
#include "sim/FakeSerialPort.h"
#include "terminal/DataTerminal.h"
#include "tests/support/FakeHost.h"

namespace srdo {

struct TerminalStation {
    TerminalStation() {
        host.loadLayoutDefaults();
        host.onClick(ctl::form1::Check_AutoTrtt, [this] { face.Check_AutoTrttClick(); });
        link.OpenPortNumber(1);
        host.setTimer(TimerId::ReceivePoll, true);
    }

    void receive(std::string_view bytes) {
        dev.deliver(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    std::string written() const { return std::string(dev.written.begin(), dev.written.end()); }
    std::string text(Control c) const { return host.text(c); }
    std::string panel(int n) const { return host.text(ctl::form1::StatusPanel(n)); }
    std::vector<Msg> messages() const {
        std::vector<Msg> ids;
        for (const auto& s : host.shown) ids.push_back(s.id);
        return ids;
    }
    // One receive poll with the receive check boxes as they are, as Station ticks it.
    void poll() { term.pollReceive(face.receiveChoice()); }
    void polls(int n) {
        for (int i = 0; i < n; ++i) poll();
    }

    FakeBus bus;
    FakeDevice& dev = bus.add("/dev/fake0");
    FakeSerialPort port{bus};
    PortTable table{{"/dev/fake0"}, false};
    FakeHost host;
    PortLink link{host, port, table};
    LinkPresenter linkFace{host, link};
    DataTerminal term{host, link};
    TerminalPresenter face{host, term};
};

}  // namespace srdo

// The port settings dialog (Serial_Form): the user picks port, baud rate and parity;
// OK reopens the port and programs it (PortLink::openAndApply). Its lists also show the
// current settings (LinkPresenter). Its button Button_NetPort adds a network port to the
// port list through a small window of its own (host, TCP port, kind).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "app/presenters/Host.h"
#include "serial/NetAddress.h"
#include "serial/PortLink.h"

namespace srdo {

// What the user typed in the window that adds a network port.
struct NetPortChoice {
    std::string host;  // a name, an IPv4 address or an IPv6 address (brackets or none)
    std::string port;  // the TCP port as typed
    int kind = 0;      // row of the kind list: 0 RFC 2217, 1 raw TCP; any other: none chosen
};

// The address a choice names, or what is wrong with it, in the language asked for.
std::variant<NetAddress, std::string> netAddressOf(const NetPortChoice& choice, bool english);

class PortDialogPresenter {
public:
    PortDialogPresenter(Host& host, PortLink& link) : host_(host), link_(link) {}

    // Speed_O and Seri_O_M: show the dialog; the port is not touched.
    void Speed_OClick();
    void Seri_O_MClick();
    // OK: reopen the chosen port and program it with the chosen settings.
    void Button1Click();

    // OK with values (a program's): the lists show the choice, then port number n (1..9
    // as the list's rows name them, 0 for none) is reopened and programmed at the line
    // setting chosen (either row may be none), with status panel 3 and the receive poll
    // as OK sets them; a failed open is left to the caller to tell (showOpenFailure).
    PortError open(int n, LineChoice line);
    // What OK shows when opening port n failed with e, the refusals' causes under it.
    void showOpenFailure(const PortError& e, int n);
    // Cancel: hide; nothing else changes.
    void Button2Click();

    // OK of the window that adds a network port: the address joins table (the one the
    // station was made with) and its row is chosen; an address listed already is chosen
    // where it is. The port itself is opened by the dialog's OK, as any row. True when
    // the window may close; false after a message saying what is wrong, or that every row
    // holds a port.
    bool addNetPortClick(PortTable& table, const NetPortChoice& choice);
    // A network port remembered from an earlier run joins table without a word; the
    // list's choice stays on its row number.
    void listPort(PortTable& table, const std::string& address);

private:
    // Adds address to table, an open port keeping its row, and shows the rows.
    PortTable::Added add(PortTable& table, const std::string& address);

    Host& host_;
    PortLink& link_;
};

}  // namespace srdo

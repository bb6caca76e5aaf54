// The port settings dialog (Serial_Form): the user picks port, baud rate and parity;
// OK reopens the port and programs it (PortLink::openAndApply). Its lists also show the
// current settings (LinkPresenter).
#pragma once

#include <cstdint>

#include "serial/PortLink.h"
#include "station/Host.h"

namespace srdo {

class PortDialogPresenter {
public:
    PortDialogPresenter(Host& host, PortLink& link) : host_(host), link_(link) {}

    // Speed_O and Seri_O_M: show the dialog; the port is not touched.
    void Speed_OClick();
    void Seri_O_MClick();
    // OK: reopen the chosen port and program it with the chosen settings.
    void Button1Click();

    // OK with values (a program's): the lists show the choice, then port number n (1..9
    // as the list's rows name them, 0 for none) is reopened and programmed at baud row
    // baudIndex and parity row parityIndex (255: no row), with status panel 3 and the
    // receive poll as OK sets them; a failed open is left to the caller to tell
    // (showOpenFailure).
    PortError open(int n, std::uint8_t baudIndex, std::uint8_t parityIndex);
    // What OK shows when opening port n failed with e, the refusals' causes under it.
    void showOpenFailure(const PortError& e, int n);
    // Cancel: hide; nothing else changes.
    void Button2Click();

private:
    Host& host_;
    PortLink& link_;
};

}  // namespace srdo

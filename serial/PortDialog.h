// The port settings dialog (Serial_Form): the user picks port, baud rate and parity;
// OK reopens the port and programs it. Its lists also show the current settings.
#pragma once

#include "core/Host.h"
#include "serial/PortLink.h"

namespace srdo {

class PortDialog {
public:
    PortDialog(Host& host, PortLink& link) : host_(host), link_(link) {}

    // Speed_O and Seri_O_M: show the dialog; the port is not touched.
    void Speed_OClick();
    void Seri_O_MClick();
    // OK: reopen the chosen port and program it with the chosen settings.
    void Button1Click();
    // Cancel: hide; nothing else changes.
    void Button2Click();

private:
    Host& host_;
    PortLink& link_;
};

}  // namespace srdo

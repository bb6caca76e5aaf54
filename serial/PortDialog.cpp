#include "serial/PortDialog.h"

namespace srdo {

void PortDialog::Speed_OClick() {
    host_.showWindow(Win::Serial_Form);
}

void PortDialog::Seri_O_MClick() {
    host_.showWindow(Win::Serial_Form);
}

void PortDialog::Button1Click() {
    using namespace ctl::serial_form;
    // Rows 0..7 name COM1..COM8, the empty ninth row COM9, no selection COM0.
    const int n = host_.index(Comb_ComNo) + 1;
    const PortError e = link_.OpenPortNumber(n);
    if (e.failed()) {
        // The dialog stays up for another choice. Under the message, why the device
        // was refused (who holds it, the group to join).
        const std::vector<std::string> cause = link_.refusalLines();
        if (e == PortErrorKind::PermissionDenied)
            host_.messageWithDetail(Msg::PermissionDenied, link_.table().device(n), cause);
        else
            host_.messageWithDetail(Msg::PortOpenError, {}, cause);
        return;
    }
    host_.setTimer(TimerId::Timer_RecData, true);
    host_.setText(ctl::form1::StatusPanel(3), text(Txt::Connecting, host_.englishMode()));
    // No selection (-1) is kept as 255.
    link_.SelectLineSetting(static_cast<std::uint8_t>(host_.index(ComboBaudRate)),
                            static_cast<std::uint8_t>(host_.index(ComboParity)));
    link_.ApplyLineSettings();
    host_.setTimer(TimerId::Timer_RecData, true);
    host_.hideWindow(Win::Serial_Form);
}

void PortDialog::Button2Click() {
    host_.hideWindow(Win::Serial_Form);
}

}  // namespace srdo

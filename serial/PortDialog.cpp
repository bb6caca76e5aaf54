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
    // Rows 0..7 name COM1..COM8, the empty ninth row COM9, no selection COM0; no
    // selection of a setting (-1) is kept as 255.
    const int n = host_.index(Comb_ComNo) + 1;
    const PortError e = openChosen(n, static_cast<std::uint8_t>(host_.index(ComboBaudRate)),
                                   static_cast<std::uint8_t>(host_.index(ComboParity)));
    // On failure the dialog stays up for another choice.
    if (e.failed())
        showOpenFailure(e, n);
    else
        host_.hideWindow(Win::Serial_Form);
}

PortError PortDialog::open(int n, std::uint8_t baudIndex, std::uint8_t parityIndex) {
    // The lists show the choice, as when the user picks it.
    using namespace ctl::serial_form;
    const auto row = [](std::uint8_t index) { return index == 255 ? -1 : int{index}; };
    host_.setIndex(Comb_ComNo, n - 1);
    host_.setIndex(ComboBaudRate, row(baudIndex));
    host_.setIndex(ComboParity, row(parityIndex));
    return openChosen(n, baudIndex, parityIndex);
}

PortError PortDialog::openChosen(int n, std::uint8_t baudIndex, std::uint8_t parityIndex) {
    const PortError e = link_.OpenPortNumber(n);
    if (e.failed()) return e;
    host_.setTimer(TimerId::Timer_RecData, true);
    host_.setText(ctl::form1::StatusPanel(3), text(Txt::Connecting, host_.englishMode()));
    link_.SelectLineSetting(baudIndex, parityIndex);
    link_.ApplyLineSettings();
    host_.setTimer(TimerId::Timer_RecData, true);
    return e;
}

void PortDialog::showOpenFailure(const PortError& e, int n) {
    // Under the message, why the device was refused (who holds it, the group to join).
    const std::vector<std::string> cause = link_.refusalLines();
    if (e == PortErrorKind::PermissionDenied)
        host_.messageWithDetail(Msg::PermissionDenied, link_.table().device(n), cause);
    else
        host_.messageWithDetail(Msg::PortOpenError, {}, cause);
}

void PortDialog::Button2Click() {
    host_.hideWindow(Win::Serial_Form);
}

}  // namespace srdo

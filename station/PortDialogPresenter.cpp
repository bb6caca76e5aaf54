#include "station/PortDialogPresenter.h"

#include "station/LinkPresenter.h"

namespace srdo {

void PortDialogPresenter::Speed_OClick() {
    host_.showWindow(Win::Serial_Form);
}

void PortDialogPresenter::Seri_O_MClick() {
    host_.showWindow(Win::Serial_Form);
}

void PortDialogPresenter::Button1Click() {
    using namespace ctl::serial_form;
    // Rows 0..7 name COM1..COM8, the empty ninth row COM9, no selection COM0; no
    // selection of a setting (-1) is kept as 255.
    const int n = host_.index(Comb_ComNo) + 1;
    const PortError e = link_.openAndApply(n, static_cast<std::uint8_t>(host_.index(ComboBaudRate)),
                                           static_cast<std::uint8_t>(host_.index(ComboParity)));
    // On failure the dialog stays up for another choice.
    if (e.failed())
        showOpenFailure(e, n);
    else
        host_.hideWindow(Win::Serial_Form);
}

PortError PortDialogPresenter::open(int n, std::uint8_t baudIndex, std::uint8_t parityIndex) {
    // The lists show the choice, as when the user picks it.
    using namespace ctl::serial_form;
    const auto row = [](std::uint8_t index) { return index == 255 ? -1 : int{index}; };
    host_.setIndex(Comb_ComNo, n - 1);
    host_.setIndex(ComboBaudRate, row(baudIndex));
    host_.setIndex(ComboParity, row(parityIndex));
    return link_.openAndApply(n, baudIndex, parityIndex);
}

void PortDialogPresenter::showOpenFailure(const PortError& e, int n) {
    // Under the message, why the device was refused (who holds it, the group to join).
    const std::vector<std::string> cause = refusalLines(link_, host_.englishMode());
    if (e == PortErrorKind::PermissionDenied)
        host_.messageWithDetail(Msg::PermissionDenied, link_.table().device(n), cause);
    else
        host_.messageWithDetail(Msg::PortOpenError, {}, cause);
}

void PortDialogPresenter::Button2Click() {
    host_.hideWindow(Win::Serial_Form);
}

}  // namespace srdo

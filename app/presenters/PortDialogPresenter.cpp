/*
 * Turns the port dialog's choices into calls on the link, and typed network addresses into rows of
 * the port list. OK reads the lists, while open() first puts given values into them; both end in
 * the same openAndApply call. A network port passes from netAddressOf to add, which changes the
 * table and the shown rows together, and it is not opened until OK picks it. Port numbers count
 * from 1 and list rows from 0, so the code shifts by one between them, with 0 and -1 meaning none.
 */
#include "app/presenters/PortDialogPresenter.h"

#include <cassert>

#include "serial/PortErrorText.h"

namespace srdo {

namespace {

// Strips spaces and tabs at both ends only; text made of nothing else gives an empty string.
std::string trimmed(const std::string& t) {
    const auto first = t.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return t.substr(first, t.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::variant<NetAddress, std::string> netAddressOf(const NetPortChoice& choice, bool english) {
    if (choice.kind != 0 && choice.kind != 1) return std::string(text(Txt::NetBadKind, english));
    std::string host = trimmed(choice.host);
    const std::string port = trimmed(choice.port);
    // An IPv6 address needs its brackets in an address; the user may type it without.
    if (host.find(':') != std::string::npos && !host.starts_with('[')) host = "[" + host + "]";
    const auto parsed =
        parseNetAddress((choice.kind == 0 ? "rfc2217://" : "tcp://") + host + ":" + port);
    if (const auto* a = std::get_if<NetAddress>(&parsed)) return *a;
    switch (std::get<AddressProblem>(parsed)) {
        case AddressProblem::NoHost:
            return std::string(text(Txt::NetNoHost, english));
        case AddressProblem::NoPort:
            return std::string(text(Txt::NetNoPort, english));
        case AddressProblem::BadPort:
            return fillText(text(Txt::NetBadPort, english), {port});
        case AddressProblem::UnknownScheme:
        case AddressProblem::BadHost:
            break;
    }
    // Quotes the host as the user typed it, since the local host may have gained brackets.
    return fillText(text(Txt::NetBadHost, english), {trimmed(choice.host)});
}

void PortDialogPresenter::Speed_OClick() {
    host_.showWindow(Win::Serial_Form);
}

void PortDialogPresenter::Seri_O_MClick() {
    host_.showWindow(Win::Serial_Form);
}

void PortDialogPresenter::Button1Click() {
    using namespace ctl::serial_form;
    // Rows 0..7 name COM1..COM8, the empty ninth row COM9, no selection COM0; no
    // selection of a setting (-1) is no row.
    const int n = host_.index(Comb_ComNo) + 1;
    // A list without a selection reports -1, which the cast to an unsigned byte turns into 255.
    const PortError e =
        link_.openAndApply(n, LineChoice(static_cast<std::uint8_t>(host_.index(ComboBaudRate)),
                                         static_cast<std::uint8_t>(host_.index(ComboParity))));
    // On failure the dialog stays up for another choice.
    if (e.failed())
        showOpenFailure(e, n);
    else
        host_.hideWindow(Win::Serial_Form);
}

PortError PortDialogPresenter::open(int n, LineChoice line) {
    // The lists show the choice, as when the user picks it.
    using namespace ctl::serial_form;
    // Port 9 selects row 8, and port 0 gives -1, which clears the selection.
    host_.setIndex(Comb_ComNo, n - 1);
    host_.setIndex(ComboBaudRate, line.hasBaudRow() ? line.baudRow() : -1);
    host_.setIndex(ComboParity, line.hasParityRow() ? line.parityRow() : -1);
    // The result goes back untouched: unlike OK, this neither hides the dialog nor shows a
    // message.
    return link_.openAndApply(n, line);
}

void PortDialogPresenter::showOpenFailure(const PortError& e, int n) {
    // Under the message, why the device was refused (who holds it, the group to join).
    const Notice failure =
        openFailureNotice(link_.refusals(), link_.table().device(n), e, host_.englishMode());
    host_.messageWithDetail(failure.id, failure.arg, failure.detail);
}

void PortDialogPresenter::Button2Click() {
    host_.hideWindow(Win::Serial_Form);
}

PortTable::Added PortDialogPresenter::add(PortTable& table, const std::string& address) {
    assert(&table == &link_.table());
    // The number of the open port, which must not lose its row to the new address; 0 when nothing
    // is open, as numbers start at 1.
    const int keep = link_.PortHandleValid() ? link_.PortNumber() : 0;
    const PortTable::Added added = table.add(address, keep);
    // The other outcomes put no new row in the table, so the list is left as it is.
    if (added.outcome == PortTable::AddOutcome::Added)
        host_.setItems(ctl::serial_form::Comb_ComNo, table.rows());
    return added;
}

bool PortDialogPresenter::addNetPortClick(PortTable& table, const NetPortChoice& choice) {
    const bool en = host_.englishMode();
    const auto address = netAddressOf(choice, en);
    if (const auto* wrong = std::get_if<std::string>(&address)) {
        host_.message(Msg::NetPortRefused, *wrong);
        return false;
    }
    const std::string text = std::get<NetAddress>(address).text();
    const PortTable::Added added = add(table, text);
    if (added.outcome == PortTable::AddOutcome::Full) {
        host_.message(Msg::PortListFull, text);
        return false;
    }
    // Reached for a new address and for one already listed; row is a port number, hence the minus
    // one.
    host_.setIndex(ctl::serial_form::Comb_ComNo, added.row - 1);
    return true;
}

void PortDialogPresenter::listPort(PortTable& table, const std::string& address) {
    // Read before add, which may replace the list's items and with them the selection.
    const int chosen = host_.index(ctl::serial_form::Comb_ComNo);
    if (add(table, address).outcome == PortTable::AddOutcome::Added)
        host_.setIndex(ctl::serial_form::Comb_ComNo, chosen);
}

}  // namespace srdo

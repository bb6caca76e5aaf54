/*
 * Turns the signals of the port link and the device watch into writes on the host's controls. The
 * constructor and watch() connect the slots, which go through showRows, showLine and showState
 * where both sources need the same work. The port list is shared state: showLine reads the port's
 * name back from its current row, so that row has to be chosen before the line is shown.
 */
#include "app/presenters/LinkPresenter.h"

namespace srdo {

namespace {

using ctl::serial_form::Comb_ComNo;

}  // namespace

LinkPresenter::LinkPresenter(Host& host, PortLink& link) : host_(host) {
    subs_.push_back(link.portListFilled.connect([this](const std::vector<std::string>& rows) {
        host_.setItems(Comb_ComNo, rows);
        host_.setIndex(Comb_ComNo, 0);
    }));
    subs_.push_back(link.rowsChosen.connect([this](const DialogRows& r) { showRows(r); }));
    subs_.push_back(link.lineShown.connect([this](const LineShown& l) { showLine(l); }));
    subs_.push_back(link.stateChanged.connect([this](LinkState s) { showState(s); }));
    subs_.push_back(link.notice.connect([this](const Notice& n) {
        if (n.detail.empty())
            host_.message(n.id, n.arg);
        else
            host_.messageWithDetail(n.id, n.arg, n.detail);
    }));
}

void LinkPresenter::watch(PortWatch& w) {
    subs_.push_back(w.portListChanged.connect([this](const PortListChange& c) {
        // Read before the rows change: the list may move its selection with them.
        const int chosen = host_.index(Comb_ComNo);
        host_.setItems(Comb_ComNo, c.rows);
        // moved is indexed by the old row and holds the new one: with row 2 chosen and moved {0,
        // 1, 3}, row 3 is selected. No selection (-1), or a row past the end of moved, is passed
        // on as it was.
        const bool known = chosen >= 0 && chosen < static_cast<int>(c.moved.size());
        host_.setIndex(Comb_ComNo, known ? c.moved[static_cast<std::size_t>(chosen)] : chosen);
    }));
    subs_.push_back(w.rowsChosen.connect([this](const DialogRows& r) { showRows(r); }));
    subs_.push_back(w.stateChanged.connect([this](LinkState s) { showState(s); }));
}

void LinkPresenter::showRows(const DialogRows& rows) {
    using namespace ctl::serial_form;
    // A row that is not set leaves its list's selection alone.
    if (rows.port) host_.setIndex(Comb_ComNo, *rows.port);
    if (rows.baud) host_.setIndex(ComboBaudRate, *rows.baud);
    if (rows.parity) host_.setIndex(ComboParity, *rows.parity);
}

void LinkPresenter::showLine(const LineShown& line) {
    std::string port = portListName();
    if (line.network) {
        // A port behind a serial server says so beside its name.
        port += " ";
        port +=
            text(line.lineFixed ? Txt::PanelNetworkFixed : Txt::PanelNetwork, host_.englishMode());
    }
    host_.setText(ctl::form1::StatusPanel(1), port);
    host_.setText(ctl::form1::StatusPanel(2), line.text());
}

void LinkPresenter::showState(LinkState state) {
    // The word for any state other than the two tested below.
    Txt id = Txt::Disconnect;
    if (state == LinkState::Connecting) id = Txt::Connecting;
    if (state == LinkState::Reconnected) id = Txt::Reconnected;
    host_.setText(ctl::form1::StatusPanel(3), text(id, host_.englishMode()));
}

std::string LinkPresenter::portListName() const {
    std::string row = host_.text(Comb_ComNo);
    // Cuts at the first space: "COM3 Adapter" gives "COM3", and a row without a space stays whole.
    if (auto space = row.find(' '); space != std::string::npos) row.resize(space);
    return row;
}

}  // namespace srdo

// read and write: the Read and Write buttons of the main window.
#include <cstdio>

#include "cli/Commands.h"

namespace srdo {

namespace {

namespace f = ctl::form1;

// Finds the radio and reads it like the Read button; true on "Read correct!".
bool readRadio(Session& s) {
    // Given line settings are programmed first, so that probing starts from them.
    if ((s.options.baudIndex || s.options.parityIndex) && !s.openPort()) return false;
    const std::size_t mark = s.host.messageMark();
    s.station.engine.Speed_RClick();
    s.run([&] { return !s.station.engine.running(); });
    return s.host.lastMessageSince(mark) == Msg::ReadCorrect;
}

void printParams(Session& s) {
    const ConsoleHost& h = s.host;
    const RadioParams& p = s.station.codec.RadioParams;
    // The port list's row: the port name and the device behind it.
    std::printf("port: %s\n", h.text(ctl::serial_form::Comb_ComNo).c_str());
    std::printf("model: %u\n", p.ModelCode);
    std::printf("version: %s\n", h.text(f::EditModelVer).c_str());
    std::printf("channel: %u\n", p.ChannelNumber);
    std::printf("id: %s\n", h.text(f::EditID).c_str());
    std::printf("air_rate: %u\n", p.AirRateCode);
    std::printf("serial: %s\n", h.text(f::StatusPanel(2)).c_str());
    std::fflush(stdout);
}

// Put the fields to change into the parameter controls, as the user would.
void applyFields(ConsoleHost& h, const WriteFields& w) {
    if (w.channel) h.setIndex(f::ComboChnn, *w.channel - 1);
    if (w.id) h.setText(f::EditID, *w.id);
    if (w.serialBaud) h.setIndex(f::ComboRadioSerBaud, *w.serialBaud);
    if (w.serialParity) h.setIndex(f::ComboRadioParity, *w.serialParity);
    if (w.airRate) h.setIndex(f::ComboAirBaud, *w.airRate);
}

}  // namespace

int commandRead(Session& s) {
    if (!readRadio(s)) return unfinished(s);
    printParams(s);
    return kExitOk;
}

int commandWrite(Session& s) {
    if (!readRadio(s)) return unfinished(s);
    applyFields(s.host, s.options.write);
    s.host.resultMessages = {Msg::WriteCorrect};
    const std::size_t mark = s.host.messageMark();
    s.station.engine.Speed_WClick();
    s.run([&] { return !s.station.engine.running(); });
    // The PC line has followed the radio's new serial settings by now (or failed to,
    // with its own message after "Write correct!").
    if (s.host.lastMessageSince(mark) != Msg::WriteCorrect) return unfinished(s);
    std::printf("serial: %s\n", s.host.text(f::StatusPanel(2)).c_str());
    return kExitOk;
}

}  // namespace srdo

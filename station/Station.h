// One station: the port and every behaviour class, wired to one host. The Qt windows
// and srdo-cli each drive a Station; the host's timers call onTimer on every tick.
#pragma once

#include "core/Host.h"
#include "engineering/RegisterTest.h"
#include "engineering/UnlockGesture.h"
#include "protocol/ExchangeEngine.h"
#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"
#include "serial/PortDialog.h"
#include "serial/PortLink.h"
#include "serial/PortTable.h"
#include "serial/SerialPort.h"
#include "station/LanguageTexts.h"
#include "terminal/DataTerminal.h"

namespace srdo {

class Station {
public:
    // Fills the port dialog's port list from table.
    Station(Host& host, SerialPort& port, const PortTable& table);
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Runs the tick handler of timer id.
    void onTimer(TimerId id);

    // Every activation of the main window: the receive poll runs again (not while a
    // parameter exchange owns the port) and the window texts are applied.
    void FormActivate();
    // The first step of every user exit: an open port is closed. The caller then ends
    // the process.
    void ExitSequence();

    // The state the window texts must follow.
    ShellState shellState() const;

    Host& host;
    PortLink link;
    PortDialog dialog;
    RadioCodec codec;
    RadioApi radio;  // reading and writing the radio, for any caller
    ExchangeEngine engine;
    DataTerminal terminal;
    UnlockGesture unlock;
    RegisterTest registerTest;
};

}  // namespace srdo

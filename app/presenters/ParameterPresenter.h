// The main window's parameter area as the exchange engine sees it: the fields (model and
// version, ID, channel, air rate, the radio's serial baud and parity), the Write button
// and menu item, status panel 0 and the progress window. It writes the engine's events
// into those controls and boxes, answers the Retry question with a box, and reads the
// fields when a write is asked for.
#pragma once

#include "app/presenters/Host.h"
#include "core/Signal.h"
#include "protocol/ExchangeEngine.h"
#include "protocol/RadioCodec.h"
#include "serial/PortLink.h"

namespace srdo {

class ParameterPresenter {
public:
    ParameterPresenter(Host& host, ExchangeEngine& engine, RadioCodec& codec, const PortLink& link);
    ~ParameterPresenter();
    ParameterPresenter(const ParameterPresenter&) = delete;
    ParameterPresenter& operator=(const ParameterPresenter&) = delete;

    // The parameter fields as a write takes them, read now.
    WriteChoice chosen() const;
    // Put the codec's record and the PC port's serial settings into the parameter
    // fields (ShowRadioParams). False when the ID was not shown (not all digits).
    bool showRadioParams();

private:
    void onProgress(const RadioProgress& p);
    void showParams(const ShownParams& shown);
    // A list's row when it is one of the list's rows; -1 otherwise.
    int row(Control c) const;
    void select(Control c, int row);

    Host& host_;
    ExchangeEngine& engine_;
    RadioCodec& codec_;
    const PortLink& link_;
    Subscription progress_, identified_, modelRead_, progressEnded_, paramsRead_, writeEnabled_,
        notice_;
};

}  // namespace srdo

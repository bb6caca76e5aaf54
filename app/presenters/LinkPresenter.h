// The port's face in the windows: status panels 1-3 (the port, its line setting,
// whether it is connected), the rows of the port dialog's lists, and the messages of
// the link, written as the port link and the device watch tell what happened.
#pragma once

#include <string>
#include <vector>

#include "app/presenters/Host.h"
#include "core/Signal.h"
#include "serial/PortLink.h"
#include "serial/PortWatch.h"

namespace srdo {

class LinkPresenter {
public:
    LinkPresenter(Host& host, PortLink& link);
    LinkPresenter(const LinkPresenter&) = delete;
    LinkPresenter& operator=(const LinkPresenter&) = delete;

    // The device watch's events too: the port list following the devices, the rows and
    // the panel of a reconnect.
    void watch(PortWatch& w);

private:
    void showRows(const DialogRows& rows);
    void showLine(const LineShown& line);
    void showState(LinkState state);
    // The port name of the port list's current row ("COM3"), without the device behind
    // it: the panel is 100 pixels wide.
    std::string portListName() const;

    Host& host_;
    std::vector<Subscription> subs_;
};

}  // namespace srdo

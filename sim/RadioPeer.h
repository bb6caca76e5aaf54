// The simulated radio at the far end of an in-process fake port. It keeps its own
// clock: writes reach the radio at the current time under the port's line settings,
// and advance() lets time pass and puts the replies that fell due into the device's
// receive queue. A reply sent at serial settings other than the port's arrives as the
// PC would see it: with parity errors at the same rate, as zero bytes with framing
// errors at another rate.
#pragma once

#include "sim/FakeSerialPort.h"
#include "sim/RadioModel.h"

namespace srdo {

class RadioPeer : public FakeDevice::Peer {
public:
    explicit RadioPeer(RadioOptions opts = {}) : model_(opts) {}

    // Become the device's far end.
    void attach(FakeDevice& dev) { dev.peer = this; }

    void onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) override;
    void advance(FakeDevice& dev, int ms) override;

    // How a reply sent at the radio's settings arrives at a port set to pc: its bytes
    // (zeroed at another rate) and the error flags the port reports with them.
    static LineErrors arrive(RadioModel::Sent& sent, const LineSettings& pc);

    RadioModel& model() { return model_; }
    const RadioModel& model() const { return model_; }
    long long now() const { return nowMs_; }

private:
    RadioModel model_;
    long long nowMs_ = 0;
};

}  // namespace srdo

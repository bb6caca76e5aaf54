// The hidden gesture that reveals the engineering functions (the Test menu and the
// error-rate test strip): during the first seconds after start-up, a click on Panel11
// arms it and a click on Panel10 within three Timer1 ticks reveals them.
#pragma once

#include <cstdint>

#include "core/Host.h"

namespace srdo {

class UnlockGesture {
public:
    explicit UnlockGesture(Host& host) : host_(host) {}

    // The gesture is still accepted (false from the 82nd Timer1 tick on).
    bool UnlockWindowOpen = true;
    // Timer1 ticks since start-up.
    std::uint32_t StartupTicks = 0;
    // Panel11 has armed the gesture.
    bool UnlockArmed = false;
    // Timer1 ticks since the last Panel11 click; wraps at 256.
    std::uint8_t ArmTicks = 0;
    // Flips on every Panel10 click.
    bool Panel10Toggle = false;

    // Every tick of Timer1 (100 ms).
    void Timer1Timer();
    void Panel11Click();
    void Panel10Click();
    // The hidden toolbar button: reveals the menu and the strip without conditions.
    void SpeedButton2Click();

private:
    void revealTestFunctions();

    Host& host_;
};

}  // namespace srdo

// The hidden gesture that reveals the engineering functions (the Test menu and the
// error-rate test strip): during the first seconds after start-up, a click on Panel11
// arms it and a click on Panel10 within three Timer1 ticks reveals them, and unlocks the
// air-rate list. What it reveals is told as events; the window's face shows it.
#pragma once

#include <cstdint>

#include "core/Clock.h"
#include "core/Signal.h"

namespace srdo {

class UnlockGesture {
public:
    // clock: Timer1 is switched off when the gesture's time is over.
    explicit UnlockGesture(Clock& clock) : clock_(clock) {}

    // The gesture succeeded: the air-rate list may be chosen from. Comes just before
    // testFunctionsRevealed.
    Signal<> airRateUnlocked;
    // The Test menu and the error-rate test strip are to be shown (on every success of
    // the gesture and every click of the hidden button).
    Signal<> testFunctionsRevealed;

    // Every tick of Timer1 (100 ms).
    void Timer1Timer();
    void Panel11Click();
    void Panel10Click();
    // The hidden toolbar button: reveals the menu and the strip without conditions.
    void SpeedButton2Click();

    // The gesture is still accepted (false from the 82nd Timer1 tick on).
    bool windowOpen() const { return windowOpen_; }
    // Timer1 ticks since start-up.
    std::uint32_t startupTicks() const { return startupTicks_; }
    // Panel11 has armed the gesture.
    bool armed() const { return armed_; }

private:
    Clock& clock_;
    bool windowOpen_ = true;
    std::uint32_t startupTicks_ = 0;
    bool armed_ = false;
    // Timer1 ticks since the last Panel11 click; wraps at 256.
    std::uint8_t armTicks_ = 0;
    // Flips on every Panel10 click.
    bool panel10Toggle_ = false;
};

}  // namespace srdo

// The hidden gesture that reveals the engineering functions (the Test menu and the
// error-rate test strip): during the first seconds after start-up, a click on Panel11
// arms it and a click on Panel10 within three ticks of its timer reveals them, and unlocks the
// air-rate list. What it reveals is told as events; the window's face shows it.
#pragma once

#include <cstdint>

#include "core/Clock.h"
#include "core/Signal.h"

namespace srdo {

class UnlockGesture {
public:
    // clock: its timer is switched off when the gesture's time is over.
    explicit UnlockGesture(Clock& clock) : clock_(clock) {}

    // The gesture succeeded: the air-rate list may be chosen from. Comes just before
    // testFunctionsRevealed.
    Signal<> airRateUnlocked;
    // The Test menu and the error-rate test strip are to be shown (on every success of
    // the gesture and every click of the hidden button).
    Signal<> testFunctionsRevealed;

    // Every tick of its timer (100 ms).
    void tick();
    void armClick();
    void revealClick();
    // The hidden toolbar button: reveals the menu and the strip without conditions.
    void revealNow();

    // The gesture is still accepted (false from the 82nd tick on).
    bool windowOpen() const { return windowOpen_; }
    // Ticks since start-up.
    std::uint32_t startupTicks() const { return startupTicks_; }
    // Panel11 has armed the gesture.
    bool armed() const { return armed_; }

private:
    Clock& clock_;
    bool windowOpen_ = true;
    std::uint32_t startupTicks_ = 0;
    bool armed_ = false;
    // Ticks since the last Panel11 click; wraps at 256.
    std::uint8_t armTicks_ = 0;
    // Flips on every Panel10 click.
    bool panel10Toggle_ = false;
};

}  // namespace srdo

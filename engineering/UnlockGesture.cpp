#include "engineering/UnlockGesture.h"

namespace srdo {

namespace {
// Ticks after which the gesture is no longer accepted: the tick whose old
// count is above this closes the window (the 82nd, about 8.2 s after start-up).
constexpr std::uint32_t kUnlockWindowTicks = 80;
// An arm survives the ticks whose old count is at most this (three ticks, 300 to 400 ms).
constexpr std::uint8_t kArmTicks = 2;
}  // namespace

void UnlockGesture::tick() {
    if (startupTicks_++ > kUnlockWindowTicks) {
        clock_.setTimer(TimerId::UnlockWindow, false);
        windowOpen_ = false;
    }
    if (armTicks_++ > kArmTicks) armed_ = false;
}

void UnlockGesture::armClick() {
    armTicks_ = 0;
    armed_ = !armed_;
}

void UnlockGesture::revealClick() {
    panel10Toggle_ = !panel10Toggle_;
    if (panel10Toggle_ && armed_ && windowOpen_) {
        airRateUnlocked.notify();
        testFunctionsRevealed.notify();
    }
}

void UnlockGesture::revealNow() {
    testFunctionsRevealed.notify();
}

}  // namespace srdo

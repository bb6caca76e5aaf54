#include "engineering/UnlockGesture.h"

namespace srdo {

namespace {
// Ticks of Timer1 after which the gesture is no longer accepted: the tick whose old
// count is above this closes the window (the 82nd, about 8.2 s after start-up).
constexpr std::uint32_t kUnlockWindowTicks = 80;
// An arm survives the ticks whose old count is at most this (three ticks, 300 to 400 ms).
constexpr std::uint8_t kArmTicks = 2;
}  // namespace

void UnlockGesture::Timer1Timer() {
    if (StartupTicks++ > kUnlockWindowTicks) {
        host_.setTimer(TimerId::Timer1, false);
        UnlockWindowOpen = false;
    }
    if (ArmTicks++ > kArmTicks) UnlockArmed = false;
}

void UnlockGesture::Panel11Click() {
    ArmTicks = 0;
    UnlockArmed = !UnlockArmed;
}

void UnlockGesture::Panel10Click() {
    Panel10Toggle = !Panel10Toggle;
    if (Panel10Toggle && UnlockArmed && UnlockWindowOpen) {
        host_.setEnabled(ctl::form1::ComboAirBaud, true);
        revealTestFunctions();
    }
}

void UnlockGesture::SpeedButton2Click() {
    revealTestFunctions();
}

void UnlockGesture::revealTestFunctions() {
    host_.setVisible(ctl::form1::Test_M, true);
    host_.setVisible(ctl::form1::Panel2, true);
    // The main window sizes itself to its contents: let it grow to take in the strip.
    host_.fitWindow(Win::Form1);
}

}  // namespace srdo

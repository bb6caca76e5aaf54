// The faces of the engineering functions. RegisterPresenter is the register test window's:
// its buttons read the fields once and call RegisterActions, and what the test tells goes
// into the window (the six buttons disabled while a call runs, the reply in EditDis with
// its colour flipped at each reply, the registers in Memo1, the messages). UnlockPresenter
// shows what the unlock gesture reveals in the main window.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/presenters/Host.h"
#include "core/Signal.h"
#include "engineering/RegisterActions.h"
#include "engineering/UnlockGesture.h"

namespace srdo {

class RegisterPresenter {
public:
    RegisterPresenter(Host& host, RegisterActions& test);
    RegisterPresenter(const RegisterPresenter&) = delete;
    RegisterPresenter& operator=(const RegisterPresenter&) = delete;

    // The window's buttons.
    void Button1Click();  // start the transmitter test
    void Button2Click();  // read registers 0 to 32 into Memo1
    void Button3Click();  // read the register named in Edit2
    void Button4Click();  // write Edit4's value to the register named in Edit3
    void Button5Click();  // end the transmitter test
    void Button6Click();  // transmit-frequency test

private:
    void onStarted(RegisterCall call);
    void onEnded();
    void onReplied(const std::vector<std::uint8_t>& bytes);
    void onRegistersRead(const RegisterDump& dump);

    Host& host_;
    RegisterActions& test_;
    // Each button's enabled state when the call started, given back at its end.
    std::array<bool, 6> buttonsEnabled_{};
    std::array<Subscription, 5> subscriptions_;
};

class UnlockPresenter {
public:
    UnlockPresenter(Host& host, UnlockGesture& gesture);

private:
    Host& host_;
    std::array<Subscription, 2> subscriptions_;
};

}  // namespace srdo

/*
 * Passes the register window's button clicks to RegisterActions and shows what comes back through
 * its signals. A click returns no result here: started locks the buttons and blanks the output
 * field, replied or registersRead fills it, and ended gives the buttons back. The second class
 * only listens, and opens up parts of the main window when the unlock gesture reports success.
 */
#include "app/presenters/RegisterPresenter.h"

#include <string>

#include "terminal/HexText.h"

namespace srdo {

namespace {

namespace ft = ctl::form_test;

// The order matters: a button's place here is also the place of its saved state in
// buttonsEnabled_.
constexpr std::array<Control, 6> kButtons{ft::Button1, ft::Button2, ft::Button3,
                                          ft::Button4, ft::Button5, ft::Button6};

}  // namespace

RegisterPresenter::RegisterPresenter(Host& host, RegisterActions& test)
    : host_(host),
      test_(test),
      subscriptions_{test.started.connect([this](RegisterCall c) { onStarted(c); }),
                     test.ended.connect([this] { onEnded(); }),
                     test.replied.connect([this](const auto& b) { onReplied(b); }),
                     test.registersRead.connect([this](const auto& d) { onRegistersRead(d); }),
                     test.notice.connect([this](const Notice& n) { host_.message(n.id, n.arg); })} {
}

void RegisterPresenter::Button1Click() {
    test_.startCarrierTest();
}
void RegisterPresenter::Button2Click() {
    test_.readAllRegisters();
}
void RegisterPresenter::Button3Click() {
    test_.readRegister(HexTextToByte(host_.text(ft::Edit2)));
}
void RegisterPresenter::Button4Click() {
    // Both fields are read as hex text, the register number first and then the value for it.
    const std::uint8_t reg = HexTextToByte(host_.text(ft::Edit3));
    test_.writeRegister(reg, HexTextToByte(host_.text(ft::Edit4)));
}
void RegisterPresenter::Button5Click() {
    test_.endCarrierTest();
}
void RegisterPresenter::Button6Click() {
    test_.startFrequencyTest();
}

// Saves the states before disabling, so a button that was already off stays off afterwards.
// Started and ended must alternate: a second start before the end would save the disabled states
// over the real ones.
void RegisterPresenter::onStarted(RegisterCall call) {
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        buttonsEnabled_[i] = host_.enabled(kButtons[i]);
        host_.setEnabled(kButtons[i], false);
    }
    // Only a single-register call blanks EditDis; the other calls blank Memo1.
    host_.setText(call == RegisterCall::Single ? ft::EditDis : ft::Memo1, " ");
}

void RegisterPresenter::onEnded() {
    for (std::size_t i = 0; i < kButtons.size(); ++i)
        host_.setEnabled(kButtons[i], buttonsEnabled_[i]);
}

// Any colour other than red becomes red, so replies alternate between red and HotLight from then
// on.
void RegisterPresenter::onReplied(const std::vector<std::uint8_t>& bytes) {
    host_.setText(ft::EditDis, BytesToHexText(bytes.data(), bytes.size()));
    // A reply equal to the previous one is told apart by its colour.
    host_.setColour(ft::EditDis,
                    host_.colour(ft::EditDis) == Colour::Red ? Colour::HotLight : Colour::Red);
}

void RegisterPresenter::onRegistersRead(const RegisterDump& dump) {
    std::string text;
    // A slot without a value still adds its "-- ", so the registers after it keep their position
    // in the text.
    for (const auto& slot : dump) text += slot ? BytesToHexText(&*slot, 1) : "-- ";
    host_.setText(ft::Memo1, text);
}

// Both handlers only enable or show controls; nothing in this class takes that back.
UnlockPresenter::UnlockPresenter(Host& host, UnlockGesture& gesture)
    : host_(host),
      subscriptions_{gesture.airRateUnlocked.connect(
                         [this] { host_.setEnabled(ctl::form1::ComboAirBaud, true); }),
                     gesture.testFunctionsRevealed.connect([this] {
                         host_.setVisible(ctl::form1::Test_M, true);
                         host_.setVisible(ctl::form1::Panel2, true);
                         // The main window sizes itself to its contents: let it grow to
                         // take in the strip.
                         host_.fitWindow(Win::Form1);
                     })} {}

}  // namespace srdo

/*
 * Drives a form's six buttons and output fields around one bus call at a time. Single requests are
 * built from a template copy and meet in TestExchange(); the read-all has its own path in
 * Button2Click(). Each path checks the bus, disables the buttons and blanks its output, then
 * leaves the rest to showReply() or showDump(). buttonsEnabled_ carries the button states from the
 * start of a call to its end.
 */
#include "engineering/RegisterTest.h"

#include <string>

#include "terminal/HexText.h"

namespace srdo {

namespace {

constexpr std::array<Control, 6> kButtons{ctl::form_test::Button1, ctl::form_test::Button2,
                                          ctl::form_test::Button3, ctl::form_test::Button4,
                                          ctl::form_test::Button5, ctl::form_test::Button6};

}  // namespace

RegisterTest::RegisterTest(Host& host, PortLink& link) : host_(host), bus_(host, link) {}

void RegisterTest::Button1Click() {
    TestExchange(StartTestRequest);
}
void RegisterTest::Button5Click() {
    TestExchange(EndTestRequest);
}
void RegisterTest::Button6Click() {
    TestExchange(TxFreqRequest);
}

void RegisterTest::Button3Click() {
    TestTemplate r = ReadOneRequest;
    r[frame::DataOffset] = HexTextToByte(host_.text(ctl::form_test::Edit2));
    TestExchange(r);
}

void RegisterTest::Button4Click() {
    TestTemplate r = WriteOneRequest;
    r[frame::DataOffset] = HexTextToByte(host_.text(ctl::form_test::Edit3));
    r[frame::DataOffset + 1] = HexTextToByte(host_.text(ctl::form_test::Edit4));
    TestExchange(r);
}

// Saves each button's state before disabling it, so that one already disabled stays so afterwards.
// A second run before restoreButtons() would save false for all six, hence the busy check in the
// callers.
void RegisterTest::disableButtons() {
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        buttonsEnabled_[i] = host_.enabled(kButtons[i]);
        host_.setEnabled(kButtons[i], false);
    }
}

void RegisterTest::restoreButtons() {
    for (std::size_t i = 0; i < kButtons.size(); ++i)
        host_.setEnabled(kButtons[i], buttonsEnabled_[i]);
}

void RegisterTest::TestExchange(TestTemplate request) {
    // A frame longer than the buffer has no checksum place: such a request is not sent.
    if (bus_.busy() || FrameBytes(request.data()) > request.size()) return;
    disableButtons();
    host_.setText(ctl::form_test::EditDis, " ");
    bus_.exchange(request, [this](const RegisterReply& r) { showReply(r); });
}

void RegisterTest::showReply(const RegisterReply& reply) {
    // Done ahead of the switch because two of its cases return early.
    restoreButtons();
    switch (reply.kind) {
        case RegisterReply::Kind::TooLong:
            // EditDis keeps the blank that TestExchange() put there, and its colour does not
            // change.
            return;  // too much to be a reply: discarded, nothing shown
        case RegisterReply::Kind::NoAnswer:
            host_.message(Msg::NoRespond);
            return;
        case RegisterReply::Kind::Reply:
            break;
    }
    host_.setText(ctl::form_test::EditDis, BytesToHexText(reply.bytes.data(), reply.bytes.size()));
    // A reply equal to the previous one is told apart by its colour.
    const Control dis = ctl::form_test::EditDis;
    // Red becomes HotLight and any other colour becomes Red, so successive replies alternate from
    // the first one on.
    host_.setColour(dis, host_.colour(dis) == Colour::Red ? Colour::HotLight : Colour::Red);
}

void RegisterTest::Button2Click() {
    if (bus_.busy()) return;
    disableButtons();
    // Blanked before the call: without a valid port handle showDump() runs inside readAll(), and
    // blanking afterwards would wipe its text.
    host_.setText(ctl::form_test::Memo1, " ");
    bus_.readAll([this](const RegisterDump& d) { showDump(d); });
}

void RegisterTest::showDump(const RegisterDump& dump) {
    // The text is completed before the buttons come back, since dump refers to the bus's own
    // slots, which a new read-all clears.
    std::string text;
    bool all = true;
    for (const auto& slot : dump) {
        if (slot) {
            text += BytesToHexText(&*slot, 1);
        } else {
            // Holds the place of a register without a value: if register 5 is empty, the sixth
            // entry is dashes and the seventh is still register 6.
            text += "-- ";
            all = false;
        }
    }
    restoreButtons();
    host_.message(all ? Msg::ReadEnd : Msg::ReadErrorAll);
    host_.setText(ctl::form_test::Memo1, text);
}

}  // namespace srdo

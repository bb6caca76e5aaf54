// The register test window: read or write one radio register, read all 33, and start
// or end the radio's transmitter tests. Each button reads its fields once, calls the
// register bus (RegisterBus) and shows the result: the reply in EditDis, the registers
// in Memo1, or a message. While a call runs the window's six buttons are disabled (a
// click then does nothing).
#pragma once

#include <array>
#include <cstdint>

#include "core/Host.h"
#include "engineering/RegisterBus.h"
#include "protocol/Frames.h"
#include "serial/PortLink.h"

namespace srdo {

class RegisterTest {
public:
    static constexpr std::uint32_t kSingleReplyLimit = RegisterBus::kSingleReplyLimit;
    static constexpr std::uint32_t kReadAllReplyLimit = RegisterBus::kReadAllReplyLimit;

    RegisterTest(Host& host, PortLink& link);
    RegisterTest(const RegisterTest&) = delete;
    RegisterTest& operator=(const RegisterTest&) = delete;

    // Sends request (a copy of a TestCommands template with its fields set), waits, and
    // shows the reply in EditDis, or says "No respond".
    void TestExchange(TestTemplate request);

    void Button1Click();  // start the transmitter test
    void Button2Click();  // read registers 0 to 32 into Memo1
    void Button3Click();  // read the register named in Edit2
    void Button4Click();  // write Edit4's value to the register named in Edit3
    void Button5Click();  // end the transmitter test
    void Button6Click();  // transmit-frequency test

    // A request or a read-all is under way.
    bool busy() const { return bus_.busy(); }
    int singleWaitMs() const { return bus_.singleWaitMs(); }
    int readAllWaitMs() const { return bus_.readAllWaitMs(); }
    // While busy: timer id, when it is one of the port's, is switched off (again) and
    // comes back on at the end; true when it was one of them. Whatever switches such a
    // timer on meanwhile (the main window's activation, OK in the port dialog) hands it
    // here instead of letting it tick.
    bool hold(TimerId id) { return bus_.hold(id); }

private:
    void disableButtons();
    void restoreButtons();
    void showReply(const RegisterReply& reply);
    void showDump(const RegisterDump& dump);

    Host& host_;
    RegisterBus bus_;  // owned: a wait outliving the window does nothing
    std::array<bool, 6> buttonsEnabled_{};
};

}  // namespace srdo

// The register test window's behaviour: read or write one radio register, read all 33,
// and start or end the radio's transmitter tests, on the register bus (RegisterBus).
// Each call takes the values it sends and tells what happens as events: a call starts,
// it ends, a reply or the registers came, a notice for the user. While a call runs a
// new one does nothing; the window's face disables its buttons meanwhile.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Clock.h"
#include "core/Notice.h"
#include "core/Signal.h"
#include "engineering/RegisterBus.h"
#include "protocol/Frames.h"
#include "serial/PortLink.h"

namespace srdo {

// What a call fills: the reply of a single request, or the 33 registers.
enum class RegisterCall { Single, ReadAll };

class RegisterActions {
public:
    static constexpr std::uint32_t kSingleReplyLimit = RegisterBus::kSingleReplyLimit;
    static constexpr std::uint32_t kReadAllReplyLimit = RegisterBus::kReadAllReplyLimit;

    RegisterActions(Clock& clock, PortLink& link);
    RegisterActions(const RegisterActions&) = delete;
    RegisterActions& operator=(const RegisterActions&) = delete;

    // A call started: what it fills is to be blanked.
    Signal<RegisterCall> started;
    // The call ended; comes first, before what it brought is told.
    Signal<> ended;
    // A single request's reply, every byte that came (at most kSingleReplyLimit). A
    // longer one is discarded and not told; silence is told as a notice.
    Signal<const std::vector<std::uint8_t>&> replied;
    // The registers of a read-all; comes after its notice.
    Signal<const RegisterDump&> registersRead;
    // "No respond" after a single request; "Read End" or "Read error" after a read-all.
    // Never with detail lines.
    Signal<const Notice&> notice;

    // Sends request (a copy of a TestCommands template with its fields set), waits, and
    // tells the reply, or "No respond".
    void TestExchange(TestTemplate request);

    void startCarrierTest();                                   // start the transmitter test
    void readAllRegisters();                                   // read registers 0 to 32
    void readRegister(std::uint8_t reg);                       // read one register
    void writeRegister(std::uint8_t reg, std::uint8_t value);  // write one register
    void endCarrierTest();                                     // end the transmitter test
    void startFrequencyTest();                                 // transmit-frequency test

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
    void tellReply(const RegisterReply& reply);
    void tellDump(const RegisterDump& dump);

    RegisterBus bus_;  // owned: a wait outliving the window does nothing
};

}  // namespace srdo

// The register test window's behaviour: read or write one radio register, read all 33,
// and start or end the radio's transmitter tests. Each request goes out on the port,
// the reply is taken after a wait that depends on the baud rate, and shown.
//
// The waits do not block: each step continues through Host::after, so the windows stay
// alive. While a request or a read-all runs, the window's six buttons are disabled
// (a click then does nothing) and the timers that use the port (the data terminal's two
// and the parameter exchange's two) are held off, so that the receive poll cannot take
// the radio's reply and an exchange cannot mix its frames with ours; those that were on,
// or were switched on meanwhile, are switched on again at the end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/Host.h"
#include "protocol/Frames.h"
#include "serial/PortLink.h"

namespace srdo {

class RegisterTest {
public:
    // Most bytes a single request's reply may have; more are discarded unseen.
    static constexpr std::uint32_t kSingleReplyLimit = 20;
    // Most bytes a read-all step's reply may have.
    static constexpr std::uint32_t kReadAllReplyLimit = 100;

    RegisterTest(Host& host, PortLink& link);
    ~RegisterTest();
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
    bool busy() const { return busy_; }

    // Waits of the link's baud rate: BaudIndex x 50 + 20 ms for a single request,
    // (BaudIndex + 2) x 50 ms per read-all step. An index outside the baud table
    // (nothing selected in the port dialog) waits as 9600 baud.
    int singleWaitMs() const;
    int readAllWaitMs() const;

private:
    using Step = void (RegisterTest::*)();

    void begin();
    void holdTimers();
    void end();
    void after(int ms, Step step);
    // Purge, stamp, write LEN + 4 bytes, purge.
    void sendRequest(TestTemplate& request);
    void finishExchange();
    void readAllSend();
    void readAllCollect();
    void finishReadAll();

    Host& host_;
    PortLink& link_;
    bool busy_ = false;
    // The port's timers that were on, or were switched on, while we ran.
    static constexpr std::array<TimerId, 4> kPortTimers{TimerId::Timer_SdCmd, TimerId::Timer_RecCmd,
                                                        TimerId::Timer_TrttData,
                                                        TimerId::Timer_RecData};
    std::array<bool, kPortTimers.size()> heldOn_{};
    std::array<bool, 6> buttonsEnabled_{};
    TestTemplate request_{};
    int register_ = 0;
    // Values of the read-all, one per register; empty where no valid reply came.
    std::array<std::optional<std::uint8_t>, RegisterCount> slots_{};
    // Pending waits check this, so that none runs after the object is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace srdo

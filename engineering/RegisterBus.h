// The radio's registers and transmitter tests as calls with results: one request and
// its reply, or registers 0 to 32 read one after another. Each request goes out on the
// port and its reply is taken after a wait that depends on the baud rate; the result is
// handed to the caller's function. Used by the register test window and by srdo-cli.
//
// The waits do not block: each step continues through Clock::after. While a call runs
// the timers that use the port (the data terminal's two and the parameter exchange's
// two) are held off, so that the receive poll cannot take the radio's reply and an
// exchange cannot mix its frames with ours; those that were on, or were switched on
// meanwhile, are switched on again at the end, before the result is handed over.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Clock.h"
#include "protocol/Frames.h"
#include "serial/PortLink.h"

namespace srdo {

struct RegisterReply {
    enum class Kind {
        Reply,     // bytes holds what came
        NoAnswer,  // nothing came
        TooLong,   // more bytes came than a reply may have: discarded unseen
    };
    Kind kind = Kind::NoAnswer;
    std::vector<std::uint8_t> bytes;
};

// One value per register; empty where no valid reply came.
using RegisterDump = std::array<std::optional<std::uint8_t>, RegisterCount>;

enum class RadioTxTest { Start, Freq, End };

class RegisterBus {
public:
    // Most bytes a single request's reply may have; more are discarded unseen.
    static constexpr std::uint32_t kSingleReplyLimit = 20;
    // Most bytes a read-all step's reply may have.
    static constexpr std::uint32_t kReadAllReplyLimit = 100;

    using ReplyFn = std::function<void(const RegisterReply&)>;
    using DumpFn = std::function<void(const RegisterDump&)>;

    RegisterBus(Clock& clock, PortLink& link);
    ~RegisterBus();
    RegisterBus(const RegisterBus&) = delete;
    RegisterBus& operator=(const RegisterBus&) = delete;

    // Each gives false, and calls nothing, while another call runs or when the request
    // cannot be sent (a frame longer than its buffer).
    bool exchange(TestTemplate request, ReplyFn done);
    bool readRegister(std::uint8_t reg, ReplyFn done);
    bool writeRegister(std::uint8_t reg, std::uint8_t value, ReplyFn done);
    bool txTest(RadioTxTest step, ReplyFn done);
    // Registers 0 to 32; the ones left when the port closes stay empty.
    bool readAll(DumpFn done);

    bool busy() const { return busy_; }
    // While busy: timer id, when it is one of the port's, is switched off (again) and
    // comes back on at the end; true when it was one of them.
    bool hold(TimerId id);

    // Waits of the link's baud rate: BaudIndex x 50 + 20 ms for a single request,
    // (BaudIndex + 2) x 50 ms per read-all step. An index outside the baud table
    // (nothing selected in the port dialog) waits as 9600 baud. A port behind a serial
    // server adds the connection's round trip to each (PortLink::transit).
    int singleWaitMs() const;
    int readAllWaitMs() const;

private:
    using Step = void (RegisterBus::*)();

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

    Clock& clock_;
    PortLink& link_;
    bool busy_ = false;
    // The port's timers that were on, or were switched on, while we ran.
    static constexpr std::array<TimerId, 4> kPortTimers{TimerId::RequestSend, TimerId::ReplyPoll,
                                                        TimerId::AutoSend, TimerId::ReceivePoll};
    std::array<bool, kPortTimers.size()> heldOn_{};
    TestTemplate request_{};
    int register_ = 0;
    RegisterDump slots_{};
    ReplyFn replyDone_;
    DumpFn dumpDone_;
    // Pending waits check this, so that none runs after the object is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace srdo

#include "engineering/RegisterBus.h"

#include <utility>

namespace srdo {

namespace {

// Byte 4 of a register request: the register number; byte 5 of a write: the value.
constexpr std::size_t kRegisterByte = frame::DataOffset;
constexpr std::size_t kValueByte = frame::DataOffset + 1;

}  // namespace

RegisterBus::RegisterBus(Clock& clock, PortLink& link) : clock_(clock), link_(link) {}

RegisterBus::~RegisterBus() {
    *alive_ = false;
}

int RegisterBus::singleWaitMs() const {
    return link_.line().rateRow() * 50 + 20 + static_cast<int>(link_.transit().count());
}
int RegisterBus::readAllWaitMs() const {
    return (link_.line().rateRow() + 2) * 50 + static_cast<int>(link_.transit().count());
}

bool RegisterBus::readRegister(std::uint8_t reg, ReplyFn done) {
    TestTemplate r = ReadOneRequest;
    r[kRegisterByte] = reg;
    return exchange(r, std::move(done));
}

bool RegisterBus::writeRegister(std::uint8_t reg, std::uint8_t value, ReplyFn done) {
    TestTemplate r = WriteOneRequest;
    r[kRegisterByte] = reg;
    r[kValueByte] = value;
    return exchange(r, std::move(done));
}

bool RegisterBus::txTest(RadioTxTest step, ReplyFn done) {
    switch (step) {
        case RadioTxTest::Start:
            return exchange(StartTestRequest, std::move(done));
        case RadioTxTest::Freq:
            return exchange(TxFreqRequest, std::move(done));
        case RadioTxTest::End:
            break;
    }
    return exchange(EndTestRequest, std::move(done));
}

void RegisterBus::begin() {
    busy_ = true;
    heldOn_.fill(false);
    holdTimers();
}

// Called before every step: a timer that came on meanwhile (the main window's
// activation switches the receive poll on, a click on Read starts an exchange) is
// switched off again and remembered.
void RegisterBus::holdTimers() {
    for (std::size_t i = 0; i < kPortTimers.size(); ++i) {
        if (!clock_.timerOn(kPortTimers[i])) continue;
        heldOn_[i] = true;
        clock_.setTimer(kPortTimers[i], false);
    }
}

bool RegisterBus::hold(TimerId id) {
    if (!busy_) return false;
    for (std::size_t i = 0; i < kPortTimers.size(); ++i) {
        if (kPortTimers[i] != id) continue;
        heldOn_[i] = true;
        clock_.setTimer(id, false);
        return true;
    }
    return false;
}

void RegisterBus::end() {
    for (std::size_t i = 0; i < kPortTimers.size(); ++i)
        if (heldOn_[i]) clock_.setTimer(kPortTimers[i], true);
    busy_ = false;
}

void RegisterBus::after(int ms, Step step) {
    clock_.after(ms, [this, step, alive = std::weak_ptr<bool>(alive_)] {
        const auto token = alive.lock();
        if (!token || !*token) return;
        holdTimers();
        (this->*step)();
    });
}

void RegisterBus::sendRequest(TestTemplate& request) {
    // Both queues are emptied before the request goes out, never after: a radio may
    // answer at once, and a purge after the write would cut the front off its reply.
    link_.Purge(PURGE_RXCLEAR);
    StampChecksum(request.data());
    link_.Purge(PURGE_TXCLEAR);
    link_.Write(request.data(), FrameBytes(request.data()));
}

bool RegisterBus::exchange(TestTemplate request, ReplyFn done) {
    // A frame longer than the buffer has no checksum place: such a request is not sent.
    if (busy_ || FrameBytes(request.data()) > request.size()) return false;
    begin();
    replyDone_ = std::move(done);
    request_ = request;
    sendRequest(request_);
    after(singleWaitMs(), &RegisterBus::finishExchange);
    return true;
}

void RegisterBus::finishExchange() {
    link_.Poll();
    const std::uint32_t waiting = link_.InQueueCount();
    RegisterReply reply;
    if (waiting > kSingleReplyLimit) {
        link_.Purge(PURGE_RXCLEAR);
        reply.kind = RegisterReply::Kind::TooLong;
    } else if (waiting > 0) {
        reply.bytes.resize(waiting);
        reply.bytes.resize(link_.Read(reply.bytes.data(), waiting));
        reply.kind = RegisterReply::Kind::Reply;
    }
    end();
    if (auto done = std::exchange(replyDone_, nullptr)) done(reply);
}

bool RegisterBus::readAll(DumpFn done) {
    if (busy_) return false;
    begin();
    dumpDone_ = std::move(done);
    request_ = ReadAllRequest;
    register_ = 0;
    slots_.fill(std::nullopt);
    readAllSend();
    return true;
}

void RegisterBus::readAllSend() {
    // Without a port there is nothing to wait for: the registers left stay unread.
    if (!link_.PortHandleValid()) {
        finishReadAll();
        return;
    }
    request_[kRegisterByte] = static_cast<std::uint8_t>(register_);
    sendRequest(request_);
    after(readAllWaitMs(), &RegisterBus::readAllCollect);
}

// A register that does not answer, answers with too much or with no valid frame keeps
// no value; the loop goes on, so that every register that does answer is seen.
void RegisterBus::readAllCollect() {
    link_.Poll();
    const std::uint32_t waiting = link_.InQueueCount();
    if (waiting > kReadAllReplyLimit) {
        link_.Purge(PURGE_RXCLEAR);
    } else if (waiting > 0) {
        std::array<std::uint8_t, kReadAllReplyLimit> reply{};
        const std::size_t got = link_.Read(reply.data(), waiting);
        if (ValidateFrame(reply.data(), got))
            slots_[static_cast<std::size_t>(register_)] = reply[frame::DataOffset];
    }
    if (++register_ < RegisterCount) {
        readAllSend();
        return;
    }
    finishReadAll();
}

void RegisterBus::finishReadAll() {
    end();
    if (auto done = std::exchange(dumpDone_, nullptr)) done(slots_);
}

}  // namespace srdo

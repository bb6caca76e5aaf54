/*
 * Turns register requests into bus calls and their results into signals. The single requests copy
 * a template, fill in its data bytes and pass through TestExchange(), while readAllRegisters()
 * goes to the bus directly. Both tell started before the bus begins, and the bus calls back into
 * tellReply() or tellDump(), which tell ended first.
 */
#include "engineering/RegisterActions.h"

namespace srdo {

RegisterActions::RegisterActions(Clock& clock, PortLink& link) : bus_(clock, link) {}

void RegisterActions::startCarrierTest() {
    TestExchange(StartTestRequest);
}
void RegisterActions::endCarrierTest() {
    TestExchange(EndTestRequest);
}
void RegisterActions::startFrequencyTest() {
    TestExchange(TxFreqRequest);
}

void RegisterActions::readRegister(std::uint8_t reg) {
    TestTemplate r = ReadOneRequest;
    r[frame::DataOffset] = reg;
    TestExchange(r);
}

void RegisterActions::writeRegister(std::uint8_t reg, std::uint8_t value) {
    TestTemplate r = WriteOneRequest;
    r[frame::DataOffset] = reg;
    r[frame::DataOffset + 1] = value;
    TestExchange(r);
}

void RegisterActions::TestExchange(TestTemplate request) {
    // A frame longer than the buffer has no checksum place: such a request is not sent.
    if (bus_.busy() || FrameBytes(request.data()) > request.size()) return;
    // Told only past the check above: a refused exchange() calls nothing back, and this started
    // would stay without its ended.
    started.notify(RegisterCall::Single);
    bus_.exchange(request, [this](const RegisterReply& r) { tellReply(r); });
}

void RegisterActions::tellReply(const RegisterReply& reply) {
    ended.notify();
    switch (reply.kind) {
        case RegisterReply::Kind::TooLong:
            return;  // too much to be a reply: discarded, nothing told
        case RegisterReply::Kind::NoAnswer:
            notice.notify(Notice{Msg::NoRespond, {}, {}});
            return;
        case RegisterReply::Kind::Reply:
            break;
    }
    replied.notify(reply.bytes);
}

void RegisterActions::readAllRegisters() {
    if (bus_.busy()) return;
    // Must come before readAll(): without a valid port handle the bus finishes inside that call,
    // so ended, the notice and an empty dump are told before it returns.
    started.notify(RegisterCall::ReadAll);
    bus_.readAll([this](const RegisterDump& d) { tellDump(d); });
}

void RegisterActions::tellDump(const RegisterDump& dump) {
    bool all = true;
    // One empty slot is enough for ReadErrorAll; the registers that did answer are still passed on
    // below.
    for (const auto& slot : dump) all = all && slot.has_value();
    ended.notify();
    notice.notify(Notice{all ? Msg::ReadEnd : Msg::ReadErrorAll, {}, {}});
    registersRead.notify(dump);
}

}  // namespace srdo

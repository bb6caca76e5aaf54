// reg and txtest, on the register bus.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "engineering/RegisterBus.h"
#include "terminal/HexText.h"

namespace srdo {

namespace {

// End is also the result for a step that no case names.
RadioTxTest txTestOf(TxTestStep step) {
    switch (step) {
        case TxTestStep::Start:
            return RadioTxTest::Start;
        case TxTestStep::Freq:
            return RadioTxTest::Freq;
        case TxTestStep::End:
            break;
    }
    return RadioTxTest::End;
}

// The hex text of bytes without the trailing blank: "55 AA 02".
std::string hexLine(const std::uint8_t* data, std::size_t n) {
    std::string t = BytesToHexText(data, n);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// Reads the registers in one call and waits for the whole dump, because readAll hands over its
// result through the callback while the session's loop runs.
int dump(Session& s, RegisterBus& bus) {
    std::optional<RegisterDump> result;
    bus.readAll([&](const RegisterDump& d) { result = d; });
    s.run([&] { return result.has_value(); });
    if (!result) return unfinished(s);
    // Registers that gave no valid answer show as "--".
    std::string line;
    bool all = true;
    for (const auto& slot : *result) {
        // The blank goes before each entry but the first, and hexLine trims its own: 0x55, no
        // answer, 0x02 gives "55 -- 02".
        if (!line.empty()) line += ' ';
        line += slot ? hexLine(&*slot, 1) : "--";
        all = all && slot.has_value();
    }
    // An incomplete dump is printed as well; the message and the exit status tell it from a
    // complete one.
    std::printf("%s\n", line.c_str());
    s.console().message(all ? Msg::ReadEnd : Msg::ReadErrorAll);
    return all ? kExitOk : kExitFailed;
}

}  // namespace

int commandRegister(Session& s) {
    if (!s.openPort()) return kExitFailed;
    RegisterBus bus(s.clock(), s.link());
    // The dump is taken first because its result is of another type than the single reply awaited
    // below.
    if (s.options().command == Command::RegDump) return dump(s, bus);

    std::optional<RegisterReply> reply;
    const auto done = [&](const RegisterReply& r) { reply = r; };
    const CliOptions& o = s.options();
    switch (o.command) {
        case Command::RegRead:
            bus.readRegister(HexTextToByte(o.registerText), done);
            break;
        case Command::RegWrite:
            bus.writeRegister(HexTextToByte(o.registerText), HexTextToByte(o.valueText), done);
            break;
        // Command::TxTest arrives here, as the dump has already returned.
        default:
            bus.txTest(txTestOf(o.txTest), done);
            break;
    }
    // Ends with a reply or with a stop signal, so an empty reply below means that no outcome was
    // reported.
    s.run([&] { return reply.has_value(); });
    if (!reply) return unfinished(s);
    switch (reply->kind) {
        case RegisterReply::Kind::Reply:
            std::printf("%s\n", hexLine(reply->bytes.data(), reply->bytes.size()).c_str());
            return kExitOk;
        case RegisterReply::Kind::NoAnswer:
            s.console().message(Msg::NoRespond);
            return kExitFailed;
        // Leaves the switch for the message below, which names the limit; no part of the reply is
        // printed.
        case RegisterReply::Kind::TooLong:
            break;
    }
    std::fprintf(stderr, "srdo-cli: the reply was longer than %u bytes and was discarded\n",
                 RegisterBus::kSingleReplyLimit);
    return kExitFailed;
}

}  // namespace srdo

// A radio that misbehaves, in process (the timing is exact there): silent, replying late
// (0.5, 0.99 and 1.5 times the time-out), with bad checksums, truncated, after a false
// 55 AA header with LEN 255 (passed over), or byte by byte with gaps; on every request or on one
// step of a read or a write. Each case must end with the outcome the timing rules give, with the
// data terminal's timers back and nothing but valid requests on the line; then a Read started at
// once against a radio that has changed its values must show exactly the new values: a late reply
// is never taken for a later request's.
#include <optional>

#include "tests/faults/FaultRig.h"
#include "tests/support/RequestRules.h"

namespace srdo::faults {
namespace {

using faults::PrintTo;
namespace f1 = ctl::form1;

// Ticks until a step or a connect attempt times out (ReplyTimeoutBase 3 on a fresh
// port), in milliseconds of 10 ms ticks.
constexpr int kStepTimeoutMs = (3 + 21) * 10;
constexpr int kConnectTimeoutMs = (3 + 26) * 10;

enum class Kind { Read, Write };

// What the radio does wrong to one reply.
struct Fault {
    RadioFault radio = RadioFault::None;
    int lateMs = 0;
    std::vector<std::uint8_t> prefix;
    int gapMs = 0;
};

struct Case {
    std::string name;
    Kind kind;
    Fault fault;
    int step;  // the step whose request it hits; -1: every request, -2: the connect probes
    Msg expect;
};

Fault only(RadioFault f) {
    return Fault{f, 0, {}, 0};
}

const std::vector<std::uint8_t> kFalseHeader{0x55, 0xAA, 0xFF};

std::vector<Case> cases() {
    std::vector<Case> out;
    auto both = [&](const std::string& name, const Fault& f, int step, Msg read, Msg write) {
        out.push_back({name + " read", Kind::Read, f, step, read});
        out.push_back({name + " write", Kind::Write, f, step, write});
    };
    auto late = [](double factor, int timeoutMs) {
        return Fault{RadioFault::Late, static_cast<int>(factor * timeoutMs), {}, 0};
    };
    using M = Msg;
    both("silent", only(RadioFault::Silent), -1, M::ConnectError, M::ConnectError);
    both("late 0.5x on every reply", late(0.5, kStepTimeoutMs), -1, M::ReadCorrect,
         M::WriteCorrect);
    // The first probe's time-out is 290 ms; after the rates have rolled over once,
    // ReplyTimeoutBase is BaudIndex + 5, so the sixteenth probe (9600 N again) waits
    // 320 ms: a reply 0.99 times the first time-out late is in time for that one.
    both("late 0.99x on the connect probes", late(0.99, kConnectTimeoutMs), -2, M::ReadCorrect,
         M::WriteCorrect);
    both("late 1.5x on the connect probes", late(1.5, kConnectTimeoutMs), -2, M::ConnectError,
         M::ConnectError);
    for (double f : {0.99, 1.5}) {
        const std::string x = f < 1 ? "0.99x" : "1.5x";
        for (int step = 0; step < 4; ++step)
            both("late " + x + " on step " + std::to_string(step), late(f, kStepTimeoutMs), step,
                 M::ReadError, M::WriteError);
    }
    both("late 0.5x on step 3", late(0.5, kStepTimeoutMs), 3, M::ReadCorrect, M::WriteCorrect);
    both("bad checksum on every reply", only(RadioFault::BadChecksum), -1, M::ConnectError,
         M::ConnectError);
    both("truncated every reply", only(RadioFault::Truncated), -1, M::ConnectError,
         M::ConnectError);
    // The reply is looked for wherever its header starts: a false header before it (LEN
    // 255, no frame) is passed over.
    both("false header before every reply", {RadioFault::None, 0, kFalseHeader, 0}, -1,
         M::ReadCorrect, M::WriteCorrect);
    for (int step : {0, 3}) {
        const std::string at = " on step " + std::to_string(step);
        both("bad checksum" + at, only(RadioFault::BadChecksum), step, M::ReadError, M::WriteError);
        both("truncated" + at, only(RadioFault::Truncated), step, M::ReadError, M::WriteError);
        both("false header" + at, {RadioFault::None, 0, kFalseHeader, 0}, step, M::ReadCorrect,
             M::WriteCorrect);
        both("silent" + at, only(RadioFault::Silent), step, M::ReadError, M::WriteError);
    }
    // Spaced-out bytes are gathered until the reply is whole, if that is in time: the
    // eight bytes of an identify reply at 35 ms take 245 ms, within a connect attempt
    // but not within a read step; a six-byte acknowledgement takes 175 ms.
    both("byte by byte, 10 ms gaps", {RadioFault::None, 0, {}, 10}, -1, M::ReadCorrect,
         M::WriteCorrect);
    both("byte by byte, 25 ms gaps", {RadioFault::None, 0, {}, 25}, -1, M::ReadCorrect,
         M::WriteCorrect);
    both("byte by byte, 35 ms gaps", {RadioFault::None, 0, {}, 35}, -1, M::ReadError,
         M::WriteCorrect);
    return out;
}

void apply(LineRadio& radio, const Fault& f) {
    radio.model.options().fault = f.radio;
    radio.model.options().lateMs = f.lateMs;
    radio.prefix = f.prefix;
    radio.gapMs = f.gapMs;
}

bool hits(const Case& c, const RadioApi& e) {
    if (c.step == -1) return true;
    if (c.step == -2) return e.connecting();
    return e.running() && !e.connecting() && e.step() == c.step;
}

constexpr Msg kOutcomes[] = {Msg::ConnectError, Msg::ReadCorrect, Msg::ReadError, Msg::WriteCorrect,
                             Msg::WriteError};

// Ticks until an exchange has ended with one of the outcome messages.
std::optional<Msg> runExchange(FakeStation& st, const Case* faulty) {
    const std::size_t from = st.host.shown.size();
    for (int i = 0; i < 3000; ++i) {
        apply(st.radio, faulty && hits(*faulty, st.station.radio()) ? faulty->fault : Fault{});
        st.tick();
        for (std::size_t k = from; k < st.host.shown.size(); ++k)
            for (Msg m : kOutcomes)
                if (st.host.shown[k].id == m) return m;
    }
    return std::nullopt;
}

std::string name(Msg m) {
    return messageText(m, true);
}

void runCase(const Case& c) {
    FakeStation st;
    if (c.kind == Kind::Write) st.setWriteValues();
    // The first probe goes with the click: a fault of every request or of the connect
    // probes hits it too.
    apply(st.radio, c.step < 0 ? c.fault : Fault{});
    if (c.kind == Kind::Read)
        st.station.Speed_RClick();
    else
        st.station.Speed_WClick();
    const std::optional<Msg> outcome = runExchange(st, &c);
    if (!outcome)
        ADD_FAILURE() << "no outcome";
    else if (*outcome != c.expect)
        ADD_FAILURE() << "ended with \"" << name(*outcome) << "\", not \"" << name(c.expect)
                      << "\"";
    if (st.station.exchange().running() || !st.host.timerOn(TimerId::ReceivePoll))
        ADD_FAILURE() << "not ended";
    if (outcome == Msg::WriteCorrect) {
        const RadioOptions& r = st.radio.model.options();
        if (r.channel != 3 || r.id != std::array<std::uint8_t, 3>{0x12, 0x34, 0x56})
            ADD_FAILURE() << "the radio has not the values written";
    }

    // At once, a Read against the radio with new values: exactly those must show.
    RadioOptions& r = st.radio.model.options();
    r.firmware = 0x34;
    r.channel = 6;
    r.airRate = 3;
    r.id = {0x65, 0x43, 0x21};
    apply(st.radio, Fault{});
    st.station.Speed_RClick();
    const std::optional<Msg> again = runExchange(st, nullptr);
    if (again != Msg::ReadCorrect) ADD_FAILURE() << "the next Read did not succeed";
    if (st.host.text(f1::EditModelVer) != "RE_ZED3.4" || st.host.index(f1::ComboChnn) != 5 ||
        st.host.index(f1::ComboAirBaud) != 3 || st.host.text(f1::EditID) != "654321")
        ADD_FAILURE() << "the next Read shows " << st.host.text(f1::EditModelVer)
                      << ", channel row " << st.host.index(f1::ComboChnn) << ", air rate row "
                      << st.host.index(f1::ComboAirBaud) << ", ID " << st.host.text(f1::EditID);
    if (!rules::onlyEngineRequests(st.dev.written))
        ADD_FAILURE() << "something other than a valid request was sent";
}

class RadioFaults : public ::testing::TestWithParam<Case> {};

TEST_P(RadioFaults, EndsAsTheTimingRulesSayAndNoLateReplyIsTakenLater) {
    SCOPED_TRACE(GetParam().name);
    runCase(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Faults, RadioFaults, ::testing::ValuesIn(cases()), ByCaseName());

}  // namespace
}  // namespace srdo::faults

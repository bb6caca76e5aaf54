// The batch's promise, on the in-process fake port: no ID on two radios. The run is
// stopped dead (as kill -9 or a power cut would) between every two steps of an ID, and
// a new run on the same report never hands out an ID that may have reached a radio; the
// reservation is on disk before any byte of the write reaches the radio; one run per
// report; a radio swapped behind a port that stays open is a new radio. Ticked, no
// waiting.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "production/Batch.h"
#include "production/OutcomeText.h"
#include "protocol/Frames.h"
#include "sim/FakeSerialPort.h"
#include "sim/RadioPeer.h"

namespace srdo {
namespace {

// A radio that tells the test every request it understood, as it takes it.
class WatchedRadio : public FakeDevice::Peer {
public:
    explicit WatchedRadio(RadioOptions o) : radio_(o) {}
    void onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) override {
        const int before = radio_.model().requestsSeen();
        radio_.onWrite(dev, data, n);
        if (radio_.model().requestsSeen() == before || n <= frame::DataOffset) return;
        const std::uint8_t code = data[frame::CodeOffset] == cmd::Control ? data[frame::DataOffset]
                                                                          : data[frame::CodeOffset];
        codes.push_back(code);
        if (heard) heard(code);
    }
    void advance(FakeDevice& dev, int ms) override { radio_.advance(dev, ms); }
    std::string id() const { return IdDigits(radio_.model().options().id); }
    int channel() const { return radio_.model().options().channel; }
    bool got(std::uint8_t code) const {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    // code came after `after` was taken.
    bool gotAfter(std::uint8_t after, std::uint8_t code) const {
        const auto a = std::find(codes.begin(), codes.end(), after);
        return a != codes.end() && std::find(a, codes.end(), code) != codes.end();
    }
    bool gotAnyWrite() const {
        return got(cmd::SetAirRate) || got(cmd::SetId) || got(cmd::SetChannel) ||
               got(cmd::SetSerial);
    }

    std::vector<std::uint8_t> codes;
    std::function<void(std::uint8_t)> heard;

private:
    RadioPeer radio_;
};

RadioOptions radioWithId(std::uint8_t last, std::uint8_t baudIndex = 1,
                         Parity parity = Parity::None) {
    RadioOptions o;
    o.id = {0x90, 0x00, last};
    o.baudIndex = baudIndex;
    o.parity = parity;
    return o;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The report's lines as new_id -> states, in order.
std::map<std::string, std::vector<std::string>> statesById(const std::string& path) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(contents(path));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        const auto f = csvFields(line);
        if (f && f->size() == 12) out[(*f)[6]].push_back((*f)[11]);
    }
    return out;
}

class Ledger : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        report = (std::filesystem::temp_directory_path() /
                  ("srdo-ledger-" + std::to_string(::getpid()) + "-" + name + ".csv"))
                     .string();
        std::filesystem::remove(report);
    }
    void TearDown() override { std::filesystem::remove(report); }

    FakeDevice& port(const std::string& node, FakeDevice::Peer* peer) {
        FakeDevice& d = bus.add(node);
        d.peer = peer;
        nodes.push_back(node);
        return d;
    }
    std::unique_ptr<BatchRun> makeRun(std::vector<std::string> ports,
                                      std::optional<int> count = std::nullopt,
                                      std::optional<std::uint8_t> model = std::nullopt) {
        BatchConfig config;
        config.profile.model = model;
        config.profile.channel = 5;
        config.profile.airRate = 2;
        config.profile.serialBaud = 2;  // 4800
        config.profile.serialParity = 1;
        config.idFrom = 100;
        config.count = count;
        config.reportPath = report;
        for (std::size_t i = 0; i < ports.size(); ++i)
            config.ports.push_back(ScanPort{ports[i], static_cast<int>(i) + 1});
        config.makePort = [this] { return std::make_unique<FakeSerialPort>(bus); };
        return std::make_unique<BatchRun>(config);
    }
    void tick(BatchRun& run) {
        run.tick();
        for (const std::string& node : nodes)
            if (FakeDevice* d = bus.find(node)) d->advance(RadioUnit::kTickMs);
    }
    template <class Done>
    int tickUntil(BatchRun& run, Done done, int limit = 20000) {
        int n = 0;
        while (!done() && n < limit) {
            tick(run);
            ++n;
        }
        return n;
    }

    FakeBus bus;
    std::vector<std::string> nodes;
    std::string report;
};

// Where the run is stopped dead.
enum class Stop { IdTaken, Reserved, IdWritten, ChannelWritten, ReadBack, Recorded };

struct StopCase {
    const char* name;
    Stop at;
    bool reservedOnDisk;  // the ID's reservation was on disk when the run stopped
    bool outcomeOnDisk;
    bool radioHoldsIt;  // the first radio holds the ID in flight
};

struct Crash {};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class LedgerStop : public Ledger, public ::testing::WithParamInterface<StopCase> {};

TEST_P(LedgerStop, ANewRunNeverReusesAnIdInFlight) {
    const StopCase& c = GetParam();
    WatchedRadio first(radioWithId(0x01));
    WatchedRadio second(radioWithId(0x02));
    port("/dev/ttyUSB0", &first);
    port("/dev/ttyUSB1", &second);

    auto run = makeRun({"/dev/ttyUSB0"});
    std::string inFlight;
    // Every write request the radio takes finds the ID's reservation on disk.
    int writesChecked = 0;
    first.heard = [&](std::uint8_t code) {
        if (code != cmd::SetAirRate && code != cmd::SetId && code != cmd::SetChannel &&
            code != cmd::SetSerial)
            return;
        ++writesChecked;
        const auto states = statesById(report);
        const auto it = states.find(inFlight);
        EXPECT_TRUE(it != states.end() && it->second.front() == "reserved") << "code " << int(code);
    };
    const Subscription steps = run->stepped.connect([&](BatchStep s, const std::string& id) {
        if (s == BatchStep::IdTaken) inFlight = id;
        if ((s == BatchStep::IdTaken && c.at == Stop::IdTaken) ||
            (s == BatchStep::Reserved && c.at == Stop::Reserved) ||
            (s == BatchStep::Recorded && c.at == Stop::Recorded))
            throw Crash{};
    });
    ASSERT_TRUE(run->start()) << batchProblemText(run->problem(), true);
    // The steps on the radio's side are seen between two ticks (a reply is taken a tick
    // after its request at the earliest).
    auto reached = [&] {
        switch (c.at) {
            case Stop::IdWritten:
                return first.got(cmd::SetId);
            case Stop::ChannelWritten:
                return first.got(cmd::SetChannel);
            case Stop::ReadBack:
                // The read-back's last reply is on its way; the run has not taken it.
                return first.gotAfter(cmd::SetSerial, cmd::ReadId);
            default:
                return false;
        }
    };
    bool crashed = false;
    for (int n = 0; n < 20000 && !crashed && !reached(); ++n) {
        try {
            tick(*run);
        } catch (const Crash&) {
            crashed = true;
        }
    }
    ASSERT_TRUE(crashed || reached()) << "the run never came to the stop";
    ASSERT_EQ(inFlight, "000100");
    run.reset();  // dead: no outcome, no unlock but the one the system does

    auto states = statesById(report);
    EXPECT_EQ(states.count(inFlight) == 1, c.reservedOnDisk);
    if (c.reservedOnDisk) {
        EXPECT_EQ(states[inFlight].front(), "reserved");
    }
    EXPECT_EQ(states[inFlight].size() == 2, c.outcomeOnDisk);
    EXPECT_EQ(first.id() == inFlight, c.radioHoldsIt) << first.id();
    if (!c.reservedOnDisk) {
        EXPECT_FALSE(first.gotAnyWrite()) << "a write went out unreserved";
    }

    // A new run on the same report, with the next radio.
    auto again = makeRun({"/dev/ttyUSB1"}, 1);
    ASSERT_TRUE(again->start()) << batchProblemText(again->problem(), true);
    std::vector<std::string> left;
    for (const BatchRecord& r : again->leftReserved()) left.push_back(r.newId);
    EXPECT_EQ(left, c.reservedOnDisk && !c.outcomeOnDisk ? std::vector<std::string>{inFlight}
                                                         : std::vector<std::string>{});
    tickUntil(*again, [&] { return again->done(); });
    ASSERT_EQ(again->programmed(), 1) << batchProblemText(again->problem(), true);
    const std::string given = second.id();
    // Never an ID that may be on a radio: after the reserved one, whatever came of it.
    EXPECT_NE(given, first.id());
    EXPECT_EQ(given, c.reservedOnDisk ? "000101" : "000100");
    // Every radio holding a new ID has its line.
    states = statesById(report);
    for (const WatchedRadio* r : {&first, &second}) {
        if (r->id().substr(0, 4) != "9000") {
            EXPECT_EQ(states.count(r->id()), 1u) << r->id();
        }
    }
    EXPECT_EQ(states[given], (std::vector<std::string>{"reserved", "ok"}));
    if (c.radioHoldsIt) {
        EXPECT_GT(writesChecked, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LedgerStop,
    ::testing::Values(StopCase{"IdTakenNotReserved", Stop::IdTaken, false, false, false},
                      StopCase{"ReservedNothingWritten", Stop::Reserved, true, false, false},
                      StopCase{"IdWritten", Stop::IdWritten, true, false, true},
                      StopCase{"ChannelWritten", Stop::ChannelWritten, true, false, true},
                      StopCase{"ReadBackNotRecorded", Stop::ReadBack, true, false, true},
                      StopCase{"OutcomeRecorded", Stop::Recorded, true, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A second run on the report, from either face, is refused before a port is opened.
TEST_F(Ledger, ASecondRunOnTheReportIsRefusedBeforeAnyPortOpens) {
    WatchedRadio a(radioWithId(0x01));
    WatchedRadio b(radioWithId(0x02));
    port("/dev/ttyUSB0", &a);
    FakeDevice& other = port("/dev/ttyUSB1", &b);
    auto run = makeRun({"/dev/ttyUSB0"});
    ASSERT_TRUE(run->start());
    auto second = makeRun({"/dev/ttyUSB1"});
    EXPECT_FALSE(second->start());
    EXPECT_NE(
        batchProblemText(second->problem(), true)
            .find("another batch run uses this report: process " + std::to_string(::getpid())),
        std::string::npos)
        << batchProblemText(second->problem(), true);
    for (int n = 0; n < 100; ++n) tick(*second);
    EXPECT_EQ(other.opens, 0);
    EXPECT_TRUE(b.codes.empty());
    run.reset();
    auto third = makeRun({"/dev/ttyUSB1"}, 1);
    EXPECT_TRUE(third->start()) << batchProblemText(third->problem(), true);
}

// The disk is full when the ID is to be reserved: the run stops, the radio gets nothing,
// the report stays whole. (A file size limit stands in for the full disk, in a child
// process of its own.)
TEST_F(Ledger, NoReservationOnDiskNothingToTheRadio) {
    {
        BatchReport r;
        ASSERT_TRUE(r.open(report));
    }
    const std::string before = contents(report);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        WatchedRadio radio(radioWithId(0x01));
        port("/dev/ttyUSB0", &radio);
        auto run = makeRun({"/dev/ttyUSB0"});
        if (!run->start()) ::_exit(2);
        const rlim_t limit = before.size() + 30;
        const rlimit lim{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(3);
        tickUntil(*run, [&] { return run->done(); });
        if (!run->done()) ::_exit(4);
        if (radio.gotAnyWrite()) ::_exit(5);
        if (batchProblemText(run->problem(), true) !=
            report + ": cannot write: " + std::strerror(EFBIG))
            ::_exit(6);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(report), before);
}

// After programming, the radio on a port is the same one only while it answers with the
// ID just written (after a write that did not verify: the ID it holds then).
struct SwapCase {
    const char* name;
    RadioFault firstFault;
    bool swap;
    RadioOptions next;  // the radio put behind the open port
    int records;        // lines with an outcome after the time given
};

void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << c.name;
}

class LedgerSwap : public Ledger, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(LedgerSwap, ARadioIsTheSameOnlyWhileItAnswersWithTheIdWritten) {
    const SwapCase& c = GetParam();
    RadioOptions o = radioWithId(0x01);
    o.fault = c.firstFault;
    WatchedRadio first(o);
    WatchedRadio next(c.next);
    FakeDevice& dev = port("/dev/ttyUSB0", &first);
    auto run = makeRun({"/dev/ttyUSB0"});
    std::vector<BatchRecord> records;
    const Subscription sub = run->recorded.connect(
        [&](const BatchRecord& r, const BatchOutcome&) { records.push_back(r); });
    ASSERT_TRUE(run->start());
    tickUntil(*run, [&] { return !records.empty(); });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].newId, "000100");
    tickUntil(*run, [&] { return run->state(0) == BatchPortState::Leaving; });
    // Swapped behind the adapter, which stays open: no hang-up, no port event.
    if (c.swap) dev.peer = &next;
    const int opens = dev.opens;
    for (int n = 0; n < 3000; ++n) tick(*run);  // 30 s
    EXPECT_EQ(dev.opens, opens);
    ASSERT_EQ(static_cast<int>(records.size()), c.records);
    if (c.records == 2) {
        EXPECT_EQ(records[1].newId, "000101");
        EXPECT_EQ(records[1].oldId, IdDigits(c.next.id)) << "old_id: what that radio had";
        EXPECT_TRUE(records[1].ok) << records[1].result;
        EXPECT_EQ(next.id(), "000101");
        EXPECT_EQ(run->state(0), BatchPortState::Leaving);
    }
    EXPECT_EQ(first.id(), c.firstFault == RadioFault::IgnoreWrites ? "900001" : "000100");
    // The radio that stayed was looked at, never written again.
    const auto writes = std::count(first.codes.begin(), first.codes.end(), cmd::SetId);
    EXPECT_EQ(writes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Radios, LedgerSwap,
    ::testing::Values(
        SwapCase{"TheSameRadioStays", RadioFault::None, false, {}, 1},
        // It acknowledges and keeps its ID: the verify fails, and it is the same radio
        // while it answers with the ID it kept (no ID is spent on it again).
        SwapCase{"ARadioThatKeptItsIdStays", RadioFault::IgnoreWrites, false, {}, 1},
        // Answers at once at the settings just written: only its ID tells.
        SwapCase{"ANewRadioAtTheSettingsWritten", RadioFault::None, true,
                 radioWithId(0x02, 2, Parity::Odd), 2},
        SwapCase{"ANewRadioAtOtherSettings", RadioFault::None, true, radioWithId(0x03), 2},
        // A new radio that holds the same ID as the one programmed (a copy): the same.
        SwapCase{"ARadioWithTheIdJustWritten", RadioFault::None, true,
                 [] {
                     RadioOptions o = radioWithId(0x00, 2, Parity::Odd);
                     o.id = {0x00, 0x01, 0x00};
                     return o;
                 }(),
                 1}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace srdo

namespace srdo {
namespace {

// A stop that comes with a request on the line ends the run only once that request has
// had its answer taken, or its time-out: the next program on the port (a read right after
// the batch) must not find an answer meant for the batch. Nothing is sent after the stop.
enum class OnLine { Probe, PresenceLook, LookAtAnotherModel };

struct StopOnLineCase {
    const char* name;
    OnLine request;
    bool silent;  // the radio never answers it
};

void PrintTo(const StopOnLineCase& c, std::ostream* os) {
    *os << c.name;
}

class LedgerStopOnLine : public Ledger, public ::testing::WithParamInterface<StopOnLineCase> {};

TEST_P(LedgerStopOnLine, TheRequestOutIsAnsweredBeforeTheRunIsDone) {
    const StopOnLineCase& c = GetParam();
    RadioOptions o = radioWithId(0x01);
    o.replyDelayMs = 45;  // the answer comes a few ticks after the stop
    WatchedRadio radio(o);
    FakeDevice& dev = port("/dev/ttyUSB0", &radio);
    const bool otherModel = c.request == OnLine::LookAtAnotherModel;
    auto run = makeRun({"/dev/ttyUSB0"}, std::nullopt,
                       otherModel ? std::optional<std::uint8_t>(3) : std::nullopt);
    std::vector<BatchRecord> records;
    const Subscription sub = run->recorded.connect(
        [&](const BatchRecord& r, const BatchOutcome&) { records.push_back(r); });
    ASSERT_TRUE(run->start());
    if (c.request != OnLine::Probe) {
        tickUntil(*run,
                  [&] { return !records.empty() && run->state(0) == BatchPortState::Leaving; });
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].newId, otherModel ? "" : "000100");
    }
    const std::size_t before = radio.codes.size();
    tickUntil(*run, [&] { return radio.codes.size() > before; });
    ASSERT_GT(radio.codes.size(), before) << "no request went out";
    const std::size_t heard = radio.codes.size();
    if (c.silent) dev.peer = nullptr;

    run->stop();
    EXPECT_FALSE(run->done());
    const int ticks = tickUntil(*run, [&] { return run->done(); });
    ASSERT_TRUE(run->done());
    // At most a connect time-out: 26 ticks over a base of 6 to 10 by the line's rate.
    EXPECT_LE(ticks, 40);
    EXPECT_EQ(radio.codes.size(), heard) << "a request went out after the stop";
    for (int n = 0; n < 100; ++n) dev.advance(RadioUnit::kTickMs);
    EXPECT_TRUE(dev.rx.empty()) << dev.rx.size() << " bytes of an answer left on the line";
    EXPECT_EQ(records.size(), c.request == OnLine::Probe ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, LedgerStopOnLine,
    ::testing::Values(StopOnLineCase{"Probe", OnLine::Probe, false},
                      StopOnLineCase{"PresenceLook", OnLine::PresenceLook, false},
                      StopOnLineCase{"LookAtAnotherModel", OnLine::LookAtAnotherModel, false},
                      StopOnLineCase{"UnansweredProbe", OnLine::Probe, true},
                      StopOnLineCase{"UnansweredLook", OnLine::PresenceLook, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace srdo

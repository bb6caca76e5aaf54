// Soak of the parameter exchange: Read and Write clicks, one after another, against the
// in-process radio over a line that drops 5 % of the requests and, of the replies, drops
// 5 %, corrupts 5 %, delays 5 % past the time-out and splits 5 % into pieces; until the
// given number of request/reply exchanges (default 100 000) has gone over the line.
//   exchange_soak [requests] [latest-ms]
// A delayed reply comes 240 ms (the step time-out) to latest-ms (default 360, 1.5 times
// the time-out) after its request. Much later replies can pass for the identify reply of
// the next connect phase, which checks only the frame and the model code; larger values
// show how often that happens.
//
// A reply taken for the wrong request is found by its values: the radio answers every
// read request with a value of its own (a counter), so a read that ends "Read correct!"
// must hold exactly what the radio answered to the last request of each step; a write
// that ends "Write correct!" must have reached the radio with every value. Every click
// must end with an outcome message within a bound of ticks.
//
// Then twenty times a port lost on a pty (its far end closed): the CPU time of a
// thousand ticks of every timer handler afterwards, against a generous limit.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>

#include "app/presenters/Station.h"
#include "protocol/Frames.h"
#include "serial/PosixSerialPort.h"
#include "sim/FakeSerialPort.h"
#include "sim/RadioModel.h"
#include "tests/support/FakeHost.h"
#include "tests/support/Pty.h"

namespace {

using namespace srdo;

constexpr double kFaultRate = 0.05;
// A read or write step times out 240 ms after its request (ReplyTimeoutBase 3 + 21 ticks).
constexpr int kStepTimeoutMs = 240;
// Far more than the longest exchange: sixteen probes and four steps, all timed out.
constexpr int kTickLimit = 5000;

std::array<std::uint8_t, 3> bcd(unsigned n) {
    std::array<std::uint8_t, 3> id{};
    for (int i = 2; i >= 0; --i) {
        id[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>((n % 10) | ((n / 10 % 10) << 4));
        n /= 100;
    }
    return id;
}

class LossyRadio : public FakeDevice::Peer {
public:
    LossyRadio(unsigned seed, int latest) : latestMs(latest), rng_(seed) {}

    void onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) override {
        ++requests;
        if (chance()) {
            ++droppedRequests;
            return;
        }
        // Each read request is answered with a value no earlier answer had.
        RadioOptions& o = model.options();
        const std::uint8_t code = n > frame::CodeOffset ? data[frame::CodeOffset] : 0;
        ++counter_;
        switch (code) {
            case cmd::Identify:
                o.firmware = static_cast<std::uint8_t>(counter_);
                break;
            case cmd::ReadAirRate:
                o.airRate = static_cast<std::uint8_t>(counter_ % 5);
                break;
            case cmd::ReadChannel:
                o.channel = static_cast<std::uint8_t>(1 + counter_ % 8);
                break;
            case cmd::ReadId:
                o.id = bcd(counter_ % 1000000);
                break;
            default:
                break;
        }
        const int heard = model.requestsSeen();
        model.receive(data, n, dev.settings, now_);
        if (model.requestsSeen() == heard) return;
        answered[code] = o;
        if (code == cmd::Identify) identified.push_back(o.firmware);
    }

    void advance(FakeDevice& dev, int ms) override {
        now_ += ms;
        for (RadioModel::Sent& s : model.takeDueReplies(now_)) {
            std::vector<std::uint8_t>& b = s.bytes;
            const double r = std::uniform_real_distribution<double>(0, 1)(rng_);
            long long at = std::max(now_, lastAt_);
            if (r < kFaultRate) {
                ++droppedReplies;
                continue;
            }
            if (r < 2 * kFaultRate) {
                ++corrupted;
                const std::size_t i =
                    std::uniform_int_distribution<std::size_t>(0, b.size() - 1)(rng_);
                b[i] = static_cast<std::uint8_t>(b[i] + 1 + rng_() % 255);
            } else if (r < 3 * kFaultRate) {
                ++late;
                at += std::uniform_int_distribution<int>(kStepTimeoutMs, latestMs)(rng_);
            }
            const bool split = r >= 3 * kFaultRate && r < 4 * kFaultRate;
            if (split) ++splits;
            const std::size_t cut = split ? 1 + rng_() % (b.size() - 1) : b.size();
            for (std::size_t i = 0; i < b.size(); ++i) {
                if (i == cut) at += std::uniform_int_distribution<int>(10, 60)(rng_);
                line_.push_back({at, b[i]});
            }
            lastAt_ = at;
        }
        std::vector<std::uint8_t> due;
        while (!line_.empty() && line_.front().first <= now_) {
            due.push_back(line_.front().second);
            line_.pop_front();
        }
        dev.deliver(due);
    }

    RadioModel model;
    int latestMs;
    std::map<std::uint8_t, RadioOptions> answered;  // the values of the last answer to each code
    std::vector<std::uint8_t> identified;           // the firmware of every identify answer
    long requests = 0, droppedRequests = 0, droppedReplies = 0, corrupted = 0, late = 0, splits = 0;

private:
    bool chance() { return std::uniform_real_distribution<double>(0, 1)(rng_) < kFaultRate; }

    std::mt19937 rng_;
    std::deque<std::pair<long long, std::uint8_t>> line_;
    long long now_ = 0;
    long long lastAt_ = 0;
    unsigned counter_ = 0;
};

struct Soak {
    explicit Soak(int latestMs)
        : radio(20251, latestMs), table({"/dev/soak0"}, false), station(host, port, table) {
        host.loadLayoutDefaults();
        station.link().fillPortList();
        dev.peer = &radio;
    }

    void tick() {
        dev.advance(10);
        for (TimerId id : {TimerId::RequestSend, TimerId::ReplyPoll, TimerId::AutoSend})
            if (host.timerOn(id)) station.onTimer(id);
        if (++ticks % 5 == 0 && host.timerOn(TimerId::ReceivePoll))
            station.onTimer(TimerId::ReceivePoll);
    }

    FakeBus bus;
    FakeDevice& dev = bus.add("/dev/soak0");
    FakeSerialPort port{bus};
    LossyRadio radio;
    FakeHost host;
    PortTable table;
    Station station;
    long long ticks = 0;
};

std::optional<Msg> outcomeSince(const FakeHost& host, std::size_t from) {
    for (std::size_t i = from; i < host.shown.size(); ++i)
        for (Msg m : {Msg::ConnectError, Msg::ReadCorrect, Msg::ReadError, Msg::WriteCorrect,
                      Msg::WriteError})
            if (host.shown[i].id == m) return m;
    return std::nullopt;
}

// A read that ended well must hold what the radio last answered to each step, and show
// the version of the answer that ended the connect phase (the one before the last).
bool readMatches(const Soak& s) {
    const std::vector<std::uint8_t>& ids = s.radio.identified;
    if (ids.size() < 2 || s.host.text(ctl::form1::EditModelVer) != VersionText(ids[ids.size() - 2]))
        return false;
    const RadioParams& p = s.station.codec().params();
    const auto& a = s.radio.answered;
    auto at = [&](std::uint8_t code) { return a.count(code) ? a.at(code) : RadioOptions{}; };
    return p.FirmwareVersion == at(cmd::Identify).firmware &&
           p.AirRateCode == at(cmd::ReadAirRate).airRate &&
           p.ChannelNumber == at(cmd::ReadChannel).channel && p.IdBytes == at(cmd::ReadId).id;
}

}  // namespace

// CPU seconds (user and system) the process has used so far.
double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto sec = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return sec(ru.ru_utime) + sec(ru.ru_stime);
}

// After the device went away (the far end of a pty closed, as when a USB adapter is
// pulled out): the most CPU time that a thousand ticks of every timer handler took, on
// or off, of `runs` losses; `lost` counts the runs whose port was reported lost. No busy
// loop may be left behind.
double idleCpuAfterLoss(int runs, int& lost) {
    const TimerId handlers[] = {TimerId::RequestSend, TimerId::ReplyPoll, TimerId::AutoSend,
                                TimerId::ReceivePoll};
    double most = 0;
    for (int r = 0; r < runs; ++r) {
        testsupport::Pty pty;
        PosixSerialPort port{200};
        PortTable table({pty.path()}, false);
        FakeHost host;
        host.loadLayoutDefaults();
        Station station(host, port, table);
        station.link().fillPortList();
        host.setIndex(ctl::serial_form::Comb_ComNo, 0);
        host.setIndex(ctl::serial_form::ComboBaudRate, 1);
        host.setIndex(ctl::serial_form::ComboParity, 0);
        station.portDialog().Button1Click();
        pty.hangUp();
        for (int i = 0; i < 1000 && port.isOpen(); ++i) {
            for (TimerId id : handlers)
                if (host.timerOn(id)) station.onTimer(id);
            host.advance(10);
        }
        const double cpu0 = cpuSeconds();
        for (int i = 0; i < 1000; ++i) {
            for (TimerId id : handlers) station.onTimer(id);
            host.advance(10);
        }
        most = std::max(most, cpuSeconds() - cpu0);
        for (const auto& m : host.shown) lost += m.id == Msg::PortLost;
    }
    return most;
}

// Generous: a thousand idle ticks take microseconds each.
constexpr double kIdleCpuLimitSeconds = 0.5;

int main(int argc, char** argv) {
    const long target = argc > 1 ? std::atol(argv[1]) : 100000;
    const int latestMs = argc > 2 ? std::atoi(argv[2]) : kStepTimeoutMs * 3 / 2;
    if (target <= 0 || latestMs < kStepTimeoutMs) {
        std::fprintf(stderr, "usage: exchange_soak [requests] [latest-ms, at least %d]\n",
                     kStepTimeoutMs);
        return 2;
    }
    Soak s(latestMs);
    std::mt19937 pick(7);
    std::map<Msg, long> outcomes;
    long clicks = 0, neverFinished = 0, mismatched = 0;

    while (s.radio.requests < target) {
        const bool write = pick() % 10 < 3;
        const std::size_t mark = s.host.shown.size();
        std::uint8_t channel = 0, air = 0;
        unsigned id = 0;
        if (write) {
            channel = static_cast<std::uint8_t>(1 + pick() % 8);
            air = static_cast<std::uint8_t>(pick() % 5);
            id = pick() % 1000000;
            s.host.setIndex(ctl::form1::ComboChnn, channel - 1);
            s.host.setIndex(ctl::form1::ComboAirBaud, air);
            s.host.setIndex(ctl::form1::ComboRadioSerBaud, 1);  // the radio stays at 9600 N
            s.host.setIndex(ctl::form1::ComboRadioParity, 0);
            char digits[8];
            std::snprintf(digits, sizeof digits, "%06u", id);
            s.host.setText(ctl::form1::EditID, digits);
            s.station.Speed_WClick();
        } else {
            s.station.Speed_RClick();
        }
        ++clicks;
        std::optional<Msg> outcome;
        for (int i = 0; i < kTickLimit && !(outcome = outcomeSince(s.host, mark)); ++i) s.tick();
        if (!outcome || s.station.exchange().running()) {
            ++neverFinished;
            s.station.link().closeByUser();  // start clean
            continue;
        }
        ++outcomes[*outcome];
        if (*outcome == Msg::ReadCorrect && !readMatches(s)) ++mismatched;
        if (*outcome == Msg::WriteCorrect) {
            const RadioOptions& o = s.radio.model.options();
            if (o.channel != channel || o.airRate != air || o.id != bcd(id)) ++mismatched;
        }
    }

    std::printf("exchange_soak_requests: %ld requests\n", s.radio.requests);
    std::printf(
        "exchange_soak_clicks: %ld clicks (%ld reads correct, %ld read errors, %ld writes correct, "
        "%ld write errors, %ld connect errors)\n",
        clicks, outcomes[Msg::ReadCorrect], outcomes[Msg::ReadError], outcomes[Msg::WriteCorrect],
        outcomes[Msg::WriteError], outcomes[Msg::ConnectError]);
    std::printf(
        "exchange_soak_injected: %ld requests dropped, %ld replies dropped, %ld corrupted, %ld "
        "late, "
        "%ld split\n",
        s.radio.droppedRequests, s.radio.droppedReplies, s.radio.corrupted, s.radio.late,
        s.radio.splits);
    std::printf("exchange_soak_latest_reply: %d ms after its request\n", latestMs);
    std::printf("exchange_soak_simulated_time: %.0f s\n", static_cast<double>(s.ticks) / 100.0);
    std::printf("exchange_soak_mismatched_replies: %ld replies (limit 0)\n", mismatched);
    std::printf("exchange_soak_never_finished: %ld exchanges (limit 0)\n", neverFinished);
    int lost = 0;
    const double idleCpu = idleCpuAfterLoss(20, lost);
    std::printf(
        "exchange_soak_idle_after_loss: %.6f s CPU for 1000 ticks of every handler "
        "(most of 20 runs, %d ports reported lost; limit %.1f)\n",
        idleCpu, lost, kIdleCpuLimitSeconds);
    return mismatched == 0 && neverFinished == 0 && lost == 20 && idleCpu <= kIdleCpuLimitSeconds
               ? 0
               : 1;
}

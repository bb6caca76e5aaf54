#include "sim/SimHost.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/AirLink.h"
#include "sim/Pty.h"
#include "sim/PtyPacer.h"
#include "sim/RadioModel.h"

namespace srdo {

namespace {

long long monotonicMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A radio's serial side: its pty, the name it goes by, and the bytes on their way to
// the PC at the line's pace.
class Station {
public:
    explicit Station(const std::string* linkName) {
        if (linkName) name_.emplace(*linkName, pty.slavePath());
    }
    const std::string& device() const { return name_ ? name_->path() : pty.slavePath(); }

    void send(const std::vector<std::uint8_t>& bytes, std::uint32_t baud, long long nowUs) {
        pacer.push(bytes, baud, nowUs);
    }
    // Hand over what the line has carried by now. A PC that does not read lets the
    // pty fill up; what the line carries meanwhile waits here, within a radio's buffer.
    void pump(long long nowUs) {
        auto due = pacer.takeDue(nowUs);
        if (backlog_.size() + due.size() > kBacklogLimit) due.clear();  // overflow: dropped
        backlog_.insert(backlog_.end(), due.begin(), due.end());
        const std::size_t put = pty.write(backlog_.data(), backlog_.size());
        backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<std::ptrdiff_t>(put));
    }
    bool blocked() const { return !backlog_.empty(); }
    // Microseconds until the line has something to hand over; -1 for nothing.
    long long dueIn(long long nowUs) const {
        const long long next = pacer.nextDueUs();
        return next < 0 ? -1 : std::max(0LL, next - nowUs);
    }
    // The PC's bytes now waiting, empty when none.
    std::vector<std::uint8_t> readAll() {
        std::vector<std::uint8_t> all;
        std::uint8_t buf[4096];
        while (std::size_t n = pty.read(buf, sizeof buf)) all.insert(all.end(), buf, buf + n);
        return all;
    }

    Pty pty;

private:
    static constexpr std::size_t kBacklogLimit = 64 * 1024;
    std::optional<PtyLinkName> name_;
    PtyPacer pacer;
    std::vector<std::uint8_t> backlog_;
};

// Waits for the stations, the stop descriptor and the lifeline; says whether to go on.
class Waiter {
public:
    Waiter(int stopFd, bool lifeline) : stopFd_(stopFd), lifeline_(lifeline) {}

    // Waits at most timeoutUs (negative: the idle time) and gives, per station, whether
    // the PC has written something. False once the simulation is to stop.
    bool wait(std::vector<Station*>& stations, long long timeoutUs, std::vector<bool>& readable) {
        std::vector<pollfd> fds;
        fds.push_back({stopFd_, POLLIN, 0});
        fds.push_back({lifeline_ ? STDIN_FILENO : -1, POLLIN, 0});
        for (Station* s : stations) {
            fds.push_back(
                {s->pty.masterFd(), static_cast<short>(POLLIN | (s->blocked() ? POLLOUT : 0)), 0});
            fds.push_back({s->pty.watchFd(), POLLIN, 0});
        }
        readable.assign(stations.size(), false);
        if (timeoutUs < 0) timeoutUs = kIdleMicros;
        const timespec ts{static_cast<time_t>(timeoutUs / 1'000'000),
                          static_cast<long>(timeoutUs % 1'000'000) * 1000};
        if (ppoll(fds.data(), fds.size(), &ts, nullptr) < 0)
            return true;  // EINTR: the stop pipe says more
        if (fds[0].revents) return false;
        if (fds[1].revents) {
            char buf[256];
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0) return false;
        }
        for (std::size_t i = 0; i < stations.size(); ++i) {
            readable[i] = (fds[2 + 2 * i].revents & POLLIN) != 0;
            if (fds[3 + 2 * i].revents) stations[i]->pty.onWatchEvent();
        }
        return true;
    }

private:
    static constexpr long long kIdleMicros = 200'000;
    int stopFd_;
    bool lifeline_;
};

// The earlier of two times, where -1 stands for never.
long long earliest(long long x, long long y) {
    return x < 0 ? y : y < 0 ? x : std::min(x, y);
}

void printLine(std::FILE* out, const std::string& line) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
}

}  // namespace

int runRadioSim(const SimOptions& opts, int stopFd, std::FILE* out) {
    Station station(opts.links.empty() ? nullptr : &opts.links[0]);
    printLine(out, station.device());

    RadioModel radio(opts.radio);
    Waiter waiter(stopFd, opts.stdinLifeline);
    std::vector<Station*> stations{&station};
    std::vector<bool> readable;
    const long long start = monotonicMicros();
    // The PC's bytes reach the radio at the line's pace too: a request is whole only
    // after its wire time, as on a real line (the pty hands it over at once).
    PtyPacer inbound;

    for (;;) {
        long long now = monotonicMicros() - start;
        const auto arrived = inbound.takeDue(now);
        if (!arrived.empty())
            radio.receive(arrived.data(), arrived.size(), station.pty.pcSettings(), now / 1000);
        // Each reply goes at the settings the radio sent it with: an acknowledged
        // settings change applies only to what follows.
        for (const auto& reply : radio.takeDueReplies(now / 1000))
            station.send(reply.bytes, reply.at.baud, now);
        // A pty carries no parity errors: a reply's error flags go nowhere.
        station.pump(now);

        long long timeout = station.dueIn(now);
        if (radio.nextDue() >= 0)
            timeout = earliest(timeout, std::max(0LL, radio.nextDue() * 1000 - now));
        if (!inbound.idle()) timeout = earliest(timeout, std::max(0LL, inbound.nextDueUs() - now));
        if (!waiter.wait(stations, timeout, readable)) break;
        if (readable[0]) {
            const auto bytes = station.readAll();
            if (!bytes.empty())
                inbound.push(bytes, station.pty.pcSettings().baud, monotonicMicros() - start);
        }
    }
    return 0;
}

int runAirLinkSim(const SimOptions& opts, int stopFd, std::FILE* out) {
    Station a(&opts.links[0]);
    Station b(&opts.links[1]);
    printLine(out, a.device());
    printLine(out, b.device());

    // Each direction draws from its own sequence, so one direction's traffic does not
    // change the other's fate.
    AirLinkOptions abOpts = opts.air;
    AirLinkOptions baOpts = opts.air;
    baOpts.seed = opts.air.seed + 1;
    AirLink ab(abOpts);
    AirLink ba(baOpts);

    Waiter waiter(stopFd, opts.stdinLifeline);
    std::vector<Station*> stations{&a, &b};
    std::vector<bool> readable;
    const long long start = monotonicMicros();

    for (;;) {
        long long now = monotonicMicros() - start;
        ab.tick(now);
        ba.tick(now);
        for (const auto& m : ab.takeArrived(now)) b.send(m, b.pty.pcSettings().baud, now);
        for (const auto& m : ba.takeArrived(now)) a.send(m, a.pty.pcSettings().baud, now);
        a.pump(now);
        b.pump(now);

        long long timeout = earliest(a.dueIn(now), b.dueIn(now));
        for (const AirLink* l : {&ab, &ba}) {
            const long long next = l->nextEventUs();
            if (next >= 0) timeout = earliest(timeout, std::max(0LL, next - now));
        }
        if (!waiter.wait(stations, timeout, readable)) break;
        now = monotonicMicros() - start;
        for (std::size_t i = 0; i < 2; ++i) {
            if (!readable[i]) continue;
            Station& from = i == 0 ? a : b;
            const auto bytes = from.readAll();
            (i == 0 ? ab : ba).receive(bytes.data(), bytes.size(), from.pty.pcSettings().baud, now);
        }
    }

    const long long end = monotonicMicros() - start;
    ab.flush(end);
    ba.flush(end);
    for (const auto& [label, link] : {std::pair{"A->B", &ab}, std::pair{"B->A", &ba}}) {
        const AirCounts& c = link->counts();
        std::fprintf(out, "%s carried: %lld lost: %lld corrupted: %lld\n", label, c.carried, c.lost,
                     c.corrupted);
    }
    std::fflush(out);
    return 0;
}

}  // namespace srdo

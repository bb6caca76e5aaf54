#include "production/Batch.h"

#include <algorithm>
#include <cstdio>

#include "production/OutcomeText.h"
#include "protocol/RadioId.h"
#include "serial/PathWatch.h"
#include "serial/PortTable.h"

namespace srdo {

namespace {

// A port that would not open is tried again after this many ticks (sooner when its
// adapter or path comes back).
constexpr int kReopenTicks = 100;
// Between two looks whether the programmed radio is still there.
constexpr int kPresenceTicks = 50;
// Looks without an answer, in a row, before a radio counts as gone.
constexpr int kMissesGone = 2;

std::string idOf(const std::array<std::uint8_t, 3>& id) {
    return RadioId(id).text();
}

// What names the adapter behind path: its identity, else the path itself.
std::string keyOf(const std::string& path, const std::vector<SerialDevice>& devices) {
    const PortTable t({path}, devices);
    const PortEntry* e = t.entry(1);
    return e ? e->key() : path;
}

// The values of a write set as a report line gives them.
void fillValues(BatchRecord& rec, const RadioWriteSet& v) {
    rec.channel = std::to_string(v.channel);
    rec.airRate = std::to_string(v.airRate);
    rec.serial = SerialText(v.serialBaud, v.serialParity);
}

// A report line's first fields: when, where, and the radio as it was found.
BatchRecord recordOf(const RadioUnit& unit, const RadioReading& before) {
    BatchRecord rec;
    rec.time = isoTimeNow();
    rec.port = unit.portName();
    rec.device = unit.device();
    rec.model = std::to_string(before.model);
    rec.version = before.version;
    rec.oldId = idOf(before.id);
    return rec;
}

}  // namespace

std::string idText(long id) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06ld", id);
    return buf;
}

struct BatchRun::Worker {
    Worker(std::size_t i, const ScanPort& p, const BatchConfig& c)
        : index(i),
          given(p.device),
          key(p.device),
          unit(p.device, p.row, c.makePort ? c.makePort() : nullptr),
          job(unit.clock(), unit.link(), unit.api()) {}
    std::size_t index;
    std::string given;                  // the path the port was given as
    std::string key;                    // its adapter's identity, else that path
    std::unique_ptr<PathWatch> appear;  // while a path that would not open is awaited
    RadioUnit unit;
    WriteJob job;
    BatchPortState state = BatchPortState::Opening;
    int wait = 0;                       // ticks before the next try
    std::optional<RadioReading> found;  // a radio answered and waits for its ID
    std::string newId;                  // the ID it is being given
    RadioId newRadioId;                 // the same ID as the radio keeps it
    bool checking = false;              // a presence look runs
    int misses = 0;
    std::optional<PortRefusal> refusal;  // the cause last told, while the port is not open
    // The radio left on the port after programming: its model and the IDs it may hold.
    std::uint8_t sameModel = 0;
    std::vector<std::string> sameIds;
    Subscription finished, written;
};

BatchRun::BatchRun(BatchConfig config) : config_(std::move(config)), nextId_(config_.idFrom) {
    for (std::size_t i = 0; i < config_.ports.size(); ++i)
        workers_.push_back(std::make_unique<Worker>(i, config_.ports[i], config_));
}

BatchRun::~BatchRun() = default;

bool BatchRun::start() {
    if (!config_.reportPath.empty()) {
        if (!report_.open(config_.reportPath)) {
            problem_.report = report_.problem();
            // A run refused opens no port and has nothing to tell of them.
            for (auto& w : workers_) w->state = BatchPortState::Stopped;
            return false;
        }
        if (report_.highestId()) nextId_ = std::max(nextId_, *report_.highestId() + 1);
    }
    if (config_.devices) {
        (void)config_.devices->monitorFd();  // events from here on
        devices_ = config_.devices->devices();
        for (auto& w : workers_) w->key = keyOf(w->given, devices_);
    }
    for (auto& w : workers_) {
        Worker* wp = w.get();
        wp->finished = wp->unit.api().finished.connect([this, wp](const RadioOutcome& o) {
            if (wp->job.running()) return;  // the write job follows its own
            if (wp->checking)
                onPresence(*wp, o);
            else if (wp->state == BatchPortState::Waiting)
                onRead(*wp, o);
        });
        wp->written = wp->job.done.connect([this, wp](const WriteResult& r) { onWritten(*wp, r); });
    }
    if (nextId_ > kLastId) {
        // A run that could program nothing does not start.
        problem_.noIdsLeft = true;
        return false;
    }
    started_ = true;
    return true;
}

void BatchRun::setState(Worker& w, BatchPortState s) {
    if (w.state == s) return;
    w.state = s;
    stateChanged.notify(w.index, s);
}

BatchPortState BatchRun::state(std::size_t port) const {
    return port < workers_.size() ? workers_[port]->state : BatchPortState::Stopped;
}

const std::string& BatchRun::device(std::size_t port) const {
    static const std::string none;
    return port < workers_.size() ? workers_[port]->unit.device() : none;
}

bool BatchRun::done() const {
    return std::all_of(workers_.begin(), workers_.end(), [](const auto& w) {
        return w->state == BatchPortState::Stopped && !w->unit.api().running();
    });
}

void BatchRun::stop() {
    stopping_ = true;
    for (auto& w : workers_) {
        if (w->state == BatchPortState::Programming || w->state == BatchPortState::Stopped)
            continue;
        w->checking = false;
        w->found.reset();
        // A look or probe on the line has its answer taken (or its time-out) first: the
        // next program on the port must not find it.
        w->unit.api().cancelWhenAnswered();
        setState(*w, BatchPortState::Stopped);
    }
}

void BatchRun::fail(BatchProblem why) {
    if (!problem_) problem_ = std::move(why);
    stop();
}

void BatchRun::tick() {
    if (!started_) return;
    watchDevices();
    for (auto& w : workers_) tickWorker(*w);
}

void BatchRun::watchDevices() {
    const std::vector<DeviceEvent> events =
        config_.devices ? config_.devices->takeEvents() : std::vector<DeviceEvent>{};
    applyEvents(devices_, events);
    for (auto& w : workers_) {
        bool back = w->appear && w->appear->takeEvents();
        for (const DeviceEvent& ev : events)
            if (ev.action == DeviceAction::Added &&
                (ev.device.key() == w->key || ev.device.node == w->given))
                back = true;
        // Waiting for it: try at once.
        if (back && w->state == BatchPortState::Opening) w->wait = 0;
    }
}

std::string BatchRun::whereNow(const Worker& w) const {
    if (w.key == w.given) return w.given;  // known by its path
    // The given path while it leads to this adapter (its node, or a stable link to it).
    if (keyOf(w.given, devices_) == w.key) return w.given;
    for (const SerialDevice& d : devices_)
        if (d.identity() == w.key) return d.node;
    return {};
}

void BatchRun::reopen(Worker& w) {
    // A source that tells no changes is asked again on every try.
    if (config_.devices && config_.devices->monitorFd() < 0) devices_ = config_.devices->devices();
    const std::string at = whereNow(w);
    if (at.empty() || !w.unit.openAt(at)) {
        if (!at.empty()) tellRefusal(w);
        w.wait = kReopenTicks;
        // A path with no adapter events behind it (a pty's link) says when it is made.
        if (w.key == w.given && !w.appear) {
            w.appear = std::make_unique<PathWatch>();
            w.appear->watch(w.given);
        }
        return;
    }
    w.appear.reset();
    w.refusal.reset();
    setState(w, BatchPortState::Waiting);
    probe(w);
}

void BatchRun::tellRefusal(Worker& w) {
    const std::vector<PortRefusal>& all = w.unit.refusals();
    if (all.empty()) return;
    const PortRefusal& r = all.front();
    const bool told = w.refusal && w.refusal->device == r.device &&
                      w.refusal->error.kind == r.error.kind &&
                      w.refusal->error.code == r.error.code;
    w.refusal = r;
    if (!told) refused.notify(w.index, r);
}

const PortRefusal* BatchRun::refusal(std::size_t port) const {
    if (port >= workers_.size() || !workers_[port]->refusal) return nullptr;
    return &*workers_[port]->refusal;
}

void BatchRun::tickWorker(Worker& w) {
    if (w.state == BatchPortState::Stopped) {
        // The last request of a stopped port still has its answer to come.
        if (w.unit.api().running()) w.unit.tick();
        return;
    }
    w.unit.tick();
    if (w.state == BatchPortState::Stopped) return;
    if (w.state != BatchPortState::Programming && !w.unit.isOpen() && !w.unit.api().running()) {
        // Gone (unplugged) or never there: wait for it to come (back).
        w.checking = false;
        w.found.reset();
        setState(w, BatchPortState::Opening);
    }
    switch (w.state) {
        case BatchPortState::Opening:
            if (w.wait > 0) {
                --w.wait;
                return;
            }
            reopen(w);
            return;
        case BatchPortState::Waiting:
            if (w.found)
                claim(w);
            else if (!w.unit.api().running())
                probe(w);
            return;
        case BatchPortState::Leaving:
            if (w.checking || w.unit.api().running()) return;
            if (w.wait > 0) {
                --w.wait;
                return;
            }
            checkPresence(w);
            return;
        case BatchPortState::Programming:
        case BatchPortState::Stopped:
            return;
    }
}

void BatchRun::probe(Worker& w) {
    w.checking = false;
    w.unit.api().read(ProbePlan::whole());
}

void BatchRun::onRead(Worker& w, const RadioOutcome& o) {
    if (!o.ok()) return;  // no radio yet, or the port went: the next tick sees to it
    const RadioReading r = w.unit.named(o.reading);
    if (auto e = checkModel(config_.profile, config_.profilePath, r.model)) {
        // Nothing is written to a radio of another model, and no ID is spent on it.
        BatchRecord rec = recordOf(w.unit, r);
        rec.channel = std::to_string(r.channel);
        rec.airRate = std::to_string(r.airRate);
        rec.serial = SerialText(r.serialBaud, r.serialParity);
        const BatchOutcome outcome{.refused = *e, .written = {}};
        rec.result = reportResultText(outcome);
        rec.state = RecordState::Failed;
        record(w, rec, outcome);
        ++failed_;
        w.sameModel = r.model;
        w.sameIds = {idOf(r.id)};
        w.misses = 0;
        w.wait = 0;
        setState(w, BatchPortState::Leaving);
        return;
    }
    w.found = r;
}

void BatchRun::claim(Worker& w) {
    if (inFlight_ || stopping_) return;
    if (nextId_ > kLastId) {
        fail({.noIdsLeft = true, .report = {}});
        return;
    }
    // Taken: this run hands it out no more, whatever follows.
    const long id = nextId_++;
    w.newId = idText(id);
    w.newRadioId = RadioId::fromNumber(id).value_or(RadioId{});
    stepped.notify(BatchStep::IdTaken, w.newId);
    const RadioWriteSet values = writeSetOf(config_.profile, w.newRadioId.bytes());
    if (!config_.reportPath.empty()) {
        BatchRecord rec = recordOf(w.unit, *w.found);
        rec.newId = w.newId;
        fillValues(rec, values);
        rec.state = RecordState::Reserved;
        if (!report_.append(rec)) {
            // Nothing goes to a radio without its line on disk.
            w.found.reset();
            fail({.noIdsLeft = false, .report = report_.problem()});
            return;
        }
    }
    stepped.notify(BatchStep::Reserved, w.newId);
    inFlight_ = true;
    setState(w, BatchPortState::Programming);
    w.job.run(values, true);
}

void BatchRun::onWritten(Worker& w, const WriteResult& r) {
    BatchRecord rec = recordOf(w.unit, *w.found);
    rec.newId = w.newId;
    // What the radio holds now when it was read back, else what was written.
    if (r.readBack && r.readBack->ok()) {
        const RadioReading& after = r.readBack->reading;
        rec.channel = std::to_string(after.channel);
        rec.airRate = std::to_string(after.airRate);
        rec.serial = SerialText(after.serialBaud, after.serialParity);
    } else {
        // What reached the radio: the steps it acknowledged over what it held, never the
        // profile's values it did not take.
        const RadioReading now = reachedRadio(
            *w.found, writeSetOf(config_.profile, w.newRadioId.bytes()), r.acknowledged);
        rec.channel = std::to_string(now.channel);
        rec.airRate = std::to_string(now.airRate);
        rec.serial = SerialText(now.serialBaud, now.serialParity);
    }
    rec.ok = r.ok();
    // The radio stays the same one while it answers with the ID it holds now: the one
    // written, the one read back, or (nothing read back) either of the two.
    w.sameModel = w.found->model;
    if (rec.ok)
        w.sameIds = {w.newId};
    else if (r.readBack && r.readBack->ok())
        w.sameIds = {idOf(r.readBack->reading.id)};
    else
        w.sameIds = {w.newId, rec.oldId};
    const BatchOutcome outcome{.refused = std::nullopt, .written = r};
    rec.state = rec.ok                   ? RecordState::Ok
                : outcome.verifyFailed() ? RecordState::VerifyFailed
                                         : RecordState::Failed;
    rec.result = reportResultText(outcome);
    w.found.reset();
    record(w, rec, outcome);
    inFlight_ = false;
    if (rec.ok)
        ++programmed_;
    else
        ++failed_;
    w.misses = 0;
    w.wait = 0;
    setState(w, stopping_ ? BatchPortState::Stopped : BatchPortState::Leaving);
    if (config_.count && programmed_ >= *config_.count) stop();
}

void BatchRun::record(Worker& w, BatchRecord rec, const BatchOutcome& outcome) {
    (void)w;
    if (!config_.reportPath.empty() && !report_.append(rec)) {
        // The reservation is on disk: a restart goes on after it, and names it.
        fail({.noIdsLeft = false, .report = report_.problem()});
    }
    stepped.notify(BatchStep::Recorded, rec.newId);
    recorded.notify(rec, outcome);
}

void BatchRun::checkPresence(Worker& w) {
    w.checking = true;
    // One attempt at the radio's own settings is look enough; a radio that answers is
    // read through, for its ID.
    w.unit.api().read(ProbePlan::look());
}

bool BatchRun::sameRadio(const Worker& w, const RadioReading& r) {
    return r.model == w.sameModel &&
           std::find(w.sameIds.begin(), w.sameIds.end(), idOf(r.id)) != w.sameIds.end();
}

void BatchRun::onPresence(Worker& w, const RadioOutcome& o) {
    w.checking = false;
    if (o.ok() && sameRadio(w, o.reading)) {
        w.misses = 0;
        w.wait = kPresenceTicks;
        return;
    }
    if (o.ok()) {
        // Another radio answers behind the open port (swapped within a look): a new one.
        w.misses = 0;
        setState(w, BatchPortState::Waiting);
        onRead(w, o);
        return;
    }
    if (++w.misses < kMissesGone) {
        w.wait = 0;
        return;
    }
    // That radio has gone: the next one may come.
    w.misses = 0;
    if (w.unit.isOpen()) setState(w, BatchPortState::Waiting);
}

}  // namespace srdo

#include "production/WriteJob.h"

#include "protocol/RadioId.h"

namespace srdo {

namespace {

// The extra rows of the baud table beyond the probe's five rates.
constexpr int kFirstExtraRow = 5;
constexpr int kLastExtraRow = 7;
// How often a read-back that must wait looks again.
constexpr int kWaitMs = 20;

std::string idOf(const std::array<std::uint8_t, 3>& id) {
    return RadioId(id).text();
}

}  // namespace

std::vector<FieldMismatch> compareWritten(const RadioWriteSet& w, const RadioReading& r) {
    std::vector<FieldMismatch> m;
    if (w.channel != r.channel)
        m.push_back({WriteField::Channel, std::to_string(w.channel), std::to_string(r.channel)});
    if (w.id != r.id) m.push_back({WriteField::Id, idOf(w.id), idOf(r.id)});
    if (w.airRate != r.airRate)
        m.push_back({WriteField::AirRate, std::to_string(w.airRate), std::to_string(r.airRate)});
    if (w.serialBaud != r.serialBaud || w.serialParity != r.serialParity)
        m.push_back({WriteField::Serial, SerialText(w.serialBaud, w.serialParity),
                     SerialText(r.serialBaud, r.serialParity)});
    return m;
}

const char* fieldKey(WriteField f) {
    switch (f) {
        case WriteField::Channel:
            return "channel";
        case WriteField::Id:
            return "id";
        case WriteField::AirRate:
            return "air_rate";
        case WriteField::Serial:
            break;
    }
    return "serial";
}

RadioReading reachedRadio(const RadioReading& before, const RadioWriteSet& written,
                          int acknowledged) {
    RadioReading r = before;
    // The order of the write steps: air rate, ID, channel, serial settings.
    if (acknowledged > 0) r.airRate = written.airRate;
    if (acknowledged > 1) {
        r.id = written.id;
        r.idDecimal = IdIsDecimal(written.id);
    }
    if (acknowledged > 2) r.channel = written.channel;
    if (acknowledged > 3) {
        r.serialBaud = written.serialBaud;
        r.serialParity = written.serialParity;
    }
    return r;
}

WriteJob::WriteJob(Clock& clock, PortLink& link, RadioApi& api)
    : clock_(clock), link_(link), api_(api), self_(std::make_shared<WriteJob*>(this)) {}

WriteJob::~WriteJob() {
    *self_ = nullptr;
}

void WriteJob::run(const RadioWriteSet& values, bool verify) {
    begin(values, verify, Stage::Writing);
    api_.write(values);
}

void WriteJob::verifyNextWrite(const RadioWriteSet& values) {
    begin(values, true, Stage::Armed);
}

void WriteJob::begin(const RadioWriteSet& values, bool verify, Stage stage) {
    cancel();
    values_ = values;
    verify_ = verify;
    result_ = {};
    stage_ = stage;
    finished_ = api_.finished.connect([this](const RadioOutcome& o) { onFinished(o); });
    progress_ = api_.progress.connect([this](const RadioProgress& p) { onProgress(p); });
}

void WriteJob::cancel() {
    const bool mine = readingBack() || stage_ == Stage::Writing;
    stage_ = Stage::Idle;
    finished_.reset();
    progress_.reset();
    if (mine) api_.cancel();
}

void WriteJob::later(int ms, void (WriteJob::*step)()) {
    clock_.after(ms, [self = std::weak_ptr<WriteJob*>(self_), step] {
        if (auto s = self.lock(); s && *s) ((**s).*step)();
    });
}

void WriteJob::onFinished(const RadioOutcome& o) {
    switch (stage_) {
        case Stage::Idle:
        case Stage::Following:
            return;  // someone else's exchange
        case Stage::Armed:
            if (!o.write || !o.ok()) {
                // A read instead, or a write that failed and said so itself.
                cancel();
                return;
            }
            [[fallthrough]];
        case Stage::Writing:
            result_.write = o;
            if (o.ok()) result_.acknowledged = WriteStepCount;
            if (!o.ok() || !verify_) {
                end();
                return;
            }
            // The write's own end (the PC line following the radio) runs after this
            // event: the read-back starts after it.
            stage_ = Stage::Following;
            later(0, &WriteJob::startReadBack);
            return;
        case Stage::Reading:
            if (o.ok()) {
                result_.readBack = o;
                result_.mismatches = compareWritten(values_, o.reading);
                result_.foundElsewhere = o.reading.serialBaud != values_.serialBaud ||
                                         o.reading.serialParity != values_.serialParity;
                end();
            } else if (o.failure == RadioFailure::NoAnswer) {
                // Not at any of the probe's settings: the rates beyond them.
                stage_ = Stage::Elsewhere;
                row_ = kFirstExtraRow;
                readBackBegun.notify(true);
                later(0, &WriteJob::nextRow);
            } else {
                result_.readBack = o;
                end();
            }
            return;
        case Stage::Elsewhere:
            if (o.ok()) {
                result_.readBack = o;
                result_.mismatches = compareWritten(values_, o.reading);
                result_.foundElsewhere = true;
                end();
            } else if (o.failure == RadioFailure::Cancelled ||
                       o.failure == RadioFailure::NoAnswer) {
                if (++row_ > kLastExtraRow) {
                    RadioOutcome none = o;
                    none.failure = RadioFailure::NoAnswer;
                    none.message = Msg::ConnectError;
                    result_.readBack = none;
                    end();
                    return;
                }
                later(0, &WriteJob::nextRow);
            } else {
                result_.readBack = o;
                end();
            }
            return;
    }
}

void WriteJob::onProgress(const RadioProgress& p) {
    // A write step's position counts the steps acknowledged before it.
    if ((stage_ == Stage::Writing || stage_ == Stage::Armed) && p.phase == RadioPhase::Writing)
        result_.acknowledged = p.begun ? 0 : p.position;
}

void WriteJob::startReadBack() {
    if (stage_ != Stage::Following) return;
    if ((ready_ && !ready_()) || api_.running()) {
        later(kWaitMs, &WriteJob::startReadBack);
        return;
    }
    if (!link_.PortHandleValid()) {
        endPortLost();
        return;
    }
    stage_ = Stage::Reading;
    readBackBegun.notify(false);
    // The probe begins at the line settings in force: those just written.
    api_.read(ProbePlan::whole());
}

void WriteJob::nextRow() {
    if (stage_ != Stage::Elsewhere) return;
    if (api_.running()) {
        later(kWaitMs, &WriteJob::nextRow);
        return;
    }
    // The probe would go on to the five rates already tried: each row gets its three
    // parities only. After the last, the PC line stays where the radio was told to be.
    ProbePlan plan = ProbePlan::parities(static_cast<std::uint8_t>(row_));
    if (row_ == kLastExtraRow)
        plan.otherwiseFollow = LineChoice(values_.serialBaud, values_.serialParity);
    api_.read(plan);
}

void WriteJob::endPortLost() {
    RadioOutcome lost;
    lost.failure = RadioFailure::PortLost;
    result_.readBack = lost;
    end();
}

void WriteJob::end() {
    const bool lost = result_.write.failure == RadioFailure::PortLost ||
                      (result_.readBack && result_.readBack->failure == RadioFailure::PortLost);
    if (lost && link_.lastLoss())
        result_.lost = WriteResult::Said{link_.lastLoss()->id, link_.lastLoss()->port};
    stage_ = Stage::Idle;
    finished_.reset();
    progress_.reset();
    const WriteResult r = result_;
    done.notify(r);
}

}  // namespace srdo

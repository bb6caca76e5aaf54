// Batch programming: on every port at once, wait for a radio to answer, write the
// profile with the next ID, read it back, record the outcome, then wait for that radio
// to go (the port gone, or no answer) before taking the next one there.
//
// IDs are never handed out twice: one ID is in flight at a time across all ports, and
// before anything goes to the radio its line is in the report, on disk, as `reserved`;
// the outcome follows as a line of its own. A report that holds lines already continues
// after the highest ID in any of them, reserved ones included, and names the IDs whose
// outcome never came. The report is locked for the whole run. Stopping lets the radio in
// progress finish. Plain C++, ticked every 10 ms by srdo-cli or the batch window alike.
//
// After programming, a port's radio counts as the same radio only while it answers with
// the ID just written (after a failed write: the ID it had, or the one tried); a radio
// that answers with another ID behind the open port is a new one, and is programmed.
//
// A port's adapter that is unplugged is waited for and opened again when it comes back:
// the same adapter (same identity), wherever the machine puts it, or, for a device
// without an identity, the same path. The device source's events (and, for a path, the
// path appearing) say when; a port that would not open for another reason (in use) is
// tried again now and then.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Signal.h"
#include "production/BatchReport.h"
#include "production/Profile.h"
#include "production/RadioUnit.h"
#include "production/Scan.h"
#include "production/WriteJob.h"
#include "serial/SerialDevice.h"

namespace srdo {

inline constexpr long kLastId = 999'999;

struct BatchConfig {
    Profile profile;
    std::string profilePath;
    long idFrom = 0;           // the first ID, 0..999999
    std::optional<int> count;  // stop after this many radios programmed
    std::string reportPath;    // empty: no report (the sequence then starts at idFrom)
    std::vector<ScanPort> ports;
    // Where adapters come and go (libudev on the machine); none: a lost port is opened
    // again by its path only.
    DeviceSource* devices = nullptr;
    // Makes the serial port each batch port opens its device with; none: the system's.
    std::function<std::unique_ptr<SerialPort>()> makePort;
};

enum class BatchPortState { Opening, Waiting, Programming, Leaving, Stopped };

// What the run has just done with an ID: taken it (no other radio gets it from this
// run), reserved it on disk (now it may go to the radio), recorded its outcome.
enum class BatchStep { IdTaken, Reserved, Recorded };

// An ID as six digits.
std::string idText(long id);

// How a radio's turn ended: refused for its model (nothing written), or the write's
// result.
struct BatchOutcome {
    std::optional<ProfileError> refused;
    WriteResult written;
    bool ok() const { return !refused && written.ok(); }
    // Written, but read back otherwise than written.
    bool verifyFailed() const {
        return !refused && !written.ok() && written.write.ok() && written.readBack &&
               written.readBack->ok();
    }
};

// What stopped the batch by itself: no ID left, or the report.
struct BatchProblem {
    bool noIdsLeft = false;
    ReportProblem report;
    explicit operator bool() const { return noIdsLeft || static_cast<bool>(report); }
};

class BatchRun {
public:
    explicit BatchRun(BatchConfig config);
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Opens and locks the report (the sequence goes on after its highest ID) and starts
    // every port; false when the report cannot be used or no ID is left (error() says
    // why). No port is opened before this.
    bool start();
    // Every 10 ms.
    void tick();
    // No further radio is taken; the one being programmed is finished, and a look or
    // probe on the line has its answer (or its time-out) first.
    void stop();
    bool stopping() const { return stopping_; }
    // Every port has stopped, with no request of the run left on its line.
    bool done() const;

    long nextId() const { return nextId_; }
    int programmed() const { return programmed_; }
    int failed() const { return failed_; }
    // What stopped the batch by itself (the report could not be written, no IDs left).
    const BatchProblem& problem() const { return problem_; }
    const BatchConfig& config() const { return config_; }
    BatchPortState state(std::size_t port) const;
    // The IDs the report holds as `reserved` with no outcome: a run before this one
    // ended while they were in flight, and their radios may hold them.
    const std::vector<BatchRecord>& leftReserved() const { return report_.leftReserved(); }
    // The device a port works on now: the one given, or where its adapter came back.
    const std::string& device(std::size_t port) const;

    // A line was appended to the report, with how the radio's turn ended.
    Signal<const BatchRecord&, const BatchOutcome&> recorded;
    Signal<std::size_t, BatchPortState> stateChanged;
    // A port would not open, for a cause other than the last one told for it (the device,
    // the kind of refusal and the system's error): told once per cause, again after the
    // port has opened.
    Signal<std::size_t, const PortRefusal&> refused;
    // Why the port would not open last, while it waits to open.
    const PortRefusal* refusal(std::size_t port) const;
    // Each step of an ID, as it is done (the ID; empty for a line that spent none).
    Signal<BatchStep, const std::string&> stepped;

private:
    struct Worker;
    void setState(Worker& w, BatchPortState s);
    void tickWorker(Worker& w);
    // Takes what the device source and the path watches tell (without waiting).
    void watchDevices();
    // Where the port's adapter is now; empty while it is not on the machine.
    std::string whereNow(const Worker& w) const;
    void reopen(Worker& w);
    void tellRefusal(Worker& w);
    void probe(Worker& w);
    void onRead(Worker& w, const RadioOutcome& o);
    void claim(Worker& w);
    void onWritten(Worker& w, const WriteResult& r);
    void checkPresence(Worker& w);
    void onPresence(Worker& w, const RadioOutcome& o);
    // The radio now on the port is the one that was programmed (or refused) there.
    static bool sameRadio(const Worker& w, const RadioReading& r);
    void record(Worker& w, BatchRecord rec, const BatchOutcome& outcome);
    void fail(BatchProblem why);

    BatchConfig config_;
    BatchReport report_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<SerialDevice> devices_;  // on the machine now, as the source tells
    long nextId_ = 0;
    bool started_ = false;
    bool inFlight_ = false;
    bool stopping_ = false;
    int programmed_ = 0;
    int failed_ = 0;
    BatchProblem problem_;
};

}  // namespace srdo

// A write that proves itself: write the settings, read the radio back at the serial
// settings just written and compare every field. When the radio does not answer there,
// it is looked for: the connect probe over every rate and parity, then rows 5-7 of the
// baud table, and the result says where it was found.
//
// Runs on the radio API's events and the clock's deferred calls; nothing blocks. The
// read-back starts only once the write's own end has run (the PC line has followed the
// radio) and `ready` says so (the window: no message box open).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/Signal.h"
#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"
#include "serial/PortLink.h"

namespace srdo {

enum class WriteField { Channel, Id, AirRate, Serial };

struct FieldMismatch {
    WriteField field = WriteField::Channel;
    std::string written;
    std::string read;
};

// Every field that the reading holds otherwise than the set written, in the order
// channel, ID, air rate, serial settings.
std::vector<FieldMismatch> compareWritten(const RadioWriteSet& written, const RadioReading& read);
// What the radio holds after a write that it acknowledged the first `acknowledged`
// steps of: those values written, the others as before.
RadioReading reachedRadio(const RadioReading& before, const RadioWriteSet& written,
                          int acknowledged);
// The field as a report names it ("channel", "id", "air_rate", "serial").
const char* fieldKey(WriteField f);

struct WriteResult {
    RadioOutcome write;  // how the write ended
    // The write steps the radio acknowledged, in the order they go out: air rate, ID,
    // channel, serial settings (all four when the write ended well).
    int acknowledged = 0;
    std::optional<RadioOutcome> readBack;  // the read-back, when one ran
    std::vector<FieldMismatch> mismatches;
    // The radio answered the read-back at other serial settings than those written.
    bool foundElsewhere = false;
    // Verified: the read-back found every field as written.
    bool ok() const { return write.ok() && (!readBack || (readBack->ok() && mismatches.empty())); }
    // A message with its argument.
    struct Said {
        Msg id;
        std::string arg;
    };
    // How the loss of the port was told, when the write or the read-back ended with it.
    std::optional<Said> lost;
};

class WriteJob {
public:
    WriteJob(Clock& clock, PortLink& link, RadioApi& api);
    ~WriteJob();
    WriteJob(const WriteJob&) = delete;
    WriteJob& operator=(const WriteJob&) = delete;

    // Write values, then (verify) read them back.
    void run(const RadioWriteSet& values, bool verify);
    // The next write that someone else starts on the API is read back when it ends well.
    void verifyNextWrite(const RadioWriteSet& values);
    void cancel();
    bool running() const { return stage_ != Stage::Idle; }
    bool readingBack() const { return stage_ == Stage::Reading || stage_ == Stage::Elsewhere; }

    // The read-back starts only when ready says so (none, the default: always).
    void startReadBackWhen(std::function<bool()> ready) { ready_ = std::move(ready); }
    Signal<const WriteResult&> done;
    // The read-back began (searching: the radio is looked for beyond the probe).
    Signal<bool> readBackBegun;

private:
    std::function<bool()> ready_;
    enum class Stage { Idle, Armed, Writing, Following, Reading, Elsewhere };
    void begin(const RadioWriteSet& values, bool verify, Stage stage);
    void onFinished(const RadioOutcome& o);
    void onProgress(const RadioProgress& p);
    void later(int ms, void (WriteJob::*step)());
    void startReadBack();
    void nextRow();
    void end();
    void endPortLost();

    Clock& clock_;
    PortLink& link_;
    RadioApi& api_;
    Subscription finished_, progress_;
    Stage stage_ = Stage::Idle;
    bool verify_ = true;
    RadioWriteSet values_{};
    WriteResult result_;
    int row_ = 0;  // the extra baud row being tried
    // Deferred calls hold this: a job that is gone runs none of them.
    std::shared_ptr<WriteJob*> self_;
};

}  // namespace srdo

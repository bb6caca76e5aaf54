// The radio as a program sees it: find the radio on the port and read its parameters,
// write a set of parameters, follow the progress as events, cancel. Outcomes come as
// values (a reading, or a typed failure with the message that names it). Nothing here
// touches a window: the main window's Read and Write handlers (ExchangeEngine)
// and srdo-cli are both callers of this class.
//
// Every exchange starts with a connect phase that sends the identify request under one
// line setting after another; then four read or four write steps run, one request and
// one reply each. The first probe goes out when the exchange starts; then two 10 ms
// timers of the clock drive it: RequestSend sends the next request when one is due (the
// first probe too, after a settling line), ReplyPoll polls for its reply and ends the
// step on a good reply, a bad reply or a time-out. A host that can watch the port
// (Descriptor()) calls onReadable() when bytes arrive: a reply complete then is taken at
// once and the next request goes out right after it, without waiting for either tick.
// Time-outs are still counted in receive ticks only. The bytes received since a request
// went out are its reply window: the reply is the first whole frame found there, wherever
// its 55 AA header starts (stray bytes before it are passed over), and it counts only
// with the request's own command code and the step's reply length; any other frame is a
// bad reply. On a port behind a serial server the request waits in the port until the
// server has taken the line, and no receive tick counts meanwhile; the link adds the
// connection's round trip to every time-out, and a line the server fixes is the only one
// the connect phase tries. Nothing blocks. While an exchange
// runs the data terminal's timers are off; the caller switches them back on when it ends.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/Clock.h"
#include "core/Signal.h"
#include "protocol/Frames.h"
#include "protocol/RadioCodec.h"
#include "serial/PortLink.h"

namespace srdo {

// What the engine is doing. Settling: waiting for the line to go quiet before a request,
// because an earlier request went unanswered and its reply may still come.
enum class RadioPhase { Idle, Settling, Connecting, Reading, Writing };

enum class RadioFailure {
    None,
    NoPort,        // no port could be opened ("No idle Port!")
    NoAnswer,      // the radio did not answer in time (connect or a step)
    BadReply,      // an answer came that is not the reply asked for
    PortLost,      // the port closed under the exchange
    Cancelled,     // cancel() was called
    InvalidValue,  // write: a value of the set is not one the radio takes
};

// Where the radio was found and what it said.
struct RadioReading {
    std::uint8_t model = 0;
    std::uint8_t firmware = 0;
    std::string version;  // "RE_ZED1.2"
    std::uint8_t channel = 0;
    std::array<std::uint8_t, 3> id{};  // packed BCD as the radio sent it (no byte cleared)
    bool idDecimal = true;             // every nibble of id is a digit 0..9
    std::uint8_t airRate = 0;
    // The radio's serial settings: the line setting it answered at.
    std::uint8_t serialBaud = 0;    // row of the baud table
    std::uint8_t serialParity = 0;  // 0 none, 1 odd, 2 even
    std::uint8_t portNumber = 0;    // COM1..COM8
    std::string device;
};

struct RadioOutcome {
    RadioFailure failure = RadioFailure::None;
    bool write = false;
    // The message that says how it ended; none for a port that closed or a cancel.
    std::optional<Msg> message;
    // A read: what was read. A write: the settings written (serial*, as the PC port
    // now has them).
    RadioReading reading;
    bool ok() const { return failure == RadioFailure::None; }
};

struct RadioProgress {
    RadioPhase phase = RadioPhase::Idle;  // Connecting, Reading or Writing
    bool begun = false;                   // the phase has just begun (position 0)
    int position = 0;                     // attempts used (connect) or step (read, write)
    int maximum = 0;                      // 16, 4 or 5
};

// The progress window's caption and label while a phase runs: reading and writing have
// their own, every other phase shows as connecting. srdo-cli prints the same caption.
struct PhaseTexts {
    Txt caption;
    Txt label;
};
PhaseTexts phaseTexts(RadioPhase phase);

// Serial settings as text: "9600-N-1". A baud row beyond the table gives 9600.
std::string SerialText(std::uint8_t baudIndex, std::uint8_t parityIndex);

// How a read looks for the radio before its steps. The default is the whole connect
// probe from the line setting in force.
struct ProbePlan {
    // The probe begins at this line setting, programmed first as the port dialog's OK
    // programs it (a port that does not take it ends the read as lost, before anything
    // begins); none: at the line setting in force.
    std::optional<LineChoice> startAt{};
    // The read ends without an answer once this many attempts went unanswered, the line
    // left at the setting the probe would try next, so that a later probe goes on from
    // there; none: after every attempt. The progress counts ConnectAttempts either way.
    std::optional<int> attempts{};
    // A read that ends without an answer (or is cancelled) leaves the line at this setting,
    // as FollowSerial does; none: where the probe left it.
    std::optional<LineChoice> otherwiseFollow{};

    // The whole probe from the line setting in force: a read as the Read button does it.
    static ProbePlan whole() { return {}; }
    // One attempt at the line setting in force: is a radio answering there now?
    static ProbePlan look() { return ProbePlan{.attempts = 1}; }
    // The three parities of one line setting, from parity none.
    static ProbePlan parities(std::uint8_t baudRow) {
        return ProbePlan{.startAt = LineChoice(baudRow, 0), .attempts = 3};
    }
};

class RadioApi {
public:
    static constexpr std::uint8_t ConnectAttempts = 16;
    // On a line the serial server fixes, the probe tries its one setting this often.
    static constexpr std::uint8_t kFixedLineAttempts = 3;

    RadioApi(Clock& clock, PortLink& link, RadioCodec& codec);
    RadioApi(const RadioApi&) = delete;
    RadioApi& operator=(const RadioApi&) = delete;

    // Start reading or writing; the outcome comes as a finished event. A call during an
    // exchange starts over with a new connect phase. write() checks the set first and
    // ends at once with InvalidValue when a value is not one the radio takes; it probes
    // as a read with the default plan does.
    void read(const ProbePlan& plan = {});
    void write(const RadioWriteSet& values);
    // End a running exchange (finished with Cancelled); nothing when idle.
    void cancel();
    // End a running exchange (finished with Cancelled) once the request on the line has
    // had its reply or its time-out, sending nothing more; at once when none is out. The
    // next program on the port then finds no answer meant for this one.
    void cancelWhenAnswered();

    // Tick handlers of RequestSend and ReplyPoll.
    void sendTick();
    void receiveTick();

    // Bytes arrived on the port (the host watched its descriptor). Takes the awaited
    // reply when it is complete and sends the next request at once; a reply still
    // partial, or anything while no reply is awaited, is left to the ticks.
    void onReadable();
    // A request is out and its reply not taken yet: the host should watch the port.
    bool awaitingReply() const {
        return awaiting_ && !sendDue_ &&
               (phase_ == RadioPhase::Connecting || phase_ == RadioPhase::Reading ||
                phase_ == RadioPhase::Writing);
    }
    // After an onReadable() that took nothing: how long the bytes the reply still lacks
    // take on the wire at the line's rate, so a host need not look again before then.
    std::chrono::microseconds replyWait() const { return replyWait_; }

    // Events.
    Signal<const RadioProgress&> progress;
    // The radio answered the connect probe (model and version filled).
    Signal<const RadioReading&> identified;
    // Read step 0 accepted the model.
    Signal<const RadioReading&> modelRead;
    Signal<const RadioOutcome&> finished;
    // question is asked when a read or write step failed, before the exchange ends: true
    // starts the sequence again at step 0 under the line setting in force. None: no retry.
    void askRetryThrough(std::function<bool(const RadioOutcome&)> question) {
        retryQuestion_ = std::move(question);
    }

    // State, for the callers and the tests.
    RadioPhase phase() const { return phase_; }
    bool running() const { return phase_ != RadioPhase::Idle; }
    bool connecting() const {
        return phase_ == RadioPhase::Connecting ||
               (phase_ == RadioPhase::Settling && afterSettle_ == RadioPhase::Connecting);
    }
    bool writing() const { return write_; }
    int step() const { return step_; }
    int replyTicks() const { return replyTicks_; }
    bool sendDue() const { return sendDue_; }
    std::uint8_t attemptsLeft() const { return attemptsLeft_; }

private:
    std::function<bool(const RadioOutcome&)> retryQuestion_;
    void start(bool write);
    bool openPort();
    // Begin the read or write steps (after connecting, or again on retry).
    void beginSteps();
    void emitProgress(bool begun, int position, int maximum);
    void commandTimers(bool on);
    // Stop at once, command timers off, and tell how it ended.
    void finish(RadioFailure failure, std::optional<Msg> message);
    // The first whole frame found in the connect phase (identifies: it has the identify
    // reply's code and length): judge it, and begin the steps.
    void judgeIdentifyReply(const std::uint8_t* reply, bool identifies);
    // No reply yet in the connect phase: count the attempt once its time is up.
    void connectTimeout();
    // The connect phase's attempts so far, as its progress counts them; ends the read when
    // the plan allows no more.
    void showAttempts();
    void stepFailed(RadioFailure failure);
    void stepDone();
    RadioReading reading() const;
    void startSettling(RadioPhase then);
    void settleTick();
    int stepTimeoutTicks() const;
    // The connect phase's attempts, as its progress counts them.
    int connectMaximum() const;
    // Poll the port, keeping the error flags of every poll since the request went out.
    void pollReply();
    // Take the waiting bytes into the reply window and look for a whole frame there;
    // when one is found, judge it as the awaited reply (good or bad) and go on. False
    // while no whole frame has come (or none is awaited).
    bool takeReply();
    ReplySearch gatherReply();
    // The code and length the awaited reply must have.
    ReplyShape replyShape() const;

    Clock& clock_;
    PortLink& link_;
    RadioCodec& codec_;
    Subscription onClose_;

    RadioPhase phase_ = RadioPhase::Idle;
    RadioPhase afterSettle_ = RadioPhase::Idle;
    bool write_ = false;
    ProbePlan plan_;
    RadioWriteSet values_{};
    bool sendDue_ = false;  // the next send tick sends; after a reply: the reply was good
    int step_ = 0;
    int replyTicks_ = 0;  // receive ticks since the last request went out
    std::uint8_t attemptsLeft_ = 0;
    int shownPosition_ = -1;
    // A request went out and no reply was taken for it: its answer may still come.
    bool unanswered_ = false;
    // The request just sent waits for its reply (cleared when one is taken, on a
    // time-out, a failure or the end); only then does onReadable take anything.
    bool awaiting_ = false;
    // cancelWhenAnswered() was called: the exchange ends with the request out.
    bool windingDown_ = false;
    // Error flags of the polls since the request went out: a parity error seen while
    // the reply was still partial is not forgotten when it completes.
    LineErrors replyErrors_ = LineErrors::None;
    std::chrono::microseconds replyWait_{0};
    int quietTicks_ = 0;
    int settleTicks_ = 0;
    // The reply window: the bytes received since the request went out, newest last.
    std::uint8_t rx_[2 * frame::ReceiveBufferBytes] = {};
    std::size_t rxCount_ = 0;
    std::size_t lacking_ = 0;  // after a takeReply() that found nothing
};

}  // namespace srdo

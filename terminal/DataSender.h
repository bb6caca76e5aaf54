// The send side of the data terminal: the send text goes out byte for byte, or, with Hex
// Send, the bytes its hex digits spell; once by Manual Send, or every (period div 15) + 1
// ticks of the automatic send timer while the automatic send is on. Every byte the port takes is
// counted (txByteCount(), txCounted). What is sent and how often are read from the
// terminal's input at each use: the window's controls, or a program's values.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/Clock.h"
#include "core/Notice.h"
#include "core/Signal.h"
#include "serial/PortLink.h"
#include "terminal/EchoHooks.h"
#include "terminal/TerminalInput.h"

namespace srdo {

// Why a send or the automatic send did not start.
enum class SendRefusal { None, PortClosed, NothingToSend, BadHex };

// The period in force as the note beside the period field and its tool tip tell it.
struct PeriodNote {
    bool fieldBad = false;     // the field holds a text that is no period
    std::int32_t taken = 0;    // the period taken last, in ms
    std::int64_t everyMs = 0;  // the time from one automatic send to the next
};

class DataSender {
public:
    // Ticks are counted against period div 15, so the nominal period is slightly longer
    // than the text says (1000 gives a send every 67 ticks).
    static constexpr std::int32_t kPeriodDivisor = 15;

    DataSender(Clock& clock, PortLink& link, TerminalInput& input);

    // The error-rate test's scoring after each automatic send; may be null.
    void setEchoHooks(EchoHooks* hooks) { hooks_ = hooks; }

    // --- Calls with values (a program's, and the window's handlers after reading their
    // controls). They show nothing but the TX count; the refusal is the caller's to tell.
    // One send of payload, as Manual Send: refused when the port is closed or nothing was
    // given.
    SendRefusal send(const SendPayload& payload);
    // The automatic send with these values (they are what the ticks read from now on).
    SendRefusal startAuto(const TerminalValues& values);
    // The automatic send stops.
    void stopAuto();
    // The automatic send is on (its timer runs).
    bool autoSending() const;
    // What the window tells of a refusal: of Manual Send, or of Auto Send (automatic).
    // A bad hex text is named by the payload's badHex, the message's argument.
    static Msg refusalMessage(SendRefusal r, bool automatic);

    // --- The window's handlers.
    // Send the input once (text or hex), without checking port or text. Returns whether
    // the port took the bytes; only what it took is counted.
    bool SendMemo();
    // Manual Send: tells the user when the port is closed or the memo empty.
    void sendOnce();
    // Click handler of Check_AutoTrtt, also run when code changes its state (checked is
    // its new state): checked starts the automatic send when the port is open and the
    // memo holds text, otherwise it tells the user and unchecks the box again.
    void setAutoSend(bool checked);
    // Tick of the automatic send timer: the automatic send, at the period taken from the field (or,
    // with a program's values, at theirs: a period there that is no number is reported
    // once and nothing is sent until it is one). A hex text with a bad pair is reported
    // once and nothing is sent until it is mended.
    void autoSendTick();
    // Edit_TrttPerio was left or Enter pressed in it: its text (fieldText) becomes the
    // period when it is one. Otherwise the field says why (red, the note beside it, its
    // tool tip) and the period in force stays, so the automatic send goes on as Auto
    // Send shows. Typing alone changes nothing.
    void takePeriodText(std::string_view fieldText);
    // A period put into the field by the program (the error-rate test, the remembered
    // settings), taken at once; with a program's values, theirs.
    void setPeriod(std::string_view text);
    // The period the window's automatic send uses, in ms, and whether the field holds
    // a text that is none.
    std::int32_t periodMs() const { return periodMs_; }
    bool periodFieldBad() const { return periodFieldBad_; }
    // The note beside the field and its tool tip (periodShown).
    void showPeriod();
    // The time from one automatic send to the next: (period div 15) + 1 ticks of 10 ms.
    static std::int64_t sendIntervalMs(std::int32_t period);
    // Empty the send text (sendTextCleared).
    void clearSendText();
    // The sent byte count to 0 (txCounted; half of the counter reset).
    void ResetTxCount();
    // The port closed: the automatic send stops and Auto Send is unchecked.
    void PortClosed();

    // The automatic send starts when the port is open and the input gives something to
    // send (the error-rate test starts it so with a program's values).
    SendRefusal beginAuto();
    // Auto Send's box is to show on (autoSendBox); in the window its click handler runs.
    void setAutoSendBox(bool on) { autoSendBox.notify(on); }

    // Bytes the port took from manual and automatic sends since the last counter reset.
    std::int64_t txByteCount() const { return txByteCount_; }
    // A send went out whole (manual or automatic): the bytes sent.
    Signal<std::size_t> sent;
    // The sent byte count changed (a send, or the counter reset).
    Signal<std::int64_t> txCounted;
    // Something to tell the user (a refused send, a bad period or hex text).
    Signal<const Notice&> notice;
    // Auto Send's box is to show this state (the window runs its click handler then).
    Signal<bool> autoSendBox;
    // The period field's note and tool tip are to tell this.
    Signal<const PeriodNote&> periodShown;
    // The send text is to be emptied.
    Signal<> sendTextCleared;
    // Ticks since the last automatic send.
    std::int32_t autoSendTicks() const { return autoSendTicks_; }
    // The count goes on from ticks, as if that many had passed since the last send.
    void resumeAutoSendAt(std::int32_t ticks) { autoSendTicks_ = ticks; }
    // The next tick sends at once, whatever the period (the error-rate test, once the
    // reply to its packet has come).
    void sendAtNextTick() { autoSendTicks_ = 1000; }

private:
    std::int64_t txByteCount_ = 0;
    std::int32_t autoSendTicks_ = 0;

    // Write bytes and count what the port took.
    bool transmit(const std::vector<std::uint8_t>& bytes);

    // Tell the user id with arg.
    void tell(Msg id, std::string_view arg);

    Clock& clock_;
    PortLink& link_;
    TerminalInput& input_;
    EchoHooks* hooks_ = nullptr;
    bool periodReported_ = false;   // the current invalid period text has been reported
    std::int32_t periodMs_ = 1000;  // the field's text as last taken (the layout's "1000")
    bool periodFieldBad_ = false;
    std::string badHexReported_;  // the bad hex pair last reported by a tick
};

}  // namespace srdo

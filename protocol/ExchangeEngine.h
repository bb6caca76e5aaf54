// Reading and writing the radio's parameters. Both start with a connect phase that
// looks for the radio by sending the identify request under one line setting after
// another; then four read or four write steps run, one request and one reply each.
// Two 10 ms timers drive everything: Timer_SdCmd sends the next request when one is
// due, Timer_RecCmd polls for its reply and ends the step on a good reply, a bad reply
// or a time-out. Nothing blocks. While an exchange runs the data terminal's timers are
// off; every end of an exchange switches them back on.
#pragma once

#include <cstdint>

#include "core/Host.h"
#include "protocol/Frames.h"
#include "protocol/RadioCodec.h"
#include "serial/PortLink.h"

namespace srdo {

class ExchangeEngine {
public:
    // Connect attempts of one connect phase.
    static constexpr std::uint8_t ConnectAttempts = 16;

    ExchangeEngine(Host& host, PortLink& link, RadioCodec& codec);

    // Read and Write (buttons and menu items).
    void Speed_RClick();
    void Speed_WClick();
    // Open a port if none is open and begin probing; false (and "No idle Port!") without one.
    bool StartConnect();

    // Timer handlers.
    void Timer_SdCmdTimer();
    void Timer_RecCmdTimer();

    // Steps of the exchange, run by the handlers above.
    void HandleConnectReply();
    bool HandleIdentifyReply(const std::uint8_t* data, std::size_t n);
    void StartReadSequence();
    void StartWriteSequence();
    bool FinishReadStep();   // true when the step failed
    bool FinishWriteStep();  // true when the step failed
    void ReportExchangeFailure();
    void RestoreDataTimers();

    // An exchange is in progress (from a successful StartConnect to its end).
    bool running() const { return running_; }

    // Engine state.
    bool SendReady = false;  // the next send tick sends; after a reply: the reply was good
    bool WriteMode = false;
    bool ConnectPhase = false;
    int StepIndex = 0;
    int ReplyTicks = 0;  // receive ticks since the last request went out
    std::uint8_t ConnectAttemptsLeft = 0;

private:
    void startExchange(bool write);
    void showProgress(Txt caption, Txt label, int maximum);
    void commandTimers(bool on);
    // Stop at once: command timers off, data timers back, progress window closed.
    void endExchange();
    void giveUpConnect();
    // After a good reply: move to the next of stepCount steps; false after the last.
    bool nextStep(int stepCount);
    // Wait for the line to go quiet before the next request (see Timer_RecCmdTimer).
    void startSettling();
    void settleTick();
    // Read every waiting byte (at most frame::ReceiveBufferBytes) into rx_.
    std::size_t readReply();
    // The time-out of one read or write step, in receive ticks.
    int stepTimeoutTicks() const;

    Host& host_;
    PortLink& link_;
    RadioCodec& codec_;
    bool running_ = false;
    // A request went out and no reply was taken for it: its answer may still come.
    bool unanswered_ = false;
    bool settling_ = false;
    int quietTicks_ = 0;
    int settleTicks_ = 0;
    std::uint8_t rx_[frame::ReceiveBufferBytes] = {};
};

}  // namespace srdo

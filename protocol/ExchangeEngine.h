// The main window's Read and Write: thin handlers over RadioApi. A Write click takes the
// values the user chose (read by the face at that moment), calls the API, and tells what
// happens as events: the progress, the version, the model, the record after a read, the
// end, the messages. The face turns them into its progress window, fields and boxes; the
// Retry/Cancel question after a failed step is the face's answer to a notice.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/Clock.h"
#include "core/Notice.h"
#include "core/Signal.h"
#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"

namespace srdo {

class ExchangeEngine {
public:
    ExchangeEngine(Clock& clock, RadioCodec& codec, RadioApi& api);

    // Read and Write (buttons and menu items).
    void readParameters();
    // chosen: the parameter fields as they are at the click. quietSuccess: a write that
    // ends well says nothing; a read-back of it tells the outcome (Verify after Write).
    // Failures are told as ever.
    void writeParameters(const WriteChoice& chosen, bool quietSuccess = false);

    // Timer handlers.
    void sendTick() { api_.sendTick(); }
    void receiveTick() { api_.receiveTick(); }

    // Receive poll on, Auto Send's timer as readAutoSendFrom's question says.
    void RestoreDataTimers();

    // An exchange is in progress (from a successful start to its end).
    bool running() const { return api_.running(); }
    RadioApi& api() { return api_; }
    const RadioApi& api() const { return api_; }

    // Events of the exchanges started here, in the order they happen.
    // A phase began (a read's fields are to be emptied) or its position moved.
    Signal<const RadioProgress&> progress;
    // The radio answered the connect probe: its version text ("RE_ZED1.2").
    Signal<const std::string&> identified;
    // Read step 0 accepted the model (the version is to be shown as the model's).
    Signal<std::uint8_t> modelRead;
    // The progress ends (before the message that tells how, or the Retry question).
    Signal<> progressEnded;
    // A read ended well: the record to show (after ShowRadioParams).
    Signal<const ShownParams&> paramsRead;
    // After a good read's message: writing is possible now.
    Signal<> writeEnabled;
    Signal<const Notice&> notice;
    // The Retry/Cancel question after a failed step goes to answer; Retry starts the
    // steps again. None (the default): no retry.
    void askThrough(NoticeAnswer answer) { answer_ = std::move(answer); }
    // Whether Auto Send is on when the data timers are restored. None (the default): off.
    void readAutoSendFrom(std::function<bool()> checked) { autoSendChecked_ = std::move(checked); }

private:
    NoticeAnswer answer_;
    std::function<bool()> autoSendChecked_;

    // Follow the exchange this window started, until it ends.
    void watch();
    void onProgress(const RadioProgress& p);
    void onFinished(const RadioOutcome& o);
    bool askRetry(const RadioOutcome& o);
    void say(Msg id, std::string arg = {});

    Clock& clock_;
    RadioCodec& codec_;
    RadioApi& api_;
    Subscription progress_, identified_, modelRead_, finished_;
    // The failure message was shown already, as the Retry question.
    bool asked_ = false;
    // The running write's success is someone else's to tell.
    bool quietSuccess_ = false;
};

}  // namespace srdo

// The main window's Read and Write: thin handlers over RadioApi. A click reads the
// parameter controls once into a value, calls the API, and shows what it reports: the
// progress window, the version text, the parameters after a read, the messages.
#pragma once

#include "core/Host.h"
#include "core/Signal.h"
#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"

namespace srdo {

class ExchangeEngine {
public:
    ExchangeEngine(Host& host, RadioCodec& codec, RadioApi& api);

    // Read and Write (buttons and menu items).
    void Speed_RClick();
    // quietSuccess: a write that ends well says nothing; a read-back of it tells the
    // outcome (Verify after Write). Failures are told as ever.
    void Speed_WClick(bool quietSuccess = false);

    // Timer handlers.
    void Timer_SdCmdTimer() { api_.sendTick(); }
    void Timer_RecCmdTimer() { api_.receiveTick(); }

    // Receive poll on, Auto Send's timer as its check box says.
    void RestoreDataTimers();

    // An exchange is in progress (from a successful start to its end).
    bool running() const { return api_.running(); }
    RadioApi& api() { return api_; }
    const RadioApi& api() const { return api_; }

private:
    // Follow the exchange this window started, until it ends.
    void watch();
    void onProgress(const RadioProgress& p);
    void onFinished(const RadioOutcome& o);
    bool askRetry(const RadioOutcome& o);

    Host& host_;
    RadioCodec& codec_;
    RadioApi& api_;
    Subscription progress_, identified_, modelRead_, finished_;
    // The failure message was shown already, as the Retry question.
    bool asked_ = false;
    // The running write's success is someone else's to tell.
    bool quietSuccess_ = false;
};

}  // namespace srdo

// Link error-rate test between two stations. The recording station (RECORD checked) sends
// the text of its send memo through the automatic send, again and again, and scores each
// reply against that text; the echoing station sends back everything it received once the
// line has been quiet for seven receive polls (fewer when the send period is short: see
// EchoQuietPolls). The echoing station keeps at most kMaxEchoBytes: a line that does not
// go quiet has what it kept echoed once that much has come, and bytes beyond it in one
// poll drop the oldest (counted: echoDropped()). ERR TEST (lowered while running:
// runningChanged) starts and stops it; TX CNT, RX CNT, REC ERR and SUCESS show the score
// (fieldShown).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Clock.h"
#include "core/Notice.h"
#include "core/Signal.h"
#include "serial/PortLink.h"
#include "terminal/DataSender.h"
#include "terminal/EchoHooks.h"
#include "terminal/LinkRecords.h"
#include "terminal/ReceiveMonitor.h"
#include "terminal/TerminalInput.h"
#include "terminal/WallClock.h"

namespace srdo {

// The send period the test sets; a reply normally triggers the next send far sooner.
inline constexpr std::string_view kBerTestPeriod = "2000";

// The empty receive polls in a row after which the echoing station echoes, for a send
// period text: seven (350 ms), or fewer when half the send interval that the period gives
// (period div 15 + 1 automatic send ticks) is shorter, so that an echo goes out before
// the next packet comes; at least one. A period that is no number gives seven.
int EchoQuietPolls(std::string_view period);

// The test's start as values.
struct BerStart {
    std::string packet;   // the text sent and expected back (must not be empty)
    bool record = false;  // recording (true) or echoing station
    // The automatic send period in ms (the recording station's period when no reply comes).
    std::string period{kBerTestPeriod};
};

// The four score fields of the test strip.
enum class BerField { TxCount, RxCount, Success, RecErr };

// The score after a packet was judged, as the four fields show it.
struct BerScore {
    std::int64_t txCount = 0;      // TX CNT
    std::int64_t rxCount = 0;      // RX CNT
    std::int64_t recErrCount = 0;  // REC ERR
    std::string success;           // SUCESS ("100.0000"; empty on the echoing station)
};

class ErrorRateRun : public EchoHooks {
public:
    // Packets kept for the chart and the CSV; the oldest go first (days of testing).
    static constexpr std::size_t kMaxRecords = 200'000;
    // The most the echoing station keeps to echo.
    static constexpr std::size_t kMaxEchoBytes = 4096;

    ErrorRateRun(PortLink& link, ReceiveMonitor& monitor, DataSender& sender, TerminalInput& input);

    // --- Calls with values (a program's). The strip shows the test as a click would.
    // Start with these values (they are what the test and the send read from now on);
    // false, and nothing started, when the packet is empty (the window says "Please
    // input datas"). A recording station's automatic send starts when the port is open.
    bool start(const BerStart& values);
    // Stop: the automatic send stops; the counts stay.
    void stop();
    // The test runs (ERR TEST lowered).
    bool running() const { return running_; }

    // --- The window's handlers.
    // Start (bevel raised) or stop (bevel lowered) the test. With the port closed it
    // says "Port not opened" and stays raised.
    void toggleRun();
    // The port closed (by the user or because the device went away): a running test
    // ends as a click on ERR TEST would end it; a new click starts it again.
    void PortClosed();

    // Collect one receive poll's bytes, NUL bytes included.
    void AppendEcho(std::string_view received) override;
    // Quiet line: the recording station sends its next packet at the next send tick, the
    // echoing station sends back what it collected.
    void HandleReceiveQuiet() override;
    // Judge the reply to the previous packet against the send memo's text.
    void ScoreEcho() override;
    // The echoing station's quiet polls for the period it started with; seven otherwise.
    int quietPolls() const override;
    bool countingQuietPolls() const override { return active_; }

    // The test is running: collecting, echoing and scoring happen only then.
    bool active() const { return active_; }
    // Received since the last scoring or echo.
    const std::string& echoBuffer() const { return echoBuffer_; }
    // Packets sent before the one just sent (TX CNT), replies equal to the memo's text
    // (RX CNT), and non-empty replies that differed (REC ERR); a start sets them to 0.
    std::int64_t sentCount() const { return sentCount_; }
    std::int64_t matchCount() const { return matchCount_; }
    std::int64_t recErrCount() const { return recErrCount_; }
    // Bytes the echoing station received but dropped (the oldest, over kMaxEchoBytes).
    std::int64_t echoDropped() const { return echoDropped_; }

    // The reply to a packet was judged (from the second scoring on: the first automatic
    // send has no packet before it).
    Signal<const BerScore&> scored;
    // The echoing station sent back what it had collected: how many bytes.
    Signal<std::size_t> echoed;
    // A score field is to show this text (a count, or SUCESS's "12.5000" or "").
    Signal<BerField, const std::string&> fieldShown;
    // ERR TEST is to show running (lowered) or not.
    Signal<bool> runningChanged;
    // Auto Send's box is to be locked (true: the test drives it) or free again.
    Signal<bool> autoSendLocked;
    // Something to tell the user (a start refused).
    Signal<const Notice&> notice;
    // A packet was judged on the recording station: its record.
    Signal<const PacketRecord&> packetJudged;
    // The recording station's packets of this run, judged ones only, oldest first.
    const std::deque<PacketRecord>& records() const { return records_; }
    void setClock(WallClock clock) { clock_ = std::move(clock); }

private:
    // The start's steps with the period the test sets; false when the send text is empty.
    bool begin(std::string_view period);
    // The automatic send on or off: in the window through Auto Send (its click handler
    // runs), for a program's values directly.
    void autoSend(bool on);
    bool recording() const;
    // Judge the packet in flight with result and put the one just sent in flight.
    void record(PacketResult result);
    // The echoing station sends back what it collected.
    void echo();

    void show(BerField field, std::string text);

    PortLink& link_;
    ReceiveMonitor& monitor_;
    DataSender& sender_;
    TerminalInput& input_;
    bool running_ = false;    // ERR TEST is lowered
    bool active_ = false;     // collecting, echoing and scoring
    std::string echoBuffer_;  // received since the last scoring or echo
    std::int64_t sentCount_ = 0;
    std::int64_t matchCount_ = 0;
    std::int64_t recErrCount_ = 0;
    std::int64_t echoDropped_ = 0;
    bool percentShown_ = false;  // SUCESS shows a percentage of this run
    std::string success_;        // what SUCESS shows
    int echoQuietPolls_ = 7;     // EchoQuietPolls of the period the test started with
    WallClock clock_ = systemClock();
    std::deque<PacketRecord> records_;
    std::optional<PacketRecord> inFlight_;  // sent, its reply not judged yet
    std::optional<WallTime> lastReplyAt_;   // when the last byte of echoBuffer_ was read
};

}  // namespace srdo

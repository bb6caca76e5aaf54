// The receive side of the data terminal: every tick of the receive poll reads all that has
// arrived, hands it to the display as text or hex (textShown), counts it (rxByteCount()
// and rxCounted) and bounds the display to its last 100 lines (Auto Cls) or 1000
// (linesKept). It also counts empty polls for the error-rate test, which sends its echo
// once the line has been quiet for a while.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "core/Signal.h"
#include "serial/PortLink.h"
#include "terminal/EchoHooks.h"
#include "terminal/PacketSplitter.h"
#include "terminal/WallClock.h"

namespace srdo {

// How the receive memo shows what arrives, beyond text or hex. Both off: the display is
// the plain stream.
// What the user chose for the display, as it is at one receive poll.
struct ReceiveChoice {
    bool hex = false;        // show hex pairs, not text (Hex Display)
    bool autoClear = false;  // keep the last kLinesAutoClr lines, not kLinesKept (Auto Cls)
};

// The choice a face starts with: text, and Auto Cls on.
inline constexpr ReceiveChoice kStartReceiveChoice{.hex = false, .autoClear = true};

struct ReceiveView {
    bool timestamps = false;  // each packet starts a line with its arrival time
    bool packets = false;     // in hex display, each packet starts a line
    std::chrono::milliseconds gap = kDefaultPacketGap;  // quiet time that ends a packet

    bool splits(bool hex) const { return timestamps || (packets && hex); }
    friend bool operator==(const ReceiveView&, const ReceiveView&) = default;
};

class ReceiveMonitor {
public:
    // Empty polls in a row after which the line counts as quiet (the seventh runs the hook).
    static constexpr std::int32_t kQuietPolls = EchoHooks::kQuietPolls;
    // Largest read of one port call; a poll reads piece after piece until nothing waits.
    static constexpr std::size_t kReadPiece = 1024;
    // Upper bound of one poll, so a flood cannot hold the user interface; what is left
    // stays in the port's queue for the next tick.
    static constexpr std::size_t kMaxPollBytes = 256 * 1024;
    // Memo bound in lines, with and without Auto Cls.
    static constexpr int kLinesAutoClr = 100;
    static constexpr int kLinesKept = 1000;
    // A displayed line longer than this is broken, so that a stream without line breaks
    // (hex display) is bounded by the line limit too. A multiple of 3: whole hex bytes.
    static constexpr std::size_t kLongestLine = 3 * 1024;

    // The clock says whether the receive poll runs (CollectArrivals reads only then).
    ReceiveMonitor(Clock& clock, PortLink& link);

    // Where the received bytes and the quiet polls go (the error-rate test); may be null.
    void setEchoHooks(EchoHooks* hooks) { hooks_ = hooks; }
    // The last poll found nothing, nothing waits to be shown and no one counts quiet
    // polls: until the port has something, a poll would change nothing.
    bool quiet() const {
        return idlePolls_ > 0 && collected_.empty() && (!hooks_ || !hooks_->countingQuietPolls());
    }

    // Tick of the receive poll: shown as choice says. Does nothing while
    // the port is closed.
    void pollReceive(ReceiveChoice choice);
    // Every poll's bytes as they came (also while the display is stopped), for a
    // caller that wants them raw (srdo-cli monitor).
    Signal<std::string_view> received;
    // While the view stamps or splits packets: read what has arrived and note when, so
    // packets split finer than the poll; the next poll shows (and hands over) it. The
    // window runs this when the port has bytes, a stream at most every kArrivalPoll.
    void CollectArrivals();

    void setView(const ReceiveView& view);
    const ReceiveView& view() const { return view_; }
    void setClock(WallClock clock) { wallClock_ = std::move(clock); }
    // Stop or continue the display (displayStopped tells which).
    void toggleDisplayPause();
    // Empty the display (displayCleared); the counters stay.
    void clearReceiveText();
    // The received byte count to 0 (rxCounted; half of the counter reset).
    void ResetRxCount();

    // What a poll shows, to be appended to the display as it is (line breaks included,
    // long lines broken); never empty.
    Signal<std::string_view> textShown;
    // The received byte count changed (a poll showed bytes, or the count was reset).
    Signal<std::int64_t> rxCounted;
    // After each poll that showed bytes: the display keeps at most this many lines,
    // dropping the oldest.
    Signal<int> linesKept;
    // The display was stopped (true) or goes on (false).
    Signal<bool> displayStopped;
    // The display is to be emptied.
    Signal<> displayCleared;

    // Bytes received and shown since the last counter reset.
    std::int64_t rxByteCount() const { return rxByteCount_; }
    // The display is paused (toggleDisplayPause): data is still read (and handed to the test),
    // not shown.
    bool displayPaused() const { return displayPaused_; }
    // Consecutive polls that found nothing waiting.
    std::int32_t idlePolls() const { return idlePolls_; }
    // Count the quiet polls from 0 again (the test's echo went out).
    void restartIdleCount() { idlePolls_ = 0; }

private:
    std::int64_t rxByteCount_ = 0;
    bool displayPaused_ = false;
    std::int32_t idlePolls_ = 0;

    // Bytes read, from `offset` on, at `at`.
    struct Arrival {
        std::size_t offset;
        WallTime at;
    };

    std::string readAll(std::size_t limit);
    void quietPoll();
    void show(const std::string& data, const std::vector<Arrival>& arrivals, ReceiveChoice choice);
    // The display text of bytes: hex, or the text without NULs.
    void displayText(std::string_view bytes, bool hex, std::string& out) const;
    void appendToMemo(std::string_view shown);

    Clock& clock_;
    PortLink& link_;
    EchoHooks* hooks_ = nullptr;
    std::size_t lastLineLength_ = 0;  // characters of the display's last line, as shown here
    ReceiveView view_;
    WallClock wallClock_ = systemClock();
    PacketSplitter splitter_;
    std::string collected_;  // read by CollectArrivals, not yet shown
    std::vector<Arrival> arrivals_;
};

}  // namespace srdo

#include "terminal/ReceiveMonitor.h"

#include <algorithm>
#include <limits>

#include "terminal/HexText.h"

namespace srdo {

namespace {
constexpr Control kMemo = ctl::form1::Memo_Rec;
}  // namespace

ReceiveMonitor::ReceiveMonitor(Host& host, PortLink& link) : host_(host), link_(link) {}

void ReceiveMonitor::Timer_RecDataTimer() {
    if (!link_.PortHandleValid()) return;
    const std::string data = readAll();
    if (data.empty()) {
        // A device lost during the poll has been closed and reported by the link.
        if (link_.PortHandleValid()) quietPoll();
        return;
    }
    RxIdlePolls = 0;
    received.notify(data);
    if (hooks_) hooks_->AppendEcho(data);
    if (DisplayStopped) return;
    show(data);
}

std::string ReceiveMonitor::readAll() {
    std::string data;
    while (data.size() < kMaxPollBytes) {
        link_.Poll();
        if (!link_.PortHandleValid() || link_.InQueueCount == 0) break;
        const std::size_t want = std::min({static_cast<std::size_t>(link_.InQueueCount), kReadPiece,
                                           kMaxPollBytes - data.size()});
        const std::size_t had = data.size();
        data.resize(had + want);
        const std::size_t got =
            link_.Read(reinterpret_cast<std::uint8_t*>(data.data() + had), want);
        data.resize(had + got);
        if (got == 0) break;  // counted but not delivered: the next tick asks again
    }
    return data;
}

void ReceiveMonitor::quietPoll() {
    const std::int32_t before = RxIdlePolls;
    if (RxIdlePolls < std::numeric_limits<std::int32_t>::max()) ++RxIdlePolls;
    if (before >= kQuietPolls - 1 && hooks_) hooks_->HandleReceiveQuiet();
}

void ReceiveMonitor::show(const std::string& data) {
    if (host_.checked(ctl::form1::Check_RecHex)) {
        appendToMemo(BytesToHexText(data));
    } else {
        // A NUL ends nothing: the text display leaves it out and shows what follows.
        std::string text = data;
        std::erase(text, '\0');
        appendToMemo(text);
    }
    RxByteCount += static_cast<std::int64_t>(data.size());
    host_.setText(ctl::form1::StatusPanel(5), "RX : " + std::to_string(RxByteCount));

    // Trim the oldest lines, so that what just arrived stays in view.
    const int limit = host_.checked(ctl::form1::Check_AutoClr) ? kLinesAutoClr : kLinesKept;
    const int lines = host_.lineCount(kMemo);
    if (lines > limit) host_.removeFirstLines(kMemo, lines - limit);
}

void ReceiveMonitor::appendToMemo(std::string_view shown) {
    if (shown.empty()) return;
    std::string out;
    out.reserve(shown.size() + shown.size() / kLongestLine * 2 + 2);
    for (char ch : shown) {
        // The display breaks a line at LF and at a lone CR alike: both start a new line.
        if (ch == '\n' || ch == '\r') {
            lastLineLength_ = 0;
        } else {
            if (lastLineLength_ == kLongestLine) {
                out += "\r\n";
                lastLineLength_ = 0;
            }
            ++lastLineLength_;
        }
        out += ch;
    }
    host_.appendText(kMemo, out);
}

void ReceiveMonitor::Button1Click() {
    DisplayStopped = !DisplayStopped;
    const Txt caption = DisplayStopped ? Txt::Continue : Txt::StopDisplsy;
    host_.setText(ctl::form1::Button1, text(caption, host_.englishMode()));
}

void ReceiveMonitor::Button_ClrRecMemoClick() {
    host_.setText(kMemo, "");
    lastLineLength_ = 0;
}

void ReceiveMonitor::ResetRxCount() {
    RxByteCount = 0;
    host_.setText(ctl::form1::StatusPanel(5), "RX : 0");
}

}  // namespace srdo

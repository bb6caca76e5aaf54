// The data terminal on the in-process fake port, driven by the input: arbitrary bytes
// and floods arriving, receive polls, automatic and manual sends, every check box and
// button of the terminal, send memo and period texts of any kind, the error-rate test
// started and stopped in either role, hang-ups and reopening. Line events and ticks also
// happen while a message is open; user actions wait until it is closed.
//
// Around every receive poll: the bytes taken from the port are exactly the bytes counted
// (none while the display is stopped), the hex display shows exactly those bytes, the
// memo stays within its line bound, and nothing the poll writes (an echo) is counted as
// sent. Around every send: the bytes written are exactly the bytes counted, and at most
// one message is shown. A stopped test collects nothing more.
#include <cstdint>
#include <string>
#include <vector>

#include "terminal/HexText.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/TerminalStation.h"

namespace {

using namespace srdo;
using fuzz::FuzzInput;
namespace f1 = ctl::form1;

// What happens on the line and in time: these also happen while a message is open.
enum LineOp : unsigned { Deliver, Flood, Poll, Polls, SendTick, SendTicks, HangUp, LineOpCount };
// What the user does; a modal message keeps these away until it is closed.
enum UserOp : unsigned {
    Toggle,
    StopDisplay,
    CounterReset,
    ClearRec,
    ClearTrtt,
    SetMemo,
    SetPeriod,
    AutoSend,
    TestClick,
    ManualSend,
    Reopen,
    Language,
    UserOpCount
};

std::string withoutLineBreaks(std::string s) {
    std::erase(s, '\r');
    std::erase(s, '\n');
    return s;
}

class Rig : TerminalStation, public fuzz::Driver {
public:
    explicit Rig(FuzzInput& in) : Driver(in) {
        host.onMessage = [this](Msg id, std::string_view) { messageShown(id); };
    }

private:
    void poll() {
        if (!host.timerOn(TimerId::ReceivePoll)) return;
        const std::vector<std::uint8_t> queued(dev.rx.begin(), dev.rx.end());
        const bool stopped = term.monitor().displayPaused();
        const bool hex = host.checked(f1::Check_RecHex);
        const std::int64_t rx = term.monitor().rxByteCount();
        const std::int64_t tx = term.sender().txByteCount();
        const std::string memo = host.text(f1::Memo_Rec);
        const bool usable = port.isOpen() && !dev.hungUp;
        const int nested = nested_;

        TerminalStation::poll();
        if (nested_ != nested) return;  // more happened while a message was open

        const std::size_t taken = queued.size() - dev.rx.size();
        if (!usable) FUZZ_CHECK(taken == 0);
        FUZZ_CHECK(term.monitor().rxByteCount() ==
                   rx + (stopped ? 0 : static_cast<std::int64_t>(taken)));
        FUZZ_CHECK(term.sender().txByteCount() == tx);
        if (stopped || taken == 0) return;
        const int limit = host.checked(f1::Check_AutoClr) ? ReceiveMonitor::kLinesAutoClr
                                                          : ReceiveMonitor::kLinesKept;
        FUZZ_CHECK(host.lineCount(f1::Memo_Rec) <= limit);
        const std::string now = host.text(f1::Memo_Rec);
        FUZZ_CHECK(now.size() <=
                   static_cast<std::size_t>(limit + 1) * (ReceiveMonitor::kLongestLine + 2));
        if (hex && now.starts_with(memo))  // nothing trimmed: the appended text is all there
            FUZZ_CHECK(withoutLineBreaks(now.substr(memo.size())) ==
                       BytesToHexText(queued.data(), taken));
    }

    template <class Send>
    void send(Send&& doSend) {
        const std::size_t written = dev.written.size();
        const std::int64_t tx = term.sender().txByteCount();
        const std::size_t messages = host.shown.size();
        const int nested = nested_;
        doSend();
        if (nested_ != nested) return;  // more happened while a message was open
        FUZZ_CHECK(term.sender().txByteCount() - tx ==
                   static_cast<std::int64_t>(dev.written.size() - written));
        FUZZ_CHECK(host.shown.size() - messages <= 1);
    }

    void sendTick() {
        if (host.timerOn(TimerId::AutoSend)) send([this] { term.autoSendTick(); });
    }

    void lineStep() override {
        switch (in_.pick(LineOpCount)) {
            case Deliver:
                dev.deliver(in_.run(64));
                break;
            case Flood: {
                // A burst of pseudo-random bytes, as line noise would bring.
                std::uint32_t x = in_.byte() * 2654435761u + 1;
                std::vector<std::uint8_t> burst(256u * (1 + in_.pick(8)));
                for (std::uint8_t& b : burst)
                    b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
                dev.deliver(burst);
                break;
            }
            case Poll:
                poll();
                break;
            case Polls:
                for (unsigned n = in_.pick(16); n > 0; --n) poll();
                break;
            case SendTick:
                sendTick();
                break;
            case SendTicks:
                for (unsigned n = in_.pick(160); n > 0; --n) sendTick();
                break;
            default:
                if (port.isOpen() && !dev.hungUp) ++hangUps_;
                dev.hangUp();
                break;
        }
    }

    void userStep() override {
        switch (in_.pick(UserOpCount)) {
            case Toggle: {
                static constexpr Control boxes[] = {f1::Check_RecHex, f1::Check_AutoClr,
                                                    f1::Check_TrttHex, f1::CheckTrtt};
                const Control c = boxes[in_.pick(4)];
                host.setChecked(c, !host.checked(c));
                break;
            }
            case StopDisplay:
                term.toggleDisplayPause();
                break;
            case CounterReset:
                term.resetCounts();
                break;
            case ClearRec:
                term.clearReceiveText();
                break;
            case ClearTrtt:
                term.clearSendText();
                break;
            case SetMemo:
                host.setText(f1::Memo_Trtt, in_.text(40));
                break;
            case SetPeriod:
                host.setText(f1::Edit_TrttPerio, in_.text(8));
                face.Edit_TrttPerioExit();
                break;
            case AutoSend:
                send([this] { host.click(f1::Check_AutoTrtt); });
                break;
            case TestClick: {
                const bool stopping = host.lowered(f1::PanelTrttTest);
                term.toggleErrorRateRun();
                if (stopping) {
                    FUZZ_CHECK(!term.test().active());
                    FUZZ_CHECK(!host.timerOn(TimerId::AutoSend));
                }
                break;
            }
            case ManualSend:
                send([this] { term.sendOnce(); });
                break;
            case Reopen:
                link.OpenPortNumber(1);
                host.setTimer(TimerId::ReceivePoll, true);
                break;
            default:
                host.english = !host.english;
                break;
        }
    }

    void afterStep() override {
        FUZZ_CHECK(portLost_ <= hangUps_);
        if (!link.PortHandleValid()) FUZZ_CHECK(!host.timerOn(TimerId::AutoSend));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024) return 0;  // bounded floods and ticks: a replay stays fast
    FuzzInput in(data, size);
    Rig rig(in);
    rig.run();
    return 0;
}

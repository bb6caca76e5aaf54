// The parameter exchange on the in-process fake port, driven by the input: Read and
// Write clicks, send and receive ticks and receive polls in any order and number, reply bytes of
// any kind (raw, well-formed frames, acknowledgements) in any split, error flags, hang-ups, the
// port closed or reopened from the dialog, control values, language and the answers to
// messages. Ticks and line events also happen while a message is open, as the window's
// timers keep running then; user actions wait until it is closed.
//
// After every step: an idle engine has its command timers off and no progress window; a
// running one has an open port and the data terminal's timers off; everything written is
// a whole catalogue request built from valid values; and no more "Port lost" messages
// than hang-ups of an open port.
#include <cstdint>
#include <vector>

#include "app/presenters/ParameterPresenter.h"
#include "app/presenters/PortDialogPresenter.h"
#include "protocol/ExchangeEngine.h"
#include "protocol/RadioApi.h"
#include "protocol/RadioCodec.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/RequestRules.h"
#include "tests/support/TerminalStation.h"

namespace {

using namespace srdo;
using fuzz::FuzzInput;

// What happens on the line and in time: these also happen while a message is open.
enum LineOp : unsigned {
    ReceivePoll,
    SendTick,
    ReceiveTick,
    Ticks,
    Deliver,
    DeliverFrame,
    DeliverAck,
    Errors,
    HangUp,
    DeviceFault,
    LineOpCount
};
// What the user does; a modal message keeps these away until it is closed.
enum UserOp : unsigned {
    Read,
    Write,
    ClosePort,
    DialogOk,
    SetControl,
    Language,
    Answer,
    UserOpCount
};

// The station starts with its port open and the receive poll on, as after the dialog.
class Rig : TerminalStation, public fuzz::Driver {
public:
    explicit Rig(FuzzInput& in) : Driver(in) {
        link.fillPortList();
        host.onMessage = [this](Msg id, std::string_view) { messageShown(id); };
    }

private:
    void tick(TimerId id) {
        if (!host.timerOn(id)) return;  // the window calls a handler only while its timer runs
        if (id == TimerId::RequestSend)
            engine.sendTick();
        else
            engine.receiveTick();
    }

    void userStep() override {
        switch (in_.pick(UserOpCount)) {
            case Read:
                engine.readParameters();
                break;
            case Write:
                engine.writeParameters(parameters.chosen());
                break;
            case ClosePort:
                link.closeByUser();
                break;
            case DialogOk:
                host.setIndex(ctl::serial_form::Comb_ComNo, static_cast<int>(in_.pick(3)) - 1);
                host.setIndex(ctl::serial_form::ComboBaudRate, static_cast<int>(in_.pick(9)) - 1);
                host.setIndex(ctl::serial_form::ComboParity, static_cast<int>(in_.pick(4)) - 1);
                dialog.Button1Click();
                break;
            case SetControl: {
                static constexpr Control lists[] = {ctl::form1::ComboChnn, ctl::form1::ComboAirBaud,
                                                    ctl::form1::ComboRadioSerBaud,
                                                    ctl::form1::ComboRadioParity};
                const unsigned which = in_.pick(5);
                if (which < 4)
                    host.setIndex(lists[which], static_cast<int>(in_.pick(10)) - 1);
                else
                    host.setText(ctl::form1::EditID, in_.text(8));
                break;
            }
            case Language:
                host.english = !host.english;
                break;
            default:
                if (host.replies.size() < 8)
                    host.replies.push_back(static_cast<MsgResult>(in_.pick(3)));
                break;
        }
    }

    void lineStep() override {
        switch (in_.pick(LineOpCount)) {
            case ReceivePoll:
                if (host.timerOn(TimerId::ReceivePoll)) poll();
                break;
            case SendTick:
                tick(TimerId::RequestSend);
                break;
            case ReceiveTick:
                tick(TimerId::ReplyPoll);
                break;
            case Ticks: {
                const bool sendFirst = in_.flag();
                for (unsigned n = in_.pick(64); n > 0; --n) {
                    tick(sendFirst ? TimerId::RequestSend : TimerId::ReplyPoll);
                    tick(sendFirst ? TimerId::ReplyPoll : TimerId::RequestSend);
                }
                break;
            }
            case Deliver:
                dev.deliver(in_.run(48));
                break;
            case DeliverFrame: {
                const std::size_t len = frame::MinLen + in_.pick(frame::MaxLen - frame::MinLen + 1);
                std::vector<std::uint8_t> f(len + frame::Overhead);
                f[0] = frame::Header0;
                f[1] = frame::Header1;
                f[2] = static_cast<std::uint8_t>(len);
                const std::vector<std::uint8_t> body = in_.bytes(len - 1);
                std::copy(body.begin(), body.end(), f.begin() + frame::CodeOffset);
                StampChecksum(f.data());
                if (in_.flag()) f.resize(in_.pick(static_cast<unsigned>(f.size())));  // cut short
                dev.deliver(f);
                break;
            }
            case DeliverAck:
                dev.deliver({WriteAck.begin(), WriteAck.end()});
                break;
            case Errors:
                dev.pendingErrors = static_cast<LineErrors>(in_.pick(32));
                break;
            case HangUp:
                if (port.isOpen() && !dev.hungUp) ++hangUps_;
                dev.hangUp();
                break;
            default:
                switch (in_.pick(3)) {
                    case 0:
                        dev.failWrites = !dev.failWrites;
                        break;
                    case 1:
                        dev.rejectSettings = !dev.rejectSettings;
                        break;
                    default:
                        dev.present = !dev.present;
                        break;
                }
                break;
        }
    }

    void afterStep() override {
        const bool running = engine.running();
        if (!running) {
            FUZZ_CHECK(!host.timerOn(TimerId::RequestSend) && !host.timerOn(TimerId::ReplyPoll));
        } else {
            FUZZ_CHECK(link.PortHandleValid());
            FUZZ_CHECK(!host.timerOn(TimerId::ReceivePoll) && !host.timerOn(TimerId::AutoSend));
        }
        FUZZ_CHECK(host.windowVisible(Win::Form_Progress) == running);
        FUZZ_CHECK(rules::onlyEngineRequests(dev.written));
        dev.written.clear();
        FUZZ_CHECK(portLost_ <= hangUps_);
    }

    // The station's link already has its presenter (TerminalStation::linkFace).
    PortDialogPresenter dialog{host, link};
    RadioCodec codec;
    RadioApi radio{host, link, codec};
    ExchangeEngine engine{host, codec, radio};
    ParameterPresenter parameters{host, engine, codec, link};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return 0;  // up to some 30 000 ticks: a replay stays fast
    FuzzInput in(data, size);
    Rig rig(in);
    rig.run();
    return 0;
}

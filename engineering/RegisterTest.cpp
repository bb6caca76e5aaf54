#include "engineering/RegisterTest.h"

#include <string>

#include "terminal/HexText.h"

namespace srdo {

namespace {

constexpr std::array<Control, 6> kButtons{ctl::form_test::Button1, ctl::form_test::Button2,
                                          ctl::form_test::Button3, ctl::form_test::Button4,
                                          ctl::form_test::Button5, ctl::form_test::Button6};

// Byte 4 of a register request: the register number; byte 5 of a write: the value.
constexpr std::size_t kRegisterByte = frame::DataOffset;
constexpr std::size_t kValueByte = frame::DataOffset + 1;

// Rows 0..7 of the baud table; anything else (255: no row selected) as 9600.
int baudRow(std::uint8_t baudIndex) {
    return baudIndex < 8 ? baudIndex : 1;
}

}  // namespace

RegisterTest::RegisterTest(Host& host, PortLink& link) : host_(host), link_(link) {}

RegisterTest::~RegisterTest() {
    *alive_ = false;
}

int RegisterTest::singleWaitMs() const {
    return baudRow(link_.BaudIndex) * 50 + 20;
}
int RegisterTest::readAllWaitMs() const {
    return (baudRow(link_.BaudIndex) + 2) * 50;
}

void RegisterTest::Button1Click() {
    TestExchange(StartTestRequest);
}
void RegisterTest::Button5Click() {
    TestExchange(EndTestRequest);
}
void RegisterTest::Button6Click() {
    TestExchange(TxFreqRequest);
}

void RegisterTest::Button3Click() {
    TestTemplate r = ReadOneRequest;
    r[kRegisterByte] = HexTextToByte(host_.text(ctl::form_test::Edit2));
    TestExchange(r);
}

void RegisterTest::Button4Click() {
    TestTemplate r = WriteOneRequest;
    r[kRegisterByte] = HexTextToByte(host_.text(ctl::form_test::Edit3));
    r[kValueByte] = HexTextToByte(host_.text(ctl::form_test::Edit4));
    TestExchange(r);
}

void RegisterTest::begin() {
    busy_ = true;
    heldOn_.fill(false);
    holdTimers();
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        buttonsEnabled_[i] = host_.enabled(kButtons[i]);
        host_.setEnabled(kButtons[i], false);
    }
}

// Called before every step: a timer that came on meanwhile (the main window's
// activation switches the receive poll on, a click on Read starts an exchange) is
// switched off again and remembered.
void RegisterTest::holdTimers() {
    for (std::size_t i = 0; i < kPortTimers.size(); ++i) {
        if (!host_.timerOn(kPortTimers[i])) continue;
        heldOn_[i] = true;
        host_.setTimer(kPortTimers[i], false);
    }
}

void RegisterTest::end() {
    for (std::size_t i = 0; i < kPortTimers.size(); ++i)
        if (heldOn_[i]) host_.setTimer(kPortTimers[i], true);
    for (std::size_t i = 0; i < kButtons.size(); ++i)
        host_.setEnabled(kButtons[i], buttonsEnabled_[i]);
    busy_ = false;
}

void RegisterTest::after(int ms, Step step) {
    host_.after(ms, [this, step, alive = std::weak_ptr<bool>(alive_)] {
        const auto token = alive.lock();
        if (!token || !*token) return;
        holdTimers();
        (this->*step)();
    });
}

void RegisterTest::sendRequest(TestTemplate& request) {
    link_.Purge(PURGE_RXCLEAR);
    StampChecksum(request.data());
    link_.Purge(PURGE_TXCLEAR);
    link_.Write(request.data(), FrameBytes(request.data()));
    link_.Purge(PURGE_RXCLEAR);
}

void RegisterTest::TestExchange(TestTemplate request) {
    // A frame longer than the buffer has no checksum place: such a request is not sent.
    if (busy_ || FrameBytes(request.data()) > request.size()) return;
    begin();
    host_.setText(ctl::form_test::EditDis, " ");
    request_ = request;
    sendRequest(request_);
    after(singleWaitMs(), &RegisterTest::finishExchange);
}

void RegisterTest::finishExchange() {
    link_.Poll();
    const std::uint32_t waiting = link_.InQueueCount;
    if (waiting > kSingleReplyLimit) {
        // Too much to be a reply: discarded, nothing shown.
        link_.Purge(PURGE_RXCLEAR);
        end();
        return;
    }
    if (waiting == 0) {
        end();
        host_.message(Msg::NoRespond);
        return;
    }
    std::array<std::uint8_t, kSingleReplyLimit> reply{};
    const std::size_t got = link_.Read(reply.data(), waiting);
    host_.setText(ctl::form_test::EditDis, BytesToHexText(reply.data(), got));
    // A reply equal to the previous one is told apart by its colour.
    const Control dis = ctl::form_test::EditDis;
    host_.setColour(dis, host_.colour(dis) == Colour::Red ? Colour::HotLight : Colour::Red);
    end();
}

void RegisterTest::Button2Click() {
    if (busy_) return;
    begin();
    request_ = ReadAllRequest;
    register_ = 0;
    slots_.fill(std::nullopt);
    host_.setText(ctl::form_test::Memo1, " ");
    readAllSend();
}

void RegisterTest::readAllSend() {
    // Without a port there is nothing to wait for: the registers left stay unread.
    if (!link_.PortHandleValid()) {
        finishReadAll();
        return;
    }
    request_[kRegisterByte] = static_cast<std::uint8_t>(register_);
    sendRequest(request_);
    after(readAllWaitMs(), &RegisterTest::readAllCollect);
}

// A register that does not answer, answers with too much or with no valid frame keeps
// no value; the loop goes on, so that every register that does answer is seen.
void RegisterTest::readAllCollect() {
    link_.Poll();
    const std::uint32_t waiting = link_.InQueueCount;
    if (waiting > kReadAllReplyLimit) {
        link_.Purge(PURGE_RXCLEAR);
    } else if (waiting > 0) {
        std::array<std::uint8_t, kReadAllReplyLimit> reply{};
        const std::size_t got = link_.Read(reply.data(), waiting);
        if (ValidateFrame(reply.data(), got))
            slots_[static_cast<std::size_t>(register_)] = reply[frame::DataOffset];
    }
    if (++register_ < RegisterCount) {
        readAllSend();
        return;
    }
    finishReadAll();
}

void RegisterTest::finishReadAll() {
    std::string text;
    bool all = true;
    for (const auto& slot : slots_) {
        if (slot) {
            text += BytesToHexText(&*slot, 1);
        } else {
            text += "-- ";
            all = false;
        }
    }
    end();
    host_.message(all ? Msg::ReadEnd : Msg::ReadErrorAll);
    host_.setText(ctl::form_test::Memo1, text);
}

}  // namespace srdo

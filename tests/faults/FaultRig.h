// What the fault tests share: a pseudo-terminal line whose far end can be hung up, a
// simulated radio answering on that far end, one station (the behaviour classes of the
// window) on the real termios port, a port that counts the calls reaching an open
// device, the open descriptors of the process, and the names of case-table rows.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/presenters/Station.h"
#include "serial/PosixSerialPort.h"
#include "sim/FakeSerialPort.h"
#include "sim/RadioModel.h"
#include "sim/RadioPeer.h"
#include "tests/support/FakeHost.h"
#include "tests/support/Pty.h"

namespace srdo::faults {

// Descriptors the process holds now.
inline int openFdCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// One pseudo-terminal: the PC opens the slave by its path; the test is the far end on
// the master, and closing the master is a hang-up (a USB adapter pulled out).
//
// A pty hands bytes over asynchronously, while the tests run their ticks much faster
// than real time: so every transfer waits (a bounded wait) until the other side has the
// bytes. The slave descriptor from openpty is kept to see what waits for the PC.
class PtyLine {
public:
    PtyLine() {
        if (!pty_.ok()) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        termios t{};
        if (tcgetattr(pty_.slave(), &t) == 0) {
            makeRaw(t);
            tcsetattr(pty_.slave(), TCSANOW, &t);
        }
    }

    const std::string& path() const { return pty_.path(); }
    bool up() const { return pty_.ok(); }
    void hangUp() { pty_.hangUp(); }

    // What the PC programmed: the baud and the odd-parity bit (a pty hides the enable bit).
    LineSettings pcSettings() const {
        if (!pty_.ok()) return {};
        const termios t = pty_.slaveTermios();
        LineSettings s = fromTermios(t);
        s.parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::None;
        return s;
    }
    // What the PC wrote since the last call, once pcTotal bytes have come in all told.
    std::vector<std::uint8_t> take(long pcTotal = -1) {
        std::vector<std::uint8_t> out;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            const std::vector<std::uint8_t> got = pty_.readWaiting();
            out.insert(out.end(), got.begin(), got.end());
            received_ += static_cast<long>(got.size());
            if (!got.empty()) continue;
            if (received_ >= pcTotal || std::chrono::steady_clock::now() > until) return out;
            usleep(20);
        }
    }
    // Bytes towards the PC; gives how many the line took, once they wait for the PC.
    std::size_t put(const std::uint8_t* data, std::size_t n) {
        if (!pty_.ok() || n == 0) return 0;
        const int before = pty_.waitingAtSlave();
        const ssize_t w = ::write(pty_.master(), data, n);
        if (w <= 0) return 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (pty_.waitingAtSlave() < before + w && std::chrono::steady_clock::now() < until)
            usleep(20);
        return static_cast<std::size_t>(w);
    }
    std::size_t put(const std::vector<std::uint8_t>& b) { return put(b.data(), b.size()); }

private:
    testsupport::Pty pty_;
    long received_ = 0;
};

// A simulated radio on the far end of a PtyLine, on a clock of its own. Its replies go
// out at most `chunk` bytes per pump, so that a hang-up can fall in the middle of one.
class PtyRadio {
public:
    PtyRadio(PtyLine& line, RadioOptions opts) : line_(line), model_(opts) {
        model_.options().matchOddBitOnly = true;
    }

    // pcTotal: the bytes the PC has written so far, all of which the radio hears first.
    void pump(int ms, long pcTotal, std::size_t chunk = 4096) {
        now_ += ms;
        const std::vector<std::uint8_t> in = line_.take(pcTotal);
        if (!in.empty()) model_.receive(in.data(), in.size(), line_.pcSettings(), now_);
        const std::vector<std::uint8_t> due = model_.takeDue(now_);
        out_.insert(out_.end(), due.begin(), due.end());
        const std::vector<std::uint8_t> next(
            out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(std::min(chunk, out_.size())));
        const std::size_t sent = line_.put(next);
        out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(sent));
    }
    RadioModel& model() { return model_; }

private:
    PtyLine& line_;
    RadioModel model_;
    std::deque<std::uint8_t> out_;
    long long now_ = 0;
};

// The termios port, counting the calls that reach an open device.
class CountingPort : public SerialPort {
public:
    PortError open(const std::string& device) override { return inner.open(device); }
    bool isOpen() const override { return inner.isOpen(); }
    bool getSettings(LineSettings& out) override { return count(), inner.getSettings(out); }
    bool setSettings(const LineSettings& s) override { return count(), inner.setSettings(s); }
    bool purge(PurgeFlags flags) override { return count(), inner.purge(flags); }
    CommStatus poll() override { return count(), inner.poll(); }
    std::size_t read(std::uint8_t* buf, std::size_t n) override {
        return count(), inner.read(buf, n);
    }
    bool write(const std::uint8_t* data, std::size_t n, std::size_t* taken = nullptr) override {
        count();
        const bool ok = inner.write(data, n, taken);
        if (ok) bytesWritten += static_cast<long>(n);
        return ok;
    }
    void close() override { inner.close(); }
    bool lost() const override { return inner.lost(); }
    const PortError& lastError() const override { return inner.lastError(); }

    PosixSerialPort inner{200};
    long callsOnOpenPort = 0;
    long bytesWritten = 0;  // every byte of the writes the device took

private:
    void count() {
        if (inner.isOpen()) ++callsOnOpenPort;
    }
};

// The behaviour classes of one window (a Station) on a port of type Port, with COM1
// behind `device`, ticked as the window's timers would tick them: every 10 ms the
// command timers and the automatic send, every 50 ms the receive poll, and the deferred
// calls of the host.
template <class Port>
class StationOn {
public:
    template <class... PortArgs>
    explicit StationOn(const std::string& device, PortArgs&&... portArgs)
        : port(std::forward<PortArgs>(portArgs)...),
          table({device}, false),
          station(host, port, table) {
        host.loadLayoutDefaults();
        station.link().fillPortList();
        host.onClick(ctl::form1::Check_AutoTrtt,
                     [this] { station.terminalPresenter().Check_AutoTrttClick(); });
    }

    // One 10 ms tick of every timer that is on.
    void tick() {
        for (TimerId id : {TimerId::RequestSend, TimerId::ReplyPoll, TimerId::AutoSend})
            if (host.timerOn(id)) station.onTimer(id);
        if (ticks_ % 5 == 0 && host.timerOn(TimerId::ReceivePoll))
            station.onTimer(TimerId::ReceivePoll);
        host.advance(10);
        ++ticks_;
    }
    // One tick of every handler, on or off: what a timer left running by mistake would do.
    void tickEverything() {
        for (TimerId id :
             {TimerId::RequestSend, TimerId::ReplyPoll, TimerId::AutoSend, TimerId::ReceivePoll})
            station.onTimer(id);
        host.advance(10);
    }

    // The port dialog's OK on COM1 with the given rows.
    void openWithDialog(int baudRow, int parityRow) {
        host.setIndex(ctl::serial_form::Comb_ComNo, 0);
        host.setIndex(ctl::serial_form::ComboBaudRate, baudRow);
        host.setIndex(ctl::serial_form::ComboParity, parityRow);
        station.portDialog().Button1Click();
    }
    // Values a write takes: channel 3, air rate 9600, radio 9600 N, ID 123456.
    void setWriteValues() {
        host.setIndex(ctl::form1::ComboChnn, 2);
        host.setIndex(ctl::form1::ComboAirBaud, 1);
        host.setIndex(ctl::form1::ComboRadioSerBaud, 1);
        host.setIndex(ctl::form1::ComboRadioParity, 0);
        host.setText(ctl::form1::EditID, "123456");
    }

    int count(Msg id) const {
        int n = 0;
        for (const auto& s : host.shown) n += s.id == id;
        return n;
    }

    FakeHost host;
    Port port;
    PortTable table;
    Station station;

private:
    long long ticks_ = 0;
};

using PtyStation = StationOn<CountingPort>;

// The simulated radio at the far end of the in-process fake port, with what a line can
// do to its replies: bytes sent before each reply, and the bytes of a reply spaced out.
// Like RadioPeer, a reply at another baud arrives as zeros with framing errors and at
// another parity with parity errors.
class LineRadio : public FakeDevice::Peer {
public:
    explicit LineRadio(RadioOptions opts = {}) : model(opts) {}

    void onWrite(FakeDevice& dev, const std::uint8_t* data, std::size_t n) override {
        model.receive(data, n, dev.settings, now_);
    }
    void advance(FakeDevice& dev, int ms) override {
        now_ += ms;
        for (RadioModel::Sent& s : model.takeDueReplies(now_)) {
            const LineErrors errors = RadioPeer::arrive(s, dev.settings);
            std::vector<std::uint8_t> bytes = prefix;
            bytes.insert(bytes.end(), s.bytes.begin(), s.bytes.end());
            long long at = std::max(now_, lastAt_);
            for (std::uint8_t b : bytes) {
                line_.push_back({at, b, errors});
                at += gapMs;
            }
            lastAt_ = at;
        }
        std::vector<std::uint8_t> due;
        while (!line_.empty() && line_.front().at <= now_) {
            due.push_back(line_.front().byte);
            dev.pendingErrors |= line_.front().errors;
            line_.pop_front();
        }
        dev.deliver(due);
    }

    RadioModel model;
    std::vector<std::uint8_t> prefix;  // before every reply
    int gapMs = 0;                     // between the bytes of a reply

private:
    struct Byte {
        long long at;
        std::uint8_t byte;
        LineErrors errors;
    };
    std::deque<Byte> line_;
    long long now_ = 0;
    long long lastAt_ = 0;
};

// The in-process line: a fake device with the radio at its far end.
struct FakeLine {
    FakeLine() { dev.peer = &radio; }
    FakeLine(const FakeLine&) = delete;
    FakeLine& operator=(const FakeLine&) = delete;

    static constexpr const char* kDevice = "/dev/fake0";
    FakeBus bus;
    FakeDevice& dev = bus.add(kDevice);
    LineRadio radio;
};

// A station on the in-process line; each tick lets 10 ms pass on the line first.
class FakeStation : public FakeLine, public StationOn<FakeSerialPort> {
public:
    FakeStation() : StationOn<FakeSerialPort>(kDevice, bus) {}
    void tick() {
        dev.advance(10);
        StationOn<FakeSerialPort>::tick();
    }
};

// A symbolic link that names COM1's device, pointed at one pty after another.
class DeviceName {
public:
    DeviceName() {
        char tmpl[] = "/tmp/srdo-faults-XXXXXX";
        dir_ = mkdtemp(tmpl) ? tmpl : "";
        path_ = dir_ + "/com1";
    }
    ~DeviceName() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }
    void pointAt(const std::string& target) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        std::filesystem::create_symlink(target, path_, ec);
    }

private:
    std::string dir_;
    std::string path_;
};

// The name of a case table's row in the test's name (ctest shows it): the row number, then
// the case's own name with every character but letters and digits made '_'.
inline std::string caseName(std::size_t row, const std::string& name) {
    std::string out = (row < 10 ? "0" : "") + std::to_string(row) + "_";
    for (char ch : name) {
        const bool plain =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (plain)
            out += ch;
        else if (out.back() != '_')
            out += '_';
    }
    while (out.back() == '_') out.pop_back();
    return out;
}

// The test name generator of a case table whose rows have a `name`.
struct ByCaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return caseName(info.index, info.param.name);
    }
};

// Case rows print as their names in gtest's messages.
template <class Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace srdo::faults

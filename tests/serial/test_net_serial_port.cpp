/*
 * Runs NetSerialPort against a ser2net process that holds a pty, so each byte or setting that
 * leaves the port can be looked up at the device end. The port moves on when the test pumps it:
 * until() pumps, looks at a condition and waits briefly, and most tests are an open, a wait for a
 * state, then a comparison with the pty. Failures before a server answers use a fake resolver or
 * unused ports, and a small server inside the test stands for one that ignores Telnet options. The
 * last test goes through SystemPort, which chooses between termios and the network by the name it
 * is given.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "serial/NetSerialPort.h"
#include "serial/SystemPort.h"
#include "serial/Telnet.h"
#include "tests/support/Pty.h"
#include "tests/support/Ser2net.h"

namespace srdo {
namespace {

using testsupport::Pty;
using testsupport::Ser2net;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Moves the port on until pred holds; false after ten seconds (slack for a busy machine:
// the server is another process). Waits on the port's socket between looks.
bool until(NetSerialPort& port, const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        // Pumping comes before the look, so pred sees the state this round produced. pred runs
        // once a round and may have side effects: several callers read bytes inside it.
        port.pump();
        if (pred()) return true;
        // With no socket yet the count is 0 and poll just sleeps. The 5 ms limit matters even with
        // a socket, because some conditions watch the pty or another server, which this poll would
        // not wake for.
        pollfd p{port.descriptor(), POLLIN, 0};
        ::poll(&p, port.descriptor() >= 0 ? 1 : 0, 5);
    }
    return false;
}

Bytes everyByteValue() {
    Bytes b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i));
    // The 256 single values hold 0xFF, Telnet's escape byte, just once. This tail adds runs of it,
    // so an escape doubled or undone wrongly among neighbours changes the result; the whole is 263
    // bytes.
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFA, 0xF0});
    return b;
}

// Returns what arrived, which can be fewer than n bytes after a timeout or a lost port, or more
// than n if the last read brought extra. The result of until() is dropped on purpose: the caller's
// comparison shows either case.
Bytes readAll(NetSerialPort& port, std::size_t n) {
    Bytes got;
    until(port, [&] {
        std::uint8_t buf[512];
        const std::size_t k = port.read(buf, sizeof buf);
        got.insert(got.end(), buf, buf + k);
        return got.size() >= n || port.lost();
    });
    return got;
}

// Gives a speed code, to be compared with B2400 and its like, not with the number 2400.
speed_t baudOf(const termios& t) {
    return cfgetospeed(&t);
}

// Member order matters: the server is built from the pty's path, and destruction runs in reverse,
// so the port goes first, then the server, then the pty.
class NetPort : public ::testing::Test {
protected:
    Pty pty;
    Ser2net server{{pty.path()}};
    NetSerialPort port;

    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(server.ok()) << server.log();
    }
    // open() only starts the connection, so its result covers immediate refusals; Ready comes
    // later through pumping. A fatal assertion here ends this helper but not the test that called
    // it.
    void openReady(const std::string& address) {
        ASSERT_FALSE(port.open(address).failed());
        ASSERT_TRUE(until(port, [&] { return port.state() == NetSerialPort::State::Ready; }))
            << "state " << int(port.state()) << " failure " << int(port.failure()) << " "
            << port.lastError().osText << "\n"
            << server.log();
    }
};

TEST_F(NetPort, Rfc2217SetsTheLineThroughTheServerAndEveryByteValuePassesBothWays) {
    openReady(server.rfc2217());
    EXPECT_TRUE(port.lineControl());
    EXPECT_GT(port.roundTrip().count(), 0);

    // Each setting reaches the device the server holds, in the order asked. A pty shows
    // the rate and the odd bit only, and the server leaves the odd bit when it turns
    // parity off: the table goes odd, even, none, as a probe does.
    struct Line {
        std::uint32_t baud;
        Parity parity;
        speed_t speed;
    };
    for (const Line& l : {Line{2400, Parity::Odd, B2400}, Line{9600, Parity::Even, B9600},
                          Line{19200, Parity::None, B19200}}) {
        ASSERT_TRUE(
            port.setSettings({.baud = l.baud, .parity = l.parity, .dataBits = 8, .stopBits = 1}));
        // setSettings() returning true means the request was taken, not that the device has it,
        // hence the wait on the pty.
        EXPECT_TRUE(until(port, [&] {
            const termios t = pty.slaveTermios();
            // Even and none both show a clear odd bit, so between those two steps only the rate,
            // 9600 then 19200, tells them apart.
            return baudOf(t) == l.speed && ((t.c_cflag & PARODD) != 0) == (l.parity == Parity::Odd);
        })) << l.baud;
    }

    const Bytes all = everyByteValue();
    ASSERT_TRUE(port.write(all.data(), all.size()));
    // Pumps until the queue is empty, since the pty.read() below does not move the port.
    until(port, [&] { return port.sendQueued() == 0; });
    EXPECT_EQ(pty.read(all.size(), 3000), all);

    ASSERT_TRUE(pty.write(all));
    EXPECT_EQ(readAll(port, all.size()), all);
}

TEST_F(NetPort, DataWrittenWhileConnectingGoesOutAfterTheLineIsSet) {
    // The first request of a probe is written at once after the open: it must reach the
    // device after the server has set the line, not before, and unchanged.
    const Bytes request{0x55, 0xAA, 0x03, 0x27, 0x00, 0x00, 0x2A};
    // Nothing pumps the port between this open and the wait below, so both the settings and the
    // write are given to a port that has not finished connecting.
    ASSERT_FALSE(port.open(server.rfc2217()).failed());
    ASSERT_TRUE(
        port.setSettings({.baud = 4800, .parity = Parity::None, .dataBits = 8, .stopBits = 1}));
    ASSERT_TRUE(port.write(request.data(), request.size()));
    const Bytes got = [&] {
        Bytes g;
        until(port, [&] {
            // The server may pass the request on in pieces, so they are collected until all seven
            // bytes are there.
            const Bytes more = pty.readWaiting();
            g.insert(g.end(), more.begin(), more.end());
            return g.size() >= request.size();
        });
        return g;
    }();
    EXPECT_EQ(got, request);
    // Looked at once, without waiting: the rate has to be in place by the time the request has
    // arrived.
    EXPECT_EQ(baudOf(pty.slaveTermios()), speed_t{B4800});
}

TEST_F(NetPort, PurgeEmptiesWhatWasReceived) {
    openReady(server.rfc2217());
    ASSERT_TRUE(pty.write({1, 2, 3, 4}));
    // The purge must find all four bytes already in the port's queue; bytes still on their way
    // could turn up after it and spoil the zero below.
    ASSERT_TRUE(until(port, [&] { return port.poll().inQueue == 4; }));
    ASSERT_TRUE(port.purge(PurgeFlags::RxClear | PurgeFlags::RxAbort));
    EXPECT_EQ(port.poll().inQueue, 0u);
    // A request after the purge reaches the device after the server purged; the reply
    // to it is read as usual.
    const std::uint8_t request = 0x27;
    ASSERT_TRUE(port.write(&request, 1));
    // readWaiting() takes the bytes away, so comparing one look with the whole request works only
    // because the request is a single byte.
    ASSERT_TRUE(until(port, [&] { return pty.readWaiting() == Bytes{request}; }));
    ASSERT_TRUE(pty.write({9}));
    EXPECT_EQ(readAll(port, 1), Bytes{9});
}

TEST_F(NetPort, RawTcpPassesBytesUnescapedAndRefusesAnotherLine) {
    openReady(server.raw());
    EXPECT_FALSE(port.lineControl());
    ASSERT_TRUE(
        port.setSettings({.baud = 9600, .parity = Parity::None, .dataBits = 8, .stopBits = 1}));
    // Without line control the port cannot change the rate at the server, so 2400 is refused where
    // 9600 was accepted. The failure says why; the error kind is the general Refused.
    EXPECT_FALSE(
        port.setSettings({.baud = 2400, .parity = Parity::None, .dataBits = 8, .stopBits = 1}));
    EXPECT_EQ(port.failure(), NetFailure::LineFixed);
    EXPECT_EQ(port.lastError().kind, PortErrorKind::Refused);
    EXPECT_FALSE(port.lost()) << "a refused setting keeps the port";

    const Bytes all = everyByteValue();
    ASSERT_TRUE(port.write(all.data(), all.size()));
    // No pump stands between the write and this read, so write() itself has to get the raw bytes
    // on their way.
    EXPECT_EQ(pty.read(all.size(), 3000), all);
    ASSERT_TRUE(pty.write(all));
    EXPECT_EQ(readAll(port, all.size()), all);
}

TEST_F(NetPort, AServerThatStopsLosesThePortAndANewOpenWorksWhenItIsBack) {
    openReady(server.rfc2217());
    server.stop();
    ASSERT_TRUE(until(port, [&] { return port.lost(); }));
    EXPECT_EQ(port.failure(), NetFailure::ClosedByServer);
    // Once lost, the port must turn a write down rather than queue it for a connection that will
    // not return.
    EXPECT_FALSE(port.write(reinterpret_cast<const std::uint8_t*>("x"), 1));
    port.close();
    ASSERT_TRUE(server.start()) << server.log();
    // The same object is opened again, so nothing of the lost connection may linger in its state.
    openReady(server.rfc2217());
}

TEST(NetPortKick, AnotherClientTakingThePortClosesOurs) {
    Pty pty;
    Ser2net server({pty.path()}, "9600n81", /*kickOldUser=*/true);
    ASSERT_TRUE(server.ok()) << server.log();
    NetSerialPort first;
    NetSerialPort second;
    ASSERT_FALSE(first.open(server.rfc2217()).failed());
    // The first client must be Ready before the second opens, or it would not be settled which of
    // them takes the port from the other.
    ASSERT_TRUE(until(first, [&] { return first.state() == NetSerialPort::State::Ready; }));
    ASSERT_FALSE(second.open(server.rfc2217()).failed());
    ASSERT_TRUE(until(second, [&] { return second.state() == NetSerialPort::State::Ready; }));
    // The first port was not pumped while the second connected, so it learns of the close only
    // here.
    ASSERT_TRUE(until(first, [&] { return first.lost(); }));
    EXPECT_EQ(first.failure(), NetFailure::ClosedByServer);
    EXPECT_EQ(first.lastError().kind, PortErrorKind::Lost);
}

// Failures that come before any server answers, each named.
TEST(NetPortFailures, EachCauseIsNamed) {
    // An empty address list with an error text is how a resolver reports failure. Using a fake
    // keeps the case independent of the machine's name service.
    const auto notFound = [](const std::string&, std::uint16_t) {
        return NetSerialPort::Found{{}, "Name or service not known"};
    };
    struct Case {
        const char* name;
        std::string address;
        NetSerialPort::Resolver resolver;
        NetFailure want;
    };
    const Case cases[] = {
        {"refused", "rfc2217://127.0.0.1:" + std::to_string(testsupport::unusedPort()),
         NetSerialPort::systemResolver(), NetFailure::Refused},
        {"refused_ipv6_raw", "tcp://[::1]:" + std::to_string(testsupport::unusedPort()),
         NetSerialPort::systemResolver(), NetFailure::Refused},
        {"host_not_found", "rfc2217://no-such-radio-gateway.invalid:2000", notFound,
         NetFailure::HostNotFound},
    };
    for (const Case& c : cases) {
        NetSerialPort port(c.resolver);
        // For these causes open() itself succeeds; the failure shows up in a later pump as a lost
        // port.
        ASSERT_FALSE(port.open(c.address).failed()) << c.name;
        EXPECT_TRUE(until(port, [&] { return port.lost(); })) << c.name;
        EXPECT_EQ(port.failure(), c.want) << c.name;
        EXPECT_FALSE(port.lastError().osText.empty()) << c.name;
        Bytes none(4);
        EXPECT_EQ(port.read(none.data(), none.size()), 0u) << c.name;
    }
    NetSerialPort bad;
    // The port part is not a number, so the address is rejected inside open() and, unlike the
    // cases above, the port never counts as open.
    EXPECT_TRUE(bad.open("rfc2217://radio:http").failed());
    EXPECT_EQ(bad.failure(), NetFailure::BadAddress);
    EXPECT_FALSE(bad.isOpen());
}

// A server of our own that accepts and never answers a Telnet option.
class SilentServer {
public:
    // The port number is left 0 so the system picks a free one, which getsockname reads back.
    // Listening is enough for a client to connect; the accept waits until received().
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (conn_ >= 0) ::close(conn_);
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    // Everything the client sent so far.
    Bytes received() {
        // The listening socket is blocking, as SOCK_NONBLOCK here applies only to the accepted
        // one. Call received() after a client has connected, or it waits for one.
        if (conn_ < 0) conn_ = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        std::uint8_t buf[1024];
        // Stops when nothing is waiting or the client has closed. got_ keeps growing over calls,
        // so the result is the whole stream from its start.
        for (ssize_t n; conn_ >= 0 && (n = ::recv(conn_, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
            got_.insert(got_.end(), buf, buf + n);
        return got_;
    }

private:
    int fd_ = -1;
    int conn_ = -1;
    std::uint16_t port_ = 0;
    Bytes got_;
};

TEST(NetPortSilentServer, OptionsNotAnsweredDoNotHoldThePort) {
    SilentServer server;
    // The port reads this variable as its clock, so its wait for an answer cannot run out until
    // the test moves it; until() keeps to the real clock.
    auto now = std::chrono::steady_clock::now();
    NetSerialPort port(NetSerialPort::systemResolver(), [&now] { return now; });
    ASSERT_FALSE(port.open("rfc2217://127.0.0.1:" + std::to_string(server.port())).failed());
    ASSERT_TRUE(until(port, [&] { return port.state() == NetSerialPort::State::Negotiating; }));
    const Bytes data{0x55, 0xFF, 0x01};
    ASSERT_TRUE(port.write(data.data(), data.size()));
    port.pump();
    EXPECT_EQ(port.state(), NetSerialPort::State::Negotiating);

    now += NetSerialPort::kAnswerTime;  // the wait for an answer ends
    port.pump();
    EXPECT_EQ(port.state(), NetSerialPort::State::Ready);
    EXPECT_FALSE(port.lineControl());
    // The options asked for, then the data, escaped, and no line command.
    Bytes options{telnet::IAC, telnet::WILL, 0,  telnet::IAC, telnet::WILL, 3,
                  telnet::IAC, telnet::WILL, 44, telnet::IAC, telnet::DO,   0,
                  telnet::IAC, telnet::DO,   3};
    Bytes want = options;
    // 0xFF is doubled even though no option was agreed: 55 FF 01 goes out as 55 FF FF 01, making
    // 19 bytes with the 15 of the options.
    want.insert(want.end(), {0x55, 0xFF, 0xFF, 0x01});
    Bytes got;
    until(port, [&] { return (got = server.received()).size() >= want.size(); });
    EXPECT_EQ(got, want);
}

// The system's port opens a device path through termios and an address through the
// server, and every call then goes to the one that is open.
TEST_F(NetPort, TheSystemPortPicksByTheNameGiven) {
    SystemPort sys;
    ASSERT_FALSE(sys.open(pty.path()).failed());
    EXPECT_FALSE(sys.network());
    EXPECT_GE(sys.descriptor(), 0);
    sys.close();

    ASSERT_FALSE(sys.open(server.rfc2217()).failed());
    EXPECT_TRUE(sys.network());
    const std::uint8_t b[] = {0x55, 0xFF};
    // Written without waiting for Ready, so the bytes must be held through the negotiation.
    ASSERT_TRUE(sys.write(b, sizeof b));
    Bytes got;
    // until() takes a NetSerialPort, so its loop is repeated here with sys.poll() moving the
    // connection on.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (got.size() < 2 && std::chrono::steady_clock::now() < end) {
        sys.poll();
        const Bytes more = pty.readWaiting();
        got.insert(got.end(), more.begin(), more.end());
        pollfd p{sys.descriptor(), POLLIN, 0};
        ::poll(&p, 1, 5);
    }
    EXPECT_EQ(got, (Bytes{0x55, 0xFF}));
    EXPECT_EQ(sys.net().state(), NetSerialPort::State::Ready);
    sys.close();
    EXPECT_FALSE(sys.isOpen());
    // A malformed address is refused at once, as an absent device is.
    EXPECT_EQ(sys.open("tcp://radio").kind, PortErrorKind::Absent);
    EXPECT_FALSE(sys.isOpen());
}

}  // namespace
}  // namespace srdo

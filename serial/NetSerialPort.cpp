/*
 * Runs a serial port over a TCP connection, either raw or through Telnet's COM-PORT-OPTION. open()
 * only starts a look-up on another thread; from there pump(), called by the port's other
 * operations, moves the state from Resolving through Connecting and, for Telnet, Negotiating to
 * Ready. Received data collects in in_, outgoing bytes in out_, and data written before Ready in
 * held_. Progress is made only inside these calls, so a caller has to keep polling. A failure
 * closes the socket and leaves the state at Failed; close() first tries to deliver what was
 * written.
 */
#include "serial/NetSerialPort.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

#include "core/Texts.h"

namespace srdo {

using namespace telnet;

// A look-up under way on its own thread. The port may be closed (or gone) before it
// ends: the thread keeps the state alive and its result is then dropped.
struct NetSerialPort::Lookup {
    // Guards done and found, which the look-up thread writes and pump() reads.
    std::mutex m;
    bool done = false;
    Found found;
};

Msg netFailureMessage(NetFailure failure) {
    switch (failure) {
        case NetFailure::Refused:
            return Msg::NetRefused;
        case NetFailure::HostNotFound:
            return Msg::NetHostNotFound;
        case NetFailure::ClosedByServer:
            return Msg::NetClosed;
        case NetFailure::LineFixed:
            return Msg::NetLineFixed;
        // These have no message of their own and share the general one below.
        case NetFailure::None:
        case NetFailure::BadAddress:
        case NetFailure::Unreachable:
            break;
    }
    return Msg::NetUnreachable;
}

bool netFailureHasDetail(NetFailure failure) {
    return failure != NetFailure::Refused && failure != NetFailure::ClosedByServer;
}

NetSerialPort::Resolver NetSerialPort::systemResolver() {
    return [](const std::string& host, std::uint16_t port) {
        Found f;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // The port is passed as a number, so no service name is looked up, and only address
        // families configured on this machine are returned.
        hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
        addrinfo* res = nullptr;
        const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res);
        if (rc != 0) {
            f.error = ::gai_strerror(rc);
            return f;
        }
        for (addrinfo* p = res; p; p = p->ai_next) {
            // The raw sockaddr bytes are copied because the list is freed below; each vector's
            // size later serves as the address length for connect.
            const auto* b = reinterpret_cast<const std::uint8_t*>(p->ai_addr);
            f.addresses.emplace_back(b, b + p->ai_addrlen);
        }
        ::freeaddrinfo(res);
        return f;
    };
}

NetSerialPort::NetSerialPort(Resolver resolver, Now now)
    : resolver_(std::move(resolver)), now_(std::move(now)) {}

NetSerialPort::~NetSerialPort() {
    close();
}

PortError NetSerialPort::open(const std::string& text) {
    if (isOpen()) return error_ = portError(PortErrorKind::Other);
    error_ = {};
    failure_ = NetFailure::None;
    const auto parsed = parseNetAddress(text);
    if (std::holds_alternative<AddressProblem>(parsed)) {
        failure_ = NetFailure::BadAddress;
        return error_ = portError(PortErrorKind::Absent, EINVAL);
    }
    address_ = std::get<NetAddress>(parsed);
    // close() leaves buffers, Telnet state and line flags as they were, so they are reset here
    // before a new connection uses them.
    decoder_ = {};
    options_ = {};
    in_.clear();
    inRead_ = 0;
    out_.clear();
    held_.clear();
    lineErrors_ = LineErrors::None;
    lineDirty_ = false;
    lineSet_ = false;
    lineSent_ = false;
    lineAsked_.reset();
    roundTrip_ = {};
    carried_ = false;
    candidates_.clear();
    nextCandidate_ = 0;
    connectStart_ = now_();
    state_ = State::Resolving;
    lookup_ = std::make_shared<Lookup>();
    // The thread captures copies and the shared Lookup, not this, so it may outlast the port
    // object.
    std::thread([lookup = lookup_, resolver = resolver_, host = address_->host,
                 port = address_->port] {
        Found f = resolver(host, port);
        // The lock is taken after the resolver has returned; otherwise pump() would block for the
        // whole look-up.
        const std::lock_guard lock(lookup->m);
        lookup->found = std::move(f);
        lookup->done = true;
    }).detach();
    // Success here means only that the attempt has begun; later failures show in netStatus() and
    // the stored error.
    pump();
    return {};
}

std::optional<NetStatus> NetSerialPort::netStatus() const {
    NetStatus st;
    if (address_) st.address = address_->text();
    st.connecting =
        state_ == State::Resolving || state_ == State::Connecting || state_ == State::Negotiating;
    st.carried = carried_;
    st.failure = failure_;
    st.roundTrip = roundTrip_;
    // With rfc2217 the line counts as fixed only once Ready, because until then the server may
    // still agree to the option.
    st.lineFixed = (address_ && address_->kind == NetAddress::Kind::Tcp) ||
                   (state_ == State::Ready && !options_.comPortAgreed());
    return st;
}

// Closing the socket here lets callers test fd_ to see that the connection has gone. Only
// ClosedByServer is reported as Lost; a given text replaces the system's wording.
void NetSerialPort::fail(NetFailure why, int err, std::string text) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    failure_ = why;
    error_ = portError(
        why == NetFailure::ClosedByServer ? PortErrorKind::Lost : PortErrorKind::Other, err);
    if (!text.empty()) error_.osText = std::move(text);
    state_ = State::Failed;
}

// Tries the addresses in order, starting from nextCandidate_. The index moves on before each
// attempt, so finishConnect() can call this again after a failure and get the next address.
void NetSerialPort::startConnect() {
    while (nextCandidate_ < candidates_.size()) {
        const auto& a = candidates_[nextCandidate_++];
        const auto* sa = reinterpret_cast<const sockaddr*>(a.data());
        fd_ = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) continue;
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The socket is non-blocking, so EINPROGRESS is the usual result. An immediate success
        // takes the same path, since the poll in pump() then finds the socket writable.
        if (::connect(fd_, sa, static_cast<socklen_t>(a.size())) == 0 || errno == EINPROGRESS) {
            state_ = State::Connecting;
            return;
        }
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        // Only the last address's error is reported: if the first refuses and the second is
        // unreachable, the result is Unreachable.
        if (nextCandidate_ == candidates_.size())
            fail(err == ECONNREFUSED ? NetFailure::Refused : NetFailure::Unreachable, err);
    }
    // Covers a list whose last address did not even get a socket; a failure already recorded in
    // the loop must not be overwritten.
    if (state_ != State::Failed) fail(NetFailure::Unreachable, ENETUNREACH);
}

void NetSerialPort::finishConnect() {
    // Being writable only says that the attempt has ended; SO_ERROR tells whether it succeeded.
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
        ::close(fd_);
        fd_ = -1;
        // connectStart_ is not restarted, so the look-up and all addresses share one kConnectTime.
        if (nextCandidate_ < candidates_.size()) {
            startConnect();
            return;
        }
        fail(err == ECONNREFUSED ? NetFailure::Refused : NetFailure::Unreachable, err);
        return;
    }
    // Counted from open(), look-up included; with rfc2217 the answer to a line command later
    // replaces it.
    roundTrip_ = std::chrono::duration_cast<std::chrono::microseconds>(now_() - connectStart_);
    // Taken from the real clock, because drainBeforeClose() compares it with that clock and not
    // with now_.
    connectedAt_ = std::chrono::steady_clock::now();
    if (address_->kind == NetAddress::Kind::Tcp) {
        state_ = State::Ready;
        carried_ = true;
        return;
    }
    state_ = State::Negotiating;
    negotiateStart_ = now_();
    sendControl(options_.start());
}

bool NetSerialPort::negotiated() const {
    // Done when the server has said whether it takes COM-PORT-OPTION and, when it does,
    // has answered the first line command: the server answers only once the device is
    // open, and data sent before that may be dropped. A server that does not answer in
    // time is not waited for any longer.
    const bool answered =
        options_.comPortSettled() && (!options_.comPortAgreed() || (lineSent_ && !lineAsked_));
    // After kAnswerTime the port becomes Ready even without an answer, and the held data is sent.
    return answered || now_() - negotiateStart_ >= kAnswerTime;
}

void NetSerialPort::sendLine() {
    sendControl(lineCommands(line_));
    // Starts the timing that take() ends when the baud rate answer arrives; until then
    // negotiated() sees the question as open.
    lineAsked_ = now_();
    lineDirty_ = false;
}

// Only queues the bytes, unescaped, since they are complete Telnet commands; flush() sends them.
void NetSerialPort::sendControl(const std::vector<std::uint8_t>& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

// Advances the connection as far as it can go without waiting for the network. The states are
// tested one after another rather than as alternatives, so one call can pass through several of
// them.
void NetSerialPort::pump() {
    if (state_ == State::Resolving) {
        std::optional<Found> found;
        {
            const std::lock_guard lock(lookup_->m);
            // The result is moved out under the lock and used after it, so the lock is held only
            // briefly.
            if (lookup_->done) found = std::move(lookup_->found);
        }
        if (!found) {
            if (now_() - connectStart_ >= kConnectTime) fail(NetFailure::Unreachable, ETIMEDOUT);
            return;
        }
        lookup_.reset();
        if (found->addresses.empty()) {
            fail(NetFailure::HostNotFound, 0, found->error);
            return;
        }
        candidates_ = std::move(found->addresses);
        startConnect();
    }
    if (state_ == State::Connecting) {
        // A zero time-out only asks. A refused connection also makes poll return above 0, so
        // finishConnect() handles success and error alike.
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 0) > 0) {
            finishConnect();
        } else if (now_() - connectStart_ >= kConnectTime) {
            fail(NetFailure::Unreachable, ETIMEDOUT);
            return;
        }
    }
    // Reading comes first so that the decisions below already count the server's latest answers.
    if (state_ == State::Negotiating || state_ == State::Ready) readSocket();
    // The first line command carries whatever line_ holds at this moment, including a setting
    // asked for while connecting.
    if (state_ == State::Negotiating && options_.comPortAgreed() && !lineSent_) {
        sendLine();
        lineSent_ = true;
    }
    if (state_ == State::Negotiating && negotiated()) {
        state_ = State::Ready;
        carried_ = true;
    }
    if (state_ == State::Ready) {
        // Sends a setting changed during negotiation. Without the option there is nothing to send
        // it with, and the mark is simply dropped.
        if (lineDirty_ && options_.comPortAgreed()) sendLine();
        lineDirty_ = false;
        // Queued after the line command, so the server gets the setting before the data. The bytes
        // were already escaped by write() where needed.
        if (!held_.empty()) {
            out_.insert(out_.end(), held_.begin(), held_.end());
            held_.clear();
        }
    }
    // Nothing is put in out_ before the connection stands, so a socket still connecting has
    // nothing to send.
    if (fd_ >= 0) flush();
}

void NetSerialPort::readSocket() {
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            // Acknowledged at once: a server that waits for our acknowledgement before its
            // next small packet (Nagle's rule) would otherwise hold each reply back.
            const int one = 1;
            ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
            // Bytes already handed out by read() are dropped once none are left unread, so the
            // buffer does not keep growing.
            if (inRead_ > 0 && inRead_ == in_.size()) {
                in_.clear();
                inRead_ = 0;
            }
            if (address_->kind == NetAddress::Kind::Tcp) {
                in_.insert(in_.end(), buf, buf + n);
                continue;
            }
            std::vector<Event> events;
            // Payload goes to in_ and Telnet commands to events; replies to those are only queued
            // and leave with the next flush().
            decoder_.feed(std::span(buf, static_cast<std::size_t>(n)), in_, events);
            for (const Event& e : events) take(e);
            continue;
        }
        // Zero bytes mean that the server ended its side of the stream. in_ is not cleared, and
        // read() does not test lost().
        if (n == 0) {
            fail(NetFailure::ClosedByServer, ECONNRESET, "closed by the server");
            return;
        }
        if (errno == EINTR) continue;
        // EAGAIN just means that nothing more has arrived; other errors count as a lost
        // connection.
        if (errno != EAGAIN && errno != EWOULDBLOCK) fail(NetFailure::ClosedByServer, errno);
        return;
    }
}

void NetSerialPort::take(const Event& e) {
    if (e.verb == SB) {
        const auto reply = comPortReply(e);
        if (!reply) return;
        // Set for every baud rate answer, because drainBeforeClose() waits for one that has no
        // lineAsked_ time.
        if (reply->command == ComPort::SetBaudRate) rateAnswered_ = true;
        if (reply->command == ComPort::SetBaudRate && lineAsked_) {
            roundTrip_ =
                std::chrono::duration_cast<std::chrono::microseconds>(now_() - *lineAsked_);
            lineAsked_.reset();
        } else if (reply->command == ComPort::NotifyLineState && !reply->value.empty()) {
            // Errors add up over several notifications until poll() hands them out.
            lineErrors_ |= lineErrorsOf(reply->value.front());
        }
        return;
    }
    // What is not a subnegotiation is option bargaining, and options_ supplies the reply.
    sendControl(options_.take(e));
}

void NetSerialPort::flush() {
    while (!out_.empty()) {
        const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            // A partial send leaves the remainder at the front of out_ for the next call.
            out_.erase(out_.begin(), out_.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            fail(NetFailure::ClosedByServer, errno);
        return;
    }
}

bool NetSerialPort::getSettings(LineSettings& out) {
    if (!isOpen() || lost()) return false;
    // Gives the last accepted setting; the server is not asked.
    out = line_;
    return true;
}

bool NetSerialPort::setSettings(const LineSettings& s) {
    if (!isOpen() || lost()) return false;
    pump();
    if (address_->kind == NetAddress::Kind::Tcp ||
        (state_ == State::Ready && !options_.comPortAgreed())) {
        // The server fixes the line: the first setting stands for the server's.
        if (!lineSet_ || (s.baud == line_.baud && s.parity == line_.parity)) {
            // Only baud and parity are compared: after a first 9600 without parity, 19200 is
            // refused, while a change in other fields alone is stored and accepted.
            line_ = s;
            lineSet_ = true;
            return true;
        }
        // Only the request fails; state_ is untouched and the connection goes on.
        failure_ = NetFailure::LineFixed;
        error_ = portError(PortErrorKind::Refused, ENOTSUP);
        return false;
    }
    // The same setting again is not sent again: every line command makes the server
    // program the device anew.
    if (s == line_ && (lineSent_ || state_ != State::Ready)) return true;
    // During negotiation the setting may just wait here, so of several asked for before the first
    // line command the last one is sent.
    line_ = s;
    lineDirty_ = true;
    pump();
    return true;
}

bool NetSerialPort::purge(PurgeFlags flags) {
    if (!isOpen() || lost()) return false;
    // Fetches what has already reached the socket, so that the clearing below removes it too.
    pump();
    const bool rx = any(flags & (PurgeFlags::RxClear | PurgeFlags::RxAbort));
    const bool tx = any(flags & (PurgeFlags::TxClear | PurgeFlags::TxAbort));
    if (rx) {
        in_.clear();
        inRead_ = 0;
    }
    // Only the server's receive buffer is purged: what it received from the device before
    // now is old. Its transmit buffer holds our earlier bytes, and a server may apply a
    // purge of it after the bytes we send next (ser2net flushes the device's output
    // queue), so a request right after a purge would be lost: that purge is not sent.
    (void)tx;
    if (rx && options_.comPortAgreed()) {
        const std::uint8_t which[] = {kPurgeReceive};
        sendControl(comPortCommand(ComPort::PurgeData, which));
        flush();
    }
    return true;
}

CommStatus NetSerialPort::poll() {
    CommStatus st;
    if (!isOpen()) return st;
    pump();
    // Handed out once: the stored errors are reset, and the next poll reports only new ones.
    st.errors = std::exchange(lineErrors_, LineErrors::None);
    st.inQueue = static_cast<std::uint32_t>(in_.size() - inRead_);
    // Read after pump(), so a connection lost in this very call is already reported.
    st.lost = lost();
    return st;
}

std::size_t NetSerialPort::read(std::uint8_t* buf, std::size_t n) {
    if (!isOpen()) return 0;
    pump();
    // Only the unread part counts: with 10 bytes in in_ and inRead_ at 4, at most 6 are given.
    n = std::min(n, in_.size() - inRead_);
    if (n == 0) return 0;
    std::memcpy(buf, in_.data() + inRead_, n);
    inRead_ += n;
    if (inRead_ == in_.size()) {
        in_.clear();
        inRead_ = 0;
    }
    return n;
}

bool NetSerialPort::write(const std::uint8_t* data, std::size_t n, std::size_t* taken) {
    if (taken) *taken = 0;
    if (!isOpen() || lost()) return false;
    const std::span<const std::uint8_t> bytes(data, n);
    if (state_ == State::Ready) {
        if (address_->kind == NetAddress::Kind::Tcp)
            out_.insert(out_.end(), bytes.begin(), bytes.end());
        else
            appendEscaped(bytes, out_);
    } else if (address_->kind == NetAddress::Kind::Tcp) {
        held_.insert(held_.end(), bytes.begin(), bytes.end());
    } else {
        // Escaped on entry, so pump() can later append held_ to out_ unchanged.
        appendEscaped(bytes, held_);
    }
    // Tells close() that there may be data to deliver first.
    unsent_ = true;
    pump();
    if (lost()) return false;
    // All n bytes count as taken once queued, even if the socket has not accepted them yet;
    // escaping does not change the count.
    if (taken) *taken = n;
    return true;
}

void NetSerialPort::drainBeforeClose() {
    // A real clock: the wait is the program's own, whatever clock the port is given.
    const auto end = std::chrono::steady_clock::now() + kAnswerTime;
    // All steps share the single deadline end. The result is false only when that has passed; a
    // poll that brought nothing returns true, and the loop tests its condition again.
    const auto waitFor = [&](short events) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, events, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
        return true;
    };
    if (!held_.empty()) {
        // No later pump() will move the held bytes, so they are queued even if negotiation is
        // unfinished.
        out_.insert(out_.end(), held_.begin(), held_.end());
        held_.clear();
    }
    while (fd_ >= 0 && !out_.empty() && waitFor(POLLOUT)) flush();
    // Without a connection, or with bytes still unsent at the deadline, there is nothing to
    // confirm.
    if (fd_ < 0 || !out_.empty()) return;
    if (options_.comPortAgreed()) {
        // The server answers a question about the rate only after it has taken every byte
        // sent before it.
        const std::uint8_t ask[] = {0, 0, 0, 0};
        // In RFC 2217 a rate of 0 asks for the current rate and changes nothing.
        sendControl(comPortCommand(ComPort::SetBaudRate, ask));
        flush();
        rateAnswered_ = false;
        while (fd_ >= 0 && !rateAnswered_ && waitFor(POLLIN)) readSocket();
    } else {
        // Raw TCP cannot ask: the server has the bytes once its side acknowledged them,
        // and a server that opens its device on our connection (ser2net) needs a moment
        // before it writes them; a close before that loses them. Then our end of the
        // stream, and the server's.
        int unacked = 0;
        // SIOCOUTQ gives the number of bytes not yet acknowledged; it is checked every
        // millisecond.
        while (::ioctl(fd_, SIOCOUTQ, &unacked) == 0 && unacked > 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Counted from the connection, not from the last write, so a connection older than
        // kRawSettle does not sleep here.
        const auto settled = connectedAt_ + kRawSettle;
        if (std::chrono::steady_clock::now() < settled)
            std::this_thread::sleep_until(std::min(settled, end));
        ::shutdown(fd_, SHUT_WR);
        while (fd_ >= 0 && state_ != State::Failed && waitFor(POLLIN)) readSocket();
    }
}

void NetSerialPort::close() {
    // May block for about kAnswerTime, but only if something was written since the port was
    // opened.
    if (fd_ >= 0 && unsent_) drainBeforeClose();
    unsent_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // A look-up still running now holds the last reference, and its result goes with it.
    lookup_.reset();
    // failure_ and the stored error are kept until the next open() resets them.
    state_ = State::Closed;
}

}  // namespace srdo

/*
 * Runs ser2net on loopback ports and offers each device twice, with RFC 2217 and raw. The
 * constructor picks the ports, writes the configuration into a temporary directory and calls
 * start, which launches the program and polls the kernel's table until every port listens. Ports
 * and configuration outlast stop, so another start brings the server back at the same addresses.
 */
#include "tests/support/Ser2net.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace srdo::testsupport {

namespace {

// A free port: the system picks one for a socket that is then closed.
std::uint16_t pickPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    // sin_port stays 0, which asks the system to choose; getsockname then tells the choice. A
    // failure gives port 0.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    std::uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// Something listens on 127.0.0.1:port (read from the kernel's table, not by connecting:
// a connection would make ser2net open the device and hold it a moment).
bool listening(std::uint16_t port) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char want[16];
    std::snprintf(want, sizeof want, "0100007F:%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, state;
        in >> slot >> local >> remote >> state;
        // 0A is the listening state; a mere connection on the same port has another.
        if (local == want && state == "0A") return true;
    }
    return false;
}

std::string ser2netProgram() {
    // /usr/sbin is often not in an ordinary user's PATH, so it is tried first.
    return std::filesystem::exists("/usr/sbin/ser2net") ? "/usr/sbin/ser2net" : "ser2net";
}

}  // namespace

std::uint16_t unusedPort() {
    return pickPort();
}

Ser2net::Ser2net(std::vector<std::string> devices, std::string line, bool kickOldUser,
                 bool lowLatency)
    : devices_(std::move(devices)), line_(std::move(line)), kick_(kickOldUser) {
    char tmpl[] = "/tmp/srdo-ser2net-XXXXXX";
    if (!::mkdtemp(tmpl)) return;
    dir_ = tmpl;
    // Device i has entry 2i for RFC 2217 and 2i + 1 for raw, so device 1 uses entries 2 and 3.
    for (std::size_t i = 0; i < 2 * devices_.size(); ++i) ports_.push_back(pickPort());
    std::ofstream cfg(dir_ + "/ser2net.yaml");
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        for (int raw = 0; raw < 2; ++raw) {
            cfg << "connection: &c" << i << "_" << raw << "\n"
                << "  accepter: " << (raw ? "" : "telnet(rfc2217),")
                << (lowLatency ? "tcp(nodelay)" : "tcp") << ",127.0.0.1," << ports_[2 * i + raw]
                << "\n"
                << "  connector: serialdev," << devices_[i] << "," << line_ << ",local\n"
                << "  options:\n"
                << "    kickolduser: " << (kick_ ? "true" : "false") << "\n"
                << "    mdns: false\n";
            // Sends bytes on without waiting to gather more, as nodelay does on the TCP side.
            if (lowLatency) cfg << "    chardelay: false\n";
        }
    }
    // Closing flushes the file, which must be complete before the program reads it.
    cfg.close();
    start();
}

Ser2net::~Ser2net() {
    stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

bool Ser2net::start() {
    // A server still running would hold the ports, so calling start again is a restart.
    stop();
    // -n: stay in front; -d: log to stderr; no pid file, no admin port.
    proc_ = std::make_unique<ChildProcess>(
        ser2netProgram(),
        std::vector<std::string>{"-n", "-d", "-c", dir_ + "/ser2net.yaml", "-P", dir_ + "/pid"},
        ChildProcess::Options{.mergeStderr = true});
    // Slack for a busy machine: it must listen on every port within ten seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ok_ = false;
    while (std::chrono::steady_clock::now() < end) {
        bool all = true;
        for (std::uint16_t p : ports_) all = all && listening(p);
        if (all) {
            ok_ = true;
            break;
        }
        // A predicate that never holds makes this a pause of up to 20 ms that also drains the log,
        // so a full pipe does not stall the server.
        proc_->waitFor([] { return false; }, 20);
    }
    return ok_;
}

void Ser2net::stop() {
    // If SIGTERM does not end it within ten seconds, the reset below kills it through the
    // destructor. The collected log goes with it.
    if (proc_) proc_->finish(SIGTERM, 10000);
    proc_.reset();
    ok_ = false;
}

std::string Ser2net::rfc2217(std::size_t device) const {
    return "rfc2217://127.0.0.1:" + std::to_string(rfc2217Port(device));
}

std::string Ser2net::raw(std::size_t device) const {
    return "tcp://127.0.0.1:" + std::to_string(rawPort(device));
}

std::string Ser2net::log() const {
    return proc_ ? proc_->out() : std::string{};
}

}  // namespace srdo::testsupport

// A real ser2net (Debian's package) in front of serial devices, for the tests and
// benchmarks: it listens on 127.0.0.1, one RFC 2217 port and one raw TCP port per
// device, with a configuration written for the run. Every wait is bounded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace srdo::testsupport {

class Ser2net {
public:
    // devices: the serial devices (pty slaves) to serve, each at line (e.g. "9600n81").
    // kickOldUser: a second client takes the port from the first. lowLatency: the
    // README's configuration for radios (no Nagle delay on the connection, no character
    // delay); else ser2net's defaults, as the tests run it: a server as installed, whose
    // delays are the harder case for the radio's reply time-outs.
    explicit Ser2net(std::vector<std::string> devices, std::string line = "9600n81",
                     bool kickOldUser = false, bool lowLatency = false);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // It listens on every port.
    bool ok() const { return ok_; }
    std::uint16_t rfc2217Port(std::size_t device = 0) const { return ports_.at(2 * device); }
    std::uint16_t rawPort(std::size_t device = 0) const { return ports_.at(2 * device + 1); }
    std::string rfc2217(std::size_t device = 0) const;
    std::string raw(std::size_t device = 0) const;
    // Stops it (connections end); start() brings it back on the same ports.
    void stop();
    bool start();
    // What it printed, for a failing test's message.
    std::string log() const;

private:
    std::vector<std::string> devices_;
    std::string line_;
    bool kick_;
    std::vector<std::uint16_t> ports_;
    std::string dir_;
    std::unique_ptr<ChildProcess> proc_;
    bool ok_ = false;
};

// A TCP port on 127.0.0.1 that nothing listens on now (for a refused connection).
std::uint16_t unusedPort();

}  // namespace srdo::testsupport

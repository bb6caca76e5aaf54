// A port behind a serial server, as it is given: rfc2217://HOST:PORT (Telnet with the
// COM-PORT-OPTION: the line is set through the server) or tcp://HOST:PORT (raw bytes, the
// server fixes the line). HOST is a name, an IPv4 address or an IPv6 address in brackets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace srdo {

struct NetAddress {
    enum class Kind : std::uint8_t { Rfc2217, Tcp };
    Kind kind = Kind::Rfc2217;
    std::string host;  // without the brackets of an IPv6 address
    std::uint16_t port = 0;

    // The address as given, in its one spelling: "rfc2217://[::1]:2000".
    std::string text() const;
    friend bool operator==(const NetAddress&, const NetAddress&) = default;
};

// What is wrong with a text that is meant as a network address.
enum class AddressProblem : std::uint8_t {
    UnknownScheme,  // "xyz://..." : neither rfc2217:// nor tcp://
    NoHost,         // "rfc2217://:2000"
    BadHost,        // characters no host name has, or an IPv6 address without its ']'
    NoPort,         // "rfc2217://host" or "rfc2217://host:"
    BadPort,        // not a number 1..65535
};

// The text names a network port (it has a scheme "name://"), whether or not the rest of
// it is right; a device path never does.
bool isNetAddress(std::string_view text);
std::variant<NetAddress, AddressProblem> parseNetAddress(std::string_view text);
// What a network address needs, for the part that is wrong (the programs' usage errors,
// which are English).
std::string addressExpectation(AddressProblem p);

}  // namespace srdo

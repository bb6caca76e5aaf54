/*
 * Parses a network port address into scheme, host and port, and writes one back as text. Parsing
 * strips the scheme, cuts off the host and leaves the rest with its colon, so that bracketed and
 * plain hosts share the same port check. The first part found wrong decides which problem is
 * returned.
 */
#include "serial/NetAddress.h"

#include <algorithm>
#include <cctype>

namespace srdo {

namespace {

constexpr std::string_view kRfc2217 = "rfc2217://";
constexpr std::string_view kTcp = "tcp://";

bool hostNameChar(char c) {
    // The cast is needed because isalnum is undefined for negative char values.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

bool ipv6Char(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}

}  // namespace

std::string NetAddress::text() const {
    // A colon can only come from an IPv6 host, as hostNameChar refuses it; the brackets keep it
    // apart from the port's colon.
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(kind == Kind::Tcp ? kTcp : kRfc2217) + (v6 ? "[" + host + "]" : host) + ":" +
           std::to_string(port);
}

std::string addressExpectation(AddressProblem p) {
    switch (p) {
        case AddressProblem::UnknownScheme:
            return "rfc2217://HOST:PORT or tcp://HOST:PORT";
        case AddressProblem::NoHost:
            return "a host before the port (rfc2217://HOST:PORT)";
        case AddressProblem::BadHost:
            return "a host name, an IPv4 address or an IPv6 address in brackets ([::1])";
        case AddressProblem::NoPort:
            return "a TCP port after the host (HOST:PORT)";
        case AddressProblem::BadPort:
            return "a TCP port from 1 to 65535";
    }
    return {};
}

bool isNetAddress(std::string_view t) {
    const auto colon = t.find("://");
    // An empty scheme, as in "://host", is not a network address.
    if (colon == std::string_view::npos || colon == 0) return false;
    return std::all_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
    });
}

std::variant<NetAddress, AddressProblem> parseNetAddress(std::string_view t) {
    NetAddress a;
    if (t.starts_with(kRfc2217)) {
        a.kind = NetAddress::Kind::Rfc2217;
        t.remove_prefix(kRfc2217.size());
    } else if (t.starts_with(kTcp)) {
        a.kind = NetAddress::Kind::Tcp;
        t.remove_prefix(kTcp.size());
    } else {
        return AddressProblem::UnknownScheme;
    }
    std::string_view host;
    std::string_view rest;
    if (t.starts_with('[')) {
        const auto close = t.find(']');
        if (close == std::string_view::npos) return AddressProblem::BadHost;
        // In "[::1]:2000" the bracket closes at index 4, so three characters from index 1 give
        // "::1".
        host = t.substr(1, close - 1);
        if (host.empty()) return AddressProblem::NoHost;
        if (!std::all_of(host.begin(), host.end(), ipv6Char) ||
            host.find(':') == std::string_view::npos)
            return AddressProblem::BadHost;
        rest = t.substr(close + 1);
    } else {
        // Splitting at the last colon leaves "::1" as the host of an unbracketed "::1:2000", which
        // hostNameChar then refuses.
        const auto colon = t.rfind(':');
        host = t.substr(0, colon == std::string_view::npos ? t.size() : colon);
        if (host.empty()) return AddressProblem::NoHost;
        if (!std::all_of(host.begin(), host.end(), hostNameChar)) return AddressProblem::BadHost;
        rest = colon == std::string_view::npos ? std::string_view{} : t.substr(colon);
    }
    if (rest.empty() || rest == ":") return AddressProblem::NoPort;
    // Only a bracketed host can get here, as in "[::1]2000".
    if (rest.front() != ':') return AddressProblem::BadHost;
    rest.remove_prefix(1);
    // At most five digits, so stol below can neither throw nor overflow; the range is checked
    // after it.
    if (rest.size() > 5 ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return AddressProblem::BadPort;
    const long port = std::stol(std::string(rest));
    if (port < 1 || port > 65535) return AddressProblem::BadPort;
    a.host = std::string(host);
    a.port = static_cast<std::uint16_t>(port);
    return a;
}

}  // namespace srdo

/*
 * Checks the Telnet layer that carries a serial line over the network with COM-PORT-OPTION, and
 * the parser for network port addresses; no connection is opened. Bytes go through a Decoder,
 * which splits them into line data and events. Those events are then read as COM-port replies or
 * given to Options, which returns the bytes to answer with. The encoding tests feed their output
 * back through the decoder, so both directions have to agree on escaping.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "serial/NetAddress.h"
#include "serial/Telnet.h"

namespace srdo {
namespace {

using namespace telnet;
using Bytes = std::vector<std::uint8_t>;

struct Decoded {
    Bytes data;
    std::vector<Event> events;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Decode in, cut into reads at the given offsets.
Decoded decode(const Bytes& in, const std::vector<std::size_t>& cuts = {}) {
    Decoder d;
    Decoded out;
    std::size_t at = 0;
    // cuts must be in ascending order. The one decoder keeps its state from feed to feed, so a
    // command split between reads is completed by the next: five bytes cut at 3 are fed as three
    // and two, and the results are appended to the same lists.
    for (std::size_t cut : cuts) {
        d.feed(std::span(in).subspan(at, cut - at), out.data, out.events);
        at = cut;
    }
    d.feed(std::span(in).subspan(at), out.data, out.events);
    return out;
}

struct DecodeCase {
    const char* name;
    Bytes in;
    Bytes data;
    std::vector<Event> events;
};

class TelnetDecode : public ::testing::TestWithParam<DecodeCase> {};

// Every case is decoded whole, then cut in two at every offset, then byte by byte: a
// server's read boundaries never change what comes out.
TEST_P(TelnetDecode, GivesTheSameDataAndCommandsHoweverTheReadsAreCut) {
    const DecodeCase& c = GetParam();
    const Decoded want{c.data, c.events};
    EXPECT_EQ(decode(c.in), want);
    // Cuts run from 1 to size - 1, so neither part is empty; among them are cuts between IAC and
    // its verb and inside a subnegotiation.
    for (std::size_t cut = 1; cut < c.in.size(); ++cut)
        EXPECT_EQ(decode(c.in, {cut}), want) << "cut at " << cut;
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < c.in.size(); ++i) every.push_back(i);
    EXPECT_EQ(decode(c.in, every), want) << "byte by byte";
}

// A server answers a command with its number plus 100, so 101 replies to command 1, set baud rate.
// The value is big-endian: 0x0001C200 is 115200.
const Bytes kBaudReply{IAC, SB, kComPort, 101, 0x00, 0x01, 0xC2, 0x00, IAC, SE};

// Inside a subnegotiation a doubled IAC is one 0xFF of payload. In sub_holding_ff five IACs stand
// before SE: the first four give two 0xFF and the fifth, with SE, ends it. Commands without an
// option are reported with option 0. The names become part of the gtest names, so they may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TelnetDecode,
    ::testing::Values(
        DecodeCase{"plain_data", {0x55, 0xAA, 0x00, 0x7F}, {0x55, 0xAA, 0x00, 0x7F}, {}},
        DecodeCase{"iac_iac_is_ff", {0x01, IAC, IAC, 0x02}, {0x01, 0xFF, 0x02}, {}},
        DecodeCase{"ff_run", {IAC, IAC, IAC, IAC, IAC, IAC}, {0xFF, 0xFF, 0xFF}, {}},
        DecodeCase{"option_verbs",
                   {IAC, DO, kBinary, 0x41, IAC, WILL, kComPort, IAC, DONT, 99, IAC, WONT, 3},
                   {0x41},
                   {{DO, kBinary, {}}, {WILL, kComPort, {}}, {DONT, 99, {}}, {WONT, 3, {}}}},
        DecodeCase{
            "sub_baud_reply", kBaudReply, {}, {{SB, kComPort, {101, 0x00, 0x01, 0xC2, 0x00}}}},
        DecodeCase{"sub_holding_ff",
                   {0x10, IAC, SB, kComPort, 101, 0x00, 0x00, IAC, IAC, IAC, IAC, IAC, SE, 0x20},
                   {0x10, 0x20},
                   {{SB, kComPort, {101, 0x00, 0x00, 0xFF, 0xFF}}}},
        DecodeCase{"unknown_sub_option", {IAC, SB, 200, 1, 2, IAC, SE}, {}, {{SB, 200, {1, 2}}}},
        DecodeCase{"nop_and_ga",
                   {0x01, IAC, 241, 0x02, IAC, 249},
                   {0x01, 0x02},
                   {{241, 0, {}}, {249, 0, {}}}},
        // A server that breaks a subnegotiation off with another command: the
        // subnegotiation ends there and the command still counts.
        DecodeCase{"sub_broken_off",
                   {IAC, SB, kComPort, 106, 0x10, IAC, WILL, kBinary, 0x33},
                   {0x33},
                   {{SB, kComPort, {106, 0x10}}, {WILL, kBinary, {}}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(TelnetDecode, KeepsOnlyTheFirstBytesOfAnOverlongSubnegotiation) {
    Bytes in{IAC, SB, 200};
    // A payload 100 bytes over the limit. The excess is dropped, yet the decoder still looks for
    // IAC SE, so 0x42 comes out as data and a server that never ends a subnegotiation cannot make
    // the payload grow without bound.
    in.insert(in.end(), Decoder::kMaxPayload + 100, 0x41);
    in.insert(in.end(), {IAC, SE, 0x42});
    const Decoded d = decode(in);
    ASSERT_EQ(d.events.size(), 1u);
    EXPECT_EQ(d.events[0].payload.size(), Decoder::kMaxPayload);
    EXPECT_EQ(d.data, Bytes{0x42});
}

TEST(TelnetEncode, EveryByteValueGoesThereAndBackUnchanged) {
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    // One 0xFF from the loop and three here make four among 260 bytes, so 264 go on the wire. The
    // neighbouring pair checks that a run is doubled byte by byte.
    all.insert(all.end(), {0xFF, 0xFF, 0x00, 0xFF});
    Bytes wire;
    appendEscaped(all, wire);
    EXPECT_EQ(wire.size(), all.size() + 4);  // four 0xFF, each doubled
    EXPECT_EQ(decode(wire).data, all);
    EXPECT_TRUE(decode(wire).events.empty());
}

TEST(TelnetEncode, LineCommandsSetBaudSizeParityAndStopInThatOrder) {
    const LineSettings s{.baud = 115200, .parity = Parity::Even, .dataBits = 8, .stopBits = 1};
    // The baud rate takes four bytes, high byte first; size, parity and stop bits take one each.
    // Even parity is sent as 3, and odd as 2 further down.
    const Bytes want{IAC, SB, kComPort, 1, 0x00, 0x01, 0xC2, 0x00, IAC, SE,  //
                     IAC, SB, kComPort, 2, 8,    IAC,  SE,                   //
                     IAC, SB, kComPort, 3, 3,    IAC,  SE,                   //
                     IAC, SB, kComPort, 4, 1,    IAC,  SE};
    EXPECT_EQ(lineCommands(s), want);
    // A rate whose bytes hold 0xFF is escaped inside the subnegotiation.
    const Bytes odd = lineCommands({.baud = 0x0000FFFF, .parity = Parity::Odd});
    // 65535 is 00 00 FF FF, and each FF is doubled, so four IACs stand before the one that ends
    // the command.
    const Bytes head{IAC, SB, kComPort, 1, 0x00, 0x00, IAC, IAC, IAC, IAC, IAC, SE};
    EXPECT_EQ(Bytes(odd.begin(), odd.begin() + static_cast<long>(head.size())), head);
    EXPECT_FALSE(comPortReply(decode(odd).events.at(0))) << "a request is no reply";
    // Event 2 is the third command, parity, after baud rate and data size.
    EXPECT_EQ(decode(odd).events.at(2).payload, (Bytes{3, 2}));
}

TEST(TelnetEncode, ServerRepliesAndLineStateAreRead) {
    const auto r = comPortReply(decode(kBaudReply).events.at(0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->command, ComPort::SetBaudRate);
    EXPECT_EQ(r->value, (Bytes{0x00, 0x01, 0xC2, 0x00}));
    // 101 is a reply number only under COM-PORT-OPTION; under another option the event is not a
    // reply.
    EXPECT_FALSE(comPortReply(Event{SB, 200, {101}}));
    EXPECT_EQ(lineErrorsOf(kLineParity | kLineBreak), LineErrors::RxParity | LineErrors::Break);
    EXPECT_EQ(lineErrorsOf(0x61), LineErrors::None);  // data ready, shift register empty ...
}

TEST(TelnetOptions, AsksOnceAndAnswersNoAnswer) {
    Options o;
    // BINARY and SUPPRESS-GO-AHEAD are asked for in both directions, with WILL for our side and DO
    // for the server's. COM-PORT-OPTION is only offered for our side.
    EXPECT_EQ(o.start(), (Bytes{IAC, WILL, kBinary, IAC, WILL, kSuppressGoAhead, IAC, WILL,
                                kComPort, IAC, DO, kBinary, IAC, DO, kSuppressGoAhead}));
    // Not settled means no answer yet. Either answer settles the option, but only DO makes it
    // agreed.
    EXPECT_FALSE(o.comPortSettled());
    // The server agrees: no answer to an answer.
    for (const Event& e :
         {Event{DO, kBinary, {}}, Event{WILL, kBinary, {}}, Event{DO, kComPort, {}},
          Event{DO, kSuppressGoAhead, {}}, Event{WILL, kSuppressGoAhead, {}}})
        EXPECT_TRUE(o.take(e).empty()) << int(e.verb) << " " << int(e.option);
    EXPECT_TRUE(o.comPortAgreed());
    EXPECT_TRUE(o.binaryBothWays());
    // Said again: still no answer (no loop).
    EXPECT_TRUE(o.take(Event{DO, kComPort, {}}).empty());
}

TEST(TelnetOptions, RefusalsAndUnknownOptions) {
    Options o;
    o.start();
    // The server will not do COM-PORT-OPTION: settled, not agreed, nothing said back.
    EXPECT_TRUE(o.take(Event{DONT, kComPort, {}}).empty());
    EXPECT_TRUE(o.comPortSettled());
    EXPECT_FALSE(o.comPortAgreed());
    // Options we do not do are refused, both ways.
    EXPECT_EQ(o.take(Event{DO, 24, {}}), (Bytes{IAC, WONT, 24}));
    EXPECT_EQ(o.take(Event{WILL, 1, {}}), (Bytes{IAC, DONT, 1}));
    // Option 1 is already off, so WONT changes nothing and gets no reply; answering it could set
    // the two ends replying to each other without end.
    EXPECT_TRUE(o.take(Event{WONT, 1, {}}).empty());
    // An option turned off after it was on is acknowledged once.
    o.take(Event{WILL, kBinary, {}});
    // Here the state does change from on to off, so it is confirmed with DONT; the repeat below
    // finds it off and stays silent.
    EXPECT_EQ(o.take(Event{WONT, kBinary, {}}), (Bytes{IAC, DONT, kBinary}));
    EXPECT_TRUE(o.take(Event{WONT, kBinary, {}}).empty());
    // The server asks for BINARY after refusing it: agreed to, with an answer.
    EXPECT_EQ(o.take(Event{WILL, kBinary, {}}), (Bytes{IAC, DO, kBinary}));
}

struct AddressCase {
    const char* text;
    // Either the parsed address or the one problem reported for the text.
    std::variant<NetAddress, AddressProblem> want;
};

TEST(NetAddressParse, TableOfGoodAndBadAddresses) {
    using K = NetAddress::Kind;
    using P = AddressProblem;
    // Schemes are matched in lower case only, and a port must be 1 to 65535 in plain digits;
    // 0000002000 is refused although its value would fit. An IPv6 host needs brackets, since in
    // ::1:2000 the port could not be told from the address, and brackets accept nothing else. The
    // brackets are not kept in the host.
    const AddressCase cases[] = {
        {"rfc2217://127.0.0.1:2000", NetAddress{K::Rfc2217, "127.0.0.1", 2000}},
        {"tcp://radio-gw.example:4001", NetAddress{K::Tcp, "radio-gw.example", 4001}},
        {"rfc2217://[::1]:65535", NetAddress{K::Rfc2217, "::1", 65535}},
        {"tcp://[fe80::1:2]:1", NetAddress{K::Tcp, "fe80::1:2", 1}},
        {"telnet://host:23", P::UnknownScheme},
        {"RFC2217://host:23", P::UnknownScheme},
        {"rfc2217://:2000", P::NoHost},
        {"rfc2217://[]:2000", P::NoHost},
        {"rfc2217://host", P::NoPort},
        {"rfc2217://host:", P::NoPort},
        {"rfc2217://[::1]", P::NoPort},
        {"rfc2217://host:0", P::BadPort},
        {"rfc2217://host:65536", P::BadPort},
        {"rfc2217://host:20a0", P::BadPort},
        {"rfc2217://host:-1", P::BadPort},
        {"rfc2217://host:0000002000", P::BadPort},
        {"rfc2217://[::1:2000", P::BadHost},
        {"rfc2217://[::1]x:2000", P::BadHost},
        {"rfc2217://[host]:2000", P::BadHost},
        {"rfc2217://ho st:2000", P::BadHost},
        {"rfc2217://host;rm -rf:2000", P::BadHost},
        {"rfc2217://::1:2000", P::BadHost},
    };
    for (const auto& c : cases) EXPECT_EQ(parseNetAddress(c.text), c.want) << c.text;
}

TEST(NetAddressParse, OnlySchemesAreNetworkPortsAndTheSpellingIsOne) {
    for (const char* dev : {"/dev/ttyUSB0", "COM1", "ttyS0", "./a://b", "://x"})
        EXPECT_FALSE(isNetAddress(dev)) << dev;
    for (const char* net : {"rfc2217://h:1", "tcp://h:1", "telnet://h:1"})
        EXPECT_TRUE(isNetAddress(net)) << net;
    // The host is stored as ::1, so text() has to put the brackets back for the result to parse
    // again; an IPv4 host gets none.
    EXPECT_EQ(std::get<NetAddress>(parseNetAddress("rfc2217://[::1]:2000")).text(),
              "rfc2217://[::1]:2000");
    EXPECT_EQ(std::get<NetAddress>(parseNetAddress("tcp://10.0.0.7:4001")).text(),
              "tcp://10.0.0.7:4001");
}

}  // namespace
}  // namespace srdo

// monitor, send and ber: the data terminal of the main window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "protocol/RadioApi.h"
#include "terminal/HexText.h"
#include "terminal/PacketSplitter.h"

namespace srdo {

namespace {

using std::chrono::milliseconds;

// A stream is read in pieces this far apart; a port without a descriptor is polled
// this often.
constexpr milliseconds kRawIdlePoll{2};
// A quiet line is waited on this long at most: the time limit and the clock's deferred
// calls are looked at in between.
constexpr milliseconds kQuietWait{50};
// While a lost port waits to come back: how long one wait for the device events lasts
// (a signal or the time limit is noticed after it).
constexpr milliseconds kReconnectWait{50};

milliseconds monitorLimit(const CliOptions& o) {
    if (!o.seconds) return TickLoop::kForever;
    return milliseconds(std::llround(*o.seconds * 1000.0));
}

bool writeOut(const void* data, std::size_t n) {
    return std::fwrite(data, 1, n, stdout) == n && std::fflush(stdout) == 0;
}

// Every waiting byte to take(), unchanged (the memo's text display would drop NULs).
// False when take() no longer takes them.
using TakeBytes = std::function<bool(std::string_view)>;
bool copyWaiting(PortLink& link, std::vector<std::uint8_t>& buf, std::int64_t& count,
                 const TakeBytes& take) {
    for (;;) {
        link.Poll();
        if (link.InQueueCount() == 0) return true;
        const std::size_t got =
            link.Read(buf.data(), std::min<std::size_t>(link.InQueueCount(), buf.size()));
        if (got == 0) return true;
        count += static_cast<std::int64_t>(got);
        if (!take({reinterpret_cast<const char*>(buf.data()), got})) return false;
    }
}

// Reads the line until the time limit, a signal, a closed port or take() failing;
// idle() runs after every read round (packets end there) and says whether the output
// still works; holding() says a packet waits for its end, so the line is looked at
// again soon. The capture's deferred messages run here too. A quiet line is waited on
// (the port's descriptor), not polled.
std::int64_t monitorStream(
    Session& s, const TakeBytes& take, const std::function<bool()>& idle,
    const std::function<bool()>& holding = [] { return false; }) {
    PortLink& link = s.link();
    std::vector<std::uint8_t> buf(64 * 1024);
    std::int64_t count = 0;
    const auto limit = monitorLimit(s.options());
    const auto start = TickLoop::Clock::now();
    while (!s.interrupted() && (link.PortHandleValid() || s.watch().waiting())) {
        if (!link.PortHandleValid()) {
            // Lost, waiting for it to come back (--reconnect).
            s.watch().wait(static_cast<int>(kReconnectWait.count()));
            if (limit != TickLoop::kForever && TickLoop::Clock::now() - start >= limit) break;
            continue;
        }
        const std::int64_t before = count;
        if (!copyWaiting(link, buf, count, take) || !idle()) break;
        s.clock().advance(0);
        const auto now = TickLoop::Clock::now();
        if (limit != TickLoop::kForever && now - start >= limit) break;
        const int fd = link.Descriptor();
        if (count != before || fd < 0 || holding() || s.clock().pendingCalls() > 0) {
            // A stream goes on, or something is due soon: look again shortly.
            std::this_thread::sleep_for(kRawIdlePoll);
            continue;
        }
        auto wait = TickLoop::Clock::duration(kQuietWait);
        if (limit != TickLoop::kForever) wait = std::min(wait, start + limit - now);
        if (waitReadable(fd, wait) == PortWait::Other) std::this_thread::sleep_for(kRawIdlePoll);
    }
    s.clock().advance(0);
    return count;
}

std::int64_t monitorRaw(Session& s) {
    return monitorStream(
        s, [](std::string_view b) { return writeOut(b.data(), b.size()); }, [] { return true; });
}

// One packet as one line of text: printable ASCII as it is, the rest escaped.
std::string escapedLine(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += HexDigit(static_cast<std::uint8_t>(b >> 4));
            out += HexDigit(static_cast<std::uint8_t>(b & 15));
        }
    }
    return out;
}

// One packet a line, its arrival time first.
std::int64_t monitorPackets(Session& s) {
    const bool hex = s.options().hex;
    const auto gap = effectiveGap(std::chrono::milliseconds(s.options().gapMs.value_or(
                                      static_cast<int>(kDefaultPacketGap.count()))),
                                  s.link().lineSettings().baud);
    const WallClock clock = systemClock();
    bool outOk = true;
    PacketCollector packets(gap, [&](WallTime at, std::string_view bytes) {
        std::string line = clockText(at) + ' ';
        if (hex) {
            line += BytesToHexText(bytes);
            line.pop_back();  // the space after the last byte
        } else {
            line += escapedLine(bytes);
        }
        line += '\n';
        outOk = outOk && writeOut(line.data(), line.size());
    });
    const std::int64_t count = monitorStream(
        s,
        [&](std::string_view b) {
            packets.feed(b, clock());
            return outOk;
        },
        [&] {
            packets.tick(clock());
            return outOk;
        },
        [&] { return packets.holding(); });
    packets.flush();
    return count;
}

std::int64_t monitorHex(Session& s) {
    bool outOk = true;
    std::int64_t count = 0;
    // The receive poll's bytes as they came, as hex text ('55 AA 0F ').
    const Subscription sink = s.terminal().monitor().received.connect([&](std::string_view data) {
        const std::string hex = BytesToHexText(data);
        outOk = outOk && writeOut(hex.data(), hex.size());
        count += static_cast<std::int64_t>(data.size());
    });
    s.run(
        [&] {
            if (s.watch().waiting()) s.watch().wait(0);
            return !outOk || (!s.link().PortHandleValid() && !s.watch().waiting());
        },
        monitorLimit(s.options()));
    // What arrived since the last poll.
    if (outOk) s.terminal().pollReceive(kStartReceiveChoice);
    if (count > 0) writeOut("\n", 1);
    return count;
}

// Says on stderr that the port is open and programmed: from now on nothing sent is lost.
void announce(Session& s, const char* what) {
    const PortLink& link = s.link();
    const std::string settings = s.options().anyBaud
                                     ? lineText(*s.options().anyBaud, s.options().line().letter())
                                     : link.line().text();
    std::fprintf(stderr, "%s COM%u %s at %s\n", what, link.PortNumber(),
                 link.table().device(link.PortNumber()).c_str(), settings.c_str());
    std::fflush(stderr);
}

// The error-rate test's four fields, as the strip shows them.
void printScore(std::FILE* to, const BerScore& b, const char* sep) {
    std::fprintf(to, "TX CNT: %lld%sRX CNT: %lld%sREC ERR: %lld%sSUCESS: %s\n",
                 static_cast<long long>(b.txCount), sep, static_cast<long long>(b.rxCount), sep,
                 static_cast<long long>(b.recErrCount), sep, b.success.c_str());
    std::fflush(to);
}

// "Latency ms: min 12.0  median 15.0  p95 40.0  max 55.0" in the language in force; "-"
// for each figure while no reply came back.
void printLatency(std::FILE* to, const Session& s) {
    const LatencyStats st = latencyStats(s.terminal().test().records());
    std::string line{text(Txt::LatencySummary, s.console().englishMode())};
    const double figures[] = {st.min, st.median, st.p95, st.max};
    for (int i = 0; i < 4; ++i) {
        char v[32] = "-";
        if (st.replies > 0) std::snprintf(v, sizeof v, "%.1f", figures[i]);
        const std::string mark = "%" + std::to_string(i + 1);
        if (const auto at = line.find(mark); at != std::string::npos) line.replace(at, 2, v);
    }
    std::fprintf(to, "%s\n", line.c_str());
    std::fflush(to);
}

int berRecord(Session& s) {
    Console& h = s.console();
    ErrorRateRun& test = s.terminal().test();
    const std::int64_t packets = s.options().packets.value_or(100);
    BerScore last{0, 0, 0, "0.0000"};
    // One row a judged packet, written as it is judged.
    std::ofstream csv;
    bool csvOk = true;
    Subscription rows;
    if (!s.options().csvPath.empty()) {
        csv.open(s.options().csvPath, std::ios::binary | std::ios::trunc);
        csv << "sequence,send_time,reply_time,latency_ms,result\n" << std::flush;
        if (!csv) {
            h.message(Msg::CsvWriteFailed, s.options().csvPath);
            test.stop();
            return kExitFailed;
        }
        rows = test.packetJudged.connect([&](const PacketRecord& r) {
            if (!csvOk) return;
            csv << packetCsvRow(r) << '\n' << std::flush;
            if (!csv) {
                csvOk = false;
                h.message(Msg::CsvWriteFailed, s.options().csvPath);
            }
        });
    }
    std::int64_t judged = 0;
    const Subscription scores = test.scored.connect([&](const BerScore& b) {
        last = b;
        ++judged;
        printScore(stderr, b, "  ");
    });
    s.run([&] { return judged >= packets || !s.terminal().sender().autoSending(); });
    const bool finished = judged >= packets;
    test.stop();
    rows.reset();
    printScore(stdout, last, "\n");
    printLatency(stdout, s);
    if (!csvOk) return kExitFailed;
    return finished ? kExitOk : unfinished(s);
}

int berEcho(Session& s) {
    std::int64_t echoed = 0;
    const Subscription echoes = s.terminal().test().echoed.connect([&](std::size_t bytes) {
        ++echoed;
        std::fprintf(stderr, "ECHOED: %lld (%zu bytes)\n", static_cast<long long>(echoed), bytes);
        std::fflush(stderr);
    });
    const auto& packets = s.options().packets;
    s.run([&] { return (packets && echoed >= *packets) || !s.link().PortHandleValid(); });
    const bool portOpen = s.link().PortHandleValid();
    s.terminal().test().stop();
    std::printf("ECHOED: %lld\n", static_cast<long long>(echoed));
    std::printf("DROPPED: %lld\n", static_cast<long long>(s.terminal().test().echoDropped()));
    // Echoing goes on until it is interrupted: that is its normal end.
    return portOpen ? kExitOk : kExitFailed;
}

}  // namespace

int commandMonitor(Session& s) {
    if (!s.openPort()) return kExitFailed;
    const CliOptions& o = s.options();
    Capture& capture = s.terminal().capture();
    const bool capturing = !o.capturePath.empty() || !o.logPath.empty();
    if (capturing && !capture.start(o.capturePath, o.logPath)) return kExitFailed;
    announce(s, "Monitoring");
    const Subscription back = s.watch().reconnected.connect([&s] { announce(s, "Reconnected"); });
    const std::int64_t count = o.timestamps ? monitorPackets(s)
                               : o.hex      ? monitorHex(s)
                                            : monitorRaw(s);
    std::fprintf(stderr, "RX : %lld\n", static_cast<long long>(count));
    // A capture that failed has said so; the exit status says it too.
    const bool captureOk = !capturing || capture.running();
    capture.stop();
    return s.link().PortHandleValid() && captureOk ? kExitOk : kExitFailed;
}

int commandSend(Session& s) {
    // A hex text with a group that is no pair of digits is refused whole before the port
    // opens: nothing goes out.
    if (const SendPayload given = SendPayload::Of(s.options().text, s.options().hex);
        !given.badHex.empty()) {
        s.console().message(Msg::BadHexPair, given.badHex);
        return kExitUsage;
    }
    if (!s.openPort()) return kExitFailed;
    Console& h = s.console();
    DataSender& sender = s.terminal().sender();
    const TerminalValues values{
        .text = s.options().text, .hex = s.options().hex, .period = s.options().period};
    int sends = 0;
    const Subscription counted = sender.sent.connect([&](std::size_t) { ++sends; });
    // The first send at once, as Manual Send; the others by the automatic send, one
    // period apart.
    const SendPayload first = SendPayload::Of(values.text, values.hex);
    if (const SendRefusal r = sender.send(first); r != SendRefusal::None) {
        h.message(DataSender::refusalMessage(r, false), first.badHex);
        return kExitFailed;
    }
    if (sends == 1 && s.options().count > 1) {
        if (const SendRefusal r = sender.startAuto(values); r != SendRefusal::None)
            h.message(DataSender::refusalMessage(r, true));
        s.run([&] { return sends >= s.options().count || !sender.autoSending(); });
        sender.stopAuto();
    }
    if (sends == 0) return kExitFailed;
    std::printf("TX : %lld\n", static_cast<long long>(sender.txByteCount()));
    const bool done = sends >= s.options().count && s.link().PortHandleValid();
    return done ? kExitOk : unfinished(s);
}

int commandBer(Session& s) {
    if (!s.openPort()) return kExitFailed;
    const BerStart start{
        .packet = s.options().text, .record = s.options().record, .period = s.options().period};
    if (!s.terminal().test().start(start)) {
        s.console().message(Msg::PleaseInputDatas);
        return kExitFailed;
    }
    announce(s, "Testing");
    return s.options().record ? berRecord(s) : berEcho(s);
}

}  // namespace srdo

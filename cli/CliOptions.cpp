#include "cli/CliOptions.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace srdo {

namespace {

// Rows of the PC's baud table and of the radio's own baud list.
constexpr std::array<std::string_view, 8> kPcBauds{"19200", "9600",  "4800",  "2400",
                                                   "1200",  "38400", "57600", "115200"};
constexpr std::size_t kRadioBauds = 5;  // the first five rows

std::optional<int> row(std::string_view v, std::size_t rows) {
    for (std::size_t i = 0; i < rows; ++i)
        if (kPcBauds[i] == v) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> parityRow(std::string_view v) {
    if (v == "N" || v == "n") return 0;
    if (v == "O" || v == "o") return 1;
    if (v == "E" || v == "e") return 2;
    return std::nullopt;
}

// Decimal digits only, within [lo, hi].
std::optional<int> integer(const std::string& v, long lo, long hi) {
    if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long n = std::strtol(v.c_str(), nullptr, 10);
    if (n < lo || n > hi) return std::nullopt;
    return static_cast<int>(n);
}

bool sixDigits(const std::string& v) {
    return v.size() == 6 && v.find_first_not_of("0123456789") == std::string::npos;
}

// A register or value field: one or two hexadecimal digits.
bool hexByte(const std::string& v) {
    return !v.empty() && v.size() <= 2 &&
           v.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    ParseResult run() {
        globals();
        if (failed()) return result();
        if (done()) {
            if (!r_.options.help) fail("no command given");
            return result();
        }
        const std::string word = args_[i_++];
        if (word == "read")
            commandRead();
        else if (word == "write")
            commandWrite();
        else if (word == "monitor")
            commandMonitor();
        else if (word == "send")
            commandSend();
        else if (word == "reg")
            commandReg();
        else if (word == "txtest")
            commandTxTest();
        else if (word == "ber")
            commandBer();
        else
            fail("unknown command '" + word + "'");
        return result();
    }

private:
    CliOptions& o() { return r_.options; }
    bool done() const { return i_ >= args_.size(); }
    bool failed() const { return !r_.error.empty(); }
    void fail(std::string e) {
        if (!failed()) r_.error = std::move(e);
    }
    ParseResult result() {
        // Asking for help is never a usage error.
        if (r_.options.help) r_.error.clear();
        return r_;
    }

    // Splits "--name=value"; true when args_[i_] is an option.
    bool option(std::string& name) {
        const std::string& a = args_[i_];
        if (a.size() < 2 || a[0] != '-' || a == "--") return false;
        name = a;
        inline_.reset();
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            inline_ = a.substr(eq + 1);
        }
        ++i_;
        return true;
    }
    std::optional<std::string> value(const std::string& name) {
        if (inline_) return *inline_;
        if (done()) {
            fail(name + " needs a value");
            return std::nullopt;
        }
        return args_[i_++];
    }
    bool flag(const std::string& name) {
        if (inline_) fail(name + " takes no value");
        return !inline_;
    }
    template <typename T>
    void set(std::optional<T>& field, std::optional<T> v, const std::string& name,
             const std::string& raw, const char* expected) {
        if (!v) fail("bad value '" + raw + "' for " + name + ": expected " + expected);
        field = v;
    }

    void globals() {
        std::string name;
        while (!done() && !failed() && option(name)) {
            if (name == "--help" || name == "-h") {
                o().help = flag(name);
                continue;
            }
            const auto v = value(name);
            if (!v) return;
            if (name == "--port") {
                if (v->empty()) fail("--port needs a device path");
                o().ports.push_back(*v);
            } else if (name == "--baud") {
                set(o().baudIndex, row(*v, kPcBauds.size()), name, *v,
                    "19200, 9600, 4800, 2400, 1200, 38400, 57600 or 115200");
            } else if (name == "--parity") {
                set(o().parityIndex, parityRow(*v), name, *v, "N, O or E");
            } else if (name == "--language") {
                if (*v == "en" || *v == "zh")
                    o().english = *v == "en";
                else
                    fail("bad value '" + *v + "' for --language: expected en or zh");
            } else {
                fail("unknown option " + name);
            }
        }
    }

    // The options of a command; positional words go to `words`. Options after "--"
    // are words too, so a text may begin with a dash.
    template <typename Handler>
    void commandArgs(std::vector<std::string>& words, Handler handle) {
        std::string name;
        bool dashes = false;
        while (!done() && !failed()) {
            if (!dashes && args_[i_] == "--") {
                dashes = true;
                ++i_;
                continue;
            }
            if (dashes || !option(name)) {
                words.push_back(args_[i_++]);
                continue;
            }
            if (name == "--help" || name == "-h") {
                o().help = flag(name);
                continue;
            }
            if (!handle(name)) fail("unknown option " + name + " for this command");
        }
    }
    void wantWords(const std::vector<std::string>& words, std::size_t n, const char* what) {
        if (words.size() < n)
            fail(std::string("missing ") + what);
        else if (words.size() > n)
            fail("unexpected argument '" + words[n] + "'");
    }

    void commandRead() {
        o().command = Command::Read;
        std::vector<std::string> words;
        commandArgs(words, [this](const std::string& name) { return jsonFlag(name); });
        wantWords(words, 0, "");
    }

    // --json of read and write.
    bool jsonFlag(const std::string& name) {
        if (name != "--json") return false;
        o().json = flag(name);
        return true;
    }

    void commandWrite() {
        o().command = Command::Write;
        WriteFields& w = o().write;
        std::vector<std::string> words;
        commandArgs(words, [&](const std::string& name) {
            const bool known = name == "--channel" || name == "--id" || name == "--radio-baud" ||
                               name == "--baud" || name == "--radio-parity" || name == "--parity" ||
                               name == "--air-rate";
            if (jsonFlag(name)) return true;
            if (!known) return false;
            const auto v = value(name);
            if (!v) return true;
            if (name == "--channel")
                set(w.channel, integer(*v, 1, 8), name, *v, "a channel 1..8");
            else if (name == "--air-rate")
                set(w.airRate, integer(*v, 0, 4), name, *v, "an air rate code 0..4");
            else if (name == "--radio-parity" || name == "--parity")
                set(w.serialParity, parityRow(*v), name, *v, "N, O or E");
            else if (name == "--id")
                set(w.id, sixDigits(*v) ? std::optional<std::string>(*v) : std::nullopt, name, *v,
                    "six digits");
            else
                set(w.serialBaud, row(*v, kRadioBauds), name, *v,
                    "19200, 9600, 4800, 2400 or 1200");
            return true;
        });
        wantWords(words, 0, "");
    }

    // An option naming a file: a non-empty path.
    bool pathOption(const std::string& name, const char* wanted, std::string& field) {
        if (name != wanted) return false;
        if (const auto v = value(name)) {
            if (v->empty()) fail(name + " needs a file name");
            field = *v;
        }
        return true;
    }

    void commandMonitor() {
        o().command = Command::Monitor;
        std::vector<std::string> words;
        commandArgs(words, [&](const std::string& name) {
            if (name == "--hex" || name == "--timestamps") {
                (name == "--hex" ? o().hex : o().timestamps) = flag(name);
                return true;
            }
            if (name == "--gap") {
                if (const auto v = value(name))
                    set(o().gapMs, integer(*v, 1, 60'000), name, *v, "milliseconds 1..60000");
                return true;
            }
            if (pathOption(name, "--capture", o().capturePath) ||
                pathOption(name, "--log", o().logPath))
                return true;
            if (name != "--seconds") return false;
            if (const auto v = value(name)) {
                char* end = nullptr;
                errno = 0;
                const double s = std::strtod(v->c_str(), &end);
                const bool ok = !v->empty() && *end == '\0' && errno == 0 && s > 0 && s <= 1e7;
                set(o().seconds, ok ? std::optional<double>(s) : std::nullopt, name, *v,
                    "a number of seconds above 0");
            }
            return true;
        });
        if (o().gapMs && !o().timestamps) fail("--gap needs --timestamps");
        wantWords(words, 0, "");
    }

    bool periodOption(const std::string& name) {
        if (name != "--period") return false;
        if (const auto v = value(name)) {
            std::optional<int> ms;
            set(ms, integer(*v, 0, 15'000'000), name, *v, "milliseconds 0..15000000");
            o().period = *v;
        }
        return true;
    }

    void commandSend() {
        o().command = Command::Send;
        o().period = "1000";
        std::vector<std::string> words;
        commandArgs(words, [&](const std::string& name) {
            if (name == "--hex") {
                o().hex = flag(name);
                return true;
            }
            if (name == "--count") {
                if (const auto v = value(name)) {
                    std::optional<int> n;
                    set(n, integer(*v, 1, 100'000'000), name, *v, "a count of 1 or more");
                    o().count = n.value_or(1);
                }
                return true;
            }
            return periodOption(name);
        });
        wantWords(words, 1, "TEXT");
        if (!words.empty()) o().text = words[0];
    }

    void commandReg() {
        std::vector<std::string> words;
        commandArgs(words, [](const std::string&) { return false; });
        if (words.empty()) {
            fail("missing read, write or dump after reg");
            return;
        }
        const std::string& what = words[0];
        if (what == "dump") {
            o().command = Command::RegDump;
            words.erase(words.begin());
            wantWords(words, 0, "");
            return;
        }
        if (what != "read" && what != "write") {
            fail("unknown reg command '" + what + "': expected read, write or dump");
            return;
        }
        o().command = what == "read" ? Command::RegRead : Command::RegWrite;
        words.erase(words.begin());
        const bool write = o().command == Command::RegWrite;
        wantWords(words, write ? 2 : 1, write ? "register R and value V" : "register R");
        if (failed()) return;
        o().registerText = words[0];
        if (!hexByte(words[0]))
            fail("bad register '" + words[0] + "': expected one or two hexadecimal digits");
        if (!write) return;
        o().valueText = words[1];
        if (!hexByte(words[1]))
            fail("bad value '" + words[1] + "': expected one or two hexadecimal digits");
    }

    void commandTxTest() {
        o().command = Command::TxTest;
        std::vector<std::string> words;
        commandArgs(words, [](const std::string&) { return false; });
        wantWords(words, 1, "start, freq or end");
        if (failed()) return;
        if (words[0] == "start")
            o().txTest = TxTestStep::Start;
        else if (words[0] == "freq")
            o().txTest = TxTestStep::Freq;
        else if (words[0] == "end")
            o().txTest = TxTestStep::End;
        else
            fail("unknown txtest step '" + words[0] + "': expected start, freq or end");
    }

    void commandBer() {
        o().command = Command::Ber;
        o().period = "2000";
        int roles = 0;
        std::vector<std::string> words;
        commandArgs(words, [&](const std::string& name) {
            if (name == "--record" || name == "--echo") {
                ++roles;
                const bool bare = flag(name);
                o().record = bare && name == "--record";
                return true;
            }
            if (name == "--packets") {
                if (const auto v = value(name))
                    set(o().packets, integer(*v, 1, 100'000'000), name, *v, "a count of 1 or more");
                return true;
            }
            if (pathOption(name, "--csv", o().csvPath)) return true;
            return periodOption(name);
        });
        if (roles != 1) fail("ber needs exactly one of --record and --echo");
        if (!o().csvPath.empty() && !o().record) fail("--csv needs --record");
        wantWords(words, 1, "TEXT");
        if (!words.empty()) o().text = words[0];
    }

    const std::vector<std::string>& args_;
    std::size_t i_ = 0;
    std::optional<std::string> inline_;
    ParseResult r_;
};

}  // namespace

ParseResult parseCliOptions(const std::vector<std::string>& args) {
    return Parser(args).run();
}

const char* usageLine() {
    return "Usage: srdo-cli [--port PATH]... [--baud B] [--parity N|O|E] [--language en|zh] "
           "COMMAND [ARGS]";
}

const char* helpText() {
    return "Usage: srdo-cli [--port PATH]... [--baud B] [--parity N|O|E] [--language en|zh] "
           "COMMAND [ARGS]\n"
           "Read, set and use a serial data radio from the console. Progress and messages go to\n"
           "stderr, results to stdout.\n"
           "\n"
           "Global options (before the command):\n"
           "  --port PATH        a serial device; repeat for COM2, COM3 ... The devices found on\n"
           "                     the system follow, as in srdo. Commands other than read and "
           "write\n"
           "                     use the first row (COM1).\n"
           "  --baud B           the PC line's baud rate: 19200, 9600, 4800, 2400, 1200, 38400,\n"
           "                     57600 or 115200 (default 9600)\n"
           "  --parity N|O|E     the PC line's parity (default N); 8 data bits, 1 stop bit\n"
           "  --language en|zh   the language of the messages (default en)\n"
           "  --help             this text\n"
           "\n"
           "Commands:\n"
           "  read [--json]      find the radio like the Read button and print its parameters, "
           "one\n"
           "                     'key: value' line each: port, model, version, channel, id,\n"
           "                     air_rate, serial (the PC line settings under which it answered);\n"
           "                     with --json one JSON object with the same keys. An ID that is\n"
           "                     not six decimal digits prints as its bytes in hexadecimal.\n"
           "                     Probing starts at 9600-N-1 on the first free port; with --baud "
           "or\n"
           "                     --parity the first port is opened at those settings and probing\n"
           "                     starts from them.\n"
           "  write [--channel 1-8] [--id DDDDDD] [--radio-baud B] [--radio-parity N|O|E]\n"
           "        [--air-rate 0-4] [--json]\n"
           "                     read, change the given fields, then write them like the Write\n"
           "                     button and print the result; the PC line then follows the "
           "radio's\n"
           "                     new serial settings (printed as 'serial: ...'). The radio's "
           "rates\n"
           "                     are 19200, 9600, 4800, 2400 and 1200. After the word write,\n"
           "                     --baud and --parity are the radio's new settings (the same as\n"
           "                     --radio-baud and --radio-parity); before it they are the PC's.\n"
           "                     Fields not given keep what the radio has. With --json the\n"
           "                     result is one JSON object (the read's keys, after the write).\n"
           "  monitor [--hex] [--seconds S] [--timestamps [--gap MS]] [--capture FILE]\n"
           "          [--log FILE]\n"
           "                     open the port and copy every received byte to stdout, raw and\n"
           "                     byte-exact, or with --hex as hex text ('55 AA 0F '), until S\n"
           "                     seconds have passed or SIGINT/SIGTERM; 'RX : n' to stderr at the "
           "end.\n"
           "                     --timestamps prints one packet a line, its arrival time first\n"
           "                     ('14:03:27.051 '), as hex with --hex, else as text with \\r, "
           "\\n,\n"
           "                     \\\\ and \\xHH escapes; a packet ends after MS of quiet (default "
           "20,\n"
           "                     at least 10 and 3.5 characters of the line rate).\n"
           "                     --capture writes every received byte to FILE, exactly; --log "
           "writes\n"
           "                     a text log of both directions (time, RX/TX, hex, text). A file "
           "that\n"
           "                     fails stops its capture with a message, the monitor goes on, "
           "and the\n"
           "                     exit status is 1.\n"
           "  send [--hex] [--period MS] [--count N] TEXT\n"
           "                     send TEXT (its UTF-8 bytes, or with --hex the bytes its hex "
           "digits\n"
           "                     spell) once, or N times: the first at once, then Auto Send with "
           "the\n"
           "                     period MS (default 1000; a send every MS div 15 + 1 ticks of 10 "
           "ms,\n"
           "                     as in the window); prints 'TX : n'\n"
           "  reg read R         read register R (hexadecimal, e.g. 1A); prints the reply as hex\n"
           "  reg write R V      write value V (hexadecimal) to register R; prints the reply\n"
           "  reg dump           read registers 0 to 32; prints 33 values ('--' for no answer)\n"
           "  txtest start|freq|end\n"
           "                     start the transmitter test, the transmit-frequency test, or end "
           "it\n"
           "  ber --record|--echo [--packets N] [--period MS] [--csv FILE] TEXT\n"
           "                     the link error-rate test. --record sends TEXT, scores each echo "
           "and\n"
           "                     ends once N packets are scored (default 100), printing TX CNT,\n"
           "                     RX CNT, REC ERR and SUCESS; a progress line per packet on "
           "stderr.\n"
           "                     --echo sends back what it receives until interrupted, or until N\n"
           "                     packets are echoed, and prints ECHOED. MS: the send period\n"
           "                     (default 2000). --csv (with --record) writes one row a judged\n"
           "                     packet: sequence,send_time,reply_time,latency_ms,result (ok, "
           "lost\n"
           "                     or changed); the summary adds the latency minimum, median, 95th\n"
           "                     percentile and maximum of the replies.\n"
           "The register and test commands wait for the reply as the register window does; the\n"
           "port is opened at the global line settings.\n"
           "\n"
           "Exit status:\n"
           "  0  done\n"
           "  1  failed: no port, no radio, no answer, or the radio refused; the message is on "
           "stderr\n"
           "  2  usage error\n"
           "  3  interrupted (SIGINT/SIGTERM) before the command finished; what was due is "
           "printed.\n"
           "     For monitor and ber --echo an interruption is the normal end (0).\n";
}

}  // namespace srdo

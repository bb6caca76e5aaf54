#include "app/Options.h"

namespace srdo {

Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size() && o.error.empty(); ++i) {
        std::string a = args[i];
        std::string value;
        bool inlineValue = false;
        if (a.rfind("--", 0) == 0) {
            if (auto eq = a.find('='); eq != std::string::npos) {
                value = a.substr(eq + 1);
                a.resize(eq);
                inlineValue = true;
            }
        }
        auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) {
                o.error = "option " + a + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        auto noValue = [&]() -> bool {
            if (inlineValue) o.error = "option " + a + " takes no value";
            return !inlineValue;
        };
        if (a == "--port") {
            if (!takeValue()) break;
            if (value.empty())
                o.error = "--port needs a device path";
            else
                o.ports.push_back(value);
        } else if (a == "--language") {
            if (!takeValue()) break;
            if (value == "en")
                o.english = true;
            else if (value == "zh")
                o.english = false;
            else
                o.error = "--language takes zh or en, not '" + value + "'";
        } else if (a == "--simulate") {
            o.simulate = noValue();
        } else if (a == "--help" || a == "-h") {
            o.help = noValue();
        } else if (a == "--version") {
            o.version = noValue();
        } else {
            o.error = "unknown argument '" + args[i] + "'";
        }
    }
    return o;
}

std::string usageText() {
    return "Usage: srdo [options]\n"
           "Read and set a serial data radio, and use its link as a data terminal.\n"
           "\n"
           "  --port PATH        a serial device for the next port row (COM1, COM2, ...);\n"
           "                     repeatable; the system's serial devices follow\n"
           "  --language zh|en   the language of the texts (default en)\n"
           "  --simulate         start radio-sim (beside srdo, or where it is installed) and\n"
           "                     put its radio on COM1\n"
           "  --help             show this text\n"
           "  --version          show the version\n";
}

}  // namespace srdo

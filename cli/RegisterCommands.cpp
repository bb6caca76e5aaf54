// reg and txtest: the register test window.
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "engineering/RegisterTest.h"

namespace srdo {

namespace {

namespace t = ctl::form_test;

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

void click(RegisterTest& reg, ConsoleHost& h, const CliOptions& o) {
    switch (o.command) {
        case Command::RegRead:
            h.setText(t::Edit2, o.registerText);
            reg.Button3Click();
            break;
        case Command::RegWrite:
            h.setText(t::Edit3, o.registerText);
            h.setText(t::Edit4, o.valueText);
            reg.Button4Click();
            break;
        case Command::RegDump:
            reg.Button2Click();
            break;
        default:
            switch (o.txTest) {
                case TxTestStep::Start:
                    reg.Button1Click();
                    break;
                case TxTestStep::Freq:
                    reg.Button6Click();
                    break;
                case TxTestStep::End:
                    reg.Button5Click();
                    break;
            }
            break;
    }
}

}  // namespace

int commandRegister(Session& s) {
    if (!s.openPort()) return kExitFailed;
    ConsoleHost& h = s.host;
    RegisterTest reg(h, s.station.link);
    const std::size_t mark = h.messageMark();
    click(reg, h, s.options);
    s.run([&] { return !reg.busy(); });
    if (reg.busy()) return unfinished(s);

    if (s.options.command == Command::RegDump) {
        // Registers that gave no valid answer show as "--".
        std::printf("%s\n", trimmed(h.text(t::Memo1)).c_str());
        return h.lastMessageSince(mark) == Msg::ReadEnd ? kExitOk : kExitFailed;
    }
    const std::string reply = trimmed(h.text(t::EditDis));
    if (!reply.empty()) {
        std::printf("%s\n", reply.c_str());
        return kExitOk;
    }
    // "No respond" has been said; a reply too long to be one is dropped without a word.
    if (!h.shownSince(mark, Msg::NoRespond))
        std::fprintf(stderr, "srdo-cli: the reply was longer than %u bytes and was discarded\n",
                     RegisterTest::kSingleReplyLimit);
    return kExitFailed;
}

}  // namespace srdo

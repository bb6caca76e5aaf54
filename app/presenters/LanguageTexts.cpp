#include "app/presenters/LanguageTexts.h"

#include <array>
#include <string>
#include <vector>

namespace srdo {

namespace {

namespace f1 = ctl::form1;
namespace sf = ctl::serial_form;
namespace ab = ctl::about;

// English, part 1: the main window's caption, the About box, the main window's menus
// and captions up to Label10, the port dialog's captions.
constexpr std::array kEnglishTexts{
    WindowText{f1::Window, "QL-7705M TRANSCEIVER TEST SOFTWARE"},
    WindowText{ab::Label1, "Orvane"},
    WindowText{ab::Window, "About Orvane"},
    WindowText{ab::WebAddressLabel, kMakerWebAddress},
    WindowText{f1::FIle_M, "File(&F)"},
    WindowText{f1::FileRead, "Read Paras(&R)"},
    WindowText{f1::FileWrite, "Write Paras(&W)"},
    WindowText{f1::FileExit, "Exit(&X)"},
    WindowText{f1::Seri_M, "Edit(&E)"},
    WindowText{f1::Seri_C_M, "Close Port(&C)"},
    WindowText{f1::Seri_O_M, "Open Port(&O)"},
    WindowText{f1::Help_M, "Help(&H)"},
    WindowText{f1::Help_U_M, ""},
    WindowText{f1::Help_A_M, "About(&A)"},
    WindowText{f1::Test_M, "Test"},
    WindowText{f1::GroupBox3, "Model"},
    WindowText{f1::GroupBox1, "Para Set"},
    WindowText{f1::GroupBox2, "Comunication"},
    WindowText{f1::ParaModel, "Model"},
    WindowText{f1::ParaID, "SN"},
    WindowText{f1::ParaChnn, "Chno No."},
    WindowText{f1::ParaAriBaud, "Air Rate"},
    WindowText{f1::ParaSerialBaud, "Uart Rate"},
    WindowText{f1::Panel8, "Receive"},
    WindowText{f1::Panel9, "Transmitt"},
    WindowText{f1::Check_RecHex, "Hex Display"},
    WindowText{f1::Check_TrttHex, "Hex Send"},
    WindowText{f1::Check_AutoClr, "Auto Cls"},
    WindowText{f1::Check_AutoTrtt, "Auto Send"},
    WindowText{f1::Button_ClrRecMemo, "Cls RX Datas"},
    WindowText{f1::Button_ManulTrtt, "Manual Send"},
    // Button1 follows the receive display (written separately).
    WindowText{f1::Button3, "Counter Reset"},
    WindowText{f1::Button_ClrTrttMemo, "Cls TX datas"},
    WindowText{f1::Label9, "TX Timeout"},
    WindowText{f1::Label10, "MSEL"},
    WindowText{sf::Window, "Port Property"},
    WindowText{sf::GroupBox1, "Port Set"},
    WindowText{sf::Label2, "Port No."},
    WindowText{sf::Label1, "Port Rate"},
    WindowText{sf::Label3, "Parity"},
    WindowText{sf::Label4, "Data bits"},
    WindowText{sf::Label5, "Stop bits"},
    WindowText{sf::Button_NetPort, "Add Network Port..."},
    // The parity list is rebuilt here (written separately).
    WindowText{sf::Button1, "OK"},
    WindowText{sf::Button2, "Cancel"},
};

// English, part 2, after the main window's parity list.
constexpr std::array kEnglishHints{
    WindowText{Hint(f1::Speed_R), "Read Para"}, WindowText{Hint(f1::Speed_W), "Write Para"},
    WindowText{Hint(f1::Speed_O), "Open Port"}, WindowText{Hint(f1::Speed_C), "Close Port"},
    WindowText{Hint(f1::Speed_E), "Exit"},
};

constexpr std::array kChineseTexts{
    WindowText{f1::Window, "数传电台演示软件"},
    WindowText{ab::Label1, " "},
    WindowText{ab::Window, "About"},
    WindowText{ab::WebAddressLabel, " "},
};

// Every English text and hint, in one list for the tests and the documentation.
const std::vector<WindowText>& allEnglish() {
    static const std::vector<WindowText> all = [] {
        std::vector<WindowText> v(kEnglishTexts.begin(), kEnglishTexts.end());
        v.insert(v.end(), kEnglishHints.begin(), kEnglishHints.end());
        return v;
    }();
    return all;
}

void write(Host& host, std::span<const WindowText> texts) {
    for (const WindowText& t : texts) host.setText(t.control, t.text);
}

// Replace a parity list's rows by "N", "O", "E" and put back what was chosen: the
// selected row, or the typed text when no row is selected.
void rebuildParityList(Host& host, Control list) {
    const int row = host.index(list);
    const std::string typed = row < 0 ? host.text(list) : std::string();
    host.setItems(list, {"N", "O", "E"});
    if (row >= 0)
        host.setIndex(list, row);
    else if (!typed.empty())
        host.setText(list, typed);
}

}  // namespace

std::span<const WindowText> englishWindowTexts() {
    return allEnglish();
}
std::span<const WindowText> chineseWindowTexts() {
    return kChineseTexts;
}

void ApplyLanguageTexts(Host& host, const ShellState& state) {
    if (!host.englishMode()) {
        write(host, kChineseTexts);
        return;
    }
    const std::span<const WindowText> texts{kEnglishTexts};
    // Up to the dialog's parity list, then the list, then the dialog's two buttons.
    const auto parityAt = texts.size() - 2;
    write(host, texts.first(parityAt));
    // The receive display's state decides Button1: paused reads "continue"; running
    // keeps "Stop Displsy" once the user has used the button, else "Stop Display".
    if (state.displayStopped)
        host.setText(f1::Button1, text(Txt::Continue, true));
    else if (host.text(f1::Button1) != text(Txt::StopDisplsy, true))
        host.setText(f1::Button1, text(Txt::StopDisplay, true));
    rebuildParityList(host, sf::ComboParity);
    write(host, texts.subspan(parityAt));
    rebuildParityList(host, f1::ComboRadioParity);
    write(host, kEnglishHints);
    // While a port is open the link's own word stands ("Connect..." and what follows).
    if (!state.portOpen) host.setText(f1::StatusPanel(3), text(Txt::DisconnectDots, true));
}

}  // namespace srdo

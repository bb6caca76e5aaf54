// The initial values of the controls that the behaviour classes read, as the window
// layouts in ui/ set them. The window tests check the .ui files against these.
#include "app/presenters/MemoryHost.h"
#include "serial/LineRates.h"
#include "terminal/ReceiveMonitor.h"

namespace srdo {

void MemoryHost::loadLayoutDefaults() {
    using namespace ctl;
    std::vector<std::string> rates;  // the port dialog's list; the radio takes the first five
    for (std::uint32_t r : kBaudRates) rates.push_back(std::to_string(r));
    const std::vector<std::string> rates5(rates.begin(), rates.begin() + kRadioBaudRows);

    // The main window's parameter lists are editable: the user may type into them.
    for (Control list :
         {form1::ComboChnn, form1::ComboAirBaud, form1::ComboRadioSerBaud, form1::ComboRadioParity})
        stateOf(list).editable = true;
    setItems(form1::ComboChnn, {"NO.1", "NO.2", "NO.3", "NO.4", "NO.5", "NO.6", "NO.7", "NO.8"});
    setItems(form1::ComboAirBaud, rates5);
    setEnabled(form1::ComboAirBaud, false);
    setVisible(form1::ComboAirBaud, false);
    setVisible(form1::ParaAriBaud, false);
    setItems(form1::ComboRadioSerBaud, rates5);
    setItems(form1::ComboRadioParity, {"无检验", "奇检验", "偶检验"});
    setText(form1::EditModelVer, "");
    setEnabled(form1::EditModelVer, false);
    setText(form1::EditID, "");
    setChecked(form1::Check_RecHex, kStartReceiveChoice.hex);
    setChecked(form1::Check_AutoClr, kStartReceiveChoice.autoClear);
    setChecked(form1::Check_AutoTrtt, false);
    setChecked(form1::Check_TrttHex, false);
    setText(form1::Edit_TrttPerio, "1000");
    setText(form1::Button1, "停止显示");
    setEnabled(form1::Speed_W, false);
    setEnabled(form1::FileWrite, false);
    setVisible(form1::Test_M, false);
    setVisible(form1::Panel2, false);
    setVisible(form1::Panel6, false);
    setVisible(form1::SpeedButton1, false);
    setVisible(form1::SpeedButton2, false);
    setLowered(form1::PanelTrttTest, false);
    setChecked(form1::CheckTrtt, false);
    const char* panels[] = {"", "COMX", "XXXX-X-1", "断开的", "TX :0", "RX:0"};
    for (int i = 0; i < 6; ++i) setText(form1::StatusPanel(i), panels[i]);

    setItems(serial_form::Comb_ComNo,
             {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", ""});
    setIndex(serial_form::Comb_ComNo, 0);
    setItems(serial_form::ComboBaudRate, rates);
    setIndex(serial_form::ComboBaudRate, 1);
    setItems(serial_form::ComboParity, {"无", "奇", "偶"});
    setIndex(serial_form::ComboParity, 0);
    setItems(serial_form::Comb_DataBit, {"8"});
    setIndex(serial_form::Comb_DataBit, 0);
    setItems(serial_form::Comb_StopBit, {"1", "2"});
    setIndex(serial_form::Comb_StopBit, 0);

    setMaximum(progress::ProgressBar1, 72);

    setText(form_test::Edit2, "00");
    setText(form_test::Edit3, "00");
    setText(form_test::Edit4, "00");
    setText(form_test::EditDis, "");
    setText(form_test::Memo1, "Memo1");
}

}  // namespace srdo

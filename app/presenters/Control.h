// Names of the windows and controls that the behaviour classes read and write.
// A control is named by its window and its objectName; the Qt windows find their
// widgets by that name, the memory and test hosts keep plain values under it.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace srdo {

enum class Win : std::uint8_t { Form1, Form2, Serial_Form, Form_Progress, AboutBox, FormTest };

struct Control {
    Win win = Win::Form1;
    std::string_view name;  // empty: the window itself (its caption)
    int part = -1;          // status bar panel number, -1 for ordinary controls

    friend constexpr bool operator==(const Control&, const Control&) = default;
    friend constexpr auto operator<=>(const Control&, const Control&) = default;
};

// The hover hint of a control, kept by the host beside its text.
inline constexpr int kHintPart = -2;
constexpr Control Hint(Control c) {
    return Control{c.win, c.name, kHintPart};
}

namespace ctl {

#define SRDO_CTL(win, name) inline constexpr Control name{Win::win, #name};

namespace form1 {
inline constexpr Control Window{Win::Form1, ""};
SRDO_CTL(Form1, Speed_R)
SRDO_CTL(Form1, Speed_W)
SRDO_CTL(Form1, Speed_O)
SRDO_CTL(Form1, Speed_C)
SRDO_CTL(Form1, BitBtn1)
SRDO_CTL(Form1, Speed_E)
SRDO_CTL(Form1, SpeedButton1)
SRDO_CTL(Form1, SpeedButton2)
SRDO_CTL(Form1, GroupBox3)
SRDO_CTL(Form1, ParaModel)
SRDO_CTL(Form1, EditModelVer)
SRDO_CTL(Form1, ParaID)
SRDO_CTL(Form1, EditID)
SRDO_CTL(Form1, GroupBox1)
SRDO_CTL(Form1, ParaChnn)
SRDO_CTL(Form1, ComboChnn)
SRDO_CTL(Form1, ParaAriBaud)
SRDO_CTL(Form1, ComboAirBaud)
SRDO_CTL(Form1, ParaSerialBaud)
SRDO_CTL(Form1, ComboRadioSerBaud)
SRDO_CTL(Form1, ComboRadioParity)
SRDO_CTL(Form1, ParaSerialParity)
SRDO_CTL(Form1, GroupBox2)
SRDO_CTL(Form1, Panel8)
SRDO_CTL(Form1, Check_RecHex)
SRDO_CTL(Form1, Check_AutoClr)
SRDO_CTL(Form1, Button1)
SRDO_CTL(Form1, Button_ClrRecMemo)
SRDO_CTL(Form1, Button3)
SRDO_CTL(Form1, Memo_Rec)
SRDO_CTL(Form1, Panel9)
SRDO_CTL(Form1, Button_ManulTrtt)
SRDO_CTL(Form1, Button_ClrTrttMemo)
SRDO_CTL(Form1, Memo_Trtt)
SRDO_CTL(Form1, Check_AutoTrtt)
SRDO_CTL(Form1, Label9)
SRDO_CTL(Form1, Edit_TrttPerio)
SRDO_CTL(Form1, Label10)
SRDO_CTL(Form1, LabelPeriodNote)
SRDO_CTL(Form1, Check_TrttHex)
SRDO_CTL(Form1, Panel10)
SRDO_CTL(Form1, Panel11)
SRDO_CTL(Form1, Panel2)
SRDO_CTL(Form1, PanelTrttTest)
SRDO_CTL(Form1, CheckTrtt)
SRDO_CTL(Form1, Panel3)
SRDO_CTL(Form1, Edit1)
SRDO_CTL(Form1, Panel4)
SRDO_CTL(Form1, Edit2)
SRDO_CTL(Form1, Panel7)
SRDO_CTL(Form1, Edit4)
SRDO_CTL(Form1, Panel5)
SRDO_CTL(Form1, Edit3)
SRDO_CTL(Form1, Panel6)
// Menu items.
SRDO_CTL(Form1, FIle_M)
SRDO_CTL(Form1, FileRead)
SRDO_CTL(Form1, FileWrite)
SRDO_CTL(Form1, FileExit)
SRDO_CTL(Form1, Seri_M)
SRDO_CTL(Form1, Seri_O_M)
SRDO_CTL(Form1, Seri_C_M)
SRDO_CTL(Form1, Help_M)
SRDO_CTL(Form1, Help_U_M)
SRDO_CTL(Form1, Help_A_M)
SRDO_CTL(Form1, Test_M)
// Status bar panels 0..5, and 6: the capture file while a capture runs.
constexpr Control StatusPanel(int n) {
    return Control{Win::Form1, "StatusBar1", n};
}
}  // namespace form1

namespace serial_form {
inline constexpr Control Window{Win::Serial_Form, ""};
SRDO_CTL(Serial_Form, GroupBox1)
SRDO_CTL(Serial_Form, Label1)
SRDO_CTL(Serial_Form, Label2)
SRDO_CTL(Serial_Form, Label3)
SRDO_CTL(Serial_Form, Label4)
SRDO_CTL(Serial_Form, Label5)
SRDO_CTL(Serial_Form, Comb_ComNo)
SRDO_CTL(Serial_Form, ComboBaudRate)
SRDO_CTL(Serial_Form, ComboParity)
SRDO_CTL(Serial_Form, Comb_DataBit)
SRDO_CTL(Serial_Form, Comb_StopBit)
SRDO_CTL(Serial_Form, Button1)
SRDO_CTL(Serial_Form, Button2)
SRDO_CTL(Serial_Form, Button_NetPort)
}  // namespace serial_form

namespace progress {
inline constexpr Control Window{Win::Form_Progress, ""};
SRDO_CTL(Form_Progress, Label1)
SRDO_CTL(Form_Progress, ProgressBar1)
}  // namespace progress

namespace about {
inline constexpr Control Window{Win::AboutBox, ""};
SRDO_CTL(AboutBox, Panel1)
SRDO_CTL(AboutBox, Label1)
SRDO_CTL(AboutBox, ProductName)
SRDO_CTL(AboutBox, Version)
SRDO_CTL(AboutBox, ProgramIcon)
SRDO_CTL(AboutBox, WebAddressLabel)
SRDO_CTL(AboutBox, OKButton)
}  // namespace about

namespace form_test {
inline constexpr Control Window{Win::FormTest, ""};
SRDO_CTL(FormTest, GroupBox1)
SRDO_CTL(FormTest, GroupBox2)
SRDO_CTL(FormTest, GroupBox3)
SRDO_CTL(FormTest, Button1)
SRDO_CTL(FormTest, Button2)
SRDO_CTL(FormTest, Button3)
SRDO_CTL(FormTest, Button4)
SRDO_CTL(FormTest, Button5)
SRDO_CTL(FormTest, Button6)
SRDO_CTL(FormTest, Edit2)
SRDO_CTL(FormTest, Edit3)
SRDO_CTL(FormTest, Edit4)
SRDO_CTL(FormTest, EditDis)
SRDO_CTL(FormTest, Memo1)
}  // namespace form_test

#undef SRDO_CTL

}  // namespace ctl
}  // namespace srdo

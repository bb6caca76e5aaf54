#include "core/Texts.h"

#include <array>

namespace srdo {

namespace {

struct Pair {
    std::string_view en;
    std::string_view zh;
};

struct MessagePair {
    MessageForm en;
    MessageForm zh;
};

constexpr MessageForm dialog(std::string_view t) {
    return {t, Show::Dialog, {}, Buttons::Ok};
}
constexpr MessageForm box(std::string_view t, std::string_view caption, Buttons b = Buttons::Ok) {
    return {t, Show::SystemBox, caption, b};
}

}  // namespace

std::string_view text(Txt id, bool english) {
    static constexpr std::array<Pair, 13> table{{
        {"Disconnect", "已断开"},
        {"Connect...", "连接中..."},
        {"Connect", "连接电台"},
        {"Connecting.Please wait...", "正在连接电台,请稍候..."},
        {"Read", "读参数"},
        {"Reading.Please wait...", "正在读取参数,请稍候......"},
        {"Write", "写参数"},
        {"Writing.Please wait...", "正在写参数,请稍候......"},
        {"Stop Displsy", "停止显示"},
        {"continue", "继续显示"},
        {"Stop Display", "停止显示"},
        {"Invalid period", "周期无效"},
        {"Disconnect...", "已断开..."},
    }};
    const Pair& p = table.at(static_cast<std::size_t>(id));
    return english ? p.en : p.zh;
}

MessageForm messageForm(Msg id, bool english) {
    static constexpr std::array<MessagePair, static_cast<std::size_t>(Msg::Count_)> table{{
        {box("No idle Port!", "CommError"), box("无空闲端口!", "CommError")},
        {box("Port open error!", "CommError"), box("通讯端口设置错误!", "Set_Error")},
        {box("Port open error!", "CommError"), box("打开通讯端口错误!", "CommError")},
        {box("Port lost", "CommError"), box("端口已断开", "CommError")},
        {box("Permission denied: %1 (join the dialout group)", "CommError"),
         box("没有权限: %1 (请加入 dialout 组)", "CommError")},
        {dialog("Connect error!"), box("检测电台失败", "参数")},
        {dialog("Read correct!"), box("参数读取成功", "读参数")},
        {dialog("Write correct!"), box("参数设置成功", "写参数")},
        {dialog("Write error!"), box("参数设置失败", "写参数", Buttons::RetryCancel)},
        {dialog("Read error!"), box("参数读取失败", "读参数", Buttons::RetryCancel)},
        {dialog("Port not opened"), box("串口未打开", "ERROR")},
        {box("Port not opened", "Write"), box("串口未打开", "ERROR")},
        {dialog("String is empty"), box("发送字符串为空", "传送")},
        {dialog("Please input datas"), dialog("请输入发送字符")},
        {dialog("No respond"), dialog("无响应")},
        {dialog("Read End"), dialog("Read End")},
        {dialog("Read Error"), dialog("Read Error")},
        {dialog("Select a channel (NO.1 to NO.8) before writing"),
         box("写参数前请选择信道号 (NO.1 至 NO.8)", "写参数")},
        {dialog("Select an air rate before writing"), box("写参数前请选择空中速率", "写参数")},
        {dialog("Select the radio's serial rate before writing"),
         box("写参数前请选择电台串口速率", "写参数")},
        {dialog("Select the radio's parity before writing"),
         box("写参数前请选择电台校验位", "写参数")},
        {dialog("The ID must be six digits 0-9"), box("电台ID码必须是六位数字", "写参数")},
        {dialog("'%1' is not a valid integer value"), dialog("'%1' 不是有效的整数")},
        {dialog("The radio's ID (%1) is not six decimal digits: type an ID before writing"),
         box("电台ID码 (%1) 不是六位十进制数字, 写参数前请输入ID码", "读参数")},
        {dialog("Read the radio before writing: its air rate comes from a read"),
         box("写参数前请先读参数: 空中速率由读参数取得", "写参数")},
        {dialog("The register test is using the port: try again when it has ended"),
         dialog("寄存器测试正在使用端口, 请在其结束后再试")},
        {dialog("Parameters are being read or written: try again when that has ended"),
         dialog("正在读写参数, 请在其结束后再试")},
    }};
    const MessagePair& p = table.at(static_cast<std::size_t>(id));
    return english ? p.en : p.zh;
}

std::string messageText(Msg id, bool english, std::string_view arg) {
    std::string out{messageForm(id, english).text};
    if (auto at = out.find("%1"); at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

}  // namespace srdo

/*
 * Holds the user-visible texts in two tables, one row per id with an English and a Chinese side,
 * and fills in their placeholders. text() and messageForm() use the enum value as the row number,
 * so the order of the rows is tied to the order of the ids in Texts.h. Both return views of string
 * literals, which stay valid for the life of the program, with %1 and its like still in place.
 * fillText() and messageText() then build an owned string from such a pattern. Nothing here
 * remembers a language: each lookup is told which side to take.
 */
#include "core/Texts.h"

#include <array>

namespace srdo {

namespace {

// Rows are filled by position, English first. Two strings in the wrong order would still compile
// and show each user the other language.
struct Pair {
    std::string_view en;
    std::string_view zh;
};

// Each language has a whole form, not just a text, because the way a message is shown may differ
// too. WriteError is a plain Ok dialog in English but a system box with Retry and Cancel in
// Chinese, so a caller must take the buttons from the form of the language in force.
struct MessagePair {
    MessageForm en;
    MessageForm zh;
};

// constexpr because the message table is a compile-time constant built from these calls. The
// caption stays empty and the only button is Ok. The form keeps a view, not a copy, so the
// argument has to be a literal or something that lives as long.
constexpr MessageForm dialog(std::string_view t) {
    return {t, Show::Dialog, {}, Buttons::Ok};
}
// Ok is the default button; in the table only the Chinese forms of WriteError and ReadError ask
// for RetryCancel.
constexpr MessageForm box(std::string_view t, std::string_view caption, Buttons b = Buttons::Ok) {
    return {t, Show::SystemBox, caption, b};
}

}  // namespace

// Returns the pattern as stored: placeholders are not filled and the '&' of menu and button texts
// is not removed. A text with %1 or higher goes through fillText() before it is shown.
std::string_view text(Txt id, bool english) {
    // The row number is the value of the id: Txt::Disconnect is 0 and takes the first row,
    // Txt::Connecting is 1 and takes the second. A new id needs its row at the same place, or the
    // rows after it answer for the wrong ids. Count_ fixes the size, so a row too many does not
    // compile, but a row too few does: the last ids would then get empty texts.
    static constexpr std::array<Pair, static_cast<std::size_t>(Txt::Count_)> table{{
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
        {"Capture: ", "捕获: "},
        {"Capture to File(&C)...", "捕获到文件(&C)..."},
        {"Stop Capture(&T)", "停止捕获(&T)"},
        {"Also write a text log (time, RX/TX, hex and text, with what is sent) to %1?",
         "同时写入文本日志(时间、收/发、十六进制和文本,含发送的数据)到 %1 吗?"},
        {"Timestamps", "时间戳"},
        {"Packets (Hex Display)", "按包分行(十六进制显示)"},
        {"Packet Gap...", "分包间隔..."},
        {"A packet ends after this quiet time (ms):", "线路静默多少毫秒后分包:"},
        {"CHART", "图表"},
        {"Link Test", "链路测试"},
        {"Latency (ms)", "延迟 (毫秒)"},
        {"Success (%)", "成功率 (%)"},
        {"Packet", "包序号"},
        {"Export CSV...", "导出 CSV..."},
        {"Latency ms: min %1  median %2  p95 %3  max %4",
         "延迟(毫秒): 最小 %1  中位数 %2  p95 %3  最大 %4"},
        {"%1: no such device", "%1: 设备不存在"},
        {"%1: the device has gone (unplugged?)", "%1: 设备已不在 (已拔出?)"},
        {"%1: not a serial device", "%1: 不是串口设备"},
        {"%1: in use by process %2 (%3)", "%1: 正被进程 %2 (%3) 占用"},
        {"%1: in use by another program (the process holding it could not be found)",
         "%1: 正被其他程序占用 (找不到占用它的进程)"},
        {"ModemManager is running and probes ttyACM devices as they appear: try again in a "
         "moment, or stop it (sudo systemctl stop ModemManager)",
         "ModemManager 正在运行, 它会探测新出现的 ttyACM 设备: 请稍后再试, 或停止它 (sudo "
         "systemctl stop ModemManager)"},
        {"%1: permission denied: join the %2 group (sudo usermod -aG %2 %3), then log in again",
         "%1: 没有权限: 请加入 %2 组 (sudo usermod -aG %2 %3), 然后重新登录"},
        {"%1: cannot open: %2", "%1: 无法打开: %2"},
        {"%1: the device refuses %2 baud", "%1: 设备不接受波特率 %2"},
        {"%1: cannot set the line: %2", "%1: 无法设置串口: %2"},
        {"Save Profile(&S)...", "保存配置文件(&S)..."},
        {"Load Profile(&L)...", "载入配置文件(&L)..."},
        {"Verify after Write(&V)", "写后校验(&V)"},
        {"Batch Programming(&B)...", "批量写参数(&B)..."},
        {"Radio profiles (*.json)", "电台配置文件 (*.json)"},
        {"not JSON: %1", "不是有效的 JSON: %1"},
        {"not a radio profile (a JSON object with \"format\": \"srdo-profile\")",
         "不是电台配置文件 (应为含 \"format\": \"srdo-profile\" 的 JSON 对象)"},
        {"unknown key", "未知的键"},
        {"missing", "缺少此项"},
        {"%1 is not a value the radio takes (%2)", "%1 不是电台可接受的值 (%2)"},
        {"version %1 is not one this program reads (%2)", "本程序不能读取版本 %1 (可读取 %2)"},
        {"the profile is for model %1, the radio is model %2",
         "此配置文件用于型号 %1, 电台型号为 %2"},
        {"an object or a list, where a profile holds only plain values",
         "是对象或列表, 配置文件只含简单的值"},
        {"given twice", "重复出现"},
        {"larger than %1 bytes: no radio profile", "大于 %1 字节: 不是电台配置文件"},
        {"cannot read: %1", "无法读取: %1"},
        {"cannot write: %1", "无法写入: %1"},
        {"channel", "信道"},
        {"ID", "ID码"},
        {"air rate", "空中速率"},
        {"serial", "串口设置"},
        {"%1: written %2, read back %3", "%1: 写入 %2, 读回 %3"},
        {"Verify", "校验"},
        {"Reading back.Please wait...", "正在读回校验,请稍候......"},
        {"Looking for the radio.Please wait...", "正在寻找电台,请稍候......"},
        {"Batch Programming", "批量写参数"},
        {"Profile:", "配置文件:"},
        {"Next ID:", "下一个ID:"},
        {"Report:", "报告:"},
        {"Browse...", "浏览..."},
        {"Start", "开始"},
        {"Stop", "停止"},
        {"Time", "时间"},
        {"Port", "端口"},
        {"Device", "设备"},
        {"Old ID", "原ID"},
        {"New ID", "新ID"},
        {"Result", "结果"},
        {"cannot open", "无法打开"},
        {"waiting for a radio", "等待电台"},
        {"programming", "正在写入"},
        {"waiting for the radio to go", "等待取下电台"},
        {"stopped", "已停止"},
        {"Programmed: %1  Failed: %2  Next ID: %3", "已写入: %1  失败: %2  下一个ID: %3"},
        {"The next ID must be six digits 0-9", "下一个ID必须是六位数字"},
        {"none left", "已用完"},
        {"no IDs left after %1", "%1 之后已无可用的ID"},
        {"Batch programming is running. Stop it (the radio being programmed is finished and "
         "recorded) or keep it running?",
         "批量写参数正在运行。停止 (正在写入的电台会写完并记入报告) 还是继续运行?"},
        {"&Stop", "停止(&S)"},
        {"&Keep running", "继续运行(&K)"},
        {"in use by the main window", "正被主窗口使用"},
        {"Channel", "信道"},
        {"Air rate", "空中速率"},
        {"Serial", "串口设置"},
        {"ok", "成功"},
        {"verify failed: %1", "校验失败: %1"},
        {"Reconnected", "已重新连接"},
        {"%1: a report must be a plain file, not a folder, a device or a fifo",
         "%1: 报告必须是普通文件, 不能是文件夹、设备或管道"},
        {"%1: another batch run uses this report: process %2 (%3)",
         "%1: 另一个批量写参数正在使用此报告: 进程 %2 (%3)"},
        {"%1: another batch run uses this report", "%1: 另一个批量写参数正在使用此报告"},
        {"%1: cannot lock: %2", "%1: 无法加锁: %2"},
        {"%1: line 1 is not the report's header (%2)", "%1: 第 1 行不是报告的表头 (%2)"},
        {"%1: line %2: %3", "%1: 第 %2 行: %3"},
        {"no line end, and the line is not whole (cut short?): %1",
         "没有行尾, 且该行不完整 (被截断?): %1"},
        {"a quoted field is not closed", "带引号的字段未闭合"},
        {"a quote inside a field that is not quoted, or text after a closing quote",
         "未加引号的字段中有引号, 或闭合引号后还有文字"},
        {"a line break inside a field", "字段中有换行符"},
        {"%1 fields where a report line has %2", "有 %1 个字段, 报告的行应有 %2 个"},
        {"new_id '%1' is not six digits", "new_id '%1' 不是六位数字"},
        {"state '%1' is none of %2", "state '%1' 不是 %2 之一"},
        {"state '%1' without a new_id", "state 为 '%1' 却没有 new_id"},
        {"longer than any report line (over %1 bytes)", "比任何报告行都长 (超过 %1 字节)"},
        {"Left reserved by an interrupted run, not known whether the radio got it (check "
         "those radios): %1",
         "上次运行被中断, 以下ID已预留但不知电台是否已写入 (请检查这些电台): %1"},
        {"= every %1 ms", "= 实际每 %1 毫秒"},
        {"A send every (period div 15 + 1) ticks of 10 ms: %1 ms sends every %2 ms. Taken "
         "with Enter or on leaving the field.",
         "每 (周期 div 15 + 1) 个 10 毫秒节拍发送一次: %1 毫秒即每 %2 "
         "毫秒。按回车或离开输入框时生效。"},
        {"'%1' is not a whole number of ms: the period stays %2 ms (a send every %3 ms)",
         "'%1' 不是整数毫秒: 周期仍为 %2 毫秒 (每 %3 毫秒发送一次)"},
        {"%1: waiting for the serial server", "%1: 正在等待串口服务器"},
        {"%1: the serial server fixes the line: only its setting is tried",
         "%1: 串口服务器固定了线路设置: 只尝试其设置"},
        {"(network)", "(网络)"},
        {"(network, line fixed by the server)", "(网络, 线路由服务器固定)"},
        {"Add Network Port", "添加网络端口"},
        {"Host", "主机"},
        {"TCP port", "TCP 端口"},
        {"Kind", "类型"},
        {"RFC 2217 (line set through the server)", "RFC 2217 (经服务器设置串口)"},
        {"Raw TCP (line fixed by the server)", "原始 TCP (串口参数由服务器固定)"},
        {"OK", "确定"},
        {"Cancel", "取消"},
        {"no host: type the serial server's name, IPv4 address or IPv6 address",
         "没有主机: 请输入串口服务器的主机名、IPv4 地址或 IPv6 地址"},
        {"'%1' is no host name, IPv4 address or IPv6 address",
         "'%1' 不是主机名、IPv4 地址或 IPv6 地址"},
        {"no TCP port: type the serial server's port, 1 to 65535",
         "没有 TCP 端口: 请输入串口服务器的端口, 1 到 65535"},
        {"TCP port '%1' is not a number from 1 to 65535",
         "TCP 端口 '%1' 不是 1 到 65535 之间的数字"},
        {"no kind: choose RFC 2217 or raw TCP", "没有类型: 请选择 RFC 2217 或原始 TCP"},
    }};
    // at() checks the range, so Count_ itself or a value cast from a larger number throws
    // std::out_of_range instead of reading past the table.
    const Pair& p = table.at(static_cast<std::size_t>(id));
    // There is no fallback from one language to the other: a side left empty is returned empty.
    return english ? p.en : p.zh;
}

// The form is returned by value, but its text and caption are views of literals, so it can be kept
// without copying them. Its text may still hold %1; messageText() gives the filled text without
// the caption and buttons.
MessageForm messageForm(Msg id, bool english) {
    // Rows follow the order of Msg, under the same rule as the table in text(). The two sides of a
    // row need not say equally much: PortSetError and PortOpenError read the same in English,
    // while the Chinese texts and captions tell them apart. PortNotOpenedManual and
    // PortNotOpenedAuto are the reverse: one Chinese box, but a dialog and a captioned box in
    // English.
    static constexpr std::array<MessagePair, static_cast<std::size_t>(Msg::Count_)> table{{
        {box("No idle Port!", "CommError"), box("无空闲端口!", "CommError")},
        {box("Port open error!", "CommError"), box("通讯端口设置错误!", "Set_Error")},
        {box("Port open error!", "CommError"), box("打开通讯端口错误!", "CommError")},
        {box("Port lost: %1", "CommError"), box("端口已断开: %1", "CommError")},
        {box("Port lost: %1. The write was cut short: the radio may hold part of the new values",
             "CommError"),
         box("端口已断开: %1。写参数被中断: 电台可能只保存了部分新参数", "CommError")},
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
        {dialog("Cannot create the capture file: %1"), dialog("无法创建捕获文件: %1")},
        {dialog("Capture stopped: %1"), dialog("捕获已停止: %1")},
        {dialog("Cannot write the CSV file: %1"), dialog("无法写入 CSV 文件: %1")},
        {dialog("Profile %1"), box("配置文件 %1", "配置文件")},
        {dialog("Verify failed: %1"), box("校验失败: %1", "写参数")},
        {dialog("Verify correct!"), box("校验成功", "写参数")},
        {dialog("The radio answers at %1, not at the serial settings written"),
         box("电台在 %1 应答, 而非写入的串口设置", "写参数")},
        {dialog("The radio does not answer after the write, at any rate or parity"),
         box("写参数后电台在任何速率和校验下均无应答", "写参数")},
        {dialog("Batch stopped: %1"), box("批量写参数已停止: %1", "批量写参数")},
        {dialog("No radio found"), box("未找到电台", "参数")},
        {dialog("Hex Send: '%1' is not a pair of hex digits; nothing was sent"),
         box("十六进制发送: '%1' 不是两位十六进制数字, 未发送", "传送")},
        {box("%1: connection refused: no serial server listens there", "CommError"),
         box("%1: 连接被拒绝: 该地址没有串口服务器在监听", "CommError")},
        {box("%1: host not found", "CommError"), box("%1: 找不到主机", "CommError")},
        {box("%1: the serial server cannot be reached", "CommError"),
         box("%1: 无法连接串口服务器", "CommError")},
        {box("%1: the serial server closed the connection (another client may have taken the "
             "port)",
             "CommError"),
         box("%1: 串口服务器关闭了连接 (可能已被其他客户端占用)", "CommError")},
        {box("%1: the serial server fixes the line settings (raw TCP); this setting cannot be "
             "set:",
             "CommError"),
         box("%1: 串口服务器固定了线路设置 (原始 TCP); 无法设置:", "CommError")},
        {dialog("Network port not added: %1"), dialog("未添加网络端口: %1")},
        {dialog("The port list is full (8 ports): %1 not added"),
         dialog("端口列表已满 (8 个端口): 未添加 %1")},
    }};
    // Throws std::out_of_range for Msg::Count_ or anything above it, as the lookup in text() does.
    const MessagePair& p = table.at(static_cast<std::size_t>(id));
    return english ? p.en : p.zh;
}

// Goes through the pattern once and never scans what it has inserted, so an argument that itself
// contains "%2" comes out unchanged. "%1: written %2, read back %3" with ID, 000001 and 000002
// gives "ID: written 000001, read back 000002". A placeholder may occur more than once or out of
// order, which lets a translation arrange its words freely; PortNoPermission uses %2 twice.
std::string fillText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    // Only a starting size: the string still grows when the arguments are longer than their
    // placeholders.
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The '\0' stands in when no character follows, so a '%' at the very end is copied as it
        // is and nothing is read past the view.
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        // Turns the digit into a zero-based position: '1' gives 0, '3' gives 2. For a character
        // below '1' the difference is negative and wraps to a huge number, so n means something
        // only together with the digit check in the condition below.
        const auto n = static_cast<std::size_t>(next - '1');
        // A placeholder is one digit from 1 to 9, so "%10" is argument 1 followed by a 0. One
        // without a matching argument stays visible in the result: "%3" with two arguments has n =
        // 2, which is not below 2.
        if (pattern[i] == '%' && next >= '1' && next <= '9' && n < args.size()) {
            // An initializer_list has no index operator, hence the step from begin().
            out += *(args.begin() + n);
            // Moves onto the digit; the loop's own increment then moves past it, so the digit is
            // not copied as well.
            ++i;
        } else {
            // Also takes a '%' that starts no placeholder, such as the one in "Success (%)". There
            // is no escape for it: "%%" comes out as two signs. Copying byte by byte does not harm
            // UTF-8 Chinese, since no byte of a multi-byte character equals '%'.
            out += pattern[i];
        }
    }
    return out;
}

// Serves messages, whose texts use no placeholder but %1 and use it at most once. InvalidPeriod in
// English with "abc" gives "'abc' is not a valid integer value".
std::string messageText(Msg id, bool english, std::string_view arg) {
    // Copied into a string of its own, because the form holds only a view of constant text that
    // cannot be edited.
    std::string out{messageForm(id, english).text};
    // The check matters because replace() throws when given npos; a message without %1 just
    // ignores arg. With the default empty arg the placeholder is removed, so PortLost becomes
    // "Port lost: " and not a text with a bare %1. Only the first %1 is replaced, and one inside
    // arg is left alone.
    if (auto at = out.find("%1"); at != std::string::npos) out.replace(at, 2, arg);
    return out;
}

}  // namespace srdo

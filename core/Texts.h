// Every user-visible text of the system that is not a window layout text, in English
// and Chinese, with how each message is shown. Looked up by id; the language in force
// is passed by the caller (the host's englishMode()).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace srdo {

// Texts written into controls, status panels and the progress window.
enum class Txt {
    Disconnect,      // status panel 3 after ClosePort
    Connecting,      // status panel 3 while probing or after the dialog opened a port
    ConnectCaption,  // progress window
    ConnectLabel,
    ReadCaption,
    ReadLabel,
    WriteCaption,
    WriteLabel,
    StopDisplsy,     // Button1 while the receive display runs (after a click)
    Continue,        // Button1 while the receive display is stopped
    StopDisplay,     // Button1 at start-up and after every text application
    PeriodInvalid,   // status text beside an invalid send period
    DisconnectDots,  // status panel 3 after the English texts are applied without a port
    // Capture, time stamps and packets, the link test's chart (not in the original set).
    CaptureStatus,      // status panel 6 before the capture file's name
    MenuCaptureToFile,  // File menu
    MenuStopCapture,
    CaptureAskLog,   // %1: the log file's path
    MenuTimestamps,  // receive memo's context menu
    MenuPackets,
    MenuPacketGap,
    PacketGapPrompt,
    ChartButton,  // test strip
    ChartTitle,
    ChartLatency,
    ChartSuccess,
    ChartPacket,
    ExportCsv,
    LatencySummary,  // %1..%4: minimum, median, 95th percentile, maximum
    // Why a port could not be opened or programmed (srdo-cli prints them); %1 the device.
    PortAbsent,
    PortGone,
    PortNotSerial,
    PortInUseBy,  // %2 the process id, %3 its name
    PortInUseUnknown,
    ModemManagerHint,
    PortNoPermission,  // %2 the device's group, %3 the user
    PortOpenFailed,    // %2 the system's text
    PortRateRefused,   // %2 the baud rate
    PortSetFailed,     // %2 the system's text
    // Profiles, verify after write, scan and batch programming.
    MenuSaveProfile,
    MenuLoadProfile,
    MenuVerifyAfterWrite,
    MenuBatch,
    ProfileFilter,      // file dialog filter
    ProfileNotJson,     // %1: the parser's words
    ProfileNotObject,   // the file holds JSON but no profile
    ProfileUnknownKey,  // a key the profile does not have
    ProfileMissing,     // a key the profile needs
    ProfileBadValue,    // %1: the value, %2: the values the radio takes
    ProfileVersion,     // %1: the file's version, %2: the version this program reads
    ProfileOtherModel,  // %1: the profile's model, %2: the radio's
    ProfileNested,      // a value that is an object or a list: a profile is flat
    ProfileDuplicate,   // a key given twice
    ProfileTooLarge,    // %1: the most bytes a profile may have
    FileCannotRead,     // %1: the system's reason
    FileCannotWrite,    // %1: the system's reason
    FieldChannel,       // field names of a verify message
    FieldId,
    FieldAirRate,
    FieldSerial,
    VerifyField,  // %1: field, %2: value written, %3: value read back
    VerifyCaption,
    VerifyLabel,
    RecoveryLabel,  // progress label while the radio is looked for elsewhere
    BatchTitle,
    BatchProfile,
    BatchNextId,
    BatchReport,
    BatchBrowse,
    BatchStart,
    BatchStop,
    BatchColTime,
    BatchColPort,
    BatchColDevice,
    BatchColOldId,
    BatchColNewId,
    BatchColResult,
    BatchPortOpening,  // the state of a port in the batch
    BatchPortWaiting,
    BatchPortProgramming,
    BatchPortLeaving,
    BatchPortStopped,
    BatchSummary,       // %1: radios programmed, %2: radios failed, %3: the next ID
    BatchBadId,         // the next ID field is not six digits
    BatchNoneLeft,      // the next ID after the last one (999999)
    BatchNoIdsLeft,     // %1: the last ID
    BatchStopQuestion,  // closing the window or leaving the program while a batch runs
    BatchAskStop,       // the question's buttons, with their keys
    BatchKeepRunning,
    BatchHeldByMain,  // the state of a port the main window has open
    BatchColChannel,
    BatchColAirRate,
    BatchColSerial,
    ResultOk,
    ResultVerifyFailed,  // %1: the fields
    Reconnected,         // status panel 3 after a lost port was opened again
    // Why a batch report is refused, and what a restart finds in it.
    ReportNotPlainFile,  // %1: the path
    ReportInUseBy,       // %1: the path, %2: the process id, %3: its name
    ReportInUse,         // %1: the path (the process holding it could not be found)
    ReportCannotLock,    // %1: the path, %2: the system's text
    ReportNotHeader,     // %1: the path, %2: the header
    ReportLine,          // %1: the path, %2: the line's number, %3: what is wrong
    ReportUnended,       // %1: what is wrong with the last line, which has no line end
    ReportOpenQuote,
    ReportStrayQuote,
    ReportLineBreak,
    ReportFieldCount,   // %1: the fields found, %2: the fields of a report line
    ReportBadId,        // %1: the new_id field
    ReportBadState,     // %1: the state field, %2: the states
    ReportNoId,         // %1: the state
    ReportTooLong,      // %1: the longest line read
    BatchLeftReserved,  // %1: the IDs, each with its port and device
    // The send period field: the period in practice beside it, and its tool tip.
    PeriodEvery,    // %1: the interval between automatic sends, in ms
    PeriodHint,     // %1: the period taken, %2: the interval in ms
    PeriodBadHint,  // %1: the field's text, %2: the period still in force, %3: its interval
    // A port behind a serial server; %1 the address.
    NetWaiting,     // the connection or the server's answer is awaited
    NetOneSetting,  // the probe tries the server's line setting only
    // Status panel 1 after the port's name, for a port behind a serial server.
    PanelNetwork,
    PanelNetworkFixed,  // the same when the server fixes the line
    // The port dialog's window to add a network port, and what it refuses.
    NetAddTitle,
    NetHostLabel,
    NetPortLabel,
    NetKindLabel,
    NetKindRfc2217,
    NetKindRaw,
    NetOk,
    NetCancel,
    NetNoHost,
    NetBadHost,  // %1: the host as typed
    NetNoPort,
    NetBadPort,  // %1: the port as typed
    NetBadKind,
    Count_
};

// Messages shown in a dialog or the system box.
enum class Msg {
    NoIdlePort,
    PortSetError,      // programming the port failed
    PortOpenError,     // the port chosen in the dialog could not be opened
    PortLost,          // the open device vanished; %1: the port ("COM1 /dev/ttyUSB0")
    PortLostMidWrite,  // the same while a write to the radio was under way
    PermissionDenied,  // %1: the device path
    ConnectError,
    ReadCorrect,
    WriteCorrect,
    WriteError,
    ReadError,
    PortNotOpenedManual,
    PortNotOpenedAuto,
    StringEmpty,
    PleaseInputDatas,
    NoRespond,
    ReadEnd,
    ReadErrorAll,    // "Read Error" of the register read-all
    InvalidChannel,  // a write needs every value it sends to be valid
    InvalidAirRate,
    InvalidSerialBaud,
    InvalidSerialParity,
    InvalidId,
    InvalidPeriod,      // %1: the period text
    IdNotDecimal,       // %1: the ID bytes the radio reported, in hexadecimal
    ReadRadioFirst,     // a write without the air rate, which only a read can set
    RegistersBusy,      // Read or Write while the register window uses the port
    ParametersBusy,     // a register request while a parameter exchange uses the port
    CaptureOpenFailed,  // %1: the file and the system's reason
    CaptureFailed,      // %1: the file and the system's reason
    CsvWriteFailed,     // %1: the file and the system's reason
    ProfileProblem,     // %1: the file, the field and what is wrong
    VerifyFailed,       // %1: each field with the value written and the value read back
    VerifyCorrect,
    RadioFoundAt,   // %1: port and line settings where the radio answered after a write
    RadioNotFound,  // after a write, at no rate or parity
    BatchProblem,   // %1: what stops the batch (report file, IDs)
    NoRadioFound,   // scan
    BadHexPair,     // %1: the first group of the hex send text that is no pair of digits
    // A port behind a serial server; %1: its address. A detail line may give the
    // system's or the resolver's words.
    NetRefused,       // nothing listens at the address
    NetHostNotFound,  // the name did not resolve
    NetUnreachable,   // no route, or no answer within the connect time
    NetClosed,        // the server ended the connection
    NetLineFixed,     // raw TCP: the server fixes the line; detail: the setting asked for
    NetPortRefused,   // %1: what is wrong with the network port typed
    PortListFull,     // %1: the network port that found no row
    Count_
};

enum class Show { Dialog, SystemBox };
enum class Buttons { Ok, RetryCancel };

struct MessageForm {
    std::string_view text;  // may hold %1 for the message's argument
    Show show = Show::Dialog;
    std::string_view caption;  // system box caption; a dialog carries the application title
    Buttons buttons = Buttons::Ok;
};

std::string_view text(Txt id, bool english);
MessageForm messageForm(Msg id, bool english);
// The message text with %1 replaced by arg.
std::string messageText(Msg id, bool english, std::string_view arg = {});
// pattern with %1, %2 ... replaced by the arguments in order.
std::string fillText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace srdo

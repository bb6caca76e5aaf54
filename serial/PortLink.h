// The one serial port of the system: its handle, number and PC-side line settings, the
// operations that open, program and close it, and the port calls everyone else uses.
// Every call on a closed port fails without effect; a device that vanishes is closed
// through ClosePort and reported once ("Port lost"). What the user is to see (the port,
// the line setting, whether it is connected, the rows the port dialog's lists show, the
// messages) goes out as events; app/presenters/LinkPresenter shows them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Notice.h"
#include "core/Signal.h"
#include "serial/ByteSink.h"
#include "serial/LineChoice.h"
#include "serial/PortTable.h"
#include "serial/SerialPort.h"

namespace srdo {

// The flag names of the radio's port contract, as the behaviour classes use them.
inline constexpr LineErrors CE_RXOVER = LineErrors::RxOver;
inline constexpr LineErrors CE_OVERRUN = LineErrors::Overrun;
inline constexpr LineErrors CE_RXPARITY = LineErrors::RxParity;
inline constexpr LineErrors CE_FRAME = LineErrors::Frame;
inline constexpr LineErrors CE_BREAK = LineErrors::Break;
inline constexpr PurgeFlags PURGE_TXABORT = PurgeFlags::TxAbort;
inline constexpr PurgeFlags PURGE_RXABORT = PurgeFlags::RxAbort;
inline constexpr PurgeFlags PURGE_TXCLEAR = PurgeFlags::TxClear;
inline constexpr PurgeFlags PURGE_RXCLEAR = PurgeFlags::RxClear;

// A device an open refused, and why.
struct PortRefusal {
    std::string device;
    PortError error;
};

// Where the link stands, as the status bar says it.
enum class LinkState { Connecting, Disconnected, Reconnected };

// Rows the port dialog's lists are to show, in the order port, baud rate, parity (-1: no
// row); a list without a value keeps its row.
struct DialogRows {
    std::optional<int> port{};
    std::optional<int> baud{};
    std::optional<int> parity{};
};

// The line setting a port is programmed with, as the status bar writes it (9600-N-1):
// the rate (0: none known yet) and the parity letter.
struct LineShown {
    std::uint32_t rate = 0;
    char parity = 'N';
    bool network = false;    // the port is behind a serial server
    bool lineFixed = false;  // ... which fixes the line settings
    std::string text() const { return lineText(rate, parity); }
};

class PortLink {
public:
    PortLink(Clock& clock, SerialPort& port, const PortTable& table);

    // State.
    bool PortHandleValid() const { return port_.isOpen(); }  // the port handle is open
    // The number of the port last opened or tried (1..9, COM1..COM9), 0 when none: set
    // by the opens, cleared by a close and by ForgetPortNumber.
    std::uint8_t PortNumber() const { return portNumber_; }
    // The line setting chosen. Changed only by the operations below: the scan, the
    // dialog's choice, the probe, the follow.
    const LineChoice& line() const { return line_; }
    // Its rows of the baud and parity tables (255: no row).
    std::uint8_t BaudIndex() const { return line_.baudRow(); }
    std::uint8_t ParityIndex() const { return line_.parityRow(); }
    // Receive ticks a reply may take beyond the fixed part, at this rate; for a port
    // behind a serial server, with the connection's round trip added (whole ticks, at
    // most kMaxTransitTicks).
    std::uint8_t ReplyTimeoutBase() const;
    static constexpr int kMaxTransitTicks = 100;
    // What every reply time-out adds for a port behind a serial server: the connection's
    // round trip in whole milliseconds, at most kMaxTransitTicks receive ticks; 0 for a
    // device.
    std::chrono::milliseconds transit() const;
    // A port behind a serial server: how its connection stands (none for a device).
    std::optional<NetStatus> Network() const;
    // The port is open but its server has not taken the line yet: what is written waits,
    // and no reply can have come.
    bool Connecting() const;
    // The server fixes the line settings: a probe cannot try others.
    bool LineFixed() const;
    // The line settings the port was last given.
    const srdo::LineSettings& lineSettings() const { return settings_; }
    // Refreshed by every status poll (Poll): the line errors it reported and the bytes
    // waiting.
    LineErrors LastCommErrors() const { return lastCommErrors_; }
    std::uint32_t InQueueCount() const { return inQueueCount_; }

    // Operations.
    void OpenFirstFreePort();
    void ClosePort();
    void ApplyLineSettings();
    // The rows the dialog's lists hold when the user opens a port; programmed by the
    // next ApplyLineSettings (or the probe's ApplyProbeSettings).
    void SelectLineSetting(LineChoice line);
    void ApplyProbeSettings();
    // The connect phase's next line setting: the next parity, and after even the next
    // of the five probe rates; then programmed as ApplyProbeSettings does.
    void NextProbeSetting();
    // The radio now talks at this line setting: the port and the dialog's lists follow,
    // unless they are there already.
    void FollowSerial(LineChoice line);
    // Open port n (0..9 as the dialog names it) in place of any open port; sets
    // PortNumber to n, unless the open failed and the port that was open is kept (open
    // as it was: no close is told). Reports nothing; gives the open's result.
    PortError OpenPortNumber(int n);
    // No port open: the number a failed open left behind is forgotten (PortNumber 0), as
    // when nothing was chosen. Does nothing while a port is open.
    void ForgetPortNumber();
    // The devices the last OpenFirstFreePort or OpenPortNumber could not open, in the
    // order they were tried, with the cause of each.
    const std::vector<PortRefusal>& refusals() const { return refusals_; }
    // Open port n (0..9 as the dialog names it) and program it at the line setting
    // chosen, with the receive poll on: what the port dialog's OK does with the values
    // chosen. A failed open is left to the caller to tell; gives the open's result.
    PortError openAndApply(int n, LineChoice line);
    // The open port at a rate beyond the baud table (the terminal's --baud), the other
    // settings kept; false, the line as it was, when the port does not take it.
    bool setAnyRate(std::uint32_t baud);
    // Handler of Speed_C and Seri_C_M.
    void closeByUser();
    // The port table's rows go to the dialog's port list, row 0 chosen (at start).
    void fillPortList();

    // Port calls on the handle (fail without effect when closed).
    CommStatus Poll();  // refreshes LastCommErrors and InQueueCount
    std::size_t Read(std::uint8_t* buf, std::size_t n);
    // taken: see SerialPort::write.
    bool Write(const std::uint8_t* data, std::size_t n, std::size_t* taken = nullptr);
    void Purge(PurgeFlags flags);
    // The open port's descriptor for a host to watch; -1 when there is none.
    int Descriptor() const { return port_.descriptor(); }

    // Emitted after the port closes, for whatever reason (user, failure, device lost).
    Signal<> closed;
    // Emitted when the open device went away, before it is closed: PortNumber, BaudIndex
    // and ParityIndex still name it.
    Signal<> lost;
    // The port list's rows (fillPortList); row 0 is chosen.
    Signal<const std::vector<std::string>&> portListFilled;
    // The dialog's lists are to show these rows.
    Signal<const DialogRows&> rowsChosen;
    // A line setting was programmed, or tried (also when programming failed): the port
    // chosen in the dialog's list and this setting are the ones in force.
    Signal<const LineShown&> lineShown;
    // Connecting (a port opened or a probe setting tried) or disconnected (the handle
    // closed, before `closed`).
    Signal<LinkState> stateChanged;
    // What the user is told: no port free for want of permission, the line settings
    // refused, the port lost.
    Signal<const Notice&> notice;

    // The next scan (OpenFirstFreePort) tries row first and, when it opens, starts the
    // probe from line (remembered from an earlier run). Used up by the first port that
    // opens, by a scan or by the dialog.
    void preferPort(int row, LineChoice line);

    // Sinks see every byte read and written from now on; removeSink before a sink dies.
    void addSink(ByteSink* sink);
    void removeSink(ByteSink* sink);

    const PortTable& table() const { return table_; }

    // A write to the radio is under way: a request of it went out and its sequence has not
    // ended. The loss of the port then says the radio may hold part of the new values.
    void setWriteUnderway(bool on) { writeUnderway_ = on; }
    // How the last loss of a device was told: Msg::PortLost or Msg::PortLostMidWrite, with
    // the port it named ("COM1 /dev/ttyUSB0"); none before any loss.
    struct Loss {
        Msg id = Msg::PortLost;
        std::string port;
    };
    const std::optional<Loss>& lastLoss() const { return lastLoss_; }
    // The open port as a message names it: "COM1 /dev/ttyUSB0".
    std::string portName() const;

private:
    srdo::LineSettings settings_{};

    friend class PortLinkSeam;  // tests: a reply time-out without a rate change

    // Close the handle, say so (no timer change) and tell the close listeners.
    void closeHandle();
    // The handle was closed: the state listeners, then the close listeners are told.
    void announceClosed();
    // A setting was programmed or tried: the status bar is told (requested: the setting
    // asked for, shown also when programming failed).
    void showLine(LineShown requested);
    // The probe's setting again on a line the server fixes.
    void showProbe();
    // Purge everything and close, before another port is opened.
    void releasePort();
    // The device went away: close through ClosePort and say so once.
    void portLost();
    // After a port call: the device went away.
    bool checkLost();
    void toSinks(Direction dir, const std::uint8_t* data, std::size_t n);

    Clock& clock_;
    SerialPort& port_;
    const PortTable& table_;
    std::vector<ByteSink*> sinks_;
    bool writeUnderway_ = false;
    std::optional<Loss> lastLoss_;
    std::vector<PortRefusal> refusals_;
    std::uint8_t portNumber_ = 0;
    LineErrors lastCommErrors_ = LineErrors::None;
    std::uint32_t inQueueCount_ = 0;
    LineChoice line_{0, 0};
    std::uint8_t replyTimeoutBase_ = 3;
    int preferredRow_ = 0;  // 0: none
    LineChoice preferredLine_;
    // ApplyProbeSettings keeps this from one call to the next.
    LineShown probeShown_;
};

}  // namespace srdo

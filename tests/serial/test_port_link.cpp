// Opening, programming and closing the port through PortLink, on the in-process fake.
#include <gtest/gtest.h>

#include "LinkFixture.h"

namespace srdo {
namespace {

using ctl::serial_form::Comb_ComNo;
using ctl::serial_form::ComboBaudRate;
using ctl::serial_form::ComboParity;

// The tests below share the fixture's host, port and link. GoogleTest builds the fixture anew for
// each test, so selections, panels and close counts do not carry over from one to the next.
class PortLinkTest : public LinkFixture {};

TEST_F(PortLinkTest, PortListShowsTheDeviceOfEachFilledSlotAndAnEmptyNinthRow) {
    // With false the table takes the given paths and leaves out the machine's own devices, so the
    // expected rows are the same on any machine.
    PortTable two({"/dev/ttyUSB3", "/dev/pts/7"}, false);
    PortLink other(host, port, two);
    LinkPresenter otherFace(host, other);
    other.fillPortList();
    const std::vector<std::string> rows{"COM1  /dev/ttyUSB3",
                                        "COM2  /dev/pts/7",
                                        "COM3",
                                        "COM4",
                                        "COM5",
                                        "COM6",
                                        "COM7",
                                        "COM8",
                                        ""};
    EXPECT_EQ(host.items(Comb_ComNo), rows);
    EXPECT_EQ(host.index(Comb_ComNo), 0);
    // Slots count from 1. Slot 3 is one of the eight but unfilled, while 0 and 9 lie outside them;
    // each gives an empty string, so a caller can ask for any row number without checking its
    // range first.
    EXPECT_EQ(two.device(3), "");
    EXPECT_EQ(two.device(0), "");
    EXPECT_EQ(two.device(9), "");
}

// --- OpenFirstFreePort ---

enum class Dev { Free, Absent, InUse, Denied };

// One scan over the eight slots: devices[0] is COM1, and a short list leaves the remaining slots
// absent.
struct ScanCase {
    const char* name;
    std::vector<Dev> devices;  // COM1.. ; the rest absent
    int opened;                // 0: none
    // Expected only when a slot was denied and the scan opened nothing. SkipsBusyAndDenied meets a
    // denied COM2 but goes on to open COM4, so it expects no message.
    bool permissionMessage;
};

class OpenFirstFreePortTest : public LinkFixture, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(OpenFirstFreePortTest, OpensTheFirstFreePortInOrder) {
    const ScanCase& c = GetParam();
    for (int n = 1; n <= 8; ++n) {
        // Slot numbers start at 1 and the vector at 0, hence n - 1. With two devices listed, n = 3
        // to 8 fall past the end and become Absent; the size check must come first to keep the
        // index in range.
        const Dev d = n <= static_cast<int>(c.devices.size()) ? c.devices[n - 1] : Dev::Absent;
        com(n).present = d != Dev::Absent;
        com(n).heldElsewhere = d == Dev::InUse;
        com(n).permissionDenied = d == Dev::Denied;
    }
    // A selection unlike the 1 and 0 that a successful scan leaves behind. Both outcomes can then
    // be told apart: success replaces 6 and 2, failure keeps them.
    link.SelectLineSetting(LineChoice(6, 2));

    link.OpenFirstFreePort();

    EXPECT_EQ(link.PortHandleValid(), c.opened != 0);
    if (c.opened) {
        EXPECT_TRUE(com(c.opened).isOpen);
        EXPECT_EQ(link.PortNumber(), c.opened);
        EXPECT_EQ(link.BaudIndex(), 1);
        EXPECT_EQ(link.ParityIndex(), 0);
        // Opening and programming are separate steps: the scan selects index 1 and 0 (9600, no
        // parity) in the link, but the device receives no settings from it.
        EXPECT_TRUE(com(c.opened).settingsLog.empty()) << "the scan does not program the port";
    } else {
        EXPECT_EQ(link.PortNumber(), 0);
        EXPECT_EQ(link.BaudIndex(), 6);
        EXPECT_EQ(link.ParityIndex(), 2);
    }
    // In RefusedOnceToldOnce both COM2 and COM3 are denied, yet one message is expected, naming
    // one device. Busy and absent slots alone, as in AllAbsentOrBusy, give no message.
    if (c.permissionMessage) {
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].id, Msg::PermissionDenied);
        EXPECT_EQ(host.shown[0].arg, "/dev/ttyUSB1");
    } else {
        EXPECT_TRUE(host.shown.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFirstFreePortTest,
    ::testing::Values(
        ScanCase{"FirstFree", {Dev::Free, Dev::Free}, 1, false},
        ScanCase{"Com1MissingCom2Free", {Dev::Absent, Dev::Free}, 2, false},
        ScanCase{"SkipsBusyAndDenied", {Dev::InUse, Dev::Denied, Dev::Absent, Dev::Free}, 4, false},
        ScanCase{"LastSlot",
                 {Dev::InUse, Dev::InUse, Dev::InUse, Dev::InUse, Dev::InUse, Dev::InUse,
                  Dev::InUse, Dev::Free},
                 8,
                 false},
        ScanCase{"AllAbsentOrBusy", {Dev::InUse, Dev::Absent, Dev::InUse}, 0, false},
        ScanCase{"RefusedOnceToldOnce", {Dev::InUse, Dev::Denied, Dev::Denied}, 0, true}),
    ByName());

// The fake devices exist, but the table names none of them. The scan must go by the table alone,
// so the open count of each device stays at 0.
TEST_F(PortLinkTest, ScanWithEmptySlotsOpensNothingElse) {
    PortTable none({}, false);
    PortLink empty(host, port, none);
    empty.OpenFirstFreePort();
    EXPECT_FALSE(empty.PortHandleValid());
    EXPECT_EQ(empty.PortNumber(), 0);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(com(n).opens, 0);
}

// Follows closeEvents through a chain of opens and closes. It rises only when an open port is
// closed: to 1 when the scan closes COM3, to 2 at ClosePort, and neither the failed opens of
// number 9 nor the last scan moves it.
TEST_F(PortLinkTest, ScanClosesAPortLeftOpenUnderNumberNine) {
    // A port the dialog opened is closed (purged first) before the scan opens one.
    ASSERT_EQ(link.OpenPortNumber(3), PortErrorKind::None);

    link.OpenFirstFreePort();

    EXPECT_FALSE(com(3).isOpen);
    // Closing purges with kPurgeAll, unlike the kPurgeBoth that goes with programming line
    // settings.
    EXPECT_EQ(com(3).purgeLog, std::vector<PurgeFlags>{kPurgeAll});
    EXPECT_EQ(link.PortNumber(), 1);
    EXPECT_TRUE(com(1).isOpen);
    EXPECT_EQ(closeEvents, 1);

    // The dialog's empty ninth row names no device: the open port stays as it is.
    EXPECT_TRUE(link.OpenPortNumber(9).failed());
    EXPECT_TRUE(com(1).isOpen);
    EXPECT_EQ(link.PortNumber(), 1);
    EXPECT_EQ(closeEvents, 1);

    // With no port open, number 9 is recorded with nothing open, and the scan starts
    // from there.
    link.ClosePort();
    EXPECT_TRUE(link.OpenPortNumber(9).failed());
    EXPECT_FALSE(com(1).isOpen);
    EXPECT_EQ(link.PortNumber(), 9);
    EXPECT_EQ(closeEvents, 2);

    link.OpenFirstFreePort();

    EXPECT_EQ(link.PortNumber(), 1);
    EXPECT_TRUE(com(1).isOpen);
    EXPECT_EQ(closeEvents, 2);
}

// --- ClosePort ---

TEST_F(PortLinkTest, ClosePortWithNoPortOpenChangesNothing) {
    // Closing an open port would change this text and stop this timer, so they serve as markers:
    // if they survive, the close did no work.
    host.setText(ctl::form1::StatusPanel(3), "Connect...");
    host.setTimer(TimerId::ReceivePoll, true);
    com(4).present = false;
    ASSERT_TRUE(link.OpenPortNumber(4).failed());  // a failed open in the dialog records 4
    link.ClosePort();
    link.closeByUser();
    EXPECT_EQ(panel(3), "Connect...");
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    // A failed open leaves its number behind and closing does not clear it, since no port is open.
    // ForgetPortNumber is the call that does.
    EXPECT_EQ(link.PortNumber(), 4);
    EXPECT_EQ(closeEvents, 0);
}

// The number may be dropped only while no port is open. Clearing it under an open port would leave
// the link holding a port that its number no longer names.
TEST_F(PortLinkTest, ForgetPortNumberClearsOnlyAFailedOpensNumber) {
    com(4).present = false;
    ASSERT_TRUE(link.OpenPortNumber(4).failed());
    EXPECT_EQ(link.PortNumber(), 4);
    link.ForgetPortNumber();
    EXPECT_EQ(link.PortNumber(), 0);
    EXPECT_FALSE(link.PortHandleValid());

    ASSERT_EQ(link.OpenPortNumber(2), PortErrorKind::None);
    link.ForgetPortNumber();  // a port is open: its number stays
    EXPECT_EQ(link.PortNumber(), 2);
    EXPECT_TRUE(com(2).isOpen);
    EXPECT_EQ(closeEvents, 0);
}

TEST_F(PortLinkTest, ClosePortStopsOnlyTheReceiveTimer) {
    // Both languages run within one test on one fixture, so the port is opened and closed twice
    // and closeEvents ends at 2.
    for (bool english : {true, false}) {
        host.english = english;
        openCom(2);
        host.setTimer(TimerId::ReceivePoll, true);
        host.setTimer(TimerId::RequestSend, true);
        host.setTimer(TimerId::AutoSend, true);

        link.closeByUser();

        EXPECT_FALSE(link.PortHandleValid());
        EXPECT_FALSE(com(2).isOpen);
        EXPECT_EQ(link.PortNumber(), 0);
        EXPECT_EQ(panel(3), english ? "Disconnect" : "已断开");
        EXPECT_FALSE(host.timerOn(TimerId::ReceivePoll));
        // The other timers are not the close's business: only ReceivePoll is stopped, and the two
        // that drive sending run on.
        EXPECT_TRUE(host.timerOn(TimerId::RequestSend));
        EXPECT_TRUE(host.timerOn(TimerId::AutoSend));
    }
    EXPECT_EQ(closeEvents, 2);
}

// --- ApplyLineSettings ---

struct LineCase {
    // Indexes into the rate and parity tables, as selected in the dialog. They are narrowed to one
    // byte when passed on, so 255 is the largest value a case can use.
    int baudIndex;
    int parityIndex;
    // Fields in order: rate, parity check, parity, data bits, stop bits. The check is on exactly
    // when a parity is used.
    LineSettings programmed;
    const char* panel2;
    // In these cases it equals 5 plus the baud index, kept to one byte: index 1 gives 6, index 7
    // gives 12, and 255 gives 260 - 256 = 4.
    int replyTimeoutBase;
};

class ApplyLineSettingsTest : public LinkFixture, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ApplyLineSettingsTest, ProgramsTheRateAndParityOfTheTables) {
    const LineCase& c = GetParam();
    openCom(3);
    // Each field starts at a value that differs from the expected result in most cases. The 7 data
    // bits and 2 stop bits show that ApplyLineSettings writes 8 and 1 itself rather than keeping
    // what the port had.
    com(3).settings = {2400, true, Parity::Odd, 7, 2};
    // Rows count from 0, so row 2 is COM3, the name expected in panel 1.
    host.setIndex(Comb_ComNo, 2);
    link.SelectLineSetting(LineChoice(static_cast<std::uint8_t>(c.baudIndex),
                                      static_cast<std::uint8_t>(c.parityIndex)));

    link.ApplyLineSettings();

    EXPECT_EQ(com(3).settings, c.programmed);
    EXPECT_EQ(com(3).purgeLog, std::vector<PurgeFlags>{kPurgeBoth});
    EXPECT_EQ(panel(1), "COM3");
    EXPECT_EQ(panel(2), c.panel2);
    EXPECT_EQ(link.ReplyTimeoutBase(), c.replyTimeoutBase);
    EXPECT_TRUE(link.PortHandleValid());
    EXPECT_TRUE(host.shown.empty());
}

// The last three cases leave the tables. Parity index 3 or 255 means no parity, and baud index 8
// or 255 falls back to 9600. The two are judged apart: index 8 with parity 1 still gives 9600 with
// odd parity. The timeout base follows the index, not the rate fallen back to.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyLineSettingsTest,
    ::testing::Values(LineCase{1, 0, {9600, false, Parity::None, 8, 1}, "9600-N-1", 6},
                      LineCase{2, 1, {4800, true, Parity::Odd, 8, 1}, "4800-O-1", 7},
                      LineCase{7, 2, {115200, true, Parity::Even, 8, 1}, "115200-E-1", 12},
                      LineCase{5, 3, {38400, false, Parity::None, 8, 1}, "38400-N-1", 10},
                      LineCase{255, 255, {9600, false, Parity::None, 8, 1}, "9600-N-1", 4},
                      LineCase{8, 1, {9600, true, Parity::Odd, 8, 1}, "9600-O-1", 13}));

// A refusal here ends the connection: one message, the port closed and its number cleared. Unlike
// closeByUser, this path leaves the ReceivePoll timer running.
TEST_F(PortLinkTest, LineSettingsThePortRefusesCloseItAndSaySo) {
    openCom(2);
    com(2).rejectSettings = true;
    host.setIndex(Comb_ComNo, 1);
    host.setText(ctl::form1::StatusPanel(3), "Connect...");
    host.setTimer(TimerId::ReceivePoll, true);
    link.SelectLineSetting(LineChoice(3, 2));

    link.ApplyLineSettings();

    EXPECT_EQ(messages(), std::vector<Msg>{Msg::PortSetError});
    EXPECT_FALSE(link.PortHandleValid());
    EXPECT_FALSE(com(2).isOpen);
    EXPECT_EQ(link.PortNumber(), 0);
    EXPECT_EQ(closeEvents, 1);
    // The panels keep the requested settings, panel 3 says the port is closed; no timer
    // changes.
    EXPECT_EQ(panel(1), "COM2");
    EXPECT_EQ(panel(2), "2400-E-1");
    EXPECT_EQ(panel(3), "Disconnect");
    EXPECT_EQ(link.ReplyTimeoutBase(), 8);
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    // The purge that goes with programming comes only after the port has accepted the settings,
    // and this close does not purge either.
    EXPECT_TRUE(com(2).purgeLog.empty());
}

// A rate beyond the baud table (the terminal's --baud 250000): the port takes it or not,
// and the link's settings say what the line holds.
class AnyRatePort : public FakeSerialPort {
public:
    using FakeSerialPort::FakeSerialPort;
    // Set to false to make the port refuse a rate while it stays open.
    bool takes = true;
    // Reads the current settings and changes the rate alone, so parity, data bits and stop bits
    // survive. If it is told to refuse, or the settings can't be read, it returns before writing
    // anything.
    bool setRate(std::uint32_t baud) override {
        LineSettings s;
        if (!takes || !getSettings(s)) return false;
        s.baud = baud;
        return setSettings(s);
    }
};

// One device behind COM1 on a port of type P.
template <class P>
struct OneDevice {
    // The device is added once the members exist. The table needs only the path, so the link can
    // be built before the bus knows the device.
    OneDevice() { bus.add("/dev/ttyUSB0"); }
    // The dereference relies on the constructor having added this very path.
    FakeDevice& device() { return *bus.find("/dev/ttyUSB0"); }
    // Members are built in declaration order, and each is handed earlier ones: the port takes the
    // bus, the link takes host, port and table, the presenter takes host and link. Reordering them
    // would pass on objects not yet built.
    FakeBus bus;
    PortTable table{{"/dev/ttyUSB0"}, false};
    P port{bus};
    FakeHost host;
    PortLink link{host, port, table};
    LinkPresenter face{host, link};
};

TEST(PortLinkAnyRate, TheLineHoldsTheRateOnlyWhenThePortTookIt) {
    OneDevice<AnyRatePort> d;
    PortLink& link = d.link;
    EXPECT_FALSE(link.setAnyRate(250000)) << "no port open";
    // Index 7 and 2 give 115200 with even parity. A parity other than none makes the later check
    // that it is kept meaningful.
    ASSERT_FALSE(link.openAndApply(1, LineChoice(7, 2)).failed());
    const LineSettings before = link.lineSettings();
    ASSERT_EQ(before.baud, 115200u);

    d.port.takes = false;
    EXPECT_FALSE(link.setAnyRate(250000));
    // After a refusal both views must still agree on the old rate: the link's own record and the
    // device. Recording the new rate before the port accepts it would break this.
    EXPECT_EQ(link.lineSettings(), before);
    EXPECT_EQ(d.device().settings.baud, 115200u);

    d.port.takes = true;
    EXPECT_TRUE(link.setAnyRate(250000));
    LineSettings after = before;
    after.baud = 250000;
    EXPECT_EQ(link.lineSettings(), after);
    EXPECT_EQ(d.device().settings, after) << "parity and the rest kept";
}

// FakeSerialPort without the setRate override turns the rate down, so the link reports failure and
// stays at 9600.
TEST(PortLinkAnyRate, APortOfTheTableRatesOnlyRefuses) {
    OneDevice<FakeSerialPort> d;
    ASSERT_FALSE(d.link.openAndApply(1, LineChoice(1, 0)).failed());
    EXPECT_FALSE(d.link.setAnyRate(250000));
    EXPECT_EQ(d.link.lineSettings().baud, 9600u);
}

// --- ApplyProbeSettings ---

TEST_F(PortLinkTest, ProbeStepsThroughFiveRatesAndThreeParities) {
    openCom(1);
    // Parity moves fastest and the rate changes after each third step, through baud indexes 1, 2,
    // 3, 4 and 0. Five rates by three parities make 15 settings; the sixteenth entry shows the
    // return to the first.
    const char* expected[] = {"9600-N-1",  "9600-O-1",  "9600-E-1",  "4800-N-1",
                              "4800-O-1",  "4800-E-1",  "2400-N-1",  "2400-O-1",
                              "2400-E-1",  "1200-N-1",  "1200-O-1",  "1200-E-1",
                              "19200-N-1", "19200-O-1", "19200-E-1", "9600-N-1"};
    // The base is set only when the rate changes, to 5 plus the new index. The first three steps
    // therefore keep the starting value 3, while the same 9600-N-1 reached again at the end has 6.
    const int timeoutBase[] = {3, 3, 3, 7, 7, 7, 8, 8, 8, 9, 9, 9, 5, 5, 5, 6};
    const Parity parities[] = {Parity::None, Parity::Odd, Parity::Even};
    for (int attempt = 0; attempt < 16; ++attempt) {
        SCOPED_TRACE(attempt);
        // The first probe setting, then the connect step after each time-out.
        attempt == 0 ? link.ApplyProbeSettings() : link.NextProbeSetting();
        EXPECT_EQ(panel(2), expected[attempt]);
        EXPECT_EQ(panel(3), "Connect...");
        EXPECT_EQ(link.ReplyTimeoutBase(), timeoutBase[attempt]);
        const LineSettings& s = com(1).settings;
        // Builds the panel text from what the device really holds. Indexing "NOE" relies on the
        // Parity values running None, Odd, Even from 0.
        EXPECT_EQ(std::to_string(s.baud) + "-" + "NOE"[static_cast<int>(s.parity)] + "-1",
                  expected[attempt]);
        EXPECT_EQ(s.parity, parities[attempt % 3]);
        EXPECT_EQ(s.parityCheck, s.parity != Parity::None);
        EXPECT_EQ(host.index(ComboBaudRate), link.BaudIndex());
        EXPECT_EQ(host.index(ComboParity), link.ParityIndex());
    }
    // Exactly one purge per step, so bytes left from one setting are not taken for a reply at the
    // next.
    EXPECT_EQ(com(1).purgeLog, std::vector<PurgeFlags>(16, kPurgeBoth));
}

struct ProbeCase {
    const char* name;
    int baudIndex;
    int parityIndex;
    // Differs from the table's rate in some cases, to show whether the probe programs the rate or
    // leaves the port's own.
    std::uint32_t portRate;  // what the port holds before the call
    std::uint32_t programmed;
    Parity parity;
    int baudAfter;
    int parityAfter;
    int replyTimeoutBase;  // starts at 3
    const char* panel2;
};

class ApplyProbeSettingsTest : public LinkFixture,
                               public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ApplyProbeSettingsTest, ProgramsOneProbeStep) {
    const ProbeCase& c = GetParam();
    openCom(2);
    // Two stop bits, because ApplyLineSettings would turn them into one. The probe changes rate
    // and parity only.
    com(2).settings = {c.portRate, false, Parity::None, 8, 2};
    link.SelectLineSetting(LineChoice(static_cast<std::uint8_t>(c.baudIndex),
                                      static_cast<std::uint8_t>(c.parityIndex)));

    link.ApplyProbeSettings();

    EXPECT_EQ(com(2).settings.baud, c.programmed);
    EXPECT_EQ(com(2).settings.parity, c.parity);
    EXPECT_EQ(com(2).settings.stopBits, 2) << "the probe keeps the port's stop bits";
    EXPECT_EQ(com(2).settings.dataBits, 8);
    EXPECT_EQ(link.BaudIndex(), c.baudAfter);
    EXPECT_EQ(link.ParityIndex(), c.parityAfter);
    EXPECT_EQ(link.ReplyTimeoutBase(), c.replyTimeoutBase);
    EXPECT_EQ(panel(1), "COM2");
    EXPECT_EQ(panel(2), c.panel2);
    // The probe selects the port's row itself; the test sets no row beforehand.
    EXPECT_EQ(host.index(Comb_ComNo), 1);
}

// A parity index past 2 moves to another rate and starts again at no parity: after baud index 4,
// and from 7 or 255, that is index 0, so 19200 and base 5 + 0. Without that roll-over, an index
// above 4 programs no rate: index 7 stands for 115200, but the port stays at 38400 and the panel
// shows 38400. The base then stays at 3.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyProbeSettingsTest,
                         ::testing::Values(ProbeCase{"RollsOverTo19200", 4, 3, 1200, 19200,
                                                     Parity::None, 0, 0, 5, "19200-N-1"},
                                           ProbeCase{"KeepsTheRateAboveTheProbeTable", 6, 1, 57600,
                                                     57600, Parity::Odd, 6, 1, 3, "57600-O-1"},
                                           ProbeCase{"ShowsTheRateThePortHas", 7, 2, 38400, 38400,
                                                     Parity::Even, 7, 2, 3, "38400-E-1"},
                                           ProbeCase{"HighRateRollsOverTo19200", 7, 3, 115200,
                                                     19200, Parity::None, 0, 0, 5, "19200-N-1"},
                                           ProbeCase{"NoSelectionRollsOverTo19200", 255, 255, 9600,
                                                     19200, Parity::None, 0, 0, 5, "19200-N-1"},
                                           ProbeCase{"NoRateSelectedKeepsThePortRate", 255, 0, 4800,
                                                     4800, Parity::None, 255, 0, 3, "4800-N-1"}),
                         ByName());

// Panels and combo boxes are updated whether or not a port is open, so the user sees what is being
// tried.
TEST_F(PortLinkTest, ProbeOnAClosedPortStillShowsItsChoiceAndReportsNothing) {
    link.SelectLineSetting(LineChoice(2, 1));
    link.ApplyProbeSettings();
    EXPECT_EQ(panel(1), "");  // PortNumber 0 selects no row
    EXPECT_EQ(host.index(Comb_ComNo), -1);
    EXPECT_EQ(panel(2), "4800-O-1");
    EXPECT_EQ(panel(3), "Connect...");
    EXPECT_EQ(host.index(ComboBaudRate), 2);
    EXPECT_TRUE(host.shown.empty());
}

// While probing, a refused setting is just a failed try. The port stays open for the next step and
// no message appears, where ApplyLineSettings would close it and report.
TEST_F(PortLinkTest, ProbeThePortRefusesIsNotReportedButStillPurges) {
    openCom(1);
    com(1).rejectSettings = true;
    host.english = false;
    link.ApplyProbeSettings();
    EXPECT_TRUE(host.shown.empty());
    EXPECT_TRUE(link.PortHandleValid());
    EXPECT_EQ(com(1).purgeLog, std::vector<PurgeFlags>{kPurgeBoth});
    EXPECT_EQ(panel(3), "连接中...");
}

// --- Port calls and a vanishing device ---

TEST_F(PortLinkTest, CallsOnAClosedPortFailWithoutEffect) {
    // What the last poll of the open port reported is forgotten by the first poll after
    // the close.
    openCom(1);
    com(1).deliver(std::vector<std::uint8_t>(9, 0x55));
    com(1).pendingErrors = CE_RXOVER | CE_OVERRUN | CE_RXPARITY;
    // This poll fills the values that LastCommErrors and InQueueCount hand out, so there is
    // something to forget after the close.
    link.Poll();
    ASSERT_EQ(link.LastCommErrors(), CE_RXOVER | CE_OVERRUN | CE_RXPARITY);
    ASSERT_EQ(link.InQueueCount(), 9u);
    link.ClosePort();
    // Clears messages and written bytes from before, so that the checks at the end see only what
    // the calls on the closed port do.
    host.shown.clear();
    for (int n = 1; n <= 8; ++n) com(n).written.clear();
    std::uint8_t buf[4] = {};
    const std::uint8_t out[2] = {1, 2};
    EXPECT_EQ(link.Poll().inQueue, 0u);
    EXPECT_EQ(link.LastCommErrors(), LineErrors::None);
    EXPECT_EQ(link.InQueueCount(), 0u);
    EXPECT_EQ(link.Read(buf, sizeof buf), 0u);
    EXPECT_FALSE(link.Write(out, sizeof out));
    link.Purge(kPurgeBoth);
    EXPECT_TRUE(host.shown.empty());
    for (int n = 1; n <= 8; ++n) EXPECT_TRUE(com(n).written.empty());
}

TEST_F(PortLinkTest, PollReportsWaitingBytesAndErrorFlags) {
    openCom(1);
    com(1).deliver({0x55, 0xAA, 0x03});
    com(1).pendingErrors = CE_RXPARITY;
    const CommStatus st = link.Poll();
    EXPECT_EQ(st.inQueue, 3u);
    EXPECT_EQ(link.InQueueCount(), 3u);
    EXPECT_EQ(link.LastCommErrors(), CE_RXPARITY);
    std::uint8_t buf[3] = {};
    EXPECT_EQ(link.Read(buf, 3), 3u);
    EXPECT_EQ(buf[2], 0x03);
    // The error was reported once and the three bytes have been read, so a second poll finds
    // neither. The flags describe one poll and do not pile up.
    link.Poll();
    EXPECT_EQ(link.LastCommErrors(), LineErrors::None);
    EXPECT_EQ(link.InQueueCount(), 0u);
}

enum class Call { Poll, Read, Write, Purge };

class PortLostTest : public LinkFixture, public ::testing::WithParamInterface<Call> {
protected:
    // Return values are ignored on purpose: the test judges the loss by the link's state and
    // messages, whichever call met it.
    void call(Call c) {
        std::uint8_t buf[8] = {1, 2, 3};
        switch (c) {
            case Call::Poll:
                link.Poll();
                break;
            case Call::Read:
                link.Read(buf, sizeof buf);
                break;
            case Call::Write:
                link.Write(buf, 3);
                break;
            case Call::Purge:
                link.Purge(PURGE_RXCLEAR);
                break;
        }
    }
};

TEST_P(PortLostTest, ClosesThePortAndSaysSoOnce) {
    openCom(5);
    host.setTimer(TimerId::ReceivePoll, true);
    host.setTimer(TimerId::ReplyPoll, true);
    // While the message is up, the timers keep polling.
    host.onMessage = [this](Msg, std::string_view) {
        // Calls back into the link from inside the message. The port must already count as closed
        // by then; otherwise this poll would find the loss again and raise a second message within
        // the first.
        link.Poll();
        call(GetParam());
    };
    com(5).hangUp();

    call(GetParam());
    // The call above meets the loss; these 80 further calls find a closed port and must add no
    // message, close or event.
    for (int tick = 0; tick < 20; ++tick)
        for (Call c : {Call::Poll, Call::Read, Call::Write, Call::Purge}) call(c);

    EXPECT_EQ(messages(), std::vector<Msg>{Msg::PortLost});
    EXPECT_FALSE(link.PortHandleValid());
    EXPECT_FALSE(com(5).isOpen);
    EXPECT_EQ(com(5).closes, 1);
    EXPECT_EQ(closeEvents, 1);
    EXPECT_EQ(link.PortNumber(), 0);
    EXPECT_EQ(panel(3), "Disconnect");
    EXPECT_FALSE(host.timerOn(TimerId::ReceivePoll));
    EXPECT_TRUE(host.timerOn(TimerId::ReplyPoll));
    EXPECT_EQ(link.InQueueCount(), 0u);
}

// Each call takes its turn at being the first to touch the lost device, since any of them may be.
INSTANTIATE_TEST_SUITE_P(Calls, PortLostTest,
                         ::testing::Values(Call::Poll, Call::Read, Call::Write, Call::Purge));

// A lost device also makes programming fail, so the loss has to be told apart from a refusal. It
// is reported even by the probe, which keeps quiet about refused settings.
TEST_F(PortLinkTest, DeviceLostWhileProgrammingIsToldAsLostNotAsASettingsError) {
    openCom(1);
    com(1).hangUp();
    link.ApplyLineSettings();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::PortLost});
    EXPECT_EQ(panel(3), "Disconnect");
    host.shown.clear();
    openCom(2);
    com(2).hangUp();
    link.ApplyProbeSettings();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::PortLost});
    EXPECT_FALSE(link.PortHandleValid());
}

// The loss must leave nothing behind that blocks a new open. The single PortLost at the end shows
// that the second connection raised no message.
TEST_F(PortLinkTest, APortCanBeOpenedAgainAfterItWasLost) {
    openCom(1);
    com(1).hangUp();
    link.Poll();
    link.OpenFirstFreePort();
    EXPECT_TRUE(link.PortHandleValid());
    EXPECT_EQ(link.PortNumber(), 1);
    com(1).deliver({0x42});
    EXPECT_EQ(link.Poll().inQueue, 1u);
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::PortLost});
}

}  // namespace
}  // namespace srdo

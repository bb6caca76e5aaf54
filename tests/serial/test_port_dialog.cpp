// The port settings dialog: its entry points, OK and Cancel, on the in-process fake.
#include <gtest/gtest.h>

#include "LinkFixture.h"

namespace srdo {
namespace {

using namespace ctl::serial_form;

class PortDialogTest : public LinkFixture {
protected:
    // Rows count from 0 while ports count from 1, so row 2 is COM3; -1 means no row is selected.
    void choose(int portRow, int baudRow, int parityRow) {
        host.setIndex(Comb_ComNo, portRow);
        host.setIndex(ComboBaudRate, baudRow);
        host.setIndex(ComboParity, parityRow);
    }
    bool shownUp() const { return host.windowVisible(Win::Serial_Form); }
};

TEST_F(PortDialogTest, EntryPointsShowTheDialogWithoutTouchingThePort) {
    dialog.Speed_OClick();
    EXPECT_TRUE(shownUp());
    // Hidden again so that the second entry point has to show the dialog by itself.
    host.hideWindow(Win::Serial_Form);
    dialog.Seri_O_MClick();
    EXPECT_TRUE(shownUp());
    EXPECT_FALSE(link.PortHandleValid());
    EXPECT_EQ(com(1).opens, 0);
}

TEST_F(PortDialogTest, OkOpensAndProgramsTheChosenPort) {
    dialog.Speed_OClick();
    choose(2, 2, 1);  // COM3, 4800, odd
    // A value OK must overwrite: the check for 1 stop bit below would prove nothing if the device
    // already had it.
    com(3).settings.stopBits = 2;

    dialog.Button1Click();

    EXPECT_TRUE(com(3).isOpen);
    EXPECT_EQ(link.PortNumber(), 3);
    EXPECT_EQ(link.BaudIndex(), 2);
    EXPECT_EQ(link.ParityIndex(), 1);
    EXPECT_EQ(link.ReplyTimeoutBase(), 7);
    EXPECT_EQ(com(3).settings, (LineSettings{4800, true, Parity::Odd, 8, 1}));
    EXPECT_EQ(panel(1), "COM3");
    EXPECT_EQ(panel(2), "4800-O-1");
    EXPECT_EQ(panel(3), "Connect...");
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    EXPECT_FALSE(shownUp());
    EXPECT_TRUE(host.shown.empty());
}

// OK with values: the same port, settings and panels, and the lists follow the choice.
TEST_F(PortDialogTest, OpenWithValuesDoesWhatOkDoes) {
    com(3).settings.stopBits = 2;

    // Takes the port number, not the row: 3 here must leave row 2 selected in the list.
    EXPECT_FALSE(dialog.open(3, LineChoice(2, 1)).failed());  // COM3, 4800, odd

    EXPECT_TRUE(com(3).isOpen);
    EXPECT_EQ(link.PortNumber(), 3);
    EXPECT_EQ(link.BaudIndex(), 2);
    EXPECT_EQ(link.ParityIndex(), 1);
    EXPECT_EQ(com(3).settings, (LineSettings{4800, true, Parity::Odd, 8, 1}));
    EXPECT_EQ(host.index(Comb_ComNo), 2);
    EXPECT_EQ(host.index(ComboBaudRate), 2);
    EXPECT_EQ(host.index(ComboParity), 1);
    EXPECT_EQ(panel(1), "COM3");
    EXPECT_EQ(panel(2), "4800-O-1");
    EXPECT_EQ(panel(3), "Connect...");
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    EXPECT_TRUE(host.shown.empty());

    // 255 is the link's value for no selection. It turns into row -1 in the lists, and the line
    // gets the defaults, 9600 without parity, though COM3 was open at 4800 odd.
    EXPECT_FALSE(dialog.open(1, LineChoice(255, 255)).failed());  // no rate or parity row
    EXPECT_EQ(host.index(ComboBaudRate), -1);
    EXPECT_EQ(host.index(ComboParity), -1);
    EXPECT_EQ(com(1).settings, (LineSettings{9600, false, Parity::None, 8, 1}));
}

TEST_F(PortDialogTest, OkWithoutRateOrParityRowProgramsTheDefaults) {
    // The other direction of the same rule: rows of -1 are kept by the link as 255.
    choose(0, -1, -1);
    dialog.Button1Click();
    EXPECT_EQ(link.BaudIndex(), 255);
    EXPECT_EQ(link.ParityIndex(), 255);
    EXPECT_EQ(link.ReplyTimeoutBase(), 4);
    EXPECT_EQ(com(1).settings, (LineSettings{9600, false, Parity::None, 8, 1}));
    EXPECT_EQ(panel(2), "9600-N-1");
}

TEST_F(PortDialogTest, OkOnAnotherPortPurgesAndClosesTheOpenOneFirst) {
    // Row 4 is COM5, and row 6 below is COM7.
    choose(4, 1, 0);
    dialog.Button1Click();
    ASSERT_TRUE(com(5).isOpen);
    choose(6, 6, 2);

    dialog.Button1Click();

    EXPECT_FALSE(com(5).isOpen);
    // Both purges of COM5 are logged, in this order, over its whole life from open to close.
    EXPECT_EQ(com(5).purgeLog, (std::vector<PurgeFlags>{kPurgeBoth, kPurgeAll}));
    EXPECT_TRUE(com(7).isOpen);
    EXPECT_EQ(link.PortNumber(), 7);
    EXPECT_EQ(com(7).settings.baud, 57600u);
    // Changing ports tells of one close, that of COM5.
    EXPECT_EQ(closeEvents, 1);
}

struct FailedOpenCase {
    const char* name;
    int row;  // chosen port row
    bool inUse;
    bool denied;
    // The number the link reports after the refusal when no port was open: row + 1, so 0 for no
    // row.
    int portNumber;
    Msg message;
    const char* arg;
    const char* detail;  // the start of the line under the message; "" for none
};

class DialogFailedOpenTest : public PortDialogTest,
                             public ::testing::WithParamInterface<FailedOpenCase> {
protected:
    // The case's device refuses the open.
    void refuse(const FailedOpenCase& c) {
        // The fake has devices for rows 0 to 7 only. The other cases fail for want of a device, so
        // there is nothing to set up.
        if (c.row < 0 || c.row >= 8) return;
        com(c.row + 1).heldElsewhere = c.inUse;
        com(c.row + 1).permissionDenied = c.denied;
    }
    // The case's message, once, with why the device was refused under it.
    void expectTold() {
        const FailedOpenCase& c = GetParam();
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].id, c.message);
        EXPECT_EQ(host.shown[0].arg, c.arg);
        // The message's own text is unchanged; why the device was refused goes under it.
        if (*c.detail) {
            ASSERT_EQ(host.shown[0].detail.size(), 1u);
            // rfind from position 0 is a prefix test: the line may go on after the expected start,
            // as advice that depends on the machine can follow it.
            EXPECT_EQ(host.shown[0].detail[0].rfind(c.detail, 0), 0u) << host.shown[0].detail[0];
        } else {
            EXPECT_TRUE(host.shown[0].detail.empty()) << "no device, nothing to say of it";
        }
    }
};

TEST_P(DialogFailedOpenTest, SaysWhyKeepsTheDialogUpAndRecordsTheChoice) {
    const FailedOpenCase& c = GetParam();
    dialog.Speed_OClick();
    // Switched on by hand, as no port was opened to do it, so the test can see that a refused open
    // does not stop it.
    host.setTimer(TimerId::ReceivePoll, true);
    refuse(c);
    choose(c.row, 2, 1);
    const std::string before = panel(3);
    const std::uint8_t baudBefore = link.BaudIndex();

    dialog.Button1Click();  // no port open

    expectTold();
    EXPECT_FALSE(link.PortHandleValid());
    // The chosen number is recorded although nothing opened, for example 6 for row 5.
    EXPECT_EQ(link.PortNumber(), c.portNumber);
    EXPECT_TRUE(shownUp());
    EXPECT_EQ(panel(3), before) << "no timer or status panel changes";
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    EXPECT_EQ(link.BaudIndex(), baudBefore) << "the rate is taken only after a successful open";
}

// With a port open, the chosen one that fails leaves it open as it was: its number,
// line settings, panel 3 and timers; no close is told.
TEST_P(DialogFailedOpenTest, KeepsThePortThatWasOpen) {
    const FailedOpenCase& c = GetParam();
    choose(4, 3, 2);
    dialog.Button1Click();  // COM5 open at 2400-E
    ASSERT_TRUE(com(5).isOpen);
    const LineSettings programmed = com(5).settings;
    dialog.Speed_OClick();
    refuse(c);
    choose(c.row, 2, 1);
    // Drops anything told so far, so expectTold() counts just the message of the second OK.
    host.shown.clear();

    dialog.Button1Click();

    expectTold();
    EXPECT_TRUE(com(5).isOpen);
    EXPECT_TRUE(link.PortHandleValid());
    // Unlike a refusal with no port open, the chosen number is not recorded here: it must go on
    // naming the port in use.
    EXPECT_EQ(link.PortNumber(), 5);
    EXPECT_EQ(com(5).settings, programmed);
    EXPECT_EQ(link.BaudIndex(), 3);
    EXPECT_EQ(link.ParityIndex(), 2);
    EXPECT_EQ(panel(3), "Connect...");
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    // No close is told, so COM5 may not be given up before the new port has opened.
    EXPECT_EQ(closeEvents, 0);
    EXPECT_TRUE(shownUp());
    // Cancel: the port goes on as before.
    dialog.Button2Click();
    EXPECT_TRUE(link.PortHandleValid());
}

// The same refusals through OK with values: a value, and told only when asked.
TEST_P(DialogFailedOpenTest, OpenWithValuesGivesTheErrorAndShowOpenFailureTellsIt) {
    const FailedOpenCase& c = GetParam();
    refuse(c);
    const std::uint8_t baudBefore = link.BaudIndex();

    // The no-row case passes 0 and the ninth row 9; both must come back as an error, as a refused
    // device does.
    const PortError e = dialog.open(c.row + 1, LineChoice(2, 1));

    EXPECT_TRUE(e.failed());
    // open() shows nothing itself. The caller passes the error to showOpenFailure(), which must
    // give the same message as OK does.
    EXPECT_TRUE(host.shown.empty());
    EXPECT_FALSE(link.PortHandleValid());
    EXPECT_EQ(link.PortNumber(), c.portNumber);
    EXPECT_EQ(link.BaudIndex(), baudBefore) << "the rate is taken only after a successful open";
    dialog.showOpenFailure(e, c.row + 1);
    expectTold();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogFailedOpenTest,
    ::testing::Values(
        FailedOpenCase{"InUse", 5, true, false, 6, Msg::PortOpenError, "",
                       "/dev/ttyUSB5: in use by another program (the process holding it could "
                       "not be found)"},
        FailedOpenCase{"PermissionDenied", 5, false, true, 6, Msg::PermissionDenied, "/dev/ttyUSB5",
                       "/dev/ttyUSB5: permission denied: join the dialout group"},
        FailedOpenCase{"NinthRow", 8, false, false, 9, Msg::PortOpenError, "", ""},
        FailedOpenCase{"NoRowSelected", -1, false, false, 0, Msg::PortOpenError, "", ""}),
    ByName());

TEST_F(PortDialogTest, OkWithAnEmptySlotOpensNothing) {
    PortTable two({"/dev/ttyUSB0", "/dev/ttyUSB1"}, false);
    PortLink small(host, port, two);
    LinkPresenter smallFace(host, small);
    PortDialogPresenter smallDialog(host, small);
    small.fillPortList();
    // Row 2 asks for COM3, one past the two paths in the table. The dialog under test shares the
    // fixture's host, so choose() sets its lists too.
    choose(2, 1, 0);
    smallDialog.Button1Click();
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::PortOpenError});
    EXPECT_FALSE(small.PortHandleValid());
    EXPECT_EQ(small.PortNumber(), 3);
}

TEST_F(PortDialogTest, OkWhoseProgrammingFailsClosesThePortAndTheDialog) {
    // The device opens but turns its settings down, so the failure comes after the open has
    // succeeded.
    com(2).rejectSettings = true;
    dialog.Speed_OClick();
    choose(1, 3, 2);

    dialog.Button1Click();

    EXPECT_EQ(messages(), std::vector<Msg>{Msg::PortSetError});
    EXPECT_FALSE(link.PortHandleValid());
    EXPECT_FALSE(com(2).isOpen);
    // Back to 0, where a refused open would have kept the chosen number.
    EXPECT_EQ(link.PortNumber(), 0);
    // The panel and the reply timeout below follow the new choice although programming failed:
    // both are set from the selection, not from what the device accepted.
    EXPECT_EQ(panel(2), "2400-E-1");
    EXPECT_EQ(link.ReplyTimeoutBase(), 8);
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    // The dialog closes here, while a refused open keeps it up for another choice.
    EXPECT_FALSE(shownUp());
}

TEST_F(PortDialogTest, CancelOnlyHides) {
    choose(1, 2, 1);
    dialog.Button1Click();
    dialog.Speed_OClick();
    // Other rows are picked but never confirmed; the link must keep COM2 with rate row 2 and
    // parity row 1.
    choose(6, 7, 2);

    dialog.Button2Click();

    EXPECT_FALSE(shownUp());
    EXPECT_TRUE(com(2).isOpen);
    EXPECT_EQ(link.PortNumber(), 2);
    EXPECT_EQ(link.BaudIndex(), 2);
    EXPECT_EQ(link.ParityIndex(), 1);
    EXPECT_EQ(host.index(Comb_ComNo), 6) << "the selections stay for the next showing";
}

}  // namespace
}  // namespace srdo

// Devices that come and go: the port table's order by identity, the rows following
// add and remove events from a recorded device set while the open port's row stays,
// and a lost port opened again when the same adapter comes back.
#include <gtest/gtest.h>
#include <unistd.h>

#include "LinkFixture.h"
#include "serial/PathWatch.h"
#include "serial/PortWatch.h"
#include "serial/UdevDevices.h"
#include "tests/support/FakeDevices.h"

namespace srdo {
namespace {

using testsupport::boardUart;
using testsupport::FakeDevices;
using testsupport::usbAdapter;

// Device paths by slot, counted from 1 as PortTable counts them. Only trailing empty slots are
// dropped: an empty slot before a used one stays as "", so a row that kept its place shows as {"",
// "/dev/ttyUSB0"}.
std::vector<std::string> paths(const PortTable& t) {
    std::vector<std::string> out;
    for (int n = 1; n <= PortTable::kSlots; ++n) out.push_back(t.device(n));
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// B123 and A502 share vendor and product id, and their node numbers run against their serial
// numbers. Sorting by node would put B123 first, sorting by identity puts A502 first, so the two
// orders cannot be mistaken for each other.
const SerialDevice kFtdiB = usbAdapter("/dev/ttyUSB0", "0403", "6001", "FT232R USB UART", "B123");
const SerialDevice kFtdiA = usbAdapter("/dev/ttyUSB1", "0403", "6001", "FT232R USB UART", "A502");
// Without a serial number the adapter has no identity: identity() is empty and key() falls back to
// the node.
const SerialDevice kCh340 = usbAdapter("/dev/ttyUSB2", "1a86", "7523", "USB Serial", "");
const SerialDevice kAcm = usbAdapter("/dev/ttyACM0", "2341", "0043", "Arduino Uno", "7563");

TEST(PortOrder, AdaptersByIdentityThenWithoutOneThenUartsByNumber) {
    // ttyS10 stands ahead of ttyS2 here, and plain text comparison would keep it there; the
    // expected order needs the numbers compared as numbers.
    std::vector<SerialDevice> d{
        boardUart("/dev/ttyS10"), kCh340, boardUart("/dev/ttyS2"), kFtdiB, kAcm, kFtdiA};
    orderDevices(d);
    std::vector<std::string> nodes;
    for (const auto& x : d) nodes.push_back(x.node);
    // 0403:6001 A502, 0403:6001 B123, 2341:0043, then the adapter without a serial number.
    const std::vector<std::string> expected{"/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyACM0",
                                            "/dev/ttyUSB2", "/dev/ttyS2",   "/dev/ttyS10"};
    EXPECT_EQ(nodes, expected);
    // The order does not depend on the node names the kernel handed out today.
    std::vector<SerialDevice> swapped{kFtdiA, kFtdiB};
    // The nodes are exchanged while the serial numbers stay, so A502 comes first again only if the
    // node plays no part between adapters that have an identity.
    swapped[0].node = "/dev/ttyUSB0";
    swapped[1].node = "/dev/ttyUSB1";
    orderDevices(swapped);
    EXPECT_EQ(swapped[0].serial, "A502");
}

TEST(PortOrder, IdentityAndDescription) {
    struct Case {
        SerialDevice dev;
        std::string identity, key, description;
    } cases[] = {
        {kFtdiB, "usb:0403:6001:B123:00", "usb:0403:6001:B123:00", "FT232R USB UART  B123"},
        {kCh340, "", "/dev/ttyUSB2", "USB Serial"},
        {boardUart("/dev/ttyS0"), "", "/dev/ttyS0", "serial8250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dev.node);
        EXPECT_EQ(c.dev.identity(), c.identity);
        EXPECT_EQ(c.dev.key(), c.key);
        EXPECT_EQ(c.dev.description(), c.description);
    }
}

TEST(PortTableRows, GivenPathsFirstThenDevicesWithWhatTheyAre) {
    std::vector<SerialDevice> d{kFtdiA, kFtdiB, boardUart("/dev/ttyS0")};
    // The given path takes slot 1 and the devices follow in table order: A502 in 2, B123 in 3, the
    // board UART in 4.
    PortTable t({"/dev/pts/4"}, d);
    const std::vector<std::string> rows = t.rows();
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], "COM1  /dev/pts/4");
    EXPECT_EQ(rows[1], "COM2  /dev/ttyUSB1  FT232R USB UART  A502");
    EXPECT_EQ(rows[2], "COM3  /dev/ttyUSB0  FT232R USB UART  B123");
    EXPECT_EQ(rows[3], "COM4  /dev/ttyS0  serial8250");
    // A free slot keeps its COM label, while the ninth row is an empty string without one.
    EXPECT_EQ(rows[4], "COM5");
    EXPECT_EQ(rows[8], "");
    // rowOf takes an identity or a path and counts from 1, which leaves 0 to mean "not in the
    // table".
    EXPECT_EQ(t.rowOf(kFtdiB.identity()), 3);
    EXPECT_EQ(t.rowOf("/dev/pts/4"), 1);
    EXPECT_EQ(t.rowOf("usb:nothing"), 0);
}

TEST(PortTableRows, FollowKeepsTheOpenRowAndFillsTheOthers) {
    struct Case {
        const char* name;
        std::vector<SerialDevice> before, after;
        // The 1-based row of the open port, which follow must not move or clear; 0 when no port is
        // open and the whole table may be sorted again.
        int keep;
        std::vector<std::string> expected;
    } cases[] = {
        {"added adapter sorts in", {kFtdiB}, {kFtdiB, kFtdiA}, 0, {"/dev/ttyUSB1", "/dev/ttyUSB0"}},
        {"open row stays when one sorts before it",
         {kFtdiB},
         {kFtdiB, kFtdiA},
         1,
         {"/dev/ttyUSB0", "/dev/ttyUSB1"}},
        {"removed adapter leaves", {kFtdiA, kFtdiB}, {kFtdiB}, 0, {"/dev/ttyUSB0"}},
        {"open row stays while its device is gone",
         {kFtdiA, kFtdiB},
         {kFtdiA},
         2,
         {"/dev/ttyUSB1", "/dev/ttyUSB0"}},
        {"open row keeps its place when those before it leave",
         {kFtdiA, kFtdiB},
         {kFtdiB},
         2,
         {"", "/dev/ttyUSB0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortTable t({}, c.before);
        // With {B123} before and A502 added, keep 0 gives A502, B123, but keep 1 leaves B123 in
        // slot 1 and puts A502 in slot 2. A kept row outlives its device: with keep 2 and B123
        // gone, slot 2 still names /dev/ttyUSB0.
        t.follow(c.after, c.keep);
        EXPECT_EQ(paths(t), c.expected);
    }
}

TEST(PortTableRows, ATableOfGivenPathsOnlyStaysSo) {
    PortTable t({"/dev/pts/4"}, false);
    // follow returns false because the table did not change, so a caller has no list to refresh.
    // The false passed to the constructor is what keeps devices out.
    EXPECT_FALSE(t.follow({kFtdiA, boardUart("/dev/ttyS0")}, 0));
    EXPECT_EQ(paths(t), std::vector<std::string>{"/dev/pts/4"});
}

TEST(PortTableRows, GivenByIdNameIsFoundInItsFolder) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/srdo-byid-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string link = dir + "/usb-FTDI_FT232R_USB_UART_A502-if00-port0";
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    // A bare name found in the folder comes back with the folder in front, and as the link itself,
    // not its target /dev/null. A full path, or a name that is not there, comes back as it was
    // given.
    EXPECT_EQ(PortTable::resolveGiven("usb-FTDI_FT232R_USB_UART_A502-if00-port0", dir), link);
    EXPECT_EQ(PortTable::resolveGiven(link, dir), link);
    EXPECT_EQ(PortTable::resolveGiven("nothing-such", dir), "nothing-such");
    ::unlink(link.c_str());
    ::rmdir(dir.c_str());
}

TEST(PathWatch, TellsWhenTheWatchedNameIsMadeOrMovedIntoPlace) {
    char tmpl[] = "/tmp/srdo-pathwatch-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string target = dir + "/radio";
    PathWatch w;
    ASSERT_GE(w.fd(), 0);
    w.watch(target);
    EXPECT_FALSE(w.takeEvents()) << "nothing yet";
    // This lands in the same folder as the target, so events have to be filtered by name.
    ASSERT_EQ(::symlink("/dev/null", (dir + "/other").c_str()), 0);
    EXPECT_FALSE(w.takeEvents()) << "another name";
    ASSERT_EQ(::symlink("/dev/null", target.c_str()), 0);
    EXPECT_TRUE(w.takeEvents()) << "made";
    ::unlink(target.c_str());
    // A rename puts the name in place without creating a new link, so a watch for creation alone
    // would miss it.
    ASSERT_EQ(::rename((dir + "/other").c_str(), target.c_str()), 0);
    EXPECT_TRUE(w.takeEvents()) << "moved into place";
    // An empty path ends the watch. The same name is made once more below and must go unreported.
    w.watch({});
    ::unlink(target.c_str());
    ASSERT_EQ(::symlink("/dev/null", target.c_str()), 0);
    EXPECT_FALSE(w.takeEvents()) << "no longer watched";
    ::unlink(target.c_str());
    ::rmdir(dir.c_str());
}

TEST(UdevDevices, FindsSerialDevicesOnlyInTheTableOrder) {
    UdevDevices udev;
    // This asks the real machine, so the set may be empty or hold anything. The checks are
    // therefore rules that fit any set: sorting it again changes nothing, and the usb flag goes
    // together with a vendor id.
    const std::vector<SerialDevice> found = udev.devices();
    std::vector<SerialDevice> ordered = found;
    orderDevices(ordered);
    EXPECT_EQ(found, ordered);
    for (const SerialDevice& d : found) {
        SCOPED_TRACE(d.node);
        EXPECT_EQ(d.node.rfind("/dev/tty", 0), 0u);
        // Virtual terminals and the console have no device behind them.
        for (const char* virtualTty : {"/dev/tty", "/dev/tty0", "/dev/tty1", "/dev/console"})
            EXPECT_NE(d.node, virtualTty);
        EXPECT_EQ(d.usb, !d.vendorId.empty());
    }
    // The monitor opens (the kernel's events where no udev daemon runs) and has nothing.
    if (udev.monitorFd() >= 0) {
        EXPECT_TRUE(udev.takeEvents().empty());
    }
}

// A link on the fake port with a recorded device set behind the table.
class PortWatchTest : public LinkFixture {
protected:
    // The bus has a port for all four nodes from the start, while the device set begins with B123
    // alone. Plugging in one of these adapters thus changes only what is listed; a node of another
    // name must be added to the bus first.
    PortWatchTest() {
        face2.watch(watch);
        for (const auto* d : {&kFtdiA, &kFtdiB, &kCh340, &kAcm}) bus.add(d->node);
        host.setItems(ctl::serial_form::Comb_ComNo, table2.rows());
        host.setIndex(ctl::serial_form::Comb_ComNo, 0);
    }
    // Events reach the watch as the window's notifier would hand them over.
    void deliver() { watch.onReadable(); }
    std::vector<std::string> listRows() const { return host.items(ctl::serial_form::Comb_ComNo); }

    // The order of these members matters: they are built from top to bottom and take the ones
    // above as arguments, and they are destroyed in reverse, so the watch goes before the link,
    // table and devices it was given.
    FakeDevices devices{{kFtdiB}};
    PortTable table2{{}, devices.devices()};
    PortLink link2{host, port, table2};
    PortWatch watch{host, link2, table2, devices};
    LinkPresenter face2{host, link2};
};

TEST_F(PortWatchTest, ListFollowsPlugAndUnplugWithoutMovingTheChoice) {
    ASSERT_EQ(watch.fds().size(), 2u) << "udev monitor and the path watch";
    host.setIndex(ctl::serial_form::Comb_ComNo, 0);  // the B123 adapter chosen
    devices.plug(kFtdiA);
    deliver();
    EXPECT_EQ(listRows()[0], "COM1  /dev/ttyUSB1  FT232R USB UART  A502");
    EXPECT_EQ(listRows()[1], "COM2  /dev/ttyUSB0  FT232R USB UART  B123");
    // List indexes count from 0 and COM numbers from 1. A502 sorts ahead of B123, so the chosen
    // adapter moves from COM1 to COM2, which is index 1.
    EXPECT_EQ(host.index(ctl::serial_form::Comb_ComNo), 1) << "the choice follows its device";
    devices.unplug("/dev/ttyUSB1");
    deliver();
    EXPECT_EQ(listRows()[0], "COM1  /dev/ttyUSB0  FT232R USB UART  B123");
    EXPECT_EQ(listRows()[1], "COM2");
}

TEST_F(PortWatchTest, OpenPortRowStaysWhileOthersCome) {
    ASSERT_FALSE(link2.OpenPortNumber(1).failed());
    devices.plug(kFtdiA);  // sorts before the open one
    deliver();
    EXPECT_EQ(table2.device(1), "/dev/ttyUSB0");
    EXPECT_EQ(table2.device(2), "/dev/ttyUSB1");
    // Closing lifts the hold on row 1, and the table and list are sorted again without another
    // event being delivered.
    link2.ClosePort();  // now the table takes its order
    EXPECT_EQ(table2.device(1), "/dev/ttyUSB1");
    EXPECT_EQ(listRows()[0], "COM1  /dev/ttyUSB1  FT232R USB UART  A502");
}

TEST_F(PortWatchTest, LostAdapterComesBackUnderAnotherNodeWithItsLineSettings) {
    host.setIndex(ctl::serial_form::Comb_ComNo, 0);
    host.setIndex(ctl::serial_form::ComboBaudRate, 7);  // 115200
    host.setIndex(ctl::serial_form::ComboParity, 2);    // even
    PortDialogPresenter dlg{host, link2};
    dlg.Button1Click();
    ASSERT_TRUE(link2.PortHandleValid());
    int reconnects = 0;
    const Subscription told = watch.reconnected.connect([&] { ++reconnects; });

    // The unplug event arrives while the link still counts the port as open. The loss is noticed
    // at the Poll below, which closes the port and leaves the watch waiting for the adapter.
    bus.find("/dev/ttyUSB0")->hangUp();
    devices.unplug("/dev/ttyUSB0");
    deliver();
    link2.Poll();  // the receive poll finds it gone
    EXPECT_FALSE(link2.PortHandleValid());
    EXPECT_TRUE(watch.waiting());
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::PortLost});
    EXPECT_EQ(panel(3), "Disconnect");

    // Another adapter comes: not the one that was open.
    devices.plug(kFtdiA);
    // A502 has the same vendor and product id as the lost adapter, so the match must include the
    // serial number.
    deliver();
    EXPECT_FALSE(link2.PortHandleValid());

    // The same adapter, now ttyUSB3.
    SerialDevice back = kFtdiB;
    // Only the node changes, so the identity still matches. The bus needs a port under the new
    // name before deliver(), because the reopening happens inside that call.
    back.node = "/dev/ttyUSB3";
    bus.add(back.node);
    devices.plug(back);
    deliver();
    ASSERT_TRUE(link2.PortHandleValid());
    EXPECT_EQ(reconnects, 1);
    EXPECT_FALSE(watch.waiting());
    // The row is looked up because A502 is plugged in as well and the adapter need not return to
    // its old COM number.
    EXPECT_EQ(table2.device(link2.PortNumber()), "/dev/ttyUSB3");
    // Nothing in the test configured the port under the new node, so rate and parity must have
    // been carried over from the lost one.
    EXPECT_EQ(bus.find("/dev/ttyUSB3")->settings.baud, 115200u);
    EXPECT_EQ(bus.find("/dev/ttyUSB3")->settings.parity, Parity::Even);
    EXPECT_EQ(panel(2), "115200-E-1");
    EXPECT_EQ(panel(3), "Reconnected");
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    EXPECT_EQ(messages(), std::vector<Msg>{Msg::PortLost}) << "lost said once, nothing else";
}

TEST_F(PortWatchTest, NoReconnectWhenSwitchedOffOrAnotherPortWasOpened) {
    // The flag also sets the reopen switch. The first pass has reopening off and no other port
    // opened; the second has it on, but the user opens another port during the wait.
    for (const bool userOpened : {false, true}) {
        SCOPED_TRACE(userOpened ? "user opened another port" : "reconnect off");
        watch.reopenLostPorts(userOpened);
        ASSERT_FALSE(link2.OpenPortNumber(table2.rowOf(kFtdiB.identity())).failed());
        bus.find(kFtdiB.node)->hangUp();
        link2.Poll();
        ASSERT_FALSE(link2.PortHandleValid());
        // The watch waits only when reopening is on. The adapter has hung up but is still in the
        // device set.
        EXPECT_EQ(watch.waiting(), userOpened);
        devices.plug(kAcm);
        deliver();
        if (userOpened) {
            // Opening another port by hand gives up the wait, so the return of B123 below must not
            // take the link away from it.
            ASSERT_FALSE(link2.OpenPortNumber(table2.rowOf(kAcm.identity())).failed());
        }
        devices.unplug(kFtdiB.node);
        devices.plug(kFtdiB);
        deliver();
        // An empty string stands for "no port open": the first pass ends with "", the second with
        // /dev/ttyACM0.
        EXPECT_EQ(link2.PortHandleValid() ? table2.device(link2.PortNumber()) : "",
                  userOpened ? kAcm.node : "");
        EXPECT_FALSE(watch.waiting());
        // The next pass needs the starting state again: no open port and B123 as the only device.
        link2.ClosePort();
        devices.unplug(kAcm.node);
        deliver();
    }
}

}  // namespace
}  // namespace srdo

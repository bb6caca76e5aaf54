// The port table: given paths first, then the network ports added, then the machine's
// serial devices in a stable order, found below a made-up /dev and /sys/class/tty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "serial/PortTable.h"
#include "tests/support/FakeDevices.h"

namespace srdo {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory tree in place of the real device directories, so results don't
// depend on the machine.
class PortScanTest : public ::testing::Test {
protected:
    PortScanTest() {
        // An array rather than a pointer to a literal, because mkdtemp writes the unique name over
        // the X's in place.
        char tmpl[] = "/tmp/srdo-scan-XXXXXX";
        root = mkdtemp(tmpl);
        fs::create_directories(root / "dev");
        fs::create_directories(root / "sys");
    }
    // remove_all deletes symbolic links themselves and does not follow them.
    ~PortScanTest() override { fs::remove_all(root); }

    // An ordinary empty file is enough, as the scan is judged here by names and the sys tree.
    void node(const std::string& name) { std::ofstream(root / "dev" / name) << ""; }
    void uartType(const std::string& name, int type) {
        fs::create_directories(root / "sys" / name);
        std::ofstream(root / "sys" / name / "type") << type << "\n";
    }
    // The driver's name appears only as the last part of the link's target, as in sysfs. Call it
    // once per device: creating a link that already exists throws.
    void driver(const std::string& name, const std::string& drv) {
        fs::create_directories(root / "sys" / "drivers" / drv);
        fs::create_directories(root / "sys" / name / "device");
        fs::create_symlink(root / "sys" / "drivers" / drv,
                           root / "sys" / name / "device" / "driver");
    }
    std::vector<std::string> scan() const {
        std::vector<std::string> names;
        // Both roots are passed in; called without arguments, scan looks at the machine itself.
        for (const auto& p : PortTable::scan((root / "dev").string(), (root / "sys").string()))
            names.push_back(fs::path(p).filename().string());
        return names;
    }

    fs::path root;
};

TEST_F(PortScanTest, UsbThenAcmThenRealUartsInNaturalOrder) {
    // Created out of order and mixed with names that must be left out, such as ttyUSBx, which has
    // no number. Numbers compare as numbers: ttyUSB2 comes before ttyUSB10, which plain text order
    // would reverse.
    for (const char* n : {"ttyS3", "ttyUSB10", "ttyACM1", "ttyUSB2", "ttyS0", "ttyS1", "ttyS2",
                          "ttyS4", "ttyACM0", "ttyUSB0", "tty0", "ttyAMA0", "ttyUSBx", "console"})
        node(n);
    uartType("ttyS0", 4);           // a 16550A
    uartType("ttyS1", 0);           // placeholder: no UART answered
    driver("ttyS2", "serial8250");  // placeholder, the kernel gives no type
    driver("ttyS3", "dw-apb-uart");
    // ttyS4: nothing known about it

    const std::vector<std::string> expected{"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0",
                                            "ttyACM1", "ttyS0",   "ttyS3"};
    EXPECT_EQ(scan(), expected);
    EXPECT_EQ(scan(), expected) << "stable from one scan to the next";
}

// A missing device directory gives an empty list, not an exception.
TEST_F(PortScanTest, MissingRootsFindNothing) {
    fs::remove_all(root / "dev");
    EXPECT_TRUE(scan().empty());
}

// Of 13 entries the empty one and the repeat drop out, leaving 11. The first eight stay, so ttyX0
// lands in slot 3 and ttyX5 in slot 8. The ninth row is the empty one.
TEST(PortTable, GivenPathsComeFirstWithoutRepeatsAndAtMostEight) {
    std::vector<std::string> given{"/dev/pts/3", "", "/dev/pts/1", "/dev/pts/3"};
    for (int i = 0; i < 9; ++i) given.push_back("/dev/ttyX" + std::to_string(i));
    PortTable table(given, false);
    EXPECT_EQ(table.device(1), "/dev/pts/3");
    EXPECT_EQ(table.device(2), "/dev/pts/1");
    EXPECT_EQ(table.device(3), "/dev/ttyX0");
    EXPECT_EQ(table.device(8), "/dev/ttyX5");
    EXPECT_EQ(table.device(9), "");
    EXPECT_EQ(table.rows().size(), 9u);
    EXPECT_EQ(table.rows()[7], "COM8  /dev/ttyX5");
    EXPECT_EQ(table.rows()[8], "");
}

// Runs on the machine's real devices. Were the given path listed twice, found[0] would fill slot 2
// as well, where found[1] is expected.
TEST(PortTable, AGivenPathNamingAScannedDeviceTakesOneSlot) {
    const std::vector<std::string> found = PortTable::scan();
    if (found.empty()) GTEST_SKIP() << "no serial device on this machine";
    PortTable table({found[0]}, true);
    EXPECT_EQ(table.device(1), found[0]);
    EXPECT_EQ(table.device(2), found.size() > 1 ? found[1] : "");
}

// An address added at run time stays between the given paths and the devices while
// devices come and go; the same address in another spelling is found, not added.
TEST(PortTable, AddedAddressesStayBeforeTheDevicesAsTheyComeAndGo) {
    using testsupport::usbAdapter;
    const SerialDevice a = usbAdapter("/dev/ttyUSB0", "0403", "6001", "FT232R USB UART", "A1");
    const SerialDevice b = usbAdapter("/dev/ttyUSB1", "1a86", "7523", "USB Serial", "B2");
    // Takes the device list directly instead of scanning.
    PortTable table({"/dev/pts/3"}, std::vector<SerialDevice>{a});
    const PortTable::Added first = table.add("rfc2217://radio-gw:4001", 0);
    EXPECT_EQ(first.outcome, PortTable::AddOutcome::Added);
    // Row 1 is the given path, so the address takes row 2 and pushes the device from 2 to 3.
    EXPECT_EQ(first.row, 2);
    EXPECT_EQ(table.device(3), a.node);
    // 04001 and 4001 are the same port number, so the existing row is returned.
    const PortTable::Added again = table.add("rfc2217://radio-gw:04001", 0);
    EXPECT_EQ(again.outcome, PortTable::AddOutcome::Listed);
    EXPECT_EQ(again.row, 2);
    EXPECT_EQ(table.add("tcp://radio-gw:4001", 0).row, 3) << "raw TCP is another port";
    EXPECT_EQ(table.add("/dev/pts/3", 0).outcome, PortTable::AddOutcome::Listed);

    EXPECT_TRUE(table.follow({b, a}, 0));
    EXPECT_EQ(table.device(2), "rfc2217://radio-gw:4001");
    EXPECT_EQ(table.device(3), "tcp://radio-gw:4001");
    // Compared as a set, since the order of the two devices is not part of what is checked.
    EXPECT_EQ((std::set<std::string>{table.device(4), table.device(5)}),
              (std::set<std::string>{a.node, b.node}));
    EXPECT_TRUE(table.follow({}, 0));
    EXPECT_EQ(table.device(3), "tcp://radio-gw:4001");
    EXPECT_EQ(table.device(4), "");
    EXPECT_EQ(table.rowOf("rfc2217://radio-gw:4001"), 2);
    // Lists run-time addresses only, in the order added and in their first spelling; the given
    // path is not among them.
    EXPECT_EQ(table.added(),
              (std::vector<std::string>{"rfc2217://radio-gw:4001", "tcp://radio-gw:4001"}));
}

}  // namespace
}  // namespace srdo

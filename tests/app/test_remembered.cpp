// What the window remembers between runs: the values round-trip through the settings
// file, a damaged file or a missing adapter gives the defaults without a message, the
// port dialog and the probe start from the remembered port, and the port list follows
// devices that come and go (a socket notifier, no polling) in a dialog wide enough for
// its rows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "ShellFixture.h"
#include "app/Remembered.h"
#include "tests/support/FakeDevices.h"

namespace srdo {
namespace {

namespace f1 = ctl::form1;
namespace sf = ctl::serial_form;
using testsupport::FakeDevices;
using testsupport::usbAdapter;

const SerialDevice kAdapter =
    usbAdapter("/dev/ttyUSB0", "0403", "6001", "FT232R USB UART", "A50285BI");

class RememberedTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        bus.add(kAdapter.node);
    }
    QString file(const char* name = "srdo.conf") const {
        return dir.filePath(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    FakeDevices devices{{kAdapter}};
    PortTable table2{{"/dev/fake0"}, devices.devices()};
};

TEST_F(RememberedTest, ValuesRoundTripThroughTheFile) {
    Remembered r;
    r.english = false;
    r.portKey = kAdapter.identity();
    r.baudIndex = 7;
    r.parityIndex = 2;
    r.receiveHex = true;
    r.autoClear = false;
    r.sendHex = true;
    r.period = "250";
    r.positions = {{"Form1", QPoint(40, 50)}, {"Serial_Form", QPoint(300, 20)}};
    r.batchProfile = "/srv/fleet.json";
    r.batchNextId = "000123";
    r.batchReport = "/srv/fleet.csv";
    saveRemembered(r, file());
    EXPECT_EQ(loadRemembered(file()), r);
    EXPECT_EQ(loadRemembered(file("none.conf")), Remembered{}) << "no file: nothing remembered";
}

TEST_F(RememberedTest, DamagedFileGivesTheDefaults) {
    const char* damaged[] = {
        "\x01\x02garbage\xff\xfe[[[\n=\n",
        "[general]\nlanguage=fr\n[port]\nbaudRow=9\nparityRow=-1\n[display]\nhex=maybe\n"
        "[send]\nperiodMs=12a\n[windows]\nForm1=a,b\nSerial_Form=1,2,3\n",
        "[send]\nperiodMs=123456789\n[windows]\nForm1=999999,5\n",
        "[batch]\nnextId=12345x\n",
        "[batch]\nnextId=1000000\n",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        std::ofstream(file("bad.conf").toStdString(), std::ios::trunc) << text;
        const Remembered r = loadRemembered(file("bad.conf"));
        EXPECT_FALSE(r.english);
        EXPECT_FALSE(r.baudIndex);
        EXPECT_FALSE(r.parityIndex);
        EXPECT_FALSE(r.receiveHex);
        EXPECT_FALSE(r.period);
        EXPECT_TRUE(r.positions.empty());
        EXPECT_FALSE(r.batchNextId);
    }
    // The window starts as laid out, and says nothing.
    std::ofstream(file("bad.conf").toStdString(), std::ios::trunc) << damaged[1];
    Shell& s = shell();
    s.useSettingsFile(file("bad.conf"));
    EXPECT_EQ(host().text(f1::Edit_TrttPerio), "1000");
    EXPECT_FALSE(host().checked(f1::Check_RecHex));
    EXPECT_EQ(host().index(sf::Comb_ComNo), 0);
    EXPECT_EQ(host().index(sf::ComboBaudRate), 1);
}

// Earlier runs wrote the language where Qt's INI format reads it back under another
// name ([%General]), one more section each run: the newest of them is the language, and
// the next save leaves one language entry, under a key that reads back.
TEST_F(RememberedTest, LanguageOfEarlierFilesIsReadAndMovedToAKeyThatReadsBack) {
    struct Case {
        const char* text;
        std::optional<bool> english;
    };
    const Case cases[] = {
        {"[%General]\nlanguage=zh\n", false},
        {"[%General]\nlanguage=en\n", true},
        // One section per run, the newest last; other groups between them.
        {"[%General]\nlanguage=en\n\n[%General]\nlanguage=zh\n\n[display]\nhex=true\n", false},
        {"[%General]\nlanguage=zh\n\n[%General]\nlanguage=zh\n\n[%General]\nlanguage=en\n", true},
        {"[port]\nbaudRow=2\n[%General]\nlanguage=zh\n[send]\nperiodMs=300\n", false},
        // The new key wins over what is left of the old one.
        {"[%General]\nlanguage=zh\n[ui]\nlanguage=en\n", true},
        {"[%General]\nlanguage=fr\n", std::nullopt},
        {"[General]\nlanguage=zh\n", std::nullopt},  // no group: no language of ours
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A file of its own each: Qt keeps a file it has read until it changes.
        const QString path = file(QString("old%1.conf").arg(++n).toLatin1().constData());
        std::ofstream(path.toStdString(), std::ios::trunc) << c.text;
        Remembered r = loadRemembered(path);
        EXPECT_EQ(r.english, c.english);
        if (!c.english) continue;
        // The next run stores what it holds: the language once, read back the same.
        r.english = !*c.english;
        saveRemembered(r, path);
        std::ifstream in(path.toStdString());
        const std::string saved((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(saved.find("General"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("language="), saved.rfind("language=")) << saved;
        EXPECT_EQ(loadRemembered(path).english, !*c.english);
        EXPECT_EQ(loadRemembered(path).period, r.period) << "other values stay";
    }
}

TEST_F(RememberedTest, RunRemembersAndTheNextStartsFromIt) {
    {
        Shell first(true, port, table2);
        first.exitProcess = [](int) {};
        first.useSettingsFile(file());
        QtHost& h = first.host();
        h.setChecked(f1::Check_RecHex, true);
        h.setText(f1::Edit_TrttPerio, "300");
        first.station().terminalPresenter().Edit_TrttPerioExit();  // the field is left
        // The adapter (COM2) opened in the dialog at 4800-O.
        h.setIndex(sf::Comb_ComNo, 1);
        h.setIndex(sf::ComboBaudRate, 2);
        h.setIndex(sf::ComboParity, 1);
        first.station().portDialog().Button1Click();
        ASSERT_TRUE(first.station().link().PortHandleValid());
        first.windows().Form1->move(60, 70);
        first.ExitSequence();
    }
    const Remembered r = loadRemembered(file());
    EXPECT_EQ(r.portKey, kAdapter.identity());
    EXPECT_EQ(r.baudIndex, 2);
    EXPECT_EQ(r.parityIndex, 1);
    EXPECT_EQ(r.english, true);

    // The adapter is COM3 now (another port was given first): found by its identity.
    bus.add("/dev/fake1");
    PortTable moved{{"/dev/fake0", "/dev/fake1"}, devices.devices()};
    Shell next(true, port, moved);
    next.exitProcess = [](int) {};
    next.useSettingsFile(file());
    next.start();
    QtHost& h = next.host();
    EXPECT_TRUE(h.checked(f1::Check_RecHex));
    EXPECT_EQ(h.text(f1::Edit_TrttPerio), "300");
    EXPECT_EQ(h.index(sf::Comb_ComNo), 2);
    EXPECT_EQ(h.index(sf::ComboBaudRate), 2);
    EXPECT_EQ(h.index(sf::ComboParity), 1);
    EXPECT_EQ(next.windows().Form1->pos(), QPoint(60, 70));
    EXPECT_EQ(h.text(f1::StatusPanel(3)), "Disconnect...") << "no port is opened at start";
    // The probe starts from the remembered row and its line settings.
    PortLink& link = next.station().link();
    link.OpenFirstFreePort();
    EXPECT_EQ(link.PortNumber(), 3);
    EXPECT_EQ(link.BaudIndex(), 2);
    EXPECT_EQ(link.ParityIndex(), 1);
    // A later probe starts as always.
    link.ClosePort();
    link.OpenFirstFreePort();
    EXPECT_EQ(link.PortNumber(), 1);
    EXPECT_EQ(link.BaudIndex(), 1);
    next.ExitSequence();
}

TEST_F(RememberedTest, MissingAdapterLeavesTheDialogAsLaidOut) {
    Remembered r;
    r.portKey = "usb:1a86:7523:GONE:00";
    r.baudIndex = 7;
    saveRemembered(r, file());
    Shell& s = shell();
    s.useSettingsFile(file());
    EXPECT_EQ(host().index(sf::Comb_ComNo), 0);
    EXPECT_EQ(host().index(sf::ComboBaudRate), 1);
    s.station().link().OpenFirstFreePort();
    EXPECT_EQ(s.station().link().PortNumber(), 1);
    EXPECT_EQ(s.station().link().BaudIndex(), 1);
}

TEST_F(RememberedTest, PortListFollowsDevicesThroughTheNotifierInAWideEnoughDialog) {
    Shell s(true, port, table2);
    s.exitProcess = [](int) {};
    s.watchDevices(table2, devices);
    auto* list = s.windows().Serial_Form->findChild<QComboBox*>(QStringLiteral("Comb_ComNo"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemText(1), QStringLiteral("COM2  /dev/ttyUSB0  FT232R USB UART  A50285BI"));
    const int wide = s.windows().Serial_Form->width();
    EXPECT_GT(wide, 189);
    EXPECT_GE(list->width(), list->fontMetrics().horizontalAdvance(list->itemText(1)));
    EXPECT_LE(list->geometry().right(), s.windows().Serial_Form->width());

    bus.add("/dev/ttyACM0");
    devices.plug(usbAdapter("/dev/ttyACM0", "2341", "0043", "Arduino Uno", "75630313"));
    // The event reaches the window through its socket notifier.
    for (int i = 0; i < 50 && list->count() > 0 && list->itemText(2) == QStringLiteral("COM3"); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(list->itemText(1), QStringLiteral("COM2  /dev/ttyUSB0  FT232R USB UART  A50285BI"));
    EXPECT_EQ(list->itemText(2), QStringLiteral("COM3  /dev/ttyACM0  Arduino Uno  75630313"));

    devices.unplug("/dev/ttyUSB0");
    devices.unplug("/dev/ttyACM0");
    for (int i = 0; i < 50 && list->itemText(1) != QStringLiteral("COM2"); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(list->itemText(1), QStringLiteral("COM2"));
    EXPECT_LT(s.windows().Serial_Form->width(), wide) << "narrower again with shorter rows";
    EXPECT_GE(s.windows().Serial_Form->width(), 189);
}

// The simulated radio's pseudo-terminal is gone with the run: it is never the port the
// next run starts from, and the port remembered before it stays.
TEST_F(RememberedTest, SimulatedRadiosPortIsNeverRemembered) {
    struct Case {
        const char* name;
        bool adapterFirst;  // the adapter was opened (and closed) before the simulated radio
        std::string expected;
    };
    for (const Case& c : {Case{"only the simulated radio", false, ""},
                          Case{"after the adapter", true, kAdapter.identity()}}) {
        QTemporaryDir fresh;
        const QString f = fresh.filePath(QStringLiteral("srdo.conf"));
        {
            Shell s(true, port, table2);
            s.exitProcess = [](int) {};
            s.useSettingsFile(f);
            s.neverRemember("/dev/fake0");
            QtHost& h = s.host();
            if (c.adapterFirst) {
                h.setIndex(sf::Comb_ComNo, 1);
                s.station().portDialog().Button1Click();
                ASSERT_TRUE(s.station().link().PortHandleValid()) << c.name;
                s.station().link().ClosePort();
            }
            h.setIndex(sf::Comb_ComNo, 0);
            s.station().portDialog().Button1Click();
            ASSERT_EQ(s.station().link().PortNumber(), 1) << c.name;
            s.ExitSequence();
        }
        EXPECT_EQ(loadRemembered(f).portKey, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace srdo

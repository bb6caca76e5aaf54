// The port dialog's network ports, in the real windows: Button_NetPort opens the window
// that adds one; OK checks what was typed (a refusal names what is wrong, in both
// languages, and the window stays up), lists the address once, with the other rows, and
// chooses its row; a full list says so; the ports added are remembered and listed again
// at the next start, a damaged entry left out without a word.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "app/Remembered.h"
#include "tests/support/FakeDevices.h"

namespace srdo {
namespace {

namespace sf = ctl::serial_form;
using testsupport::FakeDevices;
using testsupport::usbAdapter;

class NetPortTest : public ShellFixture {
protected:
    // Button_NetPort, then the window's fields as given; OK. Gives whether the window went,
    // and the text of the box that came meanwhile (empty: none).
    struct Answer {
        bool closed = false;
        QString box;
    };
    Answer add(Shell& s, const QString& host, const QString& port, int kind = 0) {
        s.windows().Serial_Form->findChild<QPushButton*>("Button_NetPort")->click();
        // The window is gone once closed.
        const QPointer<NetPortDialog> d = s.netPortDialog();
        EXPECT_NE(d, nullptr);
        if (!d) return {};
        EXPECT_TRUE(d->isVisible());
        d->findChild<QLineEdit*>("Edit_NetHost")->setText(host);
        d->findChild<QLineEdit*>("Edit_NetPort")->setText(port);
        d->findChild<QComboBox*>("Comb_NetKind")->setCurrentIndex(kind);
        Answer a;
        // A box that comes is answered; one that does not leaves this shot unused.
        answerNextBoxIfAny(&a.box);
        d->findChild<QPushButton*>("Button_NetOk")->click();
        QCoreApplication::processEvents();
        a.closed = !d || !d->isVisible();
        if (!a.closed) d->findChild<QPushButton*>("Button_NetCancel")->click();
        return a;
    }
    static void answerNextBoxIfAny(QString* text) {
        QTimer::singleShot(0, [=] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *text = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
    }
    std::vector<std::string> rows(Shell& s) { return s.host().items(sf::Comb_ComNo); }
};

// What OK makes of the fields: the address listed (its row chosen), or a refusal that
// names what is wrong. The same check in Chinese names the same value.
TEST_F(NetPortTest, OkChecksWhatWasTypedAndListsTheAddress) {
    struct Case {
        const char* host;
        const char* port;
        int kind;
        const char* listed;   // the address listed; null: refused
        const char* refusal;  // a part of the English refusal
        const char* zh;       // a part of the Chinese refusal
    };
    const Case cases[] = {
        {"127.0.0.1", "4001", 0, "rfc2217://127.0.0.1:4001", nullptr, nullptr},
        {"radio-gw", "4002", 1, "tcp://radio-gw:4002", nullptr, nullptr},
        {"[::1]", "2000", 0, "rfc2217://[::1]:2000", nullptr, nullptr},
        {" ::1 ", " 2001 ", 1, "tcp://[::1]:2001", nullptr, nullptr},  // brackets added
        {"radio-gw", "0", 0, nullptr, "TCP port '0' is not a number from 1 to 65535", "'0'"},
        {"radio-gw", "65536", 0, nullptr, "'65536' is not a number from 1 to 65535", "'65536'"},
        {"radio-gw", "40a1", 0, nullptr, "'40a1'", "'40a1'"},
        {"radio-gw", "", 0, nullptr, "no TCP port", "没有 TCP 端口"},
        {"", "4001", 0, nullptr, "no host", "没有主机"},
        {"  ", "4001", 1, nullptr, "no host", "没有主机"},
        {"radio gw", "4001", 0, nullptr, "'radio gw' is no host name", "'radio gw'"},
        {"gw:4001", "4001", 0, nullptr, "'gw:4001' is no host name", "'gw:4001'"},
        {"[::1", "4001", 0, nullptr, "'[::1' is no host name", "'[::1'"},
        {"radio-gw", "4001", -1, nullptr, "no kind: choose RFC 2217 or raw TCP", "没有类型"},
    };
    Shell& s = shell();
    s.start();
    int listedRows = 1;  // /dev/fake0
    for (const Case& c : cases) {
        const Answer a = add(s, QString::fromUtf8(c.host), QString::fromUtf8(c.port), c.kind);
        const std::string what = std::string(c.host) + " " + c.port;
        if (c.listed) {
            EXPECT_TRUE(a.closed) << what;
            EXPECT_TRUE(a.box.isEmpty()) << what << ": " << a.box.toStdString();
            ++listedRows;
            const std::string row = "COM" + std::to_string(listedRows) + "  " + c.listed;
            EXPECT_EQ(rows(s).at(static_cast<std::size_t>(listedRows - 1)), row) << what;
            EXPECT_EQ(s.host().index(sf::Comb_ComNo), listedRows - 1) << what;
            continue;
        }
        EXPECT_FALSE(a.closed) << what << ": the window stays up";
        EXPECT_TRUE(a.box.startsWith("Network port not added: ")) << a.box.toStdString();
        EXPECT_TRUE(a.box.contains(QString::fromUtf8(c.refusal))) << a.box.toStdString();
        const auto zh = netAddressOf({c.host, c.port, c.kind}, false);
        ASSERT_TRUE(std::holds_alternative<std::string>(zh)) << what;
        EXPECT_NE(std::get<std::string>(zh).find(c.zh), std::string::npos)
            << std::get<std::string>(zh);
        EXPECT_EQ(s.station().link().table().added().size(),
                  static_cast<std::size_t>(listedRows - 1))
            << what << ": nothing listed";
    }
    EXPECT_EQ(rows(s).size(), 9u) << "still COM1..COM8 and the empty ninth row";
}

TEST_F(NetPortTest, AnAddressAlreadyListedIsChosenNotAddedAgain) {
    PortTable given{{"/dev/fake0", "tcp://radio-gw:4002"}, false};
    Shell s(true, port, given);
    s.start();
    ASSERT_TRUE(add(s, "127.0.0.1", "4001").closed);
    const std::vector<std::string> before = rows(s);
    EXPECT_EQ(before[2], "COM3  rfc2217://127.0.0.1:4001");
    s.host().setIndex(sf::Comb_ComNo, 0);
    // The same address typed again, and the one --port gave.
    ASSERT_TRUE(add(s, " 127.0.0.1 ", "04001").closed);
    EXPECT_EQ(s.host().index(sf::Comb_ComNo), 2);
    ASSERT_TRUE(add(s, "radio-gw", "4002", 1).closed);
    EXPECT_EQ(s.host().index(sf::Comb_ComNo), 1);
    // Another kind is another port of the server.
    ASSERT_TRUE(add(s, "radio-gw", "4002", 0).closed);
    EXPECT_EQ(rows(s)[3], "COM4  rfc2217://radio-gw:4002");
    EXPECT_EQ(rows(s)[2], before[2]);
    EXPECT_EQ(given.added(),
              (std::vector<std::string>{"rfc2217://127.0.0.1:4001", "rfc2217://radio-gw:4002"}));
}

TEST_F(NetPortTest, AFullListSaysSoAndKeepsItsRows) {
    std::vector<std::string> seven;
    for (int i = 0; i < 7; ++i) seven.push_back("/dev/fake" + std::to_string(i));
    PortTable full{seven, false};
    Shell s(true, port, full);
    s.start();
    ASSERT_TRUE(add(s, "127.0.0.1", "4001").closed) << "the eighth row is free";
    EXPECT_EQ(rows(s)[7], "COM8  rfc2217://127.0.0.1:4001");
    const std::vector<std::string> before = rows(s);
    const Answer a = add(s, "127.0.0.1", "4002");
    EXPECT_FALSE(a.closed);
    EXPECT_EQ(a.box, "The port list is full (8 ports): rfc2217://127.0.0.1:4002 not added");
    EXPECT_EQ(rows(s), before);
    // One listed already is still found in a full list.
    EXPECT_TRUE(add(s, "127.0.0.1", "4001").closed);
}

// A port that is open keeps its row while an address joins the list before the machine's
// devices; the rows settle in their order once it is closed.
TEST_F(NetPortTest, AnOpenPortKeepsItsRowWhenAnAddressIsAdded) {
    const SerialDevice adapter =
        usbAdapter("/dev/ttyUSB0", "0403", "6001", "FT232R USB UART", "A50285BI");
    bus.add(adapter.node);
    FakeDevices devices{{adapter}};
    PortTable t{{"/dev/fake0"}, devices.devices()};
    Shell s(true, port, t);
    s.exitProcess = [](int) {};
    s.watchDevices(t, devices);
    s.start();
    PortLink& link = s.station().link();
    s.host().setIndex(sf::Comb_ComNo, 1);
    s.station().portDialog().Button1Click();
    ASSERT_TRUE(link.PortHandleValid());
    const std::string open = link.portName();
    ASSERT_TRUE(add(s, "radio-gw", "4001").closed);
    EXPECT_EQ(link.portName(), open);
    EXPECT_EQ(rows(s)[1].rfind("COM2  /dev/ttyUSB0", 0), 0u) << rows(s)[1];
    EXPECT_EQ(rows(s)[2], "COM3  rfc2217://radio-gw:4001");
    EXPECT_EQ(s.host().index(sf::Comb_ComNo), 2);
    link.ClosePort();
    EXPECT_EQ(rows(s)[1], "COM2  rfc2217://radio-gw:4001");
    EXPECT_EQ(rows(s)[2].rfind("COM3  /dev/ttyUSB0", 0), 0u) << rows(s)[2];
}

TEST_F(NetPortTest, ItsTextsAreInTheWindowsLanguage) {
    for (const bool english : {true, false}) {
        PortTable t{{"/dev/fake0"}, false};
        Shell s(english, port, t);
        s.start();
        s.windows().Serial_Form->findChild<QPushButton*>("Button_NetPort")->click();
        NetPortDialog* d = s.netPortDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), english ? "Add Network Port" : "添加网络端口");
        auto* kind = d->findChild<QComboBox*>("Comb_NetKind");
        EXPECT_EQ(kind->itemText(1), english ? "Raw TCP (line fixed by the server)"
                                             : "原始 TCP (串口参数由服务器固定)");
        EXPECT_EQ(s.host().text(sf::Button_NetPort),
                  english ? "Add Network Port..." : "添加网络端口...");
        EXPECT_TRUE(d->isModal());
        d->findChild<QPushButton*>("Button_NetCancel")->click();
        EXPECT_EQ(s.station().link().table().added().size(), 0u);
    }
}

TEST_F(NetPortTest, TheButtonComesLastAndMovesNoOtherControl) {
    QWidget* dialog = windows().Serial_Form.get();
    auto* button = dialog->findChild<QPushButton*>("Button_NetPort");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(dialog->findChild<QPushButton*>("Button1")->geometry(), QRect(14, 208, 75, 25));
    EXPECT_EQ(dialog->findChild<QPushButton*>("Button2")->geometry(), QRect(100, 208, 75, 25));
    EXPECT_GE(button->geometry().top(), 233);
    EXPECT_LE(button->geometry().bottom(), dialog->height());
    // Tab from Cancel goes on to the new button.
    EXPECT_EQ(dialog->findChild<QPushButton*>("Button2")->nextInFocusChain(), button);
}

class NetPortRemembered : public NetPortTest {
protected:
    void SetUp() override {
        NetPortTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        bus.add(adapter.node);
    }
    QString file() const { return dir.filePath(QStringLiteral("srdo.conf")); }

    QTemporaryDir dir;
    const SerialDevice adapter =
        usbAdapter("/dev/ttyUSB0", "0403", "6001", "FT232R USB UART", "A50285BI");
    FakeDevices devices{{adapter}};
};

TEST_F(NetPortRemembered, TheAddedPortsAndTheLastOneComeBackAtTheNextStart) {
    const std::string address = "rfc2217://127.0.0.1:4001";
    bus.add(address);  // the fake port opens it as a device
    {
        PortTable t{{"/dev/fake0"}, devices.devices()};
        Shell first(true, port, t);
        first.exitProcess = [](int) {};
        first.useSettingsFile(file());
        first.start();
        ASSERT_TRUE(add(first, "radio-gw", "4002", 1).closed);
        ASSERT_TRUE(add(first, "127.0.0.1", "4001").closed);
        first.host().setIndex(sf::ComboBaudRate, 2);
        first.station().portDialog().Button1Click();
        ASSERT_TRUE(first.station().link().PortHandleValid());
        EXPECT_EQ(first.station().link().portName(), "COM3 " + address);
        first.ExitSequence();
    }
    const Remembered r = loadRemembered(file());
    EXPECT_EQ(r.netPorts, (std::vector<std::string>{"tcp://radio-gw:4002", address}));
    EXPECT_EQ(r.portKey, address);

    // After the --port paths, before the machine's devices; the last port is chosen and
    // the probe starts there.
    PortTable t{{"/dev/fake0"}, devices.devices()};
    Shell next(true, port, t);
    next.exitProcess = [](int) {};
    next.useSettingsFile(file());
    next.start();
    const std::vector<std::string> listed = rows(next);
    EXPECT_EQ(listed[1], "COM2  tcp://radio-gw:4002");
    EXPECT_EQ(listed[2], "COM3  " + address);
    EXPECT_EQ(listed[3].rfind("COM4  /dev/ttyUSB0", 0), 0u) << listed[3];
    EXPECT_EQ(next.host().index(sf::Comb_ComNo), 2);
    EXPECT_EQ(next.host().index(sf::ComboBaudRate), 2);
    PortLink& link = next.station().link();
    link.OpenFirstFreePort();
    EXPECT_EQ(link.PortNumber(), 3);
    EXPECT_EQ(link.BaudIndex(), 2);
    next.ExitSequence();
    EXPECT_EQ(loadRemembered(file()).netPorts, r.netPorts) << "kept, once each";
}

TEST_F(NetPortRemembered, ADamagedEntryIsLeftOutWithoutAWord) {
    {
        std::ofstream f(file().toStdString());
        f << "[port]\nnetwork=rfc2217://radio-gw:4001, bogus, tcp://:5, tcp://[::1]:70000, "
             "/dev/ttyS0, tcp://[::1]:2000, rfc2217://radio-gw:4001\n";
    }
    const Remembered r = loadRemembered(file());
    EXPECT_EQ(r.netPorts,
              (std::vector<std::string>{"rfc2217://radio-gw:4001", "tcp://[::1]:2000"}));
    PortTable t{{"/dev/fake0"}, devices.devices()};
    Shell s(true, port, t);
    s.exitProcess = [](int) {};
    s.useSettingsFile(file());  // a box here would wait for an answer: none comes
    EXPECT_EQ(rows(s)[1], "COM2  rfc2217://radio-gw:4001");
    EXPECT_EQ(rows(s)[2], "COM3  tcp://[::1]:2000");
    EXPECT_EQ(s.host().index(sf::Comb_ComNo), 0);

    // A list that is no list at all, and nine good addresses: at most the list's rows.
    {
        std::ofstream f(file().toStdString());
        f << "[port]\nnetwork=@Variant(garbage)\n";
    }
    EXPECT_EQ(loadRemembered(file()).netPorts, std::vector<std::string>{});
    std::vector<std::string> nine;
    for (int i = 1; i <= 9; ++i) nine.push_back("tcp://h:" + std::to_string(i));
    Remembered many;
    many.netPorts = nine;
    saveRemembered(many, file());
    EXPECT_EQ(loadRemembered(file()).netPorts->size(), 8u);
}

}  // namespace
}  // namespace srdo

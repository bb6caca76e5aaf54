// As a user reaching radios behind a serial server: radio-sim behind a real ser2net on
// 127.0.0.1. In the port dialog, Add Network Port...: a port out of range is refused with
// a box and the window stays; the right address joins the list and OK opens it. File >
// Read Paras then shows the radio's ID; on a second server port, what the data terminal
// sends reaches the other station of an air link.
#include "tests/e2e/test_user_session.h"
#include "tests/support/Ser2net.h"

namespace srdo::e2e {
namespace {

namespace net {
constexpr Point Button_NetPort{94, 251};  // in the port dialog
}  // namespace net

class UserNetwork : public UserSession {
protected:
    // A picture of one window (its frame left out), beside the screenshots: the README's
    // pictures in docs/ are taken from there.
    QString windowShot(const QString& window, const QString& name) {
        const QString file = QStringLiteral(SRDO_BIN_DIR "/../e2e-screenshots/") + name;
        QProcess imp;
        imp.setProcessEnvironment(env());
        imp.start("import", {"-window", window, file});
        EXPECT_TRUE(imp.waitForFinished(20000) && imp.exitCode() == 0) << name.toStdString();
        EXPECT_GT(colours(file), 16) << name.toStdString() << " looks blank";
        return file;
    }
    // The text of the main window's field at `at`, through the clipboard.
    QString fieldText(const QString& main, Point at, int bar) {
        clearClipboard();
        click(main, at, bar);
        keys(main, {"ctrl+a", "ctrl+c"});
        return clipboard().trimmed();
    }
};

TEST_F(UserNetwork, AddsServerPortsInTheDialogThenReadsAndSendsThroughThem) {
    // Device 0 of the server: a radio that answers; device 1: station A of an air link,
    // whose station B is heard here directly.
    const QString radio = startRadio({"--channel", "7", "--id", "246802"});
    ASSERT_FALSE(radio.isEmpty());
    ASSERT_EQ(startRadio({"--link", path("a"), "--link", path("b")}), path("a"));
    testsupport::Ser2net server({radio.toStdString(), path("a").toStdString()});
    ASSERT_TRUE(server.ok()) << server.log();

    QProcess& srdo = start("srdo", {});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);

    // Edit > Open Port; Add Network Port...
    keys(main, {"alt+e", "o"});
    QString dialog = waitForWindow(srdo, "^Port Property$");
    ASSERT_FALSE(dialog.isEmpty());
    click(dialog, net::Button_NetPort);
    QString add = waitForWindow(srdo, "^Add Network Port$");
    ASSERT_FALSE(add.isEmpty());

    // The host, then a port out of range: a box, and the window stays for a correction.
    type(add, "127.0.0.1");
    keys(add, {"Tab"});
    type(add, "70000");
    screenshot("port-out-of-range");
    keys(add, {"Return"});
    EXPECT_GT(answerBox(srdo), 0) << "no box refusing port 70000";
    ASSERT_FALSE(waitForWindow(srdo, "^Add Network Port$", 2000).isEmpty())
        << "the window went with a bad port";
    keys(add, {"ctrl+a"});
    type(add, QString::number(server.rfc2217Port(0)));
    screenshot("address-typed");
    windowShot(add, "network-port-add.png");
    keys(add, {"Return"});
    ASSERT_TRUE(waitGone(srdo, "^Add Network Port$"));
    // The dialog shows the address on the row it chose.
    windowShot(dialog, "network-port-dialog.png");
    screenshot("address-listed");
    click(dialog, serial_form::Button1);
    ASSERT_TRUE(waitGone(srdo, "^Port Property$"));

    // File > Read Paras through the server. A network port may take longer than a local
    // one to connect: the box may come late.
    keys(main, {"alt+f", "r"});
    const QString box = waitForWindow(srdo, "^srdo$", 60000);
    ASSERT_FALSE(box.isEmpty()) << "no result box after Read";
    screenshot("read-box");
    keys(box, {"Return"});
    ASSERT_TRUE(waitGone(srdo, "^srdo$"));
    screenshot("read");
    windowShot(main, "network-port.png");
    EXPECT_EQ(fieldText(main, form1::EditID, bar), "246802") << "the radio's ID";

    // A second server port, station A of the air link: the data terminal sends through
    // it and station B hears it.
    keys(main, {"alt+e", "o"});
    dialog = waitForWindow(srdo, "^Port Property$");
    ASSERT_FALSE(dialog.isEmpty());
    click(dialog, net::Button_NetPort);
    add = waitForWindow(srdo, "^Add Network Port$");
    ASSERT_FALSE(add.isEmpty());
    type(add, "127.0.0.1");
    keys(add, {"Tab"});
    type(add, QString::number(server.rfc2217Port(1)));
    keys(add, {"Return"});
    ASSERT_TRUE(waitGone(srdo, "^Add Network Port$"));
    click(dialog, serial_form::Button1);
    ASSERT_TRUE(waitGone(srdo, "^Port Property$"));
    QProcess& other = start("srdo-cli", {"--port", path("b"), "monitor", "--seconds", "60"});
    QString heard;
    ASSERT_TRUE(waitForOutput(other, heard, "Monitoring", 30000));
    click(main, form1::Memo_Trtt, bar);
    type(main, "sent through the server");
    click(main, form1::Button_ManulTrtt, bar);
    EXPECT_TRUE(waitForOutput(other, heard, "sent through the server", 30000))
        << heard.toStdString();
    screenshot("sent");
    stop(other);

    exitByMenu(srdo, main);
}

}  // namespace
}  // namespace srdo::e2e

// As a user, against radio-sim: open the port dialog, pick the port and press OK; Read
// and see the parameters; change the channel, the ID and the radio's parity and Write;
// then, srdo closed, srdo-cli reads the radio back with the new values.
#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

class UserRadio : public UserSession {};

TEST_F(UserRadio, PicksThePortReadsChangesAndWritesTheRadio) {
    const QString device = startRadio({"--channel", "1", "--id", "123456"});
    ASSERT_FALSE(device.isEmpty());
    QProcess& srdo = start("srdo", {"--port", device});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);
    screenshot("started");

    // Edit > Open Port; the port list; its first row (our pty); OK.
    keys(main, {"alt+e", "o"});
    const QString dialog = waitForWindow(srdo, "^Port Property$");
    ASSERT_FALSE(dialog.isEmpty());
    screenshot("port-dialog");
    click(dialog, serial_form::Comb_ComNo);
    screenshot("port-list");
    keys(dialog, {"Home", "Return"});
    click(dialog, serial_form::Button1);
    ASSERT_TRUE(waitGone(srdo, "^Port Property$"));
    screenshot("port-open");

    // File > Read Paras: "Read correct!", and the model and ID fields fill.
    const QString idBefore = grab(main, form1::EditIDArea, bar);
    const QString modelBefore = grab(main, form1::EditModelVerArea, bar);
    keys(main, {"alt+f", "r"});
    ASSERT_TRUE(acknowledgeBox(srdo)) << "no result box after Read";
    screenshot("read");
    EXPECT_TRUE(changed(main, form1::EditIDArea, bar, idBefore)) << "the ID field shows nothing";
    EXPECT_TRUE(changed(main, form1::EditModelVerArea, bar, modelBefore))
        << "the model field shows nothing";

    // Channel NO.5, ID 654321, radio parity O; then File > Write Paras.
    click(main, form1::ComboChnn, bar);
    keys(main, {"Down", "Down", "Down", "Down"});
    click(main, form1::EditID, bar);
    keys(main, {"ctrl+a"});
    type(main, "654321");
    click(main, form1::ComboRadioParity, bar);
    keys(main, {"Down"});
    screenshot("changed");
    keys(main, {"alt+f", "w"});
    ASSERT_TRUE(acknowledgeBox(srdo)) << "no result box after Write";
    screenshot("written");

    exitByMenu(srdo, main);

    // The radio's side: what srdo-cli reads now.
    const auto [code, out] = cli({"--port", device, "read"});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("channel: 5")) << out.toStdString();
    EXPECT_TRUE(out.contains("id: 654321")) << out.toStdString();
    EXPECT_TRUE(out.contains("serial: 9600-O-1")) << out.toStdString();
}

// A radio whose ID is no six-digit number (bytes 12 3A 56): Read says so after "Read
// correct!" and leaves the ID field empty; Write without a typed ID is refused and
// sends nothing, so the radio keeps its ID and channel.
TEST_F(UserRadio, AnIdThatIsNotDecimalIsNeitherShownNorWrittenBack) {
    const QString device = startRadio({"--channel", "2", "--id-bytes", "123A56"});
    ASSERT_FALSE(device.isEmpty());
    QProcess& srdo = start("srdo", {"--port", device});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(openPortWithDialog(srdo, main));

    // Two boxes, one after the other, both titled "srdo": "Read correct!", then the ID.
    keys(main, {"alt+f", "r"});
    const QString pid = QString::number(srdo.processId());
    QString answered;
    for (const char* box : {"no result box after Read", "no box saying the ID is not decimal"}) {
        QString shown;
        ASSERT_TRUE(waitUntil(
            [&] {
                const QStringList ids =
                    xdotool({"search", "--all", "--pid", pid, "--onlyvisible", "--name", "^srdo$"})
                        .split('\n', Qt::SkipEmptyParts);
                for (const QString& id : ids)
                    if (id != answered) shown = id;
                return !shown.isEmpty();
            },
            15000))
            << box;
        screenshot("box");
        keys(shown, {"Return"});
        answered = shown;
    }
    ASSERT_TRUE(waitGone(srdo, "^srdo$"));

    click(main, form1::ComboChnn, menuBar(main));
    keys(main, {"Down", "Down"});
    keys(main, {"alt+f", "w"});
    ASSERT_TRUE(acknowledgeBox(srdo)) << "no box refusing the write";
    screenshot("write-refused");
    exitByMenu(srdo, main);

    const auto [code, out] = cli({"--port", device, "read"});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("id: 12 3A 56")) << out.toStdString();
    EXPECT_TRUE(out.contains("channel: 2")) << out.toStdString();
}

}  // namespace
}  // namespace srdo::e2e

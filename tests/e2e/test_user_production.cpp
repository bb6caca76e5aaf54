// As a user, against radio-sim: Edit > Verify after Write on a radio that acknowledges
// writes without applying them; File > Load Profile... and Save Profile...; Edit > Batch
// Programming... over three radios.
#include <QFile>

#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

class UserProduction : public UserSession {
protected:
    static void writeFile(const QString& path, const QByteArray& body) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
    }
    static QString readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Types path into the file dialog titled title and accepts it.
    bool chooseFile(QProcess& srdo, const QString& title, const QString& path) {
        const QString dialog = waitForWindow(srdo, "^" + title + "$");
        if (dialog.isEmpty()) return false;
        screenshot("file-dialog");
        keys(dialog, {"ctrl+a"});
        type(dialog, path);
        keys(dialog, {"Return"});
        return waitGone(srdo, "^" + title + "$");
    }
};

TEST_F(UserProduction, VerifyAfterWriteNamesTheFieldsTheRadioDidNotTake) {
    const QString device = startRadio({"--fault", "ignore-writes", "--channel", "1"});
    ASSERT_FALSE(device.isEmpty());
    QProcess& srdo = start("srdo", {"--port", device});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    const int bar = menuBar(main);
    ASSERT_TRUE(openPortWithDialog(srdo, main));
    keys(main, {"alt+f", "r"});
    ASSERT_TRUE(acknowledgeBox(srdo)) << "no result box after Read";

    // Edit > Verify after Write (off until checked), channel NO.2, File > Write Paras.
    keys(main, {"alt+e", "v"});
    click(main, form1::ComboChnn, bar);
    keys(main, {"Down"});
    screenshot("verify-on");
    // One outcome, the read-back's: "Verify failed: channel: written 2, read back 1",
    // with no "Write correct!" before it.
    keys(main, {"alt+f", "w"});
    const QString box = waitForWindow(srdo, "^srdo$", 15000);
    ASSERT_FALSE(box.isEmpty()) << "no result box after Write";
    screenshot("verify-outcome");
    clearClipboard();
    keys(box, {"ctrl+c"});
    QString said;
    EXPECT_TRUE(waitUntil([&] { return !(said = clipboard()).isEmpty(); }))
        << "Ctrl+C copied nothing";
    EXPECT_TRUE(said.contains("Verify failed: channel: written 2, read back 1"))
        << said.toStdString();
    EXPECT_FALSE(said.contains("Write correct!")) << said.toStdString();
    keys(box, {"Return"});
    EXPECT_TRUE(waitGone(srdo, "^srdo$"));
    EXPECT_TRUE(waitForWindow(srdo, "^srdo$", 3000).isEmpty()) << "a second box after the verify";
    // The channel field shows what the radio holds: NO.1, not the NO.2 written.
    clearClipboard();
    click(main, form1::ComboChnn, bar);
    keys(main, {"ctrl+a", "ctrl+c"});
    EXPECT_EQ(clipboard().toStdString(), "NO.1");
    screenshot("verified");
    exitByMenu(srdo, main);
    // Kept for the next run.
    EXPECT_TRUE(readFile(path("config/srdo/srdo.ini")).contains("verify=true"));
}

TEST_F(UserProduction, ALoadedProfileIsWrittenAndTheFieldsSaveAsAProfile) {
    const QString device = startRadio({"--channel", "1", "--id", "123456"});
    ASSERT_FALSE(device.isEmpty());
    const QString fleet = path("fleet.json");
    writeFile(fleet, R"({"format": "srdo-profile", "version": 1, "channel": 6, "air_rate": 2, )"
                     R"("serial_baud": 4800, "parity": "O"})");
    QProcess& srdo = start("srdo", {"--port", device});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(openPortWithDialog(srdo, main));
    keys(main, {"alt+f", "r"});
    ASSERT_TRUE(acknowledgeBox(srdo)) << "no result box after Read";

    // File > Load Profile...: the fields fill, nothing is sent; then Write.
    keys(main, {"alt+f", "l"});
    ASSERT_TRUE(chooseFile(srdo, "Load Profile", fleet));
    screenshot("profile-loaded");
    keys(main, {"alt+f", "w"});
    const int written = answerBox(srdo);
    EXPECT_GT(written, 0) << "no result box after Write";

    // File > Save Profile...: what the fields hold now, with the model read.
    const QString saved = path("saved.json");
    keys(main, {"alt+f", "s"});
    ASSERT_TRUE(chooseFile(srdo, "Save Profile", saved));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(saved); }));
    const QString body = readFile(saved);
    for (const char* key : {"\"channel\": 6", "\"air_rate\": 2", "\"serial_baud\": 4800",
                            "\"parity\": \"O\"", "\"model\": 1"})
        EXPECT_TRUE(body.contains(key)) << key << "\n" << body.toStdString();

    // A profile that names a value the radio cannot take: the message names the file
    // and the field.
    const QString bad = path("bad.json");
    writeFile(bad, R"({"format": "srdo-profile", "version": 1, "channel": 9, "air_rate": 2, )"
                   R"("serial_baud": 4800, "parity": "O"})");
    keys(main, {"alt+f", "l"});
    ASSERT_TRUE(chooseFile(srdo, "Load Profile", bad));
    // "Profile FILE: channel: 9 is not a value the radio takes (1..8)": far wider than
    // "Write correct!".
    EXPECT_GT(answerBox(srdo), 2 * written) << "no box naming the file and the field";
    exitByMenu(srdo, main);

    const auto [code, out] = cli({"--port", device, "--baud", "4800", "--parity", "O", "read"});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("channel: 6")) << out.toStdString();
    EXPECT_TRUE(out.contains("air_rate: 2")) << out.toStdString();
    EXPECT_TRUE(out.contains("serial: 4800-O-1")) << out.toStdString();
}

TEST_F(UserProduction, TheBatchWindowProgramsThreeRadios) {
    QStringList devices;
    for (const char* id : {"900001", "900002", "900003"}) {
        devices << startRadio({"--id", id, "--delay", "60"});
        ASSERT_FALSE(devices.back().isEmpty());
    }
    const QString fleet = path("fleet.json");
    writeFile(fleet, R"({"format": "srdo-profile", "version": 1, "channel": 5, "air_rate": 2, )"
                     R"("serial_baud": 4800, "parity": "O"})");
    const QString report = path("report.csv");
    QStringList args;
    for (const QString& d : devices) args << "--port" << d;
    QProcess& srdo = start("srdo", args);
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());

    keys(main, {"alt+e", "b"});
    const QString batch = waitForWindow(srdo, "^Batch Programming$");
    ASSERT_FALSE(batch.isEmpty());
    screenshot("batch-window");
    // Profile, Browse, next ID, report, Browse, Start.
    focus(batch);
    type(batch, fleet);
    keys(batch, {"Tab", "Tab", "Home"});
    type(batch, "000300");
    keys(batch, {"Tab"});
    type(batch, report);
    keys(batch, {"Tab", "Tab", "space"});
    const auto lines = [&] { return readFile(report).count('\n'); };
    ASSERT_TRUE(waitUntil([&] { return lines() >= 2; }, 60000)) << readFile(report).toStdString();
    screenshot("batch-running");
    ASSERT_TRUE(waitUntil([&] { return lines() >= 4; }, 60000)) << readFile(report).toStdString();
    screenshot("batch-done");
    exitByMenu(srdo, main);

    const QString csv = readFile(report);
    EXPECT_EQ(csv.count(",ok\n"), 3) << csv.toStdString();
    QStringList ids;
    for (const QString& d : devices) {
        const auto [code, out] = cli({"--port", d, "--baud", "4800", "--parity", "O", "read"});
        EXPECT_EQ(code, 0) << out.toStdString();
        const auto m = QRegularExpression("id: (\\d{6})").match(out);
        ids << m.captured(1);
    }
    ids.sort();
    EXPECT_EQ(ids, QStringList({"000300", "000301", "000302"}));
}

}  // namespace
}  // namespace srdo::e2e

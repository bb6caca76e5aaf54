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
    // Edit > Batch Programming..., the profile, the next ID and the report typed, Start;
    // gives the batch window, empty when it did not come.
    QString startBatch(QProcess& srdo, const QString& main, const QString& profile,
                       const QString& next, const QString& report) {
        keys(main, {"alt+e", "b"});
        const QString batch = waitForWindow(srdo, "^Batch Programming$");
        if (batch.isEmpty()) return {};
        screenshot("batch-window");
        // Profile, Browse, next ID, report, Browse, Start.
        focus(batch);
        type(batch, profile);
        keys(batch, {"Tab", "Tab", "Home"});
        type(batch, next);
        keys(batch, {"Tab"});
        type(batch, report);
        keys(batch, {"Tab", "Tab", "space"});
        return batch;
    }
    // The question asked while a batch runs, answered with key (alt+s: Stop, alt+k: Keep
    // running); gives whether it came.
    bool answerStopQuestion(QProcess& srdo, const QString& key, const QString& step) {
        const QString box = waitForWindow(srdo, "^srdo$", 15000);
        if (box.isEmpty()) return false;
        screenshot(step);
        keys(box, {key});
        return waitGone(srdo, "^srdo$");
    }
    // File > Exit while a batch runs: Stop, then srdo ends with status 1.
    void exitStoppingBatch(QProcess& srdo, const QString& main) {
        keys(main, {"alt+f", "x"});
        EXPECT_TRUE(answerStopQuestion(srdo, "alt+s", "exit-question"));
        EXPECT_TRUE(srdo.waitForFinished(60000));
        EXPECT_EQ(srdo.exitCode(), 1);
    }
    // The ID a radio holds now, read with srdo-cli at the fleet's serial settings.
    std::pair<int, QString> idOf(const QString& device) {
        const auto [code, out] = cli({"--port", device, "--baud", "4800", "--parity", "O", "read"});
        return {code, QRegularExpression("id: (\\d{6})").match(out).captured(1)};
    }
    QString fleetProfile() {
        const QString fleet = path("fleet.json");
        writeFile(fleet, R"({"format": "srdo-profile", "version": 1, "channel": 5, "air_rate": 2, )"
                         R"("serial_baud": 4800, "parity": "O"})");
        return fleet;
    }
    // The header and the outcome lines of a report: a radio's reserved line comes before
    // its outcome and is not counted.
    static int lineCount(const QString& file) {
        const QString csv = readFile(file);
        return csv.count('\n') - csv.count(",reserved\n");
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

    const QString batch = startBatch(srdo, main, fleet, "000300", report);
    ASSERT_FALSE(batch.isEmpty());
    // Each radio has its reserved line, then its outcome line.
    const auto outcomes = [&] { return readFile(report).count(",ok\n"); };
    ASSERT_TRUE(waitUntil([&] { return outcomes() >= 1; }, 60000))
        << readFile(report).toStdString();
    screenshot("batch-running");
    ASSERT_TRUE(waitUntil([&] { return outcomes() >= 3; }, 60000))
        << readFile(report).toStdString();
    screenshot("batch-done");
    exitStoppingBatch(srdo, main);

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

// Closing Batch Programming while it runs asks. Keep running: the window goes, the run
// goes on out of sight (a radio that comes meanwhile is programmed) and Edit > Batch
// Programming... shows it again; Stop: the run ends, and File > Exit then asks nothing.
TEST_F(UserProduction, ClosingTheBatchWindowWhileItRunsAsksWhetherToStop) {
    const QString first = startRadio({"--id", "900001"});
    ASSERT_FALSE(first.isEmpty());
    const QString later = path("later");  // a radio that comes once the window is closed
    const QString report = path("report.csv");
    QProcess& srdo = start("srdo", {"--port", first, "--port", later});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    const QString batch = startBatch(srdo, main, fleetProfile(), "000300", report);
    ASSERT_FALSE(batch.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return lineCount(report) >= 2; }, 60000))
        << readFile(report).toStdString();

    keys(batch, {"ctrl+w"});
    ASSERT_TRUE(answerStopQuestion(srdo, "alt+k", "close-question"));
    EXPECT_TRUE(waitGone(srdo, "^Batch Programming$"));
    screenshot("kept-running");
    ASSERT_EQ(startRadio({"--link", later, "--id", "900002"}), later);
    ASSERT_TRUE(waitUntil([&] { return lineCount(report) >= 3; }, 60000))
        << "the run did not go on: " << readFile(report).toStdString();

    keys(main, {"alt+e", "b"});
    const QString again = waitForWindow(srdo, "^Batch Programming$");
    ASSERT_FALSE(again.isEmpty());
    screenshot("shown-again");
    keys(again, {"ctrl+w"});
    ASSERT_TRUE(answerStopQuestion(srdo, "alt+s", "stopped"));
    EXPECT_TRUE(waitGone(srdo, "^Batch Programming$"));
    exitByMenu(srdo, main);  // no question: nothing runs

    const QString csv = readFile(report);
    EXPECT_EQ(csv.count(",ok\n"), 2) << csv.toStdString();
    EXPECT_EQ(idOf(first).second, "000300");
    EXPECT_EQ(idOf(later).second, "000301");
}

// File > Exit while a batch runs asks the same. Keep running: srdo stays, with the run in
// sight. Stop, as the next radio is being programmed: srdo ends only once that radio is
// done, so every radio that holds a new ID has its line.
TEST_F(UserProduction, FileExitWhileABatchRunsAsksAndLeavesNoIdInFlight) {
    const QString first = startRadio({"--id", "900001"});
    ASSERT_FALSE(first.isEmpty());
    const QString later = path("later");
    const QString report = path("report.csv");
    QProcess& srdo = start("srdo", {"--port", first, "--port", later});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_FALSE(startBatch(srdo, main, fleetProfile(), "000400", report).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return lineCount(report) >= 2; }, 60000))
        << readFile(report).toStdString();

    keys(main, {"alt+f", "x"});
    ASSERT_TRUE(answerStopQuestion(srdo, "alt+k", "exit-kept"));
    EXPECT_FALSE(waitForWindow(srdo, "^Batch Programming$").isEmpty()) << "the run is in sight";
    EXPECT_EQ(srdo.state(), QProcess::Running);

    // A slow radio comes; File > Exit while it is read and written.
    ASSERT_EQ(startRadio({"--link", later, "--id", "900002", "--delay", "150"}), later);
    exitStoppingBatch(srdo, main);

    const QString csv = readFile(report);
    int given = 0;
    for (const QString& device : {first, later}) {
        const auto [code, id] = idOf(device);
        EXPECT_EQ(code, 0) << device.toStdString();
        if (!id.startsWith("0004")) continue;
        ++given;
        EXPECT_TRUE(QRegularExpression("," + id + ",.*,ok\n").match(csv).hasMatch())
            << id.toStdString() << " has no line:\n"
            << csv.toStdString();
    }
    EXPECT_EQ(csv.count(",ok\n"), given) << csv.toStdString();
    EXPECT_EQ(idOf(first).second, "000400");
}

// After the last ID the Next ID field and the summary say "none left"; the next run of
// srdo remembers it, and Start is refused in words.
TEST_F(UserProduction, AfterTheLastIdTheBatchWindowShowsNoneLeftAndStartsNoMore) {
    const QString device = startRadio({"--id", "900001"});
    ASSERT_FALSE(device.isEmpty());
    const QString report = path("report.csv");
    QProcess& srdo = start("srdo", {"--port", device});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_FALSE(startBatch(srdo, main, fleetProfile(), "999999", report).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return lineCount(report) >= 2; }, 60000))
        << readFile(report).toStdString();
    screenshot("none-left");
    exitStoppingBatch(srdo, main);
    EXPECT_EQ(idOf(device).second, "999999");
    EXPECT_TRUE(readFile(path("config/srdo/srdo.ini")).contains("nextId=none"));

    QProcess& next = start("srdo", {"--port", device});
    const QString main2 = waitForWindow(next, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main2.isEmpty());
    keys(main2, {"alt+e", "b"});
    const QString batch = waitForWindow(next, "^Batch Programming$");
    ASSERT_FALSE(batch.isEmpty());
    screenshot("none-left-remembered");
    // The fields are as they were left: Start is the sixth stop from the profile.
    focus(batch);
    keys(batch, {"Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    const QString box = waitForWindow(next, "^srdo$", 15000);
    ASSERT_FALSE(box.isEmpty());
    screenshot("none-left-refused");
    clearClipboard();
    keys(box, {"ctrl+c"});
    EXPECT_EQ(clipboard().trimmed(), "Batch stopped: no IDs left after 999999");
    keys(box, {"Return"});
    EXPECT_TRUE(waitGone(next, "^srdo$"));
    exitByMenu(next, main2);
    EXPECT_EQ(lineCount(report), 2) << "nothing more was handed out";
}

// The port the main window has open is left to it: the batch programs the other radio,
// and the main window reads its own as before.
TEST_F(UserProduction, TheMainWindowsPortIsLeftToIt) {
    const QString mine = startRadio({"--id", "900001"});
    const QString other = startRadio({"--id", "900002"});
    ASSERT_FALSE(mine.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    const QString report = path("report.csv");
    QProcess& srdo = start("srdo", {"--port", mine, "--port", other});
    const QString main = waitForWindow(srdo, "^" + kMainCaption + "$", kStartMs);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(openPortWithDialog(srdo, main));  // COM1
    ASSERT_FALSE(startBatch(srdo, main, fleetProfile(), "000500", report).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return lineCount(report) >= 2; }, 60000))
        << readFile(report).toStdString();
    screenshot("main-port-in-use");
    keys(main, {"alt+f", "r"});
    EXPECT_TRUE(acknowledgeBox(srdo)) << "no result box after Read";
    exitStoppingBatch(srdo, main);

    const QString csv = readFile(report);
    EXPECT_EQ(lineCount(report), 2) << csv.toStdString();
    EXPECT_TRUE(csv.contains(",000500,")) << csv.toStdString();
    const auto [code, out] = cli({"--port", mine, "read"});
    EXPECT_TRUE(out.contains("id: 900001")) << out.toStdString();
    EXPECT_EQ(idOf(other).second, "000500");
}

}  // namespace
}  // namespace srdo::e2e

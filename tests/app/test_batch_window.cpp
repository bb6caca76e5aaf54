// Edit > Batch Programming... on the real windows (offscreen) over the in-process fake
// port: the question when the window is closed or the program left while a run goes
// on, "none left" after the last ID, the main window's port listed as in use by it, the
// fields kept between runs, Browse only between runs; and what the window shows, as
// values. The run is ticked by the test, never waited for.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <ctime>

#include "ShellFixture.h"
#include "app/BatchPresenter.h"
#include "sim/RadioPeer.h"

namespace srdo {
namespace {

using Answer = BatchWindow::StopAnswer;

// COM1 /dev/fake0 (a device of the fake bus), COM2 /dev/fake1 (no such device: a batch
// port there waits to open).
class BatchWindowTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        table = PortTable({"/dev/fake0", "/dev/fake1"}, false);
        shell().useSettingsFile(settingsFile());
        profile = dir.filePath(QStringLiteral("fleet.json"));
        QFile f(profile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"format": "srdo-profile", "version": 1, "channel": 5, "air_rate": 2, )"
                R"("serial_baud": 4800, "parity": "O"})");
    }
    QString settingsFile() const { return dir.filePath(QStringLiteral("srdo.conf")); }
    BatchWindow& batch() {
        if (!shell().batchWindow()) shell().EditBatchClick();
        return *shell().batchWindow();
    }
    template <class W>
    W* child(const char* name) {
        return batch().findChild<W*>(QString::fromLatin1(name));
    }
    QString shown(const char* name) { return child<QLabel>(name)->text(); }
    void fill(const std::string& next, const QString& report = {}) {
        batch().setFields({profile.toStdString(), next, report.toStdString()});
    }
    // Started with the question answered by `answer`; asked counts the questions.
    void startAnswering(Answer answer) {
        batch().ask = [this, answer] {
            ++asked;
            return answer;
        };
        fill("000100");
        ASSERT_TRUE(batch().startClick());
    }
    // Ticks the run until it ended (bounded).
    void tickToEnd() {
        for (int n = 0; batch().running() && n < 1000; ++n) batch().tick();
        EXPECT_FALSE(batch().running());
    }

    QTemporaryDir dir;
    QString profile;
    int asked = 0;
};

TEST_F(BatchWindowTest, ClosingWhileARunGoesOnAsksAndDoesWhatWasAnswered) {
    struct Case {
        Answer answer;
        bool stopping;
    };
    for (const Case c : {Case{Answer::Stop, true}, Case{Answer::KeepRunning, false}}) {
        SCOPED_TRACE(c.stopping ? "stop" : "keep running");
        asked = 0;
        startAnswering(c.answer);
        batch().show();
        batch().close();
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(batch().isVisible());
        EXPECT_EQ(batch().stopping(), c.stopping);
        EXPECT_TRUE(batch().running()) << "it ends at its next tick, not at the click";
        if (!c.stopping) {
            // Reachable again with its state: the run, its ports.
            batch().tick();
            windows().Form1->findChild<QAction*>(QStringLiteral("EditBatch"))->trigger();
            EXPECT_TRUE(batch().isVisible());
            EXPECT_TRUE(batch().running());
            EXPECT_TRUE(shown("BatchStates").contains("COM2 /dev/fake1"))
                << shown("BatchStates").toStdString();
            batch().stopClick();
        }
        tickToEnd();
        // Closed without a run: no question.
        batch().show();
        batch().close();
        EXPECT_EQ(asked, 1);
    }
}

TEST_F(BatchWindowTest, LeavingTheProgramWhileARunGoesOnAsksFirst) {
    struct Case {
        const char* path;
        Answer answer;
    };
    for (const Case c :
         {Case{"File > Exit", Answer::KeepRunning}, Case{"close", Answer::KeepRunning},
          Case{"File > Exit", Answer::Stop}, Case{"close", Answer::Stop}}) {
        SCOPED_TRACE(std::string(c.path) + (c.answer == Answer::Stop ? ", stop" : ", keep"));
        asked = 0;
        exitStatus = -1;
        windows().Form1->show();
        startAnswering(c.answer);
        if (std::string(c.path) == "close")
            windows().Form1->close();
        else
            windows().Form1->findChild<QAction*>(QStringLiteral("FileExit"))->trigger();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(exitStatus, -1) << "not with a run going on";
        EXPECT_TRUE(windows().Form1->isVisible());
        EXPECT_TRUE(batch().isVisible()) << "the run is shown, not left out of sight";
        if (c.answer == Answer::KeepRunning) {
            EXPECT_FALSE(batch().stopping());
            batch().tick();
            EXPECT_TRUE(batch().running());
            batch().stopClick();
            tickToEnd();
            EXPECT_EQ(exitStatus, -1) << "a run stopped later does not end the program";
        } else {
            EXPECT_TRUE(batch().stopping());
            // Asked again while it stops: no second question, the same end.
            windows().Form1->findChild<QAction*>(QStringLiteral("FileExit"))->trigger();
            EXPECT_EQ(asked, 1);
            tickToEnd();
            EXPECT_EQ(exitStatus, 1) << "the program ends with the run";
        }
    }
}

// A radio on COM2 of the fake bus, the main window on COM1: File > Exit while that radio
// is being programmed ends the program only once its ID is written and recorded.
TEST_F(BatchWindowTest, LeavingWhileARadioIsProgrammedWaitsForItsLine) {
    FakeDevice& com2 = bus.add("/dev/fake1");
    RadioOptions options;
    options.replyDelayMs = 40;  // the write takes a while
    RadioPeer radio(options);
    radio.attach(com2);
    shell().station().link().OpenFirstFreePort();
    batch().makePort = [this] { return std::make_unique<FakeSerialPort>(bus); };
    const QString report = dir.filePath(QStringLiteral("report.csv"));
    fill("000100", report);
    batch().ask = [this] {
        ++asked;
        return Answer::Stop;
    };
    ASSERT_TRUE(batch().startClick());
    const auto tick = [&] {
        batch().tick();
        com2.advance(RadioUnit::kTickMs);
    };
    for (int n = 0; batch().run()->state(0) != BatchPortState::Programming && n < 3000; ++n) tick();
    ASSERT_EQ(batch().run()->state(0), BatchPortState::Programming);
    tick();
    windows().Form1->findChild<QAction*>(QStringLiteral("FileExit"))->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(exitStatus, -1) << "not with an ID in flight";
    for (int n = 0; batch().running() && n < 3000; ++n) tick();
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(radio.model().options().id, (std::array<std::uint8_t, 3>{0x00, 0x01, 0x00}));
    ASSERT_EQ(batch().table()->rowCount(), 1);
    EXPECT_EQ(batch().table()->item(0, 4)->text(), "000100");
    EXPECT_EQ(batch().table()->item(0, 8)->text(), "ok");
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(",000100,")) << "the radio's line is on disk";
}

TEST_F(BatchWindowTest, TheMainWindowsPortIsListedAsInUseByIt) {
    Station& st = shell().station();
    st.link().OpenFirstFreePort();
    ASSERT_EQ(st.link().PortNumber(), 1);
    startAnswering(Answer::Stop);
    for (int n = 0; n < 5; ++n) batch().tick();
    const QString lines = shown("BatchStates");
    EXPECT_EQ(lines.toStdString(),
              "COM1 /dev/fake0: in use by the main window\nCOM2 /dev/fake1: no such device");
    batch().stopClick();
    tickToEnd();
    EXPECT_TRUE(st.link().PortHandleValid()) << "the batch leaves the main window's port alone";

    // The only port is the main window's: refused, naming it.
    table = PortTable({"/dev/fake0"}, false);
    QString text, detail;
    answerNextBox(QMessageBox::Ok, nullptr, &text, &detail);
    EXPECT_FALSE(batch().startClick());
    EXPECT_EQ(text, "No idle Port!");
    EXPECT_EQ(detail, "COM1 /dev/fake0: in use by the main window");
}

TEST_F(BatchWindowTest, NoIdLeftIsShownAndAStartRefused) {
    // A report whose highest ID is the last.
    const QString report = dir.filePath(QStringLiteral("report.csv"));
    {
        BatchReport r;
        ASSERT_TRUE(r.open(report.toStdString())) << reportProblemText(r.problem(), true);
        BatchRecord line;
        line.time = "2026-12-17T08:15:03Z";
        line.newId = "999999";
        line.result = "ok";
        line.ok = true;
        ASSERT_TRUE(r.append(line)) << reportProblemText(r.problem(), true);
    }
    fill("000001", report);
    QString text;
    answerNextBox(QMessageBox::Ok, nullptr, &text);
    EXPECT_FALSE(batch().startClick());
    EXPECT_EQ(text, "Batch stopped: no IDs left after 999999");
    auto* next = child<QLineEdit>("BatchNextId");
    EXPECT_EQ(next->text(), "none left");
    EXPECT_FALSE(batch().running());
    // Without the report: the field's "none left" is refused as such.
    batch().setFields({profile.toStdString(), next->text().toStdString(), {}});
    EXPECT_EQ(batch().fields().nextId, BatchWindow::kNoIdsLeft);
    answerNextBox(QMessageBox::Ok, nullptr, &text);
    EXPECT_FALSE(batch().startClick());
    EXPECT_EQ(text, "Batch stopped: no IDs left after 999999");
    // Typed over: six digits are an ID again.
    next->selectAll();
    QTest::keyClicks(next, "12345x6");
    EXPECT_EQ(next->text(), "123456");
}

TEST_F(BatchWindowTest, TheFieldsAreKeptBetweenRunsAndBrowseWaitsForTheEnd) {
    const QString report = dir.filePath(QStringLiteral("r.csv"));
    fill("000100", report);
    batch().ask = [] { return Answer::Stop; };
    ASSERT_TRUE(batch().startClick());
    for (const char* name : {"BatchProfileBrowse", "BatchReportBrowse", "BatchStart"})
        EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(child<QPushButton>("BatchStop")->isEnabled());
    batch().stopClick();
    tickToEnd();
    for (const char* name : {"BatchProfileBrowse", "BatchReportBrowse", "BatchStart"})
        EXPECT_TRUE(child<QPushButton>(name)->isEnabled()) << name;
    shell().ExitSequence();
    ASSERT_EQ(exitStatus, 1);

    Shell next(true, port, table);
    next.exitProcess = [](int) {};
    next.useSettingsFile(settingsFile());
    next.EditBatchClick();
    const BatchWindow::Fields kept = next.batchWindow()->fields();
    EXPECT_EQ(kept.profile, profile.toStdString());
    EXPECT_EQ(kept.nextId, "000100");
    EXPECT_EQ(kept.report, report.toStdString());
}

// What the window shows, as values.
TEST(BatchTexts, TheNextIdFieldReadsAsItShows) {
    struct Case {
        const char* field;
        bool english;
        std::optional<long> id;
        bool noneLeft;
    };
    const Case cases[] = {
        {"000100", true, 100, false},    {"999999", true, 999'999, false},
        {"none left", true, {}, true},   {"已用完", false, {}, true},
        {"none left", false, {}, false}, {"12345", true, {}, false},
        {"", true, {}, false},           {"1000000", true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const NextIdChoice got = readNextIdField(c.field, c.english);
        EXPECT_EQ(got.id, c.id);
        EXPECT_EQ(got.noneLeft, c.noneLeft);
    }
}

TEST(BatchTexts, TheSummaryCountsFailuresAndSaysWhenNoIdIsLeft) {
    EXPECT_EQ(batchSummary(3, 1, 104, true), "Programmed: 3  Failed: 1  Next ID: 000104");
    EXPECT_EQ(batchSummary(7, 0, 1'000'000, true), "Programmed: 7  Failed: 0  Next ID: none left");
    EXPECT_EQ(batchSummary(7, 2, 1'000'000, false), "已写入: 7  失败: 2  下一个ID: 已用完");
}

TEST(BatchTexts, TheTimeIsShownAsTheLocalTimeOfDay) {
    // A zone of the POSIX form needs no zone files: eight hours east of UTC.
    const char* was = std::getenv("TZ");
    const std::string before = was ? was : "";
    setenv("TZ", "CST-8", 1);
    tzset();
    EXPECT_EQ(timeCell("2026-12-17T08:15:03Z"), "16:15:03");
    EXPECT_EQ(timeHint("2026-12-17T20:15:03Z"), "2026-12-18 04:15:03");
    for (const char* odd : {"", "yesterday", "2026-12-17 08:15:03", "2026-12-17T08:15:03Zjunk"})
        EXPECT_EQ(timeCell(odd), odd) << "shown as it is";
    if (was)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(BatchTexts, ARowShowsWhatTheRecordHolds) {
    BatchRecord r;
    r.time = "not a time";
    r.port = "COM2";
    r.newId = "000100";
    r.serial = "9600-N-1";
    const std::vector<std::string> cells = batchRowCells(r, "Write error!");
    EXPECT_EQ(cells, (std::vector<std::string>{"not a time", "COM2", "", "", "000100", "", "",
                                               "9600-N-1", "Write error!"}));
    EXPECT_EQ(batchColumns(true).size(), cells.size());
    EXPECT_EQ(batchColumns(false).size(), cells.size());
}

}  // namespace
}  // namespace srdo

// The main window's capture, receive display options and link-test chart: the File
// menu's items, the capture panel, the options kept in the settings, the chart window
// and its CSV export.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "tests/app/ShellFixture.h"
#include "ui_Form1.h"

namespace srdo {
namespace {

namespace f = ctl::form1;

class CaptureWindow : public ShellWithSettings {
protected:
    QMenu* fileMenu() { return windows().Form1->ui().FIle_M; }
    QStatusBar* bar() { return windows().Form1->statusBar(); }
};

TEST_F(CaptureWindow, FileMenuOffersCaptureBeforeExit) {
    QStringList names;
    // Each separator becomes a dash, so one joined string pins the items, their order and their
    // grouping.
    for (QAction* a : fileMenu()->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(names.join(u' '), QStringLiteral("FileRead FileWrite - FileCapture FileStopCapture - "
                                               "FileSaveProfile FileLoadProfile - FileExit"));
    auto* capture = windows().Form1->findChild<QAction*>(QStringLiteral("FileCapture"));
    EXPECT_EQ(capture->text(), QStringLiteral("Capture to File(&C)..."));
}

// Every item of the File menu has its own accelerator, in both languages.
class FileMenuKeys : public ShellFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(FileMenuKeys, EveryItemHasItsOwnAccelerator) {
    shell(GetParam()).FormActivate();  // the language's window texts
    QStringList keys;
    for (QAction* a : windows().Form1->ui().FIle_M->actions()) {
        if (a->isSeparator()) continue;
        // The key is the letter after the ampersand: "Capture to File(&C)..." gives Alt+C. A text
        // without an ampersand gives an empty key, which the next check refuses, and a key already
        // in the list means two items share a letter.
        const QString key = QKeySequence::mnemonic(a->text()).toString();
        EXPECT_FALSE(key.isEmpty()) << a->text().toStdString();
        EXPECT_FALSE(keys.contains(key)) << a->text().toStdString();
        keys << key;
    }
    EXPECT_EQ(keys.size(), 7);
}
INSTANTIATE_TEST_SUITE_P(Languages, FileMenuKeys, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "English" : "Chinese"; });

TEST_F(CaptureWindow, StatusBarNamesTheFileWhileTheCaptureRuns) {
    Capture& capture = shell().station().terminal().capture();
    // isVisibleTo asks whether the bar would show if Form1 were shown. isVisible would be false
    // for as long as the window itself is hidden, whatever the capture did.
    EXPECT_FALSE(bar()->isVisibleTo(windows().Form1.get()));
    const std::string file = dir.filePath(QStringLiteral("line.bin")).toStdString();
    ASSERT_TRUE(capture.start(file, ""));
    EXPECT_TRUE(bar()->isVisibleTo(windows().Form1.get()));
    auto* panel = windows().Form1->findChild<QLabel*>(QStringLiteral("StatusBar1_6"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), QStringLiteral("Capture: line.bin"));
    // The signal stands for the user opening the menu, before the state of the stop item is read.
    // The item must be enabled here, as trigger does nothing on a disabled action and the capture
    // would go on.
    emit fileMenu()->aboutToShow();
    auto* stop = windows().Form1->findChild<QAction*>(QStringLiteral("FileStopCapture"));
    EXPECT_TRUE(stop->isEnabled());
    stop->trigger();
    EXPECT_FALSE(capture.running());
    EXPECT_FALSE(bar()->isVisibleTo(windows().Form1.get()));
    EXPECT_FALSE(stop->isEnabled());
}

TEST_F(CaptureWindow, ReceiveOptionsAreOffAtFirstAndKeptForTheNextRun) {
    const ReceiveMonitor& mon = shell().station().terminal().monitor();
    EXPECT_EQ(mon.view(), ReceiveView{});
    shell().setReceiveView(
        {.timestamps = true, .packets = true, .gap = std::chrono::milliseconds(35)});

    // The next run of the program.
    FakeBus bus2;
    bus2.add("/dev/fake0");
    FakeSerialPort port2{bus2};
    // The first shell is still alive and has not gone through an exit, so the options must already
    // be in the settings file when setReceiveView returns. The second shell has its own bus and
    // port and learns the options from that file.
    Shell next(true, port2, table);
    next.exitProcess = [](int) {};
    next.useSettingsFile(settingsFile());
    EXPECT_EQ(
        next.station().terminal().monitor().view(),
        (ReceiveView{.timestamps = true, .packets = true, .gap = std::chrono::milliseconds(35)}));
}

TEST_F(CaptureWindow, DamagedGapInTheSettingsGivesTheDefault) {
    {
        // The braces close the stream, so the text is written out before useSettingsFile reads it.
        std::ofstream out(dir.filePath(QStringLiteral("bad.conf")).toStdString());
        out << "[receive]\ntimestamps=true\ngapMs=-4\n";
    }
    shell().useSettingsFile(dir.filePath(QStringLiteral("bad.conf")));
    const ReceiveView v = shell().station().terminal().monitor().view();
    // One bad value costs only itself: timestamps from the same section is still taken, while a
    // gap of -4 gives kDefaultPacketGap.
    EXPECT_TRUE(v.timestamps);
    EXPECT_EQ(v.gap, kDefaultPacketGap);
}

TEST_F(CaptureWindow, ChartWindowShowsTheRunAndExportsItsRows) {
    ErrorRateRun& test = shell().station().terminal().test();
    auto* button = windows().Form1->findChild<QPushButton*>(QStringLiteral("Button_LinkChart"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("CHART"));
    button->click();
    LinkChart* chart = shell().linkChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(chart->points(), 0);
    // Judged packets reach the open chart as they come.
    const WallTime t0{};
    // Packet 1 is answered after 120 ms; packet 2, sent two seconds later, has no reply time and
    // counts as lost.
    PacketRecord ok{1, t0, t0 + std::chrono::milliseconds(120), PacketResult::Ok};
    PacketRecord lost{2, t0 + std::chrono::seconds(2), std::nullopt, PacketResult::Lost};
    // Notified straight to the observers, with no run behind them, so the open chart gets the
    // packets while the test object keeps none.
    test.packetJudged.notify(ok);
    test.packetJudged.notify(lost);
    EXPECT_EQ(chart->points(), 2);
    auto* summary = chart->findChild<QLabel*>(QStringLiteral("LatencySummary"));
    // The lost packet has no latency to add, so the single sample of 120 ms is minimum, median,
    // p95 and maximum at once.
    EXPECT_EQ(summary->text(),
              QStringLiteral("Latency ms: min 120.0  median 120.0  p95 120.0  max 120.0"));
    // The plot: the latency of the one answered, the lost one on the axis, the success
    // rate after each, over at least ten packet numbers.
    auto* plot = chart->findChild<LinkPlot*>(QStringLiteral("LinkPlot"));
    ASSERT_NE(plot, nullptr);
    const LinkSeries& s = plot->series();
    ASSERT_EQ(s.latency.size(), 1u);
    EXPECT_EQ(s.latency[0].x, 1);
    EXPECT_EQ(s.latency[0].y, 120);
    EXPECT_EQ(s.lost, std::vector<double>{2});
    ASSERT_EQ(s.success.size(), 2u);
    EXPECT_EQ(s.success[0].y, 100);
    // One of one answered is 100 percent, then one of two is 50.
    EXPECT_EQ(s.success[1].y, 50);
    EXPECT_EQ(s.first, 1);
    EXPECT_EQ(s.last, 10);
    // 132 is 120 and a tenth more; the comparison allows for floating-point rounding.
    EXPECT_DOUBLE_EQ(s.msTop, 132);  // room above the largest
    EXPECT_FALSE(plot->grab().isNull());
    // Opening it again shows what the test keeps (nothing: no run here).
    button->click();
    EXPECT_EQ(chart->points(), 0);
    chart->close();
}

TEST_F(CaptureWindow, CsvExportThatCannotBeWrittenIsSaid) {
    QString text;
    // Set up before the call because the message box is modal: exportCsv returns only after it is
    // answered, and text then holds what it said.
    answerNextBox(QMessageBox::Ok, nullptr, &text);
    EXPECT_FALSE(shell().exportCsv(QStringLiteral("/nonexistent-dir/x.csv")));
    EXPECT_EQ(text, QStringLiteral("Cannot write the CSV file: /nonexistent-dir/x.csv"));
    const QString good = dir.filePath(QStringLiteral("ok.csv"));
    EXPECT_TRUE(shell().exportCsv(good));
    std::ifstream in(good.toStdString());
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "sequence,send_time,reply_time,latency_ms,result");
}

}  // namespace
}  // namespace srdo

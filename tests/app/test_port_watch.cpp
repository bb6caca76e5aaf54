// The window watches the port's descriptor (a pseudo-terminal here): the first probe goes
// when Read is clicked, a reply is taken as it arrives and the next request follows it,
// and while time stamps are shown the data terminal's arrivals are read as they come.
// The ticks of the timers named in `skipped` never reach the station, so only the
// descriptor can have driven what happens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/Shell.h"
#include "protocol/Frames.h"
#include "serial/PosixSerialPort.h"
#include "tests/support/Pty.h"
#include "ui_Form1.h"

namespace srdo {
namespace {

using Bytes = testsupport::Pty::Bytes;

class RxRecord : public ByteSink {
public:
    void bytes(Direction dir, std::span<const std::uint8_t> data) override {
        if (dir == Direction::Rx) rx.insert(rx.end(), data.begin(), data.end());
    }
    Bytes rx;
};

class PortWatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(dir.isValid());
        shell = std::make_unique<Shell>(true, port, table);
        shell->exitProcess = [](int) {};
        shell->useSettingsFile(dir.filePath(QStringLiteral("srdo.conf")));
        tick = shell->host().onTick;
        shell->host().onTick = [this](TimerId id) {
            if (std::find(skipped.begin(), skipped.end(), id) == skipped.end()) tick(id);
        };
    }
    void TearDown() override {
        shell->station().link().removeSink(&record);
        shell.reset();
    }
    Station& station() { return shell->station(); }

    // Runs the window's events until done() holds; false after 5 s.
    static bool runUntil(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > 5000) return false;
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        return true;
    }
    // The next request srdo writes, taken from the master while the window runs.
    Bytes nextRequest() {
        Bytes got;
        runUntil([&] {
            const Bytes b = pty.readWaiting();
            got.insert(got.end(), b.begin(), b.end());
            return got.size() >= ReadRequestBytes;
        });
        return got;
    }
    static Bytes request(const ReadRow& row) {
        return {row.begin(), row.begin() + ReadRequestBytes};
    }

    testsupport::Pty pty;
    PortTable table{{pty.path()}, false};
    PosixSerialPort port;
    QTemporaryDir dir;
    std::unique_ptr<Shell> shell;
    std::function<void(TimerId)> tick;
    std::vector<TimerId> skipped;
    RxRecord record;
};

TEST_F(PortWatch, TheProbeGoesAtTheClickAndEachReplyIsTakenAsItArrives) {
    skipped = {TimerId::RequestSend, TimerId::ReplyPoll};
    shell->windows().Form1->ui().Speed_R->click();
    // No event has run since the click: the probe is on the line already.
    EXPECT_EQ(pty.readWaiting(), request(IdentifyRequest));
    ASSERT_TRUE(station().radio().awaitingReply());

    // The radio answers in two parts; the rest of the reply completes it.
    Bytes reply{frame::Header0, frame::Header1, 4, cmd::Identify, 1, 0x12, 0, 0};
    StampChecksum(reply.data());
    ASSERT_TRUE(pty.write({reply.begin(), reply.begin() + 3}));
    ASSERT_TRUE(pty.write({reply.begin() + 3, reply.end()}));
    EXPECT_EQ(nextRequest(), request(ReadCommands[0])) << "read step 0 follows the reply";
    // Step 0 reads the model as the probe did; its reply brings step 1.
    ASSERT_TRUE(pty.write(reply));
    EXPECT_EQ(nextRequest(), request(ReadCommands[1]));
    EXPECT_EQ(station().radio().step(), 1);
    EXPECT_EQ(station().radio().phase(), RadioPhase::Reading);
    EXPECT_EQ(station().radio().replyTicks(), 0) << "no receive tick ran";
    EXPECT_EQ(shell->host().text(ctl::form1::StatusPanel(0)), "RE_ZED1.2");
}

TEST_F(PortWatch, ArrivalsAreReadAsTheyComeAndShownByTheReceivePoll) {
    skipped = {TimerId::ReceivePoll};
    // The user opens COM1 at the dialog's settings; the receive poll is switched on.
    shell->guarded([&] { station().portDialog().Button1Click(); });
    ASSERT_TRUE(station().link().PortHandleValid());
    ASSERT_TRUE(shell->host().timerOn(TimerId::ReceivePoll));
    ReceiveView view;
    view.timestamps = true;
    shell->setReceiveView(view);
    station().link().addSink(&record);
    const std::string before = shell->host().text(ctl::form1::Memo_Rec);

    ASSERT_TRUE(pty.write({'a', 'b', 'c'}));
    ASSERT_TRUE(runUntil([&] { return record.rx.size() == 3; }));
    // Read and timed, not shown or counted before the receive poll.
    EXPECT_EQ(shell->host().text(ctl::form1::Memo_Rec), before);
    EXPECT_EQ(station().terminal().monitor().rxByteCount(), 0);
    tick(TimerId::ReceivePoll);
    const std::string shown = shell->host().text(ctl::form1::Memo_Rec);
    ASSERT_GE(shown.size(), before.size() + 6);
    EXPECT_EQ(shown.substr(before.size(), 1), "[") << shown;
    EXPECT_EQ(shown.substr(shown.size() - 5), "] abc") << shown;
    EXPECT_EQ(station().terminal().monitor().rxByteCount(), 3);

    // Without time stamps nothing reads the port between polls.
    shell->setReceiveView({});
    ASSERT_TRUE(pty.write({'d'}));
    QApplication::processEvents();
    EXPECT_EQ(record.rx.size(), 3u);
    tick(TimerId::ReceivePoll);
    EXPECT_EQ(station().terminal().monitor().rxByteCount(), 4);
}

// A quiet open port costs nothing: after a poll that found nothing the receive poll
// rests (still on for everyone who asks) and the port is watched instead. The first
// byte wakes it and the next poll shows it; a device that goes while it rests is still
// reported; during a link test, which counts quiet polls, it never rests.
TEST_F(PortWatch, AQuietPortLetsTheReceivePollRestUntilSomethingComes) {
    skipped = {TimerId::ReceivePoll};
    shell->guarded([&] { station().portDialog().Button1Click(); });
    ASSERT_TRUE(station().link().PortHandleValid());
    QtHost& host = shell->host();
    tick(TimerId::ReceivePoll);
    EXPECT_TRUE(host.timerResting(TimerId::ReceivePoll)) << "a quiet poll did not rest";
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));

    ASSERT_TRUE(pty.write({'h', 'i'}));
    ASSERT_TRUE(runUntil([&] { return !host.timerResting(TimerId::ReceivePoll); }))
        << "the arriving bytes did not wake the poll";
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    tick(TimerId::ReceivePoll);
    EXPECT_EQ(station().terminal().monitor().rxByteCount(), 2);
    const std::string shown = host.text(ctl::form1::Memo_Rec);
    EXPECT_EQ(shown.substr(shown.size() - 2), "hi");
    EXPECT_FALSE(host.timerResting(TimerId::ReceivePoll)) << "rested right after data";
    tick(TimerId::ReceivePoll);
    EXPECT_TRUE(host.timerResting(TimerId::ReceivePoll));

    // Switched off and on (an exchange takes the line) while resting: off, then on.
    host.setTimer(TimerId::ReceivePoll, false);
    EXPECT_FALSE(host.timerOn(TimerId::ReceivePoll));
    EXPECT_FALSE(host.timerResting(TimerId::ReceivePoll));
    host.setTimer(TimerId::ReceivePoll, true);
    EXPECT_TRUE(host.timerOn(TimerId::ReceivePoll));
    tick(TimerId::ReceivePoll);
    ASSERT_TRUE(host.timerResting(TimerId::ReceivePoll));

    // The adapter goes while the poll rests: the hang-up wakes it, the poll reports it.
    pty.hangUp();
    ASSERT_TRUE(runUntil([&] { return !host.timerResting(TimerId::ReceivePoll); }))
        << "the hang-up did not wake the poll";
    QString title, text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    tick(TimerId::ReceivePoll);
    EXPECT_FALSE(station().link().PortHandleValid());
    EXPECT_EQ(title, "CommError");
    EXPECT_TRUE(text.startsWith("Port lost")) << text.toStdString();
}

TEST_F(PortWatch, TheReceivePollNeverRestsWhileALinkTestCountsQuietPolls) {
    skipped = {TimerId::ReceivePoll};
    shell->guarded([&] { station().portDialog().Button1Click(); });
    ASSERT_TRUE(station().link().PortHandleValid());
    // The echoing station of a link test, started while the poll rested.
    tick(TimerId::ReceivePoll);
    ASSERT_TRUE(shell->host().timerResting(TimerId::ReceivePoll));
    shell->guarded([&] { ASSERT_TRUE(station().terminal().test().start({"ABC", false})); });
    EXPECT_FALSE(shell->host().timerResting(TimerId::ReceivePoll)) << "the start did not wake it";
    station().terminal().monitor().restartIdleCount();
    for (int i = 0; i < 10; ++i) tick(TimerId::ReceivePoll);
    EXPECT_FALSE(shell->host().timerResting(TimerId::ReceivePoll));
    EXPECT_EQ(station().terminal().monitor().idlePolls(), 10);
}

}  // namespace
}  // namespace srdo

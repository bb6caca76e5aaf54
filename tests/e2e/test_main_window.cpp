// srdo on a real X display: its main window comes up with its caption, File > Exit
// ends it with status 1, and a read and a write reach the simulated radio.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <functional>

namespace {

const QString kCaption = QStringLiteral("QL-7705M TRANSCEIVER TEST SOFTWARE");

class MainWindowE2E : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = qEnvironmentVariable("SRDO_TEST_DISPLAY");
        if (display_.isEmpty()) GTEST_SKIP() << "SRDO_TEST_DISPLAY is not set (scripts/test sets it)";
    }
    void TearDown() override {
        if (srdo_.state() != QProcess::NotRunning) {
            srdo_.kill();
            srdo_.waitForFinished(5000);
        }
    }

    QProcessEnvironment env() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display_);
        e.insert("QT_QPA_PLATFORM", "xcb");
        e.remove("SRDO_TEST_EXIT");
        return e;
    }

    void startSrdo(const QStringList& args) {
        srdo_.setProcessEnvironment(env());
        srdo_.setProcessChannelMode(QProcess::ForwardedChannels);
        srdo_.start(QStringLiteral(SRDO_BIN_DIR "/srdo"), args);
        ASSERT_TRUE(srdo_.waitForStarted(10000));
    }

    // xdotool's output, trimmed; empty when it found nothing.
    QString xdotool(const QStringList& args) const {
        QProcess x;
        x.setProcessEnvironment(env());
        x.start(QStringLiteral("xdotool"), args);
        if (!x.waitForFinished(10000)) return {};
        return QString::fromUtf8(x.readAllStandardOutput()).trimmed();
    }

    QString pid() const { return QString::number(srdo_.processId()); }

    // The first visible window of our srdo whose name matches the pattern, waiting up to 30 s.
    QString waitForWindow(const QString& pattern) {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && srdo_.state() == QProcess::Running) {
            const QString ids = xdotool({"search", "--all", "--pid", pid(), "--onlyvisible", "--name", pattern});
            if (!ids.isEmpty()) return ids.section('\n', 0, 0);
            QThread::msleep(100);
        }
        return {};
    }

    bool waitGone(const QString& pattern) {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (xdotool({"search", "--all", "--pid", pid(), "--onlyvisible", "--name", pattern}).isEmpty()) return true;
            QThread::msleep(100);
        }
        return false;
    }

    void keys(const QString& window, const QStringList& combos) {
        xdotool({"windowfocus", "--sync", window});
        for (const QString& k : combos) xdotool({"key", "--clearmodifiers", k});
    }

    QString display_;
    QProcess srdo_;
};

TEST_F(MainWindowE2E, ShowsTheMainWindowAndExitsWithStatus1) {
    startSrdo({});
    const QString main = waitForWindow("^" + kCaption + "$");
    ASSERT_FALSE(main.isEmpty()) << "no window captioned " << kCaption.toStdString();
    keys(main, {"alt+f", "x"});  // File > Exit
    ASSERT_TRUE(srdo_.waitForFinished(15000));
    EXPECT_EQ(srdo_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(srdo_.exitCode(), 1);
}

// File > Write Paras is enabled only by a successful read: the write's result box
// shows that the read found the radio.
TEST_F(MainWindowE2E, ReadsAndWritesTheSimulatedRadio) {
    startSrdo({"--simulate"});
    const QString main = waitForWindow("^" + kCaption + "$");
    ASSERT_FALSE(main.isEmpty());
    for (const char* item : {"r", "w"}) {  // File > Read Paras, then File > Write Paras
        keys(main, {"alt+f", item});
        // The result is a dialog titled with the program's name.
        const QString box = waitForWindow("^srdo$");
        ASSERT_FALSE(box.isEmpty()) << "no result box after File > " << item;
        keys(box, {"Return"});
        ASSERT_TRUE(waitGone("^srdo$"));
    }
    keys(main, {"alt+f", "x"});
    ASSERT_TRUE(srdo_.waitForFinished(15000));
    EXPECT_EQ(srdo_.exitCode(), 1);
}

}  // namespace

// The built program: every user exit ends the process with status 1.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// status stays -1 and crashed is true when the program did not start or did not end in time, so
// crashed covers more than a crash.
struct Outcome {
    int status = -1;
    bool crashed = false;
    QString output;
};

Outcome runSrdo(const QStringList& args, const QString& exitPath = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform needs no display, so the windows open on a machine without one.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!exitPath.isEmpty()) env.insert("SRDO_TEST_EXIT", exitPath);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(SRDO_BIN_DIR "/srdo"), args);
    Outcome r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        // Kill and wait again, so that no child process outlives the test.
        p.kill();
        p.waitForFinished();
        r.crashed = true;
        return r;
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.status = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

TEST(ExitStatus, EveryUserExitEndsWithStatus1) {
    for (const char* path : {"Speed_E", "FileExit", "close"}) {
        // /dev/null is no directory, so this path cannot exist and the run does not depend on the
        // machine's ports.
        const Outcome r = runSrdo({"--port", "/dev/null/none"}, path);
        EXPECT_FALSE(r.crashed) << path;
        EXPECT_EQ(r.status, 1) << path << ": " << r.output.toStdString();
    }
}

TEST(ExitStatus, CommandLine) {
    // No exit path is given: these runs must end by themselves within the 60 seconds.
    const Outcome help = runSrdo({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.contains("--simulate"));
    const Outcome version = runSrdo({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.output.startsWith("srdo "));
    const Outcome bad = runSrdo({"--language", "fr"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.output.contains("zh or en"));
}

}  // namespace

// What the window remembers from one start to the next, as a user sees it: the language,
// also from a file that earlier runs wrote.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "tests/e2e/test_user_session.h"

namespace srdo::e2e {
namespace {

const QString kChineseCaption = QStringLiteral("数传电台演示软件");

class UserSettings : public UserSession {
protected:
    QString settingsPath() const { return path("config/srdo/srdo.ini"); }
    QString settings() const {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void writeSettings(const QByteArray& text) const {
        QDir().mkpath(path("config/srdo"));
        QFile f(settingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // srdo with args until its main window, titled caption, shows; then File > Exit.
    bool startAndExit(const QStringList& args, const QString& caption, const QString& step) {
        QProcess& srdo = start("srdo", args);
        const QString main = waitForWindow(srdo, "^" + caption + "$", kStartMs);
        if (main.isEmpty()) return false;
        screenshot(step);
        exitByMenu(srdo, main);
        return true;
    }
};

TEST_F(UserSettings, TheLanguageIsRememberedFromOneStartToTheNext) {
    // A file as earlier runs left it: one [%General] section per run, the newest last.
    writeSettings("[%General]\nlanguage=en\n\n[%General]\nlanguage=zh\n\n[send]\nperiodMs=1000\n");
    EXPECT_TRUE(startAndExit({}, kChineseCaption, "from-old-file"))
        << "the language of the old file was not taken";
    EXPECT_FALSE(settings().contains("General")) << settings().toStdString();

    EXPECT_TRUE(startAndExit({"--language", "en"}, kMainCaption, "chosen-en"));
    EXPECT_TRUE(startAndExit({}, kMainCaption, "remembered-en"));
    EXPECT_TRUE(startAndExit({"--language", "zh"}, kChineseCaption, "chosen-zh"));
    EXPECT_TRUE(startAndExit({}, kChineseCaption, "remembered-zh"))
        << "the next start without --language is not in Chinese";
    const QString kept = settings();
    EXPECT_EQ(kept.count("language="), 1) << kept.toStdString();
    EXPECT_FALSE(kept.contains("General")) << kept.toStdString();
}

}  // namespace
}  // namespace srdo::e2e

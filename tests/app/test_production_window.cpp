// File > Save Profile... / Load Profile... and Edit > Verify after Write on the real
// windows (the file dialogs' answers are given to the handlers directly).
#include <QAction>
#include <QFile>
#include <QTemporaryDir>

#include "ShellFixture.h"

namespace srdo {
namespace {

namespace f = ctl::form1;

class ProductionWindow : public ShellWithSettings {
protected:
    // Puts body into a file in the fixture's temporary directory and returns its path. The local
    // QFile closes on return, so the content is flushed before a caller loads it.
    QString write(const QString& name, const QByteArray& body) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        return file.fileName();
    }
};

TEST_F(ProductionWindow, ALoadedProfileFillsTheListsAndSavesAgainAsItWas) {
    const QString fleet =
        write("fleet.json", R"({"format": "srdo-profile", "version": 1, "channel": 6, )"
                            R"("air_rate": 3, "serial_baud": 2400, "parity": "E"})");
    ASSERT_TRUE(shell().loadProfileFrom(fleet));
    // The channel list counts rows from 0 while the profile counts channels from 1, so channel 6
    // is row 5. The air rate is the row number itself, 3 for 3.
    EXPECT_EQ(host().index(f::ComboChnn), 5);
    EXPECT_EQ(host().index(f::ComboAirBaud), 3);
    EXPECT_EQ(host().index(f::ComboRadioSerBaud), 3);
    EXPECT_EQ(host().index(f::ComboRadioParity), 2);
    const QString saved = dir.filePath(QStringLiteral("saved.json"));
    ASSERT_TRUE(shell().saveProfileTo(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray body = file.readAll();
    for (const char* key :
         {"\"channel\": 6", "\"air_rate\": 3", "\"serial_baud\": 2400", "\"parity\": \"E\""})
        EXPECT_TRUE(body.contains(key)) << key << "\n" << body.toStdString();
    // No radio was read: the profile is for any model.
    EXPECT_FALSE(body.contains("model"));
}

// The profile is sound except for air_rate 9, which lies outside 0..4. Its channel 3 is valid and
// would select row 2, so finding row 0 afterwards shows that a refused profile is not applied in
// part.
TEST_F(ProductionWindow, ABadProfileIsNamedAndChangesNothing) {
    const QString bad =
        write("bad.json", R"({"format": "srdo-profile", "version": 1, "channel": 3, )"
                          R"("air_rate": 9, "serial_baud": 2400, "parity": "E"})");
    host().setIndex(f::ComboChnn, 0);
    QString said;
    // Has to be arranged before the load: the message box is up while loadProfileFrom runs, and
    // the call returns after it is answered.
    answerNextBox(QMessageBox::Ok, nullptr, &said);
    EXPECT_FALSE(shell().loadProfileFrom(bad));
    EXPECT_EQ(said, "Profile " + bad + ": air_rate: 9 is not a value the radio takes (0..4)");
    EXPECT_EQ(host().index(f::ComboChnn), 0);
}

TEST_F(ProductionWindow, VerifyAfterWriteIsOffAtFirstAndKeptBetweenRuns) {
    auto* item = windows().Form1->findChild<QAction*>(QStringLiteral("EditVerifyAfterWrite"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(shell().verifyAfterWrite());
    item->trigger();
    EXPECT_TRUE(shell().verifyAfterWrite());

    // A second shell on its own bus and port stands for the next run. It shares just the settings
    // file with the first, which is still alive here, so the choice must have been stored when the
    // menu item was triggered and not at closing.
    FakeBus bus2;
    bus2.add("/dev/fake0");
    FakeSerialPort port2{bus2};
    Shell next(true, port2, table);
    next.exitProcess = [](int) {};
    // The stored choice comes from this file, so it has to be named before verifyAfterWrite is
    // asked.
    next.useSettingsFile(settingsFile());
    EXPECT_TRUE(next.verifyAfterWrite());
    for (const char* name : {"FileSaveProfile", "FileLoadProfile", "EditBatch"})
        EXPECT_NE(next.windows().Form1->findChild<QAction*>(QString::fromLatin1(name)), nullptr)
            << name;
}

}  // namespace
}  // namespace srdo

// The real windows on the offscreen platform, over the in-process fake port (COM1 is
// /dev/fake0). Leaving the program is recorded instead of ending the test run.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/Shell.h"
#include "sim/FakeSerialPort.h"

namespace srdo {

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override { bus.add("/dev/fake0"); }
    void TearDown() override { shell_.reset(); }

    Shell& shell(bool english = true) {
        if (!shell_) {
            shell_ = std::make_unique<Shell>(english, port, table);
            shell_->exitProcess = [this](int status) { exitStatus = status; };
        }
        return *shell_;
    }
    QtHost& host() { return shell().host(); }
    Windows& windows() { return shell().windows(); }

    // Answers the next modal box with button b once it is up; detail: the lines under
    // its text.
    static void answerNextBox(QMessageBox::StandardButton b, QString* title = nullptr,
                              QString* text = nullptr, QString* detail = nullptr) {
        QTimer::singleShot(0, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (title) *title = box->windowTitle();
            if (text) *text = box->text();
            if (detail) *detail = box->informativeText();
            box->button(b)->click();
        });
    }

    FakeBus bus;
    FakeSerialPort port{bus};
    PortTable table{{"/dev/fake0"}, false};
    int exitStatus = -1;

private:
    std::unique_ptr<Shell> shell_;
};

// The windows with their remembered settings in a file of a temporary folder, not in the
// user's configuration.
class ShellWithSettings : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        shell().useSettingsFile(settingsFile());
    }
    QString settingsFile() const { return dir.filePath(QStringLiteral("srdo.conf")); }

    QTemporaryDir dir;
};

}  // namespace srdo

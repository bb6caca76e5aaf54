// The window tests need one application object for the whole run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace {

// A message box no test answers would hold its test until the run's time-out: one that
// stays up this long fails the test, saying what it said, and is closed.
constexpr int kUnansweredBoxMs = 30000;

void watchForUnansweredBoxes(QApplication& app) {
    auto* watch = new QTimer(&app);
    watch->setInterval(1000);
    auto seen = std::make_shared<QPointer<QWidget>>();
    auto upMs = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, [seen, upMs] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box != *seen) {
            *seen = box;
            *upMs = 0;
            return;
        }
        *upMs += 1000;
        if (*upMs < kUnansweredBoxMs) return;
        ADD_FAILURE() << "a message box nobody answered: " << box->windowTitle().toStdString()
                      << ": " << box->text().toStdString() << " "
                      << box->informativeText().toStdString() << " "
                      << box->detailedText().toStdString();
        *seen = nullptr;
        box->reject();
    });
    watch->start();
}

}  // namespace

int main(int argc, char** argv) {
    // Listing the tests at build time has no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("srdo"));
    // Settings go to a test location, never to the user's configuration.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    watchForUnansweredBoxes(app);
    return RUN_ALL_TESTS();
}

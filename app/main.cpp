// srdo: the window program for a serial data radio.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/Options.h"
#include "app/Remembered.h"
#include "app/Shell.h"
#include "app/Simulator.h"
#include "app/WindowLook.h"
#include "serial/PortTable.h"
#include "serial/SystemPort.h"
#include "serial/UdevDevices.h"
#include "ui_Form1.h"

namespace {

// SRDO_TEST_EXIT=Speed_E|FileExit|close: once the main window is up, leave the
// program by that path (the process tests check the exit status of each).
void scheduleTestExit(srdo::Shell& shell) {
    const QByteArray path = qgetenv("SRDO_TEST_EXIT");
    if (path.isEmpty()) return;
    QTimer::singleShot(100, &shell, [&shell, path] {
        auto& ui = shell.windows().Form1->ui();
        if (path == "Speed_E")
            ui.Speed_E->click();
        else if (path == "FileExit")
            ui.FileExit->trigger();
        else if (path == "close")
            shell.windows().Form1->close();
    });
}

}  // namespace

int main(int argc, char** argv) {
    const srdo::Options opts = srdo::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!opts.error.empty()) {
        std::fprintf(stderr, "srdo: %s\nTry 'srdo --help'.\n", opts.error.c_str());
        return 2;
    }
    if (opts.help) {
        // The help text needs an application object, not a display.
        const QCoreApplication core(argc, argv);
        std::fputs(srdo::usageText().c_str(), stdout);
        return 0;
    }
    if (opts.version) {
        std::printf("srdo %s\n", SRDO_VERSION);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("srdo"));
    QApplication::setApplicationVersion(QStringLiteral(SRDO_VERSION));
    // The desktop entry of an installation: the desktop shows its name and icon for our windows.
    QGuiApplication::setDesktopFileName(QStringLiteral(SRDO_APP_ID));
    srdo::applyApplicationFont();
    try {
        std::vector<std::string> ports = opts.ports;
        std::unique_ptr<srdo::Simulator> sim;
        if (opts.simulate) {
            sim = std::make_unique<srdo::Simulator>();
            if (!sim->error().empty()) {
                std::fprintf(stderr, "srdo: %s\n", sim->error().c_str());
                return 2;
            }
            ports.insert(ports.begin(), sim->devicePath());
        }
        // --language wins over the language remembered from the last run.
        const bool english =
            opts.languageGiven ? opts.english : srdo::loadRemembered().english.value_or(true);
        srdo::SystemPort port;
        srdo::UdevDevices devices;
        srdo::PortTable table(ports, devices.devices());
        srdo::Shell shell(english, port, table);
        shell.useSettingsFile(QString());
        if (sim) shell.neverRemember(sim->devicePath());
        shell.watchDevices(table, devices);
        shell.start();
        scheduleTestExit(shell);
        return QApplication::exec();
    } catch (const std::exception& e) {
        // Start-up failed: say why; the process ends with status 0.
        QMessageBox::critical(nullptr, QApplication::applicationName(),
                              QString::fromUtf8(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), QString());
    }
    return 0;
}

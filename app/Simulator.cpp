/*
 * Finds the radio-sim program, runs it as a child process and takes the first line it prints as
 * the device path. The constructor does this in order, blocking the caller at each wait, and a
 * step that fails sets error_ and returns before device_ is filled.
 */
#include "app/Simulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

// The installed place of radio-sim relative to the folder of the installed srdo; the
// build sets it from the installation directories.
#ifndef SRDO_RADIO_SIM_DIR
#define SRDO_RADIO_SIM_DIR "../libexec/srdo"
#endif

namespace srdo {

QStringList radioSimPlaces(const QString& programDir) {
    const QDir dir(programDir);
    // With the default directory, /usr/bin gives /usr/bin/radio-sim, then
    // /usr/libexec/srdo/radio-sim: cleanPath folds the "..".
    return {dir.filePath(QStringLiteral("radio-sim")),
            QDir::cleanPath(dir.filePath(QStringLiteral(SRDO_RADIO_SIM_DIR "/radio-sim")))};
}

QString findRadioSim(const QString& programDir) {
    for (const QString& place : radioSimPlaces(programDir)) {
        const QFileInfo info(place);
        // isFile is needed too, as a folder can also count as executable.
        if (info.isFile() && info.isExecutable()) return place;
    }
    return {};
}

Simulator::Simulator() : process_(std::make_unique<QProcess>()) {
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString program = findRadioSim(programDir);
    if (program.isEmpty()) {
        error_ = "radio-sim not found (looked for " +
                 radioSimPlaces(programDir).join(QStringLiteral(" and ")).toStdString() + ")";
        return;
    }
    // Its diagnostics go where ours go; its first line of output is the pty's path.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(program, {QStringLiteral("--stdin-lifeline")});
    if (!process_->waitForStarted(5000)) {
        error_ = "radio-sim did not start: " + process_->errorString().toStdString();
        return;
    }
    // One deadline covers the whole loop: part of a line arriving after 4 s leaves 6 s for the
    // rest.
    const QDeadlineTimer deadline(10000);
    while (!process_->canReadLine()) {
        if (deadline.hasExpired() || process_->state() != QProcess::Running ||
            !process_->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            // A line that came just before the process ended, or as the wait ran out, still
            // counts.
            if (process_->canReadLine()) break;
            error_ = "radio-sim gave no device path";
            process_->kill();
            return;
        }
    }
    device_ = QString::fromLocal8Bit(process_->readLine()).trimmed().toStdString();
    if (device_.empty()) error_ = "radio-sim gave an empty device path";
}

}  // namespace srdo

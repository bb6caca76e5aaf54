#include "app/Simulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

namespace srdo {

Simulator::Simulator() : process_(std::make_unique<QProcess>()) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/radio-sim");
    if (!QFileInfo(program).isExecutable()) {
        error_ = "radio-sim not found beside srdo (" + program.toStdString() + ")";
        return;
    }
    // Its diagnostics go where ours go; its first line of output is the pty's path.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(program, {QStringLiteral("--stdin-lifeline")});
    if (!process_->waitForStarted(5000)) {
        error_ = "radio-sim did not start: " + process_->errorString().toStdString();
        return;
    }
    const QDeadlineTimer deadline(10000);
    while (!process_->canReadLine()) {
        if (deadline.hasExpired() || process_->state() != QProcess::Running ||
            !process_->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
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

/*
 * Maps the receive view and the verify switch to single keys. Each call opens the settings anew
 * through openSettings, so these keys share one file with what saveRemembered writes. Loading
 * starts from a default ReceiveView and lets the file replace its fields.
 */
#include "app/ReceiveSettings.h"

#include <algorithm>

#include "app/Remembered.h"

namespace srdo {

ReceiveView loadReceiveView(const QString& file) {
    const auto s = openSettings(file);
    ReceiveView v;
    v.timestamps = s->value(QStringLiteral("receive/timestamps"), false).toBool();
    v.packets = s->value(QStringLiteral("receive/packets"), false).toBool();
    bool ok = false;
    // A missing key yields 0 with ok true, so the lower bound below, not ok, keeps the default gap
    // then.
    const int gap = s->value(QStringLiteral("receive/gapMs"), 0).toInt(&ok);
    // A gap outside what the dialog offers is a damaged file: the default then.
    if (ok && gap >= 1 && gap <= 60'000) v.gap = std::chrono::milliseconds(gap);
    return v;
}

void saveReceiveView(const ReceiveView& view, const QString& file) {
    const auto s = openSettings(file);
    s->setValue(QStringLiteral("receive/timestamps"), view.timestamps);
    s->setValue(QStringLiteral("receive/packets"), view.packets);
    s->setValue(QStringLiteral("receive/gapMs"), static_cast<int>(view.gap.count()));
}

bool loadVerifyAfterWrite(const QString& file) {
    return openSettings(file)->value(QStringLiteral("write/verify"), false).toBool();
}

void saveVerifyAfterWrite(bool on, const QString& file) {
    openSettings(file)->setValue(QStringLiteral("write/verify"), on);
}

}  // namespace srdo

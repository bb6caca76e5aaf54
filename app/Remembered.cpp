/*
 * Converts a Remembered to keys of an INI file and back. Loading judges each key by itself, so one
 * damaged entry leaves its own field unset while the others still load. Saving skips fields that
 * are not set, which keeps what earlier runs stored under those keys. Both directions open the
 * file through openSettings and must agree on the key names and on the text form of each value.
 */
#include "app/Remembered.h"

#include <QStringList>
#include <algorithm>

#include "app/BatchWindow.h"
#include "serial/NetAddress.h"
#include "serial/PortTable.h"

namespace srdo {

namespace {

// Not "general/...": Qt's INI format writes a group of that name as [%General] and reads
// it back as "General", so the value was never found again. Files of those runs hold the
// language there, in one or more [%General] sections; QSettings gives the last one, the
// newest.
const QString kLanguage = QStringLiteral("ui/language");
const QString kOldLanguage = QStringLiteral("General/language");
const QString kOldLanguageWritten = QStringLiteral("general/language");
const QString kPort = QStringLiteral("port/device");
const QString kBaud = QStringLiteral("port/baudRow");
const QString kParity = QStringLiteral("port/parityRow");
const QString kNetPorts = QStringLiteral("port/network");
const QString kReceiveHex = QStringLiteral("display/hex");
const QString kAutoClear = QStringLiteral("display/autoClear");
const QString kSendHex = QStringLiteral("send/hex");
const QString kPeriod = QStringLiteral("send/periodMs");
// A prefix: saving appends the window's name, and loading reads the same keys back through the
// group "windows", so the two names must match.
const QString kWindows = QStringLiteral("windows/");
const QString kBatchProfile = QStringLiteral("batch/profile");
const QString kBatchNextId = QStringLiteral("batch/nextId");
const QString kBatchReport = QStringLiteral("batch/report");

// Keeps an absent key apart from a stored empty text: nullopt for the first, "" for the second.
std::optional<std::string> textOf(const QSettings& s, const QString& key) {
    if (!s.contains(key)) return std::nullopt;
    return s.value(key).toString().toStdString();
}

// Accepts 0 to last inclusive; with last 7, "8" gives nullopt. A missing key does too, as toInt on
// an invalid QVariant clears ok.
std::optional<int> row(const QSettings& s, const QString& key, int last) {
    bool ok = false;
    const int v = s.value(key).toInt(&ok);
    if (!ok || v < 0 || v > last) return std::nullopt;
    return v;
}

// The text is compared because toBool would take a damaged value such as "yes" for true; here it
// counts as not set.
std::optional<bool> flag(const QSettings& s, const QString& key) {
    const QString v = s.value(key).toString();
    if (v == QLatin1String("true")) return true;
    if (v == QLatin1String("false")) return false;
    return std::nullopt;
}

}  // namespace

// The caller owns the object. QSettings writes pending changes when it is destroyed, so the save
// functions need no explicit sync.
std::unique_ptr<QSettings> openSettings(const QString& file) {
    if (!file.isEmpty()) return std::make_unique<QSettings>(file, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("srdo"), QStringLiteral("srdo"));
}

Remembered loadRemembered(const QString& file) {
    const auto s = openSettings(file);
    Remembered r;
    // The new key wins when both exist. With neither, the text is empty and english stays unset.
    const QString lang = s->value(s->contains(kLanguage) ? kLanguage : kOldLanguage).toString();
    if (lang == QLatin1String("en") || lang == QLatin1String("zh"))
        r.english = lang == QLatin1String("en");
    r.portKey = s->value(kPort).toString().toStdString();
    // The limits are the last valid rows, not counts: eight baud rows and three parity rows.
    r.baudIndex = row(*s, kBaud, 7);
    r.parityIndex = row(*s, kParity, 2);
    if (s->contains(kNetPorts)) {
        // Addresses in their one spelling, each once, as many as the list has rows.
        std::vector<std::string> ports;
        for (const QString& v : s->value(kNetPorts).toStringList()) {
            const auto a = parseNetAddress(v.toStdString());
            if (!std::holds_alternative<NetAddress>(a)) continue;
            const std::string text = std::get<NetAddress>(a).text();
            if (ports.size() < static_cast<std::size_t>(PortTable::kSlots) &&
                std::find(ports.begin(), ports.end(), text) == ports.end())
                ports.push_back(text);
        }
        r.netPorts = std::move(ports);
    }
    r.receiveHex = flag(*s, kReceiveHex);
    r.autoClear = flag(*s, kAutoClear);
    r.sendHex = flag(*s, kSendHex);
    // The period field takes up to eight digits.
    const QString period = s->value(kPeriod).toString();
    // all_of holds for an empty text, so emptiness needs its own test. "12345678" passes; "-5" and
    // "123456789" leave the period unset.
    if (!period.isEmpty() && period.size() <= 8 &&
        std::all_of(period.begin(), period.end(), [](QChar c) { return c.isDigit(); }))
        r.period = period.toStdString();
    r.batchProfile = textOf(*s, kBatchProfile);
    r.batchReport = textOf(*s, kBatchReport);
    // Six digits, none left, or nothing typed.
    const QString next = s->value(kBatchNextId).toString();
    // An empty text here may mean a missing key or a stored empty field; textOf then tells them
    // apart. "00123" has five digits and is dropped.
    if (next.isEmpty() || next == QLatin1String(BatchWindow::kNoIdsLeft) ||
        (next.size() == 6 &&
         std::all_of(next.begin(), next.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })))
        r.batchNextId = textOf(*s, kBatchNextId);
    s->beginGroup(QStringLiteral("windows"));
    // Inside the group, childKeys and value work with bare names, so each name is the window's
    // own, without the prefix.
    for (const QString& name : s->childKeys()) {
        const QStringList xy = s->value(name).toString().split(QLatin1Char(','));
        bool okX = false, okY = false;
        // "120,-40" gives x 120 and y -40. Text that does not split into exactly two parts leaves
        // both flags false, and the position is dropped.
        const int x = xy.size() == 2 ? xy[0].toInt(&okX) : 0;
        const int y = xy.size() == 2 ? xy[1].toInt(&okY) : 0;
        if (okX && okY && std::abs(x) < 100'000 && std::abs(y) < 100'000)
            r.positions[name.toStdString()] = QPoint(x, y);
    }
    s->endGroup();
    return r;
}

void saveRemembered(const Remembered& r, const QString& file) {
    const auto s = openSettings(file);
    if (r.english) {
        s->setValue(kLanguage, *r.english ? "en" : "zh");
        // Those runs' sections go: the file keeps one language, under the new key.
        s->remove(kOldLanguage);
        s->remove(kOldLanguageWritten);
    }
    // A run without a port to remember must not erase the stored one, so an empty key is not
    // written.
    if (!r.portKey.empty()) s->setValue(kPort, QString::fromStdString(r.portKey));
    if (r.baudIndex) s->setValue(kBaud, *r.baudIndex);
    if (r.parityIndex) s->setValue(kParity, *r.parityIndex);
    // Tests whether the list is set, not whether it has entries: an empty list is written too and
    // replaces the addresses stored before.
    if (r.netPorts) {
        QStringList ports;
        for (const std::string& p : *r.netPorts) ports.push_back(QString::fromStdString(p));
        s->setValue(kNetPorts, ports);
    }
    if (r.receiveHex) s->setValue(kReceiveHex, *r.receiveHex);
    if (r.autoClear) s->setValue(kAutoClear, *r.autoClear);
    if (r.sendHex) s->setValue(kSendHex, *r.sendHex);
    if (r.period) s->setValue(kPeriod, QString::fromStdString(*r.period));
    if (r.batchProfile) s->setValue(kBatchProfile, QString::fromStdString(*r.batchProfile));
    if (r.batchNextId) s->setValue(kBatchNextId, QString::fromStdString(*r.batchNextId));
    if (r.batchReport) s->setValue(kBatchReport, QString::fromStdString(*r.batchReport));
    // Windows absent from the map keep their stored place.
    for (const auto& [name, at] : r.positions)
        s->setValue(kWindows + QString::fromStdString(name),
                    QStringLiteral("%1,%2").arg(at.x()).arg(at.y()));
}

}  // namespace srdo

// The window's settings file as a damaged or hand-edited file gives it, old-format
// sections included: reading never fails and gives only values the window can take
// (rows in their tables, a period of up to eight digits, places near the screens, a
// packet gap the dialog offers); what was read, stored again, reads back the same, with
// the language under its own key and no [%General] section left.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ReceiveSettings.h"
#include "app/Remembered.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

using namespace srdo;

// A folder of this run's own; every input gets new file names, as Qt keeps a file it has
// read until that file changes (a rewrite within the same second may look unchanged).
QString scratch() {
    static const QString dir = [] {
        char name[] = "/tmp/fuzz-settings-XXXXXX";
        const char* made = mkdtemp(name);
        if (!made) std::abort();
        return QString::fromLatin1(made);
    }();
    return dir;
}

// The file holds a language in a [%General] section, where Qt does not read it back.
bool oldLanguageLeft(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    bool general = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            general = line.compare("[%General]", Qt::CaseInsensitive) == 0;
        else if (general && line.contains('=') &&
                 line.left(line.indexOf('=')).trimmed() == "language")
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return 0;  // a settings file is a few hundred bytes
    static unsigned long long run = 0;
    ++run;
    const QString in = scratch() + QStringLiteral("/in-%1.ini").arg(run);
    const QString out = scratch() + QStringLiteral("/out-%1.ini").arg(run);
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }

    const Remembered r = loadRemembered(in);
    if (r.baudIndex) FUZZ_CHECK(*r.baudIndex >= 0 && *r.baudIndex <= 7);
    if (r.parityIndex) FUZZ_CHECK(*r.parityIndex >= 0 && *r.parityIndex <= 2);
    if (r.period) {
        FUZZ_CHECK(!r.period->empty() && r.period->size() <= 8);
        for (const char c : *r.period) FUZZ_CHECK(c >= '0' && c <= '9');
    }
    for (const auto& [name, at] : r.positions)
        FUZZ_CHECK(std::abs(at.x()) < 100'000 && std::abs(at.y()) < 100'000);
    const ReceiveView view = loadReceiveView(in);
    FUZZ_CHECK(view.gap.count() >= 1 && view.gap.count() <= 60'000);
    (void)loadVerifyAfterWrite(in);

    // Stored again, by a run that changed nothing: the same values come back.
    saveRemembered(r, out);
    FUZZ_CHECK(loadRemembered(out) == r);
    // Stored over the file it came from: the old language sections are gone.
    if (r.english) {
        saveRemembered(r, in);
        FUZZ_CHECK(loadRemembered(in).english == r.english);
        FUZZ_CHECK(!oldLanguageLeft(in));
    }
    QFile::remove(in);
    QFile::remove(out);
    return 0;
}

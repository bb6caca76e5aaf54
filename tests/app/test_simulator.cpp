// srdo --simulate looks for radio-sim beside srdo first (a build tree), then in the
// installed place relative to srdo's folder (bin/../libexec/srdo).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/Simulator.h"

namespace srdo {
namespace {

// One row of the lookup table. A row with neither program present must give an empty result, and
// so must one where both are present but lack the execute bit, since existence alone is not
// enough.
struct PlaceCase {
    const char* name;
    bool beside;        // bin/radio-sim exists
    bool installed;     // libexec/srdo/radio-sim exists
    bool executable;    // and is executable
    const char* found;  // the one taken, relative to the tree; empty: none
};

class RadioSimPlace : public ::testing::TestWithParam<PlaceCase> {};

// The folders come first because QFile::open creates no missing directories. A failed ASSERT_TRUE
// leaves this helper only, not the calling test. The new file starts without an execute bit, so
// executable=false needs no further step.
void makeProgram(const QString& path, bool executable) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

TEST_P(RadioSimPlace, BesideFirstThenInstalled) {
    const PlaceCase& c = GetParam();
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QString bin = tree.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    if (c.beside) makeProgram(bin + QStringLiteral("/radio-sim"), c.executable);
    if (c.installed)
        makeProgram(tree.filePath(QStringLiteral("libexec/srdo/radio-sim")), c.executable);
    // An empty found means nothing may be taken. The null QString becomes an empty std::string, so
    // null and empty results compare equal below.
    const QString expected = *c.found ? tree.filePath(QString::fromLatin1(c.found)) : QString();
    EXPECT_EQ(findRadioSim(bin).toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RadioSimPlace,
    ::testing::Values(PlaceCase{"BesideOnly", true, false, true, "bin/radio-sim"},
                      PlaceCase{"InstalledOnly", false, true, true, "libexec/srdo/radio-sim"},
                      PlaceCase{"BothTakesBeside", true, true, true, "bin/radio-sim"},
                      PlaceCase{"Neither", false, false, true, ""},
                      PlaceCase{"NotExecutable", true, true, false, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RadioSimPlace, ErrorNamesBothPlaces) {
    // The second place is expected with the step up from bin already folded in:
    // /opt/x/libexec/srdo, not /opt/x/bin/../libexec/srdo.
    const QStringList places = radioSimPlaces(QStringLiteral("/opt/x/bin"));
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[0], QStringLiteral("/opt/x/bin/radio-sim"));
    EXPECT_EQ(places[1], QStringLiteral("/opt/x/libexec/srdo/radio-sim"));
}

}  // namespace
}  // namespace srdo

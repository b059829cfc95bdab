// Tests of the program version text.
#include "common/VersionText.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The version the top-level project declares, read from its build description.
QString DeclaredVersion()
{
    QFile lists(QStringLiteral(VEK_SOURCE_DIR "/CMakeLists.txt"));
    if (!lists.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpression project(QStringLiteral(R"(project\s*\(\s*\w+\s+VERSION\s+([0-9.]+))"));
    return project.match(QString::fromUtf8(lists.readAll())).captured(1);
}

TEST(VersionText, IsTheProjectVersionInFourNumbers)
{
    const QString declared = DeclaredVersion();
    ASSERT_EQ(declared.count(u'.'), 3) << declared.toStdString();
    EXPECT_EQ(GetProgramVersionText(), declared);
}

TEST(VersionText, CurrentReleaseText)
{
    EXPECT_EQ(GetProgramVersionText(), QStringLiteral("5.0.0.1"));
}

} // namespace

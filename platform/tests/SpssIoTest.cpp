// Tests of the spssio service: a .sav file through a sink, the case count kept, refusals reported by code,
// strings wider than 255 bytes read back whole by pspp and the readstat tool.
#include "platform/SpssIo.h"

#include "testsupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using platform::spssio::kOk;
using platform::spssio::Writer;

namespace {

TEST(SpssIo, WritesASystemFileThroughTheSink)
{
    QByteArray out;
    Writer writer([&](const char* data, std::size_t len) {
        out.append(data, static_cast<qsizetype>(len));
        return true;
    });
    const int age = writer.AddVariable("AGE", false, 0);
    const int name = writer.AddVariable("NAME", true, 10);
    ASSERT_EQ(age, 0);
    ASSERT_EQ(name, 1);
    writer.SetFormat(age, "F3.0");
    writer.SetLabel(age, "Age in years");
    EXPECT_EQ(writer.AddMissingValue(age, 99), kOk);
    EXPECT_EQ(writer.AddValueLabel(age, 99, "Refused"), kOk);
    EXPECT_EQ(writer.AddMissingString(name, " "), kOk);
    ASSERT_EQ(writer.Begin(2), kOk);
    EXPECT_EQ(writer.Validate(age), kOk);
    for (int row = 0; row < 2; ++row) {
        ASSERT_EQ(writer.BeginRow(), kOk);
        EXPECT_EQ(row == 0 ? writer.InsertNumber(age, 42) : writer.InsertSystemMissing(age), kOk);
        EXPECT_EQ(writer.InsertString(name, "Ann"), kOk);
        ASSERT_EQ(writer.EndRow(), kOk);
    }
    ASSERT_EQ(writer.End(), kOk);
    // A system file opens with its record type "$FL2" (uncompressed) or "$FL3".
    EXPECT_TRUE(out.startsWith("$FL2")) << out.left(4).toStdString();
    EXPECT_TRUE(out.contains("Age in years"));
    EXPECT_TRUE(out.contains("Refused"));
}

TEST(SpssIo, RefusalsComeBackAsCodes)
{
    {
        Writer writer([](const char*, std::size_t) { return false; });
        const int v = writer.AddVariable("AGE", false, 0);
        ASSERT_EQ(writer.Begin(1), kOk);
        const int err = writer.BeginRow(); // the header is written with the first case
        EXPECT_NE(err, kOk);
        EXPECT_FALSE(Writer::ErrorText(err).isEmpty());
        (void)v;
    }
    {
        Writer writer([](const char*, std::size_t) { return true; });
        const int v = writer.AddVariable("AGE", false, 0);
        ASSERT_EQ(writer.Begin(2), kOk);
        ASSERT_EQ(writer.BeginRow(), kOk);
        ASSERT_EQ(writer.InsertNumber(v, 1), kOk);
        ASSERT_EQ(writer.EndRow(), kOk);
        EXPECT_NE(writer.End(), kOk); // one case of the two announced
    }
    {
        Writer writer([](const char*, std::size_t) { return true; });
        const int v = writer.AddVariable("1AGE", false, 0);
        ASSERT_EQ(writer.Begin(0), kOk);
        EXPECT_NE(writer.Validate(v), kOk);
        EXPECT_NE(writer.Validate(7), kOk); // no such variable
    }
}

// Strings wider than 255 bytes are stored in segments of 255 bytes, each a variable
// with a short name of its own; readers stumble on two of one name.
struct WideStringCase
{
    const char* name;
    std::vector<std::pair<const char*, int>> vars; // name and string width (0: a number)
};

void PrintTo(const WideStringCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpssIoWideStrings : public ::testing::TestWithParam<WideStringCase>
{
};

TEST_P(SpssIoWideStrings, EverySegmentHasANameOfItsOwnAndTheTextReadsBackWhole)
{
    const WideStringCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sav = dir.filePath(QStringLiteral("wide.sav"));
    QByteArray out;
    Writer writer([&](const char* data, std::size_t len) {
        out.append(data, static_cast<qsizetype>(len));
        return true;
    });
    QByteArray names;
    QByteArray values;
    for (const auto& [name, width] : c.vars) {
        const int v = writer.AddVariable(name, width > 0, width);
        ASSERT_GE(v, 0) << name;
        if (width == 0)
            writer.SetFormat(v, "F1.0");
        names += (names.isEmpty() ? "" : ",") + QByteArray(name);
    }
    ASSERT_EQ(writer.Begin(1), kOk);
    ASSERT_EQ(writer.BeginRow(), kOk);
    for (int v = 0; v < static_cast<int>(c.vars.size()); ++v) {
        const int width = c.vars[static_cast<std::size_t>(v)].second;
        const QByteArray value = width > 0 ? QByteArray(width - 1, 'x') + '!' : QByteArray("7");
        ASSERT_EQ(width > 0 ? writer.InsertString(v, value) : writer.InsertNumber(v, 7), kOk);
        values += (v == 0 ? "" : ",") + value;
    }
    ASSERT_EQ(writer.EndRow(), kOk);
    ASSERT_EQ(writer.End(), kOk);
    ASSERT_TRUE(vektest::WriteFile(sav, out));

    const QString sps = dir.filePath(QStringLiteral("read.sps"));
    const QString csv = dir.filePath(QStringLiteral("pspp.csv"));
    ASSERT_TRUE(vektest::WriteFile(sps,
        QStringLiteral("GET FILE='%1'.\nSAVE TRANSLATE /OUTFILE='%2' /TYPE=CSV /FIELDNAMES /REPLACE.\n")
            .arg(sav, csv)
            .toUtf8()));
    const QByteArray pspp = vektest::RunTool(QStringLiteral("pspp"), { QStringLiteral("-b"), sps });
    EXPECT_FALSE(pspp.contains("duplicate")) << pspp.left(400).toStdString();
    EXPECT_TRUE(vektest::ReadFile(csv) == names + '\n' + values + '\n')
        << vektest::ReadFile(csv).left(200).toStdString();

    const QString readstat = dir.filePath(QStringLiteral("readstat.csv"));
    vektest::RunTool(QStringLiteral("readstat"), { sav, readstat });
    QList<QByteArray> rows = vektest::ReadFile(readstat).split('\n');
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0].replace('"', QByteArray()).toStdString(), names.toStdString());
    EXPECT_TRUE(rows[1].replace('"', QByteArray()).replace(".000000", QByteArray()) == values)
        << rows[1].left(200).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Widths, SpssIoWideStrings,
    ::testing::Values(
        // ReadStat names the 21st segment REMARK again.
        WideStringCase { "own_name_again", { { "ID", 0 }, { "REMARK", 32000 } } },
        // Its segment names count 0-9, A-Z and start over after 36.
        WideStringCase { "past_36_segments", { { "NOTES", 20000 } } },
        // The second segment of NOTES would be NOTES1.
        WideStringCase { "a_neighbour_named_like_a_segment", { { "NOTES", 600 }, { "NOTES1", 0 } } },
        WideStringCase { "one_segment_short_of_repeating", { { "NOTES", 36 * 252 } } }),
    [](const ::testing::TestParamInfo<WideStringCase>& info) { return std::string(info.param.name); });

} // namespace

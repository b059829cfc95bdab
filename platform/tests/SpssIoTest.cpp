// Tests of the spssio service: a .sav file through a sink, the case count kept, refusals reported by code.
#include "platform/SpssIo.h"

#include <gtest/gtest.h>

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

} // namespace

// Tests of the settings profile, the machine-wide settings and the window-placement text.
#include "platform/Profile.h"

#include "testsupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using platform::Profile;
using platform::WindowPlacement;

namespace {

class ProfileTest : public ::testing::Test
{
protected:
    // Pointing the root and the machine file into the temporary directory keeps every test off the
    // real profile; an ASSERT failure here stops the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Profile::SetRoot(m_dir.path());
        Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
    }
    void TearDown() override
    {
        // Empty values restore the defaults, so later tests, including the plain TESTs below,
        // start without these overrides.
        Profile::SetRoot({});
        Profile::SetMachineFile({});
    }

    // A failed ASSERT here only returns from this helper; the calling test goes on with the file
    // unwritten.
    void WriteMachineFile(const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(QStringLiteral("machine.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QTemporaryDir m_dir;
};

TEST_F(ProfileTest, ProfileLivesUnderTheMakerAndProductNames)
{
    // The profile file sits in a maker folder below the root and is named after the product.
    EXPECT_EQ(Profile::FilePath(), m_dir.path() + QStringLiteral("/Brenlow Research/Vek 5.0.ini"));
    ASSERT_TRUE(Profile::WriteString(
        QStringLiteral("File Settings"), QStringLiteral("Admin Path"), QStringLiteral("/srv/study")));
    // After a successful write the file exists on disk.
    EXPECT_TRUE(QFile::exists(Profile::FilePath()));
}

TEST_F(ProfileTest, ValuesReadBackPerSectionAndKey)
{
    const QString file = QStringLiteral("File Settings");
    const QString preview = QStringLiteral("Preview Settings");
    // A value holding a comma reads back as one string.
    ASSERT_TRUE(Profile::WriteString(file, QStringLiteral("Admin Path"), QStringLiteral("/srv/a,b")));
    ASSERT_TRUE(Profile::WriteInt(file, QStringLiteral("Probe"), -7));
    // The same key in two sections stays separate.
    ASSERT_TRUE(Profile::WriteString(preview, QStringLiteral("Probe"), QStringLiteral("other")));
    const QByteArray blob = vektest::Hex("00 01 FF 40 0D 0A 5B 3D");
    // A section name may hold "/" to nest; the blob's bytes come back unchanged.
    ASSERT_TRUE(Profile::WriteBinary(QStringLiteral("Pw/0"), QStringLiteral("Blob"), blob));

    EXPECT_EQ(Profile::GetString(file, QStringLiteral("Admin Path")), QStringLiteral("/srv/a,b"));
    EXPECT_EQ(Profile::GetInt(file, QStringLiteral("Probe"), 0), -7);
    EXPECT_EQ(Profile::GetString(preview, QStringLiteral("Probe")), QStringLiteral("other"));
    EXPECT_EQ(Profile::GetBinary(QStringLiteral("Pw/0"), QStringLiteral("Blob")), blob);
}

TEST_F(ProfileTest, MissingOrMistypedValuesGiveTheDefault)
{
    const QString s = QStringLiteral("CAPI Settings");
    EXPECT_EQ(
        Profile::GetString(s, QStringLiteral("WindowPos"), QStringLiteral("-1,-1")), QStringLiteral("-1,-1"));
    EXPECT_EQ(Profile::GetInt(s, QStringLiteral("Missing"), 42), 42);
    EXPECT_FALSE(Profile::GetBinary(s, QStringLiteral("Missing")).has_value());

    ASSERT_TRUE(Profile::WriteString(s, QStringLiteral("Text"), QStringLiteral("12abc")));
    // "12abc" starts with digits yet gives the default, so the whole text must be a number.
    EXPECT_EQ(Profile::GetInt(s, QStringLiteral("Text"), 5), 5);
    // A text is not a binary value, even when its characters could be bytes.
    EXPECT_FALSE(Profile::GetBinary(s, QStringLiteral("Text")).has_value());
}

TEST_F(ProfileTest, ValuesSurviveANewProcessReadingTheFile)
{
    ASSERT_TRUE(Profile::WriteString(QStringLiteral("Warehouse Settings"), QStringLiteral("WebUrl"),
        QStringLiteral("https://example.org/svc")));
    QFile f(Profile::FilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The raw file already holds the value once WriteString returns, so another process reading it
    // would see it.
    EXPECT_TRUE(text.contains("https://example.org/svc")) << text.toStdString();
}

TEST_F(ProfileTest, AFailedWriteIsReported)
{
    // A plain file where the profile folder should be: the write cannot reach the disk.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Profile::SetRoot(blocker);
    // Both the string and the int write return false rather than failing silently; TearDown later
    // resets the root.
    EXPECT_FALSE(Profile::WriteString(
        QStringLiteral("File Settings"), QStringLiteral("Data Path"), QStringLiteral("/x")));
    EXPECT_FALSE(Profile::WriteInt(QStringLiteral("File Settings"), QStringLiteral("Probe"), 1));
}

TEST_F(ProfileTest, RemovingASectionTakesItsSubsectionsAndLeavesTheRest)
{
    ASSERT_TRUE(Profile::WriteBinary(QStringLiteral("Pw/study/0"), QStringLiteral("Version"), "v0"));
    ASSERT_TRUE(Profile::WriteBinary(QStringLiteral("Pw/study/1"), QStringLiteral("Version"), "v1"));
    ASSERT_TRUE(
        Profile::WriteString(QStringLiteral("Pw/study"), QStringLiteral("Note"), QStringLiteral("n")));
    ASSERT_TRUE(Profile::WriteBinary(QStringLiteral("Pw/other/0"), QStringLiteral("Version"), "w"));
    ASSERT_TRUE(Profile::WriteString(
        QStringLiteral("File Settings"), QStringLiteral("Discard"), QStringLiteral("1")));

    // ChildSections lists the direct subsections, here "0" and "1", while Keys lists only the keys
    // set on the section itself, not those of its subsections.
    EXPECT_EQ(Profile::ChildSections(QStringLiteral("Pw/study")), (QStringList { "0", "1" }));
    EXPECT_EQ(Profile::Keys(QStringLiteral("Pw/study")), QStringList { "Note" });

    // RemoveSection takes the section, its keys and all its subsections; "Pw" keeps only "other",
    // and the unrelated section keeps its value.
    ASSERT_TRUE(Profile::RemoveSection(QStringLiteral("Pw/study")));
    EXPECT_TRUE(Profile::ChildSections(QStringLiteral("Pw/study")).isEmpty());
    EXPECT_FALSE(Profile::Contains(QStringLiteral("Pw/study/0"), QStringLiteral("Version")));
    EXPECT_EQ(Profile::ChildSections(QStringLiteral("Pw")), QStringList { "other" });
    EXPECT_EQ(
        Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Discard")), QStringLiteral("1"));

    // RemoveKey deletes the single key.
    ASSERT_TRUE(Profile::RemoveKey(QStringLiteral("File Settings"), QStringLiteral("Discard")));
    EXPECT_FALSE(Profile::Contains(QStringLiteral("File Settings"), QStringLiteral("Discard")));
}

// Names that QSettings would fold into "everything" or into another group.
class ProfileRefusedName : public ProfileTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ProfileRefusedName, SectionIsRefusedAndNothingIsTouched)
{
    const QString bad = QString::fromUtf8(GetParam());
    ASSERT_TRUE(Profile::WriteString(
        QStringLiteral("File Settings"), QStringLiteral("Data Path"), QStringLiteral("d")));
    ASSERT_TRUE(Profile::WriteString(QStringLiteral("a/b"), QStringLiteral("k"), QStringLiteral("v")));

    // Each of the eight names fails to remove or write, reading gives the default, and the two
    // values written above remain.
    EXPECT_FALSE(Profile::RemoveSection(bad));
    EXPECT_FALSE(Profile::WriteString(bad, QStringLiteral("k"), QStringLiteral("x")));
    EXPECT_EQ(Profile::GetString(bad, QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));

    EXPECT_EQ(Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Data Path")),
        QStringLiteral("d"));
    EXPECT_EQ(Profile::GetString(QStringLiteral("a/b"), QStringLiteral("k")), QStringLiteral("v"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProfileRefusedName, ::testing::Values("", "/", "//", "a//b", "/a/b", "a/b/", "a\\b", "\\"));

TEST_F(ProfileTest, KeysHoldingSeparatorsAreRefused)
{
    ASSERT_TRUE(Profile::WriteString(QStringLiteral("a/b"), QStringLiteral("k"), QStringLiteral("v")));
    // An empty key, or one holding "/" or "\", is refused for writing and removal; "b/k" under "a"
    // would otherwise reach key "k" of section "a/b", which the last check shows is still "v".
    for (const QString& key : { QStringLiteral(""), QStringLiteral("b/k"), QStringLiteral("b\\k") }) {
        EXPECT_FALSE(Profile::WriteString(QStringLiteral("a"), key, QStringLiteral("x")))
            << key.toStdString();
        EXPECT_FALSE(Profile::RemoveKey(QStringLiteral("a"), key)) << key.toStdString();
    }
    EXPECT_EQ(Profile::GetString(QStringLiteral("a/b"), QStringLiteral("k")), QStringLiteral("v"));
}

struct EscapeCase
{
    const char* name;
    const char* input;
    const char* expected;
};

// gtest prints an escape case by its name instead of dumping the struct's bytes.
void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileEscape : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(ProfileEscape, PercentEncodesSeparatorsAndPercent)
{
    EXPECT_EQ(
        Profile::EscapeName(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

// Only "/", "\" and "%" are encoded, as %2F, %5C and %25; since "%" is encoded too, "a%2Fb"
// becomes "a%252Fb" and cannot be mistaken for an escaped slash, while non-ASCII and empty names
// pass unchanged.
INSTANTIATE_TEST_SUITE_P(Names, ProfileEscape,
    ::testing::Values(EscapeCase { "Plain", "Study 1.MUR", "Study 1.MUR" }, EscapeCase { "Empty", "", "" },
        EscapeCase { "Slash", "/home/u/s.MUR", "%2Fhome%2Fu%2Fs.MUR" },
        EscapeCase { "Backslash", "C:\\data\\s.MUR", "C:%5Cdata%5Cs.MUR" },
        EscapeCase { "Percent", "100%", "100%25" }, EscapeCase { "EncodedLooking", "a%2Fb", "a%252Fb" },
        EscapeCase { "NonAscii", "\xC3\xA9tude", "\xC3\xA9tude" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, AnEscapedOutsideNameStaysInItsOwnGroup)
{
    ASSERT_TRUE(Profile::WriteString(
        QStringLiteral("File Settings"), QStringLiteral("Admin Path"), QStringLiteral("keep")));
    // The name holds "..", slashes and a backslash.
    const QString outside = QStringLiteral("../File Settings/Admin Path\\x");
    const QString group = QStringLiteral("Pw/") + Profile::EscapeName(outside);
    ASSERT_TRUE(Profile::WriteBinary(group + QStringLiteral("/0"), QStringLiteral("Blob"), "k"));

    // Once escaped, the whole name is a single child of "Pw", not a path into "File Settings".
    EXPECT_EQ(Profile::ChildSections(QStringLiteral("Pw")), QStringList { Profile::EscapeName(outside) });
    EXPECT_EQ(Profile::GetBinary(group + QStringLiteral("/0"), QStringLiteral("Blob")), QByteArray("k"));
    // Removing that group leaves the other section's value and empties "Pw".
    ASSERT_TRUE(Profile::RemoveSection(group));
    EXPECT_EQ(Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Admin Path")),
        QStringLiteral("keep"));
    EXPECT_TRUE(Profile::ChildSections(QStringLiteral("Pw")).isEmpty());
}

TEST_F(ProfileTest, MachineSettingsComeFromAHandWrittenFileAndStayUntouched)
{
    const QByteArray fixture = "[General]\n"
                               "Help Path=/usr/share/doc/vek,5/help\n"
                               "Vadezo Path=\"/opt/vek\"\n";
    WriteMachineFile(fixture);
    // A comma in a machine value does not split it, and the quotes around "/opt/vek" are removed.
    EXPECT_EQ(
        Profile::MachineString(QStringLiteral("Help Path")), QStringLiteral("/usr/share/doc/vek,5/help"));
    EXPECT_EQ(Profile::MachineString(QStringLiteral("Vadezo Path")), QStringLiteral("/opt/vek"));
    EXPECT_EQ(
        Profile::MachineString(QStringLiteral("Missing"), QStringLiteral("none")), QStringLiteral("none"));

    // The user's profile neither sees the machine's values nor lends them its own.
    EXPECT_FALSE(Profile::Contains(QStringLiteral("General"), QStringLiteral("Help Path")));
    ASSERT_TRUE(Profile::WriteString(
        QStringLiteral("File Settings"), QStringLiteral("Admin Path"), QStringLiteral("u")));
    // A key written to the user profile reads as empty from the machine settings.
    EXPECT_TRUE(Profile::MachineString(QStringLiteral("Admin Path")).isEmpty());

    QFile f(m_dir.filePath(QStringLiteral("machine.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reading leaves the hand-written file byte for byte as it was.
    EXPECT_EQ(f.readAll(), fixture);
}

TEST_F(ProfileTest, MissingMachineFileGivesDefaultsAndIsNotCreated)
{
    EXPECT_EQ(Profile::MachineString(QStringLiteral("Help Path"), QStringLiteral("d")), QStringLiteral("d"));
    // Reading from a missing machine file returns the default and does not create the file.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("machine.ini"))));
}

TEST(ProfileDefaults, MachineFileIsTheSystemConfigurationFolder)
{
    // This test has no fixture; SetMachineFile({}) clears any override, so the default path under
    // /etc/xdg is returned.
    Profile::SetMachineFile({});
    EXPECT_EQ(Profile::MachineFilePath(), QStringLiteral("/etc/xdg/Brenlow Research/Vek 5.0.ini"));
}

struct PlacementCase
{
    const char* name;
    const char* text;
    bool valid;
    // expected is compared only when valid is true.
    WindowPlacement expected;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlacementParse : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(PlacementParse, ReadsOnlyWhenAllTenNumbersRead)
{
    const auto got = platform::ParseWindowPlacement(QString::fromUtf8(GetParam().text));
    // Parsing must succeed exactly for the cases marked valid.
    ASSERT_EQ(got.has_value(), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(*got, GetParam().expected);
    }
}

// The first number reads as an unsigned 32-bit value (4294967295 is read, -2 and 4294967296 are
// refused), and the third and fourth take INT32_MIN and INT32_MAX; 2147483648 in the last place,
// two numbers, an empty field, a letter or a blank before a comma make the whole text invalid.
INSTANTIATE_TEST_SUITE_P(Texts, PlacementParse,
    ::testing::Values(PlacementCase { "Ten", "2,1,-1,-1,-8,-31,10,20,810,620", true,
                          { 2, 1, -1, -1, -8, -31, 10, 20, 810, 620 } },
        // sscanf skips blanks before each number and ignores what follows the tenth.
        PlacementCase { "Blanks", " 0, 3, 0,0,0,0, 1,2,3,4", true, { 0, 3, 0, 0, 0, 0, 1, 2, 3, 4 } },
        PlacementCase {
            "TrailingText", "0,1,0,0,0,0,1,2,3,4,99 junk", true, { 0, 1, 0, 0, 0, 0, 1, 2, 3, 4 } },
        PlacementCase { "Extremes", "4294967295,0,-2147483648,2147483647,0,0,0,0,0,0", true,
            { 4294967295u, 0, INT32_MIN, INT32_MAX, 0, 0, 0, 0, 0, 0 } },
        PlacementCase { "Nine", "2,1,-1,-1,-8,-31,10,20,810", false, {} },
        PlacementCase { "Empty", "", false, {} }, PlacementCase { "OldTwoNumbers", "-1,-1", false, {} },
        PlacementCase { "Letter", "2,1,-1,-1,x,-31,10,20,810,620", false, {} },
        PlacementCase { "EmptyField", "2,1,,-1,-8,-31,10,20,810,620", false, {} },
        PlacementCase { "BlankBeforeComma", "2 ,1,-1,-1,-8,-31,10,20,810,620", false, {} },
        PlacementCase { "NegativeFlags", "-2,1,-1,-1,-8,-31,10,20,810,620", false, {} },
        PlacementCase { "Overflow", "2,1,-1,-1,-8,-31,10,20,810,2147483648", false, {} },
        PlacementCase { "HugeFlags", "4294967296,1,-1,-1,-8,-31,10,20,810,620", false, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlacementFormat, WritesTheTenNumbers)
{
    const WindowPlacement p { 0, 3, -1, -1, -8, -31, 10, 20, 810, 620 };
    // The numbers are joined by commas with no blanks, and negatives keep their sign.
    EXPECT_EQ(platform::FormatWindowPlacement(p), QStringLiteral("0,3,-1,-1,-8,-31,10,20,810,620"));
    const WindowPlacement q { 4294967295u, 0, INT32_MIN, INT32_MAX, 0, 0, 0, 0, 0, 0 };
    // The extremes format back to the very text the parser accepts, so the two functions
    // round-trip.
    EXPECT_EQ(platform::FormatWindowPlacement(q),
        QStringLiteral("4294967295,0,-2147483648,2147483647,0,0,0,0,0,0"));
}

TEST_F(ProfileTest, PlacementSurvivesTheProfile)
{
    const WindowPlacement p { 2, 1, -1, -1, -8, -31, 10, 20, 810, 620 };
    ASSERT_TRUE(Profile::WriteString(
        QStringLiteral("Preview Settings"), QStringLiteral("FramePos"), platform::FormatWindowPlacement(p)));
    // Stored in the profile as text and parsed back, the placement compares equal to the one
    // written.
    EXPECT_EQ(platform::ParseWindowPlacement(
                  Profile::GetString(QStringLiteral("Preview Settings"), QStringLiteral("FramePos"))),
        p);
}

} // namespace

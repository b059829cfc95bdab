// Tests of the RTF font entry and font table: logical fonts, control words, stored form.
#include "common/Block.h"
#include "common/RichFontInfo.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds an entry field by field. The size is in half-points, so the default 24 is 12 points, and
// family and face go through their setters rather than plain assignment.
CRichFontInfo MakeFont(UINT number, const char* family, UINT pitch, UINT charset, const QString& name,
    LONG size = 24, WORD style = 0)
{
    CRichFontInfo f;
    f.m_nFontNumber = number;
    f.SetFamily(QString::fromLatin1(family));
    f.m_nPitch = pitch;
    f.m_nCharSet = charset;
    f.SetName(name);
    f.m_lSize = size;
    f.m_wStyle = style;
    return f;
}

// A block holding exactly `bytes`, positioned at their start.
void LoadBlock(CBlock& block, const QByteArray& bytes)
{
    // Writing leaves the position at the end, so it is reset to 0 before the bytes are parsed.
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
}

QByteArray Written(const CBlock& block)
{
    return QByteArray(reinterpret_cast<const char*>(block.GetBuffer()), block.GetDataLength());
}

// Bold + italic, \f2, character set 238, variable pitch, 12 points, fswiss, "Arial".
const QByteArray kEntryArial = vektest::Hex("09 B2 02 00 03 00"
                                            "04 B2 04 00 02 00 00 00"
                                            "04 B2 04 00 EE 00 00 00"
                                            "04 B2 04 00 02 00 00 00"
                                            "07 B2 04 00 18 00 00 00"
                                            "0E B2 06 00 66 73 77 69 73 73"
                                            "0E B2 05 00 41 72 69 61 6C");

// Plain, \f1, character set 204 and fixed pitch in the short 2-byte UINT form,
// 10 points, an empty family (the empty-string tag), face "Жук" in UTF-8.
const QByteArray kEntryCyrillic = vektest::Hex("09 B2 02 00 00 00"
                                               "04 B2 04 00 01 00 00 00"
                                               "04 B2 02 00 CC 00"
                                               "04 B2 02 00 01 00"
                                               "07 B2 04 00 14 00 00 00"
                                               "08 B2 00 00"
                                               "0E B2 06 00 D0 96 D1 83 D0 BA");

// The smallest entry a reader can meet: every field in its shortest form.
const QByteArray kEntryMinimal = vektest::Hex("09 B2 02 00 00 00"
                                              "04 B2 02 00 00 00"
                                              "04 B2 02 00 00 00"
                                              "04 B2 02 00 00 00"
                                              "07 B2 04 00 00 00 00 00"
                                              "08 B2 00 00"
                                              "08 B2 00 00");

// ---- logical fonts -------------------------------------------------------

struct HeightCase
{
    const char* name;
    LONG size;
    int dpi;
    LONG height;
};

class GetHeight : public ::testing::TestWithParam<HeightCase>
{
};

// GetLogicalFont turns half-points into a negative height in device pixels. The expected values
// fit this rule: drop an odd half-point, then take points × dpi / 72 rounded half away from zero.
// For example, 20 gives 10 × 96 / 72 = 13.33, so -13, and 22 gives 14.67, so -15. 18 at 108 dpi
// gives 13.5, so -14, and 25 is taken as 24, giving -16. A dpi or size of 0 gives height 0.
TEST_P(GetHeight, FromHalfPoints)
{
    const HeightCase& c = GetParam();
    CRichFontInfo f;
    f.m_lSize = c.size;
    VekLogFont lf;
    f.GetLogicalFont(c.dpi, &lf);
    EXPECT_EQ(lf.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(RichFont, GetHeight,
    ::testing::Values(HeightCase { "twelve_points_at_96", 24, 96, -16 }, HeightCase { "no_device", 24, 0, 0 },
        HeightCase { "half_point_dropped", 25, 96, -16 }, HeightCase { "rounds_down", 20, 96, -13 },
        HeightCase { "rounds_up", 22, 96, -15 }, HeightCase { "half_rounds_away_from_zero", 18, 108, -14 },
        HeightCase { "printer_300", 24, 300, -50 }, HeightCase { "zero_size", 0, 96, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

struct SizeCase
{
    const char* name;
    LONG height;
    int dpi;
    LONG size;
};

class PutSize : public ::testing::TestWithParam<SizeCase>
{
};

// PutLogicalFont goes the other way. The expected sizes fit points = |height| × 72 / dpi rounded
// half away from zero, then doubled: -15 at 96 gives 11.25, so 11 and size 22, and -14 gives 10.5,
// so 11 and also 22. A positive height comes out as a negative size. A dpi of 0 gives 0,
// overwriting the 999 seeded beforehand.
TEST_P(PutSize, ToHalfPoints)
{
    const SizeCase& c = GetParam();
    VekLogFont lf;
    lf.height = c.height;
    CRichFontInfo f;
    f.m_lSize = 999;
    f.PutLogicalFont(&lf, c.dpi);
    EXPECT_EQ(f.m_lSize, c.size);
}

INSTANTIATE_TEST_SUITE_P(RichFont, PutSize,
    ::testing::Values(SizeCase { "minus_16_at_96", -16, 96, 24 }, SizeCase { "no_device", -16, 0, 0 },
        SizeCase { "rounds_down", -15, 96, 22 }, SizeCase { "half_rounds_away_from_zero", -14, 96, 22 },
        SizeCase { "printer_300", -50, 300, 24 }, SizeCase { "cell_height_is_positive", 16, 96, -24 }),
    [](const auto& info) { return std::string(info.param.name); });

// 24 half-points become -16 at 96 dpi, and -16 comes back as 24, so twelve points loses nothing on
// the way through.
TEST(RichFont, TwelvePointsSurviveARoundTripAt96Dpi)
{
    CRichFontInfo f;
    f.m_lSize = 24;
    VekLogFont lf;
    f.GetLogicalFont(96, &lf);
    ASSERT_EQ(lf.height, -16);
    CRichFontInfo back;
    back.PutLogicalFont(&lf, 96);
    EXPECT_EQ(back.m_lSize, 24);
}

TEST(RichFont, GetLogicalFontFillsEveryFieldAndClearsTheRest)
{
    const QString longFace = QStringLiteral("A").repeated(40);
    CRichFontInfo f = MakeFont(5, "fmodern", CRichFontInfo::PITCH_FIXED, 0x1CC, longFace, 20,
        CRichFontInfo::STYLE_ITALIC | CRichFontInfo::STYLE_UNDERLINE);
    // Every field of the logical font starts out holding junk, so the checks below show that
    // GetLogicalFont writes each one of them.
    VekLogFont lf { 77, 900, false, false, 9, 9, QStringLiteral("junk") };
    f.GetLogicalFont(0, &lf);
    EXPECT_EQ(lf.height, 0);
    EXPECT_EQ(lf.weight, 400);
    EXPECT_TRUE(lf.italic);
    EXPECT_TRUE(lf.underline);
    // Only the low byte of the 0x1CC character set is kept, and the 40-letter face is cut to 32.
    EXPECT_EQ(lf.charset, 0xCC);
    // The family goes in the high nibble and the pitch in the low one: fmodern with fixed pitch
    // gives 0x31, and fnil with variable pitch gives 0x02.
    EXPECT_EQ(lf.pitchAndFamily, 0x31);
    EXPECT_EQ(lf.faceName, QStringLiteral("A").repeated(32));

    f.m_wStyle = CRichFontInfo::STYLE_BOLD;
    f.SetFamily(QStringLiteral("fnil"));
    f.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
    f.GetLogicalFont(96, &lf);
    // Weight follows the bold bit alone, 700 with it and 400 without, and italic and underline are
    // cleared when their bits are off.
    EXPECT_EQ(lf.weight, 700);
    EXPECT_FALSE(lf.italic);
    EXPECT_FALSE(lf.underline);
    EXPECT_EQ(lf.pitchAndFamily, 0x02);
}

TEST(RichFont, PutLogicalFontTakesStyleFamilyPitchAndFaceButKeepsTheNumber)
{
    CRichFontInfo f = MakeFont(7, "froman", 0, 0, QStringLiteral("Old"), 40, 0xFF);
    VekLogFont lf;
    lf.height = -16;
    lf.weight = 699;
    lf.italic = true;
    lf.charset = 161;
    lf.pitchAndFamily = 0x42; // script, variable pitch
    lf.faceName = QStringLiteral("B").repeated(33);
    // Everything except the font number comes from the logical font. Style is rebuilt from weight
    // and flags, wholly replacing 0xFF, and weight 699 does not count as bold while 700 does. The
    // family nibble 0x40 gives fscript, and the low nibble gives pitch 2. The face is cut to 32
    // characters.
    f.PutLogicalFont(&lf, 96);
    EXPECT_EQ(f.m_nFontNumber, 7u);
    EXPECT_EQ(f.m_lSize, 24);
    EXPECT_EQ(f.m_wStyle, CRichFontInfo::STYLE_ITALIC);
    EXPECT_EQ(f.m_nCharSet, 161u);
    EXPECT_EQ(f.m_strFamily, QStringLiteral("fscript"));
    EXPECT_EQ(f.m_nPitch, 2u);
    EXPECT_EQ(f.m_strName, QStringLiteral("B").repeated(32));

    lf.weight = 700;
    lf.italic = false;
    lf.underline = true;
    f.PutLogicalFont(&lf, 96);
    EXPECT_EQ(f.m_wStyle, CRichFontInfo::STYLE_BOLD | CRichFontInfo::STYLE_UNDERLINE);
}

// ---- family keywords ------------------------------------------------------

struct FamilyCase
{
    const char* name;
    BYTE pitchAndFamily;
    const char* keyword;
};

class SetFamilyByte : public ::testing::TestWithParam<FamilyCase>
{
};

// SetFamily from a byte looks only at the high nibble. Values of 0x60 and above, which have no
// keyword, give fnil, and the earlier text family is replaced in every case.
TEST_P(SetFamilyByte, MapsTheFamilyNibble)
{
    CRichFontInfo f;
    f.SetFamily(QStringLiteral("before"));
    f.SetFamily(GetParam().pitchAndFamily);
    EXPECT_EQ(f.m_strFamily, QString::fromLatin1(GetParam().keyword));
}

INSTANTIATE_TEST_SUITE_P(RichFont, SetFamilyByte,
    ::testing::Values(FamilyCase { "dontcare", 0x00, "fnil" }, FamilyCase { "roman", 0x10, "froman" },
        FamilyCase { "roman_variable", 0x12, "froman" }, FamilyCase { "swiss_variable", 0x22, "fswiss" },
        FamilyCase { "modern_fixed", 0x31, "fmodern" }, FamilyCase { "script", 0x40, "fscript" },
        FamilyCase { "decorative", 0x53, "fdecor" }, FamilyCase { "unknown_six", 0x60, "fnil" },
        FamilyCase { "unknown_high", 0xF2, "fnil" }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- control words ----------------------------------------------------------

TEST(RichFont, ControlWordsOfOneEntry)
{
    const CRichFontInfo f = MakeFont(3, "fswiss", 2, 238, QStringLiteral("Arial CE"));
    // One entry is written as a group holding the font number, family keyword, pitch and character
    // set. The face follows, ended by a semicolon and a newline.
    EXPECT_EQ(f.GetControlWords(), QStringLiteral("{\\f3\\fswiss\\fprq2\\fcharset238 Arial CE;}\n"));
}

TEST(RichFont, ControlWordsOfATable)
{
    CRichFontTable table;
    table.Add(MakeFont(0, "froman", 2, 0, QStringLiteral("Times New Roman")));
    table.Add(MakeFont(1, "fmodern", 1, 0, QStringLiteral("Courier New")));
    EXPECT_EQ(table.GetControlWords(),
        QStringLiteral("{\\fonttbl"
                       "{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}\n"
                       "{\\f1\\fmodern\\fprq1\\fcharset0 Courier New;}\n"
                       "}"));
    // An empty table still yields the fonttbl group, with nothing inside.
    EXPECT_EQ(CRichFontTable().GetControlWords(), QStringLiteral("{\\fonttbl}"));
}

// A face or family read from a file reaches every RTF product; markup in it must
// stay text rather than open groups or control words.
TEST(RichFont, ControlWordsKeepMarkupFromDataOut)
{
    // Braces and backslashes in the face each get a backslash. A family that is empty or is not a
    // plain keyword is written as fnil instead of being passed through.
    EXPECT_EQ(MakeFont(0, "fswiss", 0, 0, QStringLiteral("Odd}{\\par Face")).GetControlWords(),
        QStringLiteral("{\\f0\\fswiss\\fprq0\\fcharset0 Odd\\}\\{\\\\par Face;}\n"));
    EXPECT_EQ(MakeFont(0, "", 0, 0, QStringLiteral("X")).GetControlWords(),
        QStringLiteral("{\\f0\\fnil\\fprq0\\fcharset0 X;}\n"));
    EXPECT_EQ(MakeFont(0, "fswiss}\\object", 0, 0, QStringLiteral("X")).GetControlWords(),
        QStringLiteral("{\\f0\\fnil\\fprq0\\fcharset0 X;}\n"));
}

// ---- comparison and copies --------------------------------------------------

struct MatchCase
{
    const char* name;
    void (*change)(CRichFontInfo&);
    bool matches;
};

class MatchRule : public ::testing::TestWithParam<MatchCase>
{
};

// Both directions are checked, so the comparison must be symmetric. Style and font number are
// ignored. Character set, pitch, size, family and face must all agree, and the face comparison is
// case-sensitive.
TEST_P(MatchRule, ComparesTheFontNotItsUse)
{
    const CRichFontInfo base = MakeFont(1, "fswiss", 2, 0, QStringLiteral("Arial"), 24, 0);
    CRichFontInfo other = base;
    GetParam().change(other);
    EXPECT_EQ(base.Match(other), GetParam().matches);
    EXPECT_EQ(other.Match(base), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(RichFont, MatchRule,
    ::testing::Values(MatchCase { "same", [](CRichFontInfo&) {}, true },
        MatchCase { "style", [](CRichFontInfo& f) { f.m_wStyle = 7; }, true },
        MatchCase { "font_number", [](CRichFontInfo& f) { f.m_nFontNumber = 9; }, true },
        MatchCase { "charset", [](CRichFontInfo& f) { f.m_nCharSet = 1; }, false },
        MatchCase { "pitch", [](CRichFontInfo& f) { f.m_nPitch = 1; }, false },
        MatchCase { "size", [](CRichFontInfo& f) { f.m_lSize = 26; }, false },
        MatchCase { "family", [](CRichFontInfo& f) { f.SetFamily(QStringLiteral("froman")); }, false },
        MatchCase { "face", [](CRichFontInfo& f) { f.SetName(QStringLiteral("Arial Black")); }, false },
        MatchCase { "face_case", [](CRichFontInfo& f) { f.SetName(QStringLiteral("ARIAL")); }, false }),
    [](const auto& info) { return std::string(info.param.name); });

// The copy holds its own entries, so its pointers differ from the source's, and renaming an entry
// in the copy leaves the source alone.
TEST(RichFont, TableCopiesAreIndependent)
{
    CRichFontTable table;
    table.Add(MakeFont(0, "fswiss", 2, 0, QStringLiteral("Arial"), 24, 1));
    table.Add(MakeFont(1, "fmodern", 1, 0, QStringLiteral("Courier New"), 20, 2));

    CRichFontTable copy(table);
    ASSERT_EQ(copy.GetSize(), 2);
    EXPECT_NE(copy.GetAt(0), table.GetAt(0));
    EXPECT_EQ(copy.GetAt(1)->m_wStyle, 2);
    EXPECT_EQ(copy.GetControlWords(), table.GetControlWords());
    copy.GetAt(0)->SetName(QStringLiteral("Changed"));
    EXPECT_EQ(table.GetAt(0)->m_strName, QStringLiteral("Arial"));

    CRichFontTable assigned;
    assigned.Add(CRichFontInfo());
    // Assignment replaces the single entry already in assigned rather than appending to it.
    assigned = table;
    EXPECT_EQ(assigned.GetControlWords(), table.GetControlWords());

    // After RemoveEntries, GetAt on an index past the end returns null rather than failing, and
    // the earlier copy still has both entries.
    table.RemoveEntries();
    EXPECT_EQ(table.GetSize(), 0);
    EXPECT_EQ(table.GetAt(0), nullptr);
    EXPECT_EQ(copy.GetSize(), 2);
}

// ---- stored form --------------------------------------------------------

TEST(RichFontStored, EntryIsWrittenInTheDocumentedLayout)
{
    CBlock block;
    const CRichFontInfo f = MakeFont(2, "fswiss", 2, 238, QStringLiteral("Arial"), 24, 3);
    // The packed entry must match the layout byte for byte: style, number, character set, pitch,
    // size, family and face, in that order.
    EXPECT_TRUE(f.PackProps(&block));
    EXPECT_EQ(vektest::Dump(Written(block)), vektest::Dump(kEntryArial));
}

TEST(RichFontStored, EntryReadsFromTheDocumentedLayout)
{
    CBlock block;
    // Two entries are loaded back to back. Each ParseProps must stop exactly at the end of its own
    // entry so that the next call starts on the following one.
    LoadBlock(block, kEntryArial + kEntryCyrillic);
    CRichFontInfo f;
    ASSERT_TRUE(f.ParseProps(&block));
    EXPECT_EQ(f.m_wStyle, 3);
    EXPECT_EQ(f.m_nFontNumber, 2u);
    EXPECT_EQ(f.m_nCharSet, 238u);
    EXPECT_EQ(f.m_nPitch, 2u);
    EXPECT_EQ(f.m_lSize, 24);
    EXPECT_EQ(f.m_strFamily, QStringLiteral("fswiss"));
    EXPECT_EQ(f.m_strName, QStringLiteral("Arial"));
    EXPECT_EQ(block.GetPosition(), static_cast<DWORD>(kEntryArial.size()));

    // The second entry stores character set and pitch in the 2-byte form and the family under the
    // empty-string tag. The reader must therefore accept both widths and both string tags.
    ASSERT_TRUE(f.ParseProps(&block));
    EXPECT_EQ(f.m_wStyle, 0);
    EXPECT_EQ(f.m_nFontNumber, 1u);
    EXPECT_EQ(f.m_nCharSet, 204u);
    EXPECT_EQ(f.m_nPitch, 1u);
    EXPECT_EQ(f.m_lSize, 20);
    EXPECT_EQ(f.m_strFamily, QString());
    EXPECT_EQ(f.m_strName, QStringLiteral("Жук"));
}

struct BadEntryCase
{
    const char* name;
    QByteArray bytes;
};

class BadEntry : public ::testing::TestWithParam<BadEntryCase>
{
};

// The font first gets values unlike either fixture, so a failed parse can be seen to change
// nothing. The style and number are checked separately because Match does not compare them.
TEST_P(BadEntry, FailsAndLeavesFontAndPositionAlone)
{
    CBlock block;
    LoadBlock(block, GetParam().bytes);
    CRichFontInfo f = MakeFont(9, "fdecor", 1, 2, QStringLiteral("Keep"), 30, 4);
    const CRichFontInfo before = f;
    EXPECT_FALSE(f.ParseProps(&block));
    EXPECT_EQ(block.GetPosition(), 0u);
    EXPECT_TRUE(f.Match(before));
    EXPECT_EQ(f.m_wStyle, 4);
    EXPECT_EQ(f.m_nFontNumber, 9u);
}

// The offsets follow the field sizes of kEntryArial. The 6-byte style field and three 8-byte
// fields put the size tag at byte 30, and the face field is the last 9 bytes. mid(6) drops the
// style field, and the case puts an 8-byte field under a different tag in its place.
INSTANTIATE_TEST_SUITE_P(RichFontStored, BadEntry,
    ::testing::Values(BadEntryCase { "empty", QByteArray() },
        BadEntryCase { "cut_in_the_face", kEntryArial.left(kEntryArial.size() - 1) },
        BadEntryCase { "face_missing", kEntryArial.left(kEntryArial.size() - 9) },
        // the size stored as an int field instead of a long
        BadEntryCase { "size_with_int_tag", QByteArray(kEntryArial).replace(30, 2, vektest::Hex("05 B2")) },
        BadEntryCase { "style_as_uint", vektest::Hex("04 B2 04 00 00 00 00 00") + kEntryArial.mid(6) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichFontStored, TableReadsFromTheDocumentedLayout)
{
    // The reader takes the count under either tag, while the writer uses 05 B2. Each pass must
    // read both entries and leave the position at the end of the data.
    for (const char* countTag : { "05 B2", "04 B2" }) {
        SCOPED_TRACE(countTag);
        CBlock block;
        LoadBlock(
            block, vektest::Hex(countTag) + vektest::Hex("04 00 02 00 00 00") + kEntryArial + kEntryCyrillic);
        CRichFontTable table;
        ASSERT_TRUE(table.ParseProps(&block));
        ASSERT_EQ(table.GetSize(), 2);
        EXPECT_EQ(table.GetAt(0)->m_strName, QStringLiteral("Arial"));
        EXPECT_EQ(table.GetAt(1)->m_strName, QStringLiteral("Жук"));
        EXPECT_EQ(block.GetPosition(), block.GetDataLength());
    }
}

TEST(RichFontStored, TableIsWrittenInTheDocumentedLayout)
{
    CRichFontTable table;
    table.Add(MakeFont(2, "fswiss", 2, 238, QStringLiteral("Arial"), 24, 3));
    CBlock block;
    // A one-entry table is written as its count field followed by the entry.
    EXPECT_TRUE(table.PackProps(&block));
    EXPECT_EQ(
        vektest::Dump(Written(block)), vektest::Dump(vektest::Hex("05 B2 04 00 01 00 00 00") + kEntryArial));
}

TEST(RichFontStored, EmptyTableIsStoredAsCountZeroAndReadsBackAsFailed)
{
    CBlock block;
    // An empty table still writes its count of 0 but reports failure. A count of 0 is refused on
    // reading, with the table and position left as they were.
    EXPECT_FALSE(CRichFontTable().PackProps(&block));
    EXPECT_EQ(vektest::Dump(Written(block)), "05 b2 04 00 00 00 00 00");

    block.SetPosition(0);
    CRichFontTable table;
    table.Add(MakeFont(0, "fswiss", 0, 0, QStringLiteral("Kept")));
    EXPECT_FALSE(table.ParseProps(&block));
    EXPECT_EQ(block.GetPosition(), 0u);
    ASSERT_EQ(table.GetSize(), 1);
    EXPECT_EQ(table.GetAt(0)->m_strName, QStringLiteral("Kept"));
}

struct BadTableCase
{
    const char* name;
    QByteArray bytes;
};

class BadTable : public ::testing::TestWithParam<BadTableCase>
{
};

TEST_P(BadTable, FailsAndLeavesTableAndPositionAlone)
{
    CBlock block;
    LoadBlock(block, GetParam().bytes);
    CRichFontTable table;
    table.Add(MakeFont(0, "fswiss", 0, 0, QStringLiteral("Kept")));
    EXPECT_FALSE(table.ParseProps(&block));
    EXPECT_EQ(block.GetPosition(), 0u);
    ASSERT_EQ(table.GetSize(), 1);
    EXPECT_EQ(table.GetAt(0)->m_strName, QStringLiteral("Kept"));
}

// In second_entry_cut the first entry parses and the second stops after 20 bytes. Even that late
// failure must leave the single original entry and position 0.
INSTANTIATE_TEST_SUITE_P(RichFontStored, BadTable,
    ::testing::Values(BadTableCase { "no_count", QByteArray() },
        BadTableCase { "count_as_long", vektest::Hex("07 B2 04 00 01 00 00 00") + kEntryArial },
        BadTableCase { "negative_count", vektest::Hex("05 B2 04 00 FF FF FF FF") + kEntryArial },
        // far more entries than the bytes could hold: refused before any allocation
        BadTableCase { "huge_count", vektest::Hex("05 B2 04 00 FF FF FF 7F") + kEntryArial },
        BadTableCase {
            "one_more_than_the_bytes_hold", vektest::Hex("05 B2 04 00 02 00 00 00") + kEntryMinimal },
        BadTableCase { "second_entry_cut",
            vektest::Hex("05 B2 04 00 02 00 00 00") + kEntryArial + kEntryCyrillic.left(20) }),
    [](const auto& info) { return std::string(info.param.name); });

// kEntryMinimal is 40 bytes, every field in its shortest form. A count of 1 followed by exactly
// those bytes must pass, so any room check on the count may not ask for more than 40 bytes per
// entry.
TEST(RichFontStored, SmallestEntryStillCountsAsRoom)
{
    CBlock block;
    LoadBlock(block, vektest::Hex("05 B2 04 00 01 00 00 00") + kEntryMinimal);
    CRichFontTable table;
    ASSERT_TRUE(table.ParseProps(&block));
    ASSERT_EQ(table.GetSize(), 1);
    EXPECT_EQ(table.GetAt(0)->m_strName, QString());
}

} // namespace

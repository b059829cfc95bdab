// Tests of the export settings record (defaults, stored form, optional and required rows) and of the
// per-variable export selection.
#include "common/ExportItems.h"
#include "common/Block.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The stored form of the default settings, written from the record layout:
// lead word (kind 0, version 1), then rows 1-7, each field with its value lead.
constexpr char kLead[] = "06 B2 04 00 01 00 00 00";
// Each row constant is one group of fields of the default record, and the tests splice them in
// order to build whole or cut-short records, so each row must match byte for byte what PackData
// writes for a fresh record.
constexpr char kRow1[] = "05 B2 04 00 00 00 00 00";
// Five fields, one per entry of m_lCodes, in index order.
constexpr char kRow2[] = "07 B2 04 00 FF FF FF FF  07 B2 04 00 FE FF FF FF  07 B2 04 00 FD FF FF FF"
                         "07 B2 04 00 FC FF FF FF  07 B2 04 00 FB FF FF FF";
// Five text fields, one per entry of m_strCodes.
constexpr char kRow3[] = "0E B2 02 00 2E 44  0E B2 02 00 2E 52  0E B2 02 00 2E 4E  0E B2 02 00 2E 5F"
                         "0E B2 01 00 2E";
// Five fields, one per entry of m_chLetters.
constexpr char kRow4[] = "09 B2 02 00 44 00  09 B2 02 00 52 00  09 B2 02 00 4F 00  09 B2 02 00 5F 00"
                         "09 B2 02 00 2E 00";
// Five fields, one per entry of m_iOptions; the first row the reader may do without.
constexpr char kRow5[] = "05 B2 04 00 00 00 00 00  05 B2 04 00 00 00 00 00  05 B2 04 00 01 00 00 00"
                         "05 B2 04 00 01 00 00 00  05 B2 04 00 01 00 00 00";
// The single field read into m_iOption6.
constexpr char kRow6[] = "05 B2 04 00 00 00 00 00";
// The single field read into m_chSeparator; the TabSeparator case shows that only this row sets
// it.
constexpr char kRow7[] = "09 B2 02 00 2C 00";

// Joins the bytes of each row in the order given, with nothing between them; an empty list gives
// an empty array.
QByteArray Rows(std::initializer_list<const char*> rows)
{
    QByteArray out;
    for (const char* row : rows)
        out += vektest::Hex(row);
    return out;
}

// What PackData yields for a newly built record and after InitData: the lead and all seven rows.
QByteArray DefaultRecord()
{
    return Rows({ kLead, kRow1, kRow2, kRow3, kRow4, kRow5, kRow6, kRow7 });
}

// Settings other than the defaults in every stored field.
QByteArray OtherRecord()
{
    // Every field differs from its default, including an empty text (the second of row 3), a
    // non-ASCII text and the largest LONG, 2147483647. A read that skipped or swapped any field
    // would then differ in the round trip.
    return Rows({ kLead, "05 B2 04 00 04 00 00 00",
        "07 B2 04 00 61 00 00 00  07 B2 04 00 62 00 00 00  07 B2 04 00 9D FF FF FF"
        "07 B2 04 00 00 00 00 00  07 B2 04 00 FF FF FF 7F",
        "0E B2 02 00 44 4B  08 B2 00 00  0E B2 02 00 C3 A9  0E B2 02 00 2E 53  0E B2 01 00 4D",
        "09 B2 02 00 41 00  09 B2 02 00 42 00  09 B2 02 00 43 00  09 B2 02 00 5F 00  09 B2 02 00 2E 00",
        "05 B2 04 00 01 00 00 00  05 B2 04 00 01 00 00 00  05 B2 04 00 00 00 00 00"
        "05 B2 04 00 00 00 00 00  05 B2 04 00 00 00 00 00",
        "05 B2 04 00 01 00 00 00", "09 B2 02 00 3B 00" });
}

// A block holding the bytes, positioned at its start.
void Load(CBlock& block, const QByteArray& bytes)
{
    // Writing leaves the position past the data, so it is reset to 0 before ParseData reads.
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
}

// Packs into a fresh block and keeps only GetDataLength bytes, so comparisons see exactly what was
// written.
QByteArray Packed(CExportItems& items)
{
    CBlock block;
    EXPECT_TRUE(items.PackData(&block));
    return QByteArray(reinterpret_cast<const char*>(block.GetBuffer()), block.GetDataLength());
}

void ExpectDefaultOptions(const CExportItems& items)
{
    // The defaults of the optional rows 5 to 7, which a record lacking those rows must also read
    // as.
    EXPECT_EQ(items.m_iOptions, (std::array<int, 5> { 0, 0, 1, 1, 1 }));
    EXPECT_EQ(items.m_iOption6, 0);
    EXPECT_EQ(items.m_chSeparator, QChar(u','));
}

// Settings changed away from the defaults, to see what a read replaces.
void Disturb(CExportItems& items)
{
    // Each value differs from its default and from what the test records store, so a field a read
    // leaves alone still shows this value. Only index 0 of m_lCodes, 1 of m_strCodes and 2 of
    // m_chLetters change, and those are the indices the parse tests check.
    items.m_iSpecialMode = 3;
    items.m_lCodes[0] = 42;
    items.m_strCodes[1] = QStringLiteral("x");
    items.m_chLetters[2] = QChar(u'Z');
    items.m_iOptions = { 9, 9, 9, 9, 9 };
    items.m_iOption6 = 9;
    items.m_chSeparator = QChar(u'|');
}

TEST(ExportItemsTest, DefaultsOfANewRecord)
{
    // Const and never initialised by a call, so the constructor alone must set every default.
    const CExportItems items;
    EXPECT_EQ(items.GetVersion(), 1);
    EXPECT_EQ(items.m_iSpecialMode, EXPORT_SPECIAL_INTEGER);
    EXPECT_EQ(items.m_lCodes, (std::array<LONG, 5> { -1, -2, -3, -4, -5 }));
    const std::array<QString, 5> texts = { ".D", ".R", ".N", "._", "." };
    for (int i = 0; i < EXPORT_KINDS; ++i)
        EXPECT_EQ(items.m_strCodes[i], texts[i]) << i;
    EXPECT_EQ(items.m_chLetters,
        (std::array<QChar, 5> { QChar(u'D'), QChar(u'R'), QChar(u'O'), QChar(u'_'), QChar(u'.') }));
    ExpectDefaultOptions(items);

    // The warehouse's fields.
    EXPECT_EQ(items.m_iLetterCase, 0);
    const std::array<QString, 5> stata = { ".a", ".b", ".c", ".d", "." };
    for (int i = 0; i < EXPORT_KINDS; ++i)
        EXPECT_EQ(items.m_strStataCodes[i], stata[i]) << i;
    EXPECT_EQ(items.m_strDataSetName, QStringLiteral("Interview"));
}

TEST(ExportItemsTest, InitDataRestoresEveryDefault)
{
    CExportItems items;
    Disturb(items);
    // The two extra fields are disturbed as well, to show that InitData resets them along with the
    // stored ones.
    items.m_strStataCodes[0] = QStringLiteral(".z");
    items.m_strDataSetName = QStringLiteral("Other");
    items.InitData();
    // The packed bytes prove that every stored field is back at its default, including those
    // Disturb changed.
    EXPECT_EQ(Packed(items), DefaultRecord());
    EXPECT_EQ(items.m_strStataCodes[0], QStringLiteral(".a"));
    EXPECT_EQ(items.m_strDataSetName, QStringLiteral("Interview"));
}

TEST(ExportItemsTest, DefaultsAreStoredAsTheLayoutSays)
{
    CExportItems items;
    // Comparing dumped forms makes a failure show both records readably.
    EXPECT_EQ(vektest::Dump(Packed(items)), vektest::Dump(DefaultRecord()));
}

TEST(ExportItemsTest, EveryStoredFieldReadsAndWritesBack)
{
    CBlock block;
    Load(block, OtherRecord());
    CExportItems items;
    // Parses into a fresh record, so every expected value below can only come from OtherRecord.
    ASSERT_TRUE(items.ParseData(&block, false));
    EXPECT_EQ(items.m_iSpecialMode, EXPORT_SPECIAL_MIDDLE);
    EXPECT_EQ(items.m_lCodes, (std::array<LONG, 5> { 97, 98, -99, 0, 2147483647 }));
    EXPECT_EQ(items.m_strCodes[0], QStringLiteral("DK"));
    // An empty stored text reads as an empty string.
    EXPECT_TRUE(items.m_strCodes[1].isEmpty());
    EXPECT_EQ(items.m_strCodes[2], QString(QChar(0xE9)));
    EXPECT_EQ(items.m_strCodes[3], QStringLiteral(".S"));
    EXPECT_EQ(items.m_strCodes[4], QStringLiteral("M"));
    EXPECT_EQ(items.m_chLetters,
        (std::array<QChar, 5> { QChar(u'A'), QChar(u'B'), QChar(u'C'), QChar(u'_'), QChar(u'.') }));
    EXPECT_EQ(items.m_iOptions, (std::array<int, 5> { 1, 1, 0, 0, 0 }));
    EXPECT_EQ(items.m_iOption6, 1);
    EXPECT_EQ(items.m_chSeparator, QChar(u';'));

    // Packing what was read must give back the input exactly, so reading and writing agree on
    // field order and types.
    EXPECT_EQ(vektest::Dump(Packed(items)), vektest::Dump(OtherRecord()));
}

TEST(ExportItemsTest, VersionZeroHoldsNoFieldsAndReadsTheDefaults)
{
    CBlock block;
    Load(block, vektest::Hex("06 B2 04 00 00 00 00 00"));
    CExportItems items;
    Disturb(items);
    // Packing afterwards gives the version-1 defaults, so a version-0 record resets every field
    // Disturb changed rather than keeping it.
    ASSERT_TRUE(items.ParseData(&block, false));
    EXPECT_EQ(Packed(items), DefaultRecord());
}

// Records written before the optional rows existed.
struct OptionalCase
{
    const char* name;
    QByteArray bytes;
    // The values the read must leave in m_iOptions, m_iOption6 and m_chSeparator for this record.
    std::array<int, 5> options;
    int iOption6;
    QChar chSeparator;
};

class ExportItemsOptionalTest : public ::testing::TestWithParam<OptionalCase>
{
};

TEST_P(ExportItemsOptionalTest, AbsentRowsReadAsTheirDefaults)
{
    const OptionalCase& c = GetParam();
    CBlock block;
    Load(block, c.bytes);
    CExportItems items;
    Disturb(items);
    // Disturb ran first, so the expected values can only come from the read.
    ASSERT_TRUE(items.ParseData(&block, false));
    // The required rows are read.
    EXPECT_EQ(items.m_iSpecialMode, EXPORT_SPECIAL_INTEGER);
    EXPECT_EQ(items.m_lCodes[0], -1);
    EXPECT_EQ(items.m_strCodes[1], QStringLiteral(".R"));
    EXPECT_EQ(items.m_chLetters[2], QChar(u'O'));
    // Where a row is absent, these are defaults rather than Disturb's 9s and '|'.
    EXPECT_EQ(items.m_iOptions, c.options);
    EXPECT_EQ(items.m_iOption6, c.iOption6);
    EXPECT_EQ(items.m_chSeparator, c.chSeparator);
}

// HalfOfRow5 shows that a row only partly present counts as absent: its three fields hold 7, yet
// the options stay at their defaults. WithoutRows6And7 reads a complete row 5. WithoutRow7 reads
// row 6 as 1 while the separator keeps its default. TabSeparator reads row 7 alone as a tab.
INSTANTIATE_TEST_SUITE_P(Rows, ExportItemsOptionalTest,
    ::testing::Values(OptionalCase { "WithoutRows5To7", Rows({ kLead, kRow1, kRow2, kRow3, kRow4 }),
                          { 0, 0, 1, 1, 1 }, 0, QChar(u',') },
        OptionalCase { "HalfOfRow5",
            Rows({ kLead, kRow1, kRow2, kRow3, kRow4,
                "05 B2 04 00 07 00 00 00  05 B2 04 00 07 00 00 00  05 B2 04 00 07 00 00 00" }),
            { 0, 0, 1, 1, 1 }, 0, QChar(u',') },
        OptionalCase { "WithoutRows6And7",
            Rows({ kLead, kRow1, kRow2, kRow3, kRow4,
                "05 B2 04 00 01 00 00 00  05 B2 04 00 02 00 00 00  05 B2 04 00 03 00 00 00"
                "05 B2 04 00 04 00 00 00  05 B2 04 00 05 00 00 00" }),
            { 1, 2, 3, 4, 5 }, 0, QChar(u',') },
        OptionalCase { "WithoutRow7",
            Rows({ kLead, kRow1, kRow2, kRow3, kRow4, kRow5, "05 B2 04 00 01 00 00 00" }), { 0, 0, 1, 1, 1 },
            1, QChar(u',') },
        OptionalCase { "TabSeparator",
            Rows({ kLead, kRow1, kRow2, kRow3, kRow4, kRow5, kRow6, "09 B2 02 00 09 00" }), { 0, 0, 1, 1, 1 },
            0, QChar(u'\t') }),
    [](const auto& info) { return std::string(info.param.name); });

// Records that lack (part of) a required row, or hold a wrong field there.
struct RequiredCase
{
    const char* name;
    // A record ParseData must refuse.
    QByteArray bytes;
};

class ExportItemsRequiredTest : public ::testing::TestWithParam<RequiredCase>
{
};

TEST_P(ExportItemsRequiredTest, MissingRowFailsAndLeavesTheRecord)
{
    CBlock block;
    Load(block, GetParam().bytes);
    CExportItems items;
    Disturb(items);
    // ParseData must return false and keep every value Disturb set, so a failed read never
    // half-applies.
    EXPECT_FALSE(items.ParseData(&block, false));
    EXPECT_EQ(items.m_iSpecialMode, 3);
    EXPECT_EQ(items.m_lCodes[0], 42);
    EXPECT_EQ(items.m_strCodes[1], QStringLiteral("x"));
    EXPECT_EQ(items.m_chLetters[2], QChar(u'Z'));
    EXPECT_EQ(items.m_chSeparator, QChar(u'|'));
}

// Rows 1 to 4 are each dropped in turn, and rows 2 and 4 are also cut short. FourOfRow4 is
// followed by a complete row 5, whose first field must not be taken as the missing letter.
INSTANTIATE_TEST_SUITE_P(Rows, ExportItemsRequiredTest,
    ::testing::Values(RequiredCase { "NoRow1", Rows({ kLead }) },
        RequiredCase { "NoRow2", Rows({ kLead, kRow1 }) },
        RequiredCase { "ThreeOfRow2",
            Rows({ kLead, kRow1,
                "07 B2 04 00 FF FF FF FF  07 B2 04 00 FE FF FF FF"
                "07 B2 04 00 FD FF FF FF" }) },
        RequiredCase { "NoRow3", Rows({ kLead, kRow1, kRow2 }) },
        RequiredCase { "NoRow4", Rows({ kLead, kRow1, kRow2, kRow3 }) },
        RequiredCase { "FourOfRow4",
            Rows({ kLead, kRow1, kRow2, kRow3,
                "09 B2 02 00 44 00  09 B2 02 00 52 00  09 B2 02 00 4F 00  09 B2 02 00 5F 00", kRow5 }) },
        // A code stored as an int where a long belongs.
        RequiredCase { "WrongTagInRow2",
            Rows({ kLead, kRow1,
                "05 B2 04 00 FF FF FF FF  07 B2 04 00 FE FF FF FF  07 B2 04 00 FD FF FF FF"
                "07 B2 04 00 FC FF FF FF  07 B2 04 00 FB FF FF FF",
                kRow3, kRow4 }) },
        // A field length running past the end of the block.
        RequiredCase { "TextPastTheEnd", Rows({ kLead, kRow1, kRow2, "0E B2 40 00 2E 44" }) }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- CExclusionList ----

class ExclusionListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A static CBlock setting, cleared so this fixture does not start with a key some other
        // test left selected.
        CBlock::SetEncryption(nullptr);
        // Five variables, with the excluded flag on indices 1 and 3 only; the last has no flags at
        // all.
        const DWORD flags[] = { VARFLAG_NUMERIC, VARFLAG_NUMERIC | VARFLAG_EXPORT_EXCLUDED, VARFLAG_TEXT,
            VARFLAG_TEXT | VARFLAG_EXPORT_EXCLUDED, 0 };
        for (DWORD dwFlags : flags) {
            CVekVar* pVar = m_dict.AddVar();
            ASSERT_NE(pVar, nullptr);
            pVar->m_dwFlags = dwFlags;
        }
        // Initialize copies this index into GetVersion.
        m_dict.SetVersIndex(3);
    }

    CVekVersDict m_dict;
};

TEST_F(ExclusionListTest, InitializeExcludesTheFlaggedVariables)
{
    CExclusionList list;
    list.Initialize(&m_dict);
    // One entry per variable, excluded or not.
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetVersion(), 3);
    EXPECT_EQ(list.GetOffset(), 0);
    EXPECT_TRUE(list.GetName().isEmpty());
    EXPECT_TRUE(list.GetLabel().isEmpty());
    // The excluded flag alone decides: numeric and text variables behave alike.
    const BYTE expected[] = { 0, 1, 0, 1, 0 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.Exclude(i), expected[i]) << i;
}

TEST_F(ExclusionListTest, IncludeAllIncludesTheFlaggedVariablesToo)
{
    CExclusionList list;
    list.Initialize(&m_dict);
    // IncludeAll clears every entry but keeps the count.
    list.IncludeAll();
    EXPECT_EQ(list.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.Exclude(i), 0) << i;
}

TEST_F(ExclusionListTest, IndexesOutsideTheListAreExported)
{
    CExclusionList list;
    list.Initialize(&m_dict);
    // Any index outside the list, including negative ones and any index of a list never
    // initialised, reads as 0.
    EXPECT_EQ(list.Exclude(5), 0);
    EXPECT_EQ(list.Exclude(1000000), 0);
    EXPECT_EQ(list.Exclude(-1), 0);
    EXPECT_EQ(CExclusionList().Exclude(0), 0);
}

TEST_F(ExclusionListTest, InitializeStartsAfreshAndANullDictionaryChangesNothing)
{
    CExclusionList list;
    list.Initialize(&m_dict);
    // A null dictionary leaves the list built from m_dict as it was.
    list.Initialize(nullptr);
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.Exclude(1), 1);

    // A smaller dictionary replaces the whole list.
    CVekVersDict small;
    CVekVar* pVar = small.AddVar();
    ASSERT_NE(pVar, nullptr);
    pVar->m_dwFlags = VARFLAG_NUMERIC;
    small.SetVersIndex(0);
    list.Initialize(&small);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetVersion(), 0);
    EXPECT_EQ(list.Exclude(0), 0);
    // Index 1 was excluded in the old list but now lies outside the new one, so it reads 0.
    EXPECT_EQ(list.Exclude(1), 0);
}

} // namespace

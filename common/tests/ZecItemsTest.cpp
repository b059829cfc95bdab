// Tests of the data-entry control file's records: hand-written layouts, round trips, old formats, later
// formats, damage.
#include "common/ZecItems.h"

#include "ZecFixtures.h"
#include "common/Block.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace {

using namespace zfx;
using vektest::Dump;

// Builds the one font entry the global fixture carries. FontBytes must list the same values in the
// same order, so a change to any field here needs the matching change there.
CRichFontInfo Font(UINT nNumber, const char* face)
{
    CRichFontInfo font;
    font.m_wStyle = CRichFontInfo::STYLE_BOLD;
    font.m_nFontNumber = nNumber;
    font.m_nCharSet = 238;
    font.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
    font.m_lSize = 24;
    font.SetFamily(QStringLiteral("fswiss"));
    font.SetName(QString::fromUtf8(face));
    return font;
}

QByteArray FontBytes(UINT nNumber, const char* face)
{
    // Font's fields in stored order: style word, font number, charset, pitch, size, then the
    // family and face as strings.
    return Word(1) + Uint(nNumber) + Uint(238) + Uint(2) + Long(24) + Str("fswiss") + Str(face);
}

// ---- the records and their hand-written layouts ----

CZecGlobalItems Global()
{
    // Nearly every field gets a non-default value, so a read that drops or swaps a field fails the
    // equality check in ExpectLayout.
    CZecGlobalItems g;
    g.m_iMode = 21;
    g.m_iPlatform = 2;
    g.m_strDontKnow = QStringLiteral("Weiß nicht");
    g.m_strRefuse = QStringLiteral("Refuse to Answer");
    g.m_strNotApplicable = QStringLiteral("N/A");
    g.m_strTooBig = QStringLiteral("Big");
    g.m_strTooSmall = QStringLiteral("Small");
    g.m_strRead = QStringLiteral("READ:");
    g.m_bShowAllCodes = 1;
    g.m_bAutoTab = 0;
    g.m_bAskBeforeSave = 1;
    g.m_nDontKnowKey = 5;
    g.m_nRefuseKey = 6;
    g.m_nNotApplicableKey = 7;
    g.m_nCodeListKey = 2;
    g.m_nCheckMarkKey = 12;
    g.m_bShowVerifyMessage = 1;
    g.m_bMissingInNonIds = 1;
    g.m_bReplaceWithSkipCode = 1;
    g.m_FontTable.Add(Font(0, "Arial"));
    return g;
}

// Everything up to the function keys: the whole of a format 1 record.
QByteArray GlobalV1Body()
{
    // After the six strings come the show-all-codes, auto-tab and ask-before-save flags as ints,
    // then the five key numbers as unsigned values.
    return Int(21) + Int(2) + Str("Weiß nicht") + Str("Refuse to Answer") + Str("N/A") + Str("Big")
        + Str("Small") + Str("READ:") + Int(1) + Int(0) + Int(1) + Uint(5) + Uint(6) + Uint(7) + Uint(2)
        + Uint(12);
}

QByteArray GlobalBytes()
{
    // Formats 2 to 4 each append one int: verify message, missing in non-ids, then replace with
    // skip code, as the ZecGlobalOld cases show. Format 5 appends a fourth int and then the font
    // entry.
    return Lead(0, 5) + GlobalV1Body() + Int(1) + Int(1) + Int(1) + Int(1) + FontBytes(0, "Arial");
}

CZecDataItems Data()
{
    // Every list has more than one entry and one code value is negative, so counts, order and
    // signed reads are all exercised.
    CZecDataItems d;
    d.m_strQuestion = QStringLiteral("Date of birth");
    d.m_nVarIndex = 7;
    d.m_nFieldKind = 5;
    d.m_dwSetting = 0x00010002;
    d.m_wFlags = ZEC_FLAG_SPECIALS | ZEC_FLAG_CHECKS_AFTER | ZEC_FLAG_CODE_LIST;
    d.m_nMaxChars = 10;
    d.m_iSettings = { -1, 2, 3, 4 };
    d.m_nSettings = { 8, 9 };
    d.m_SubFields = { { 1, QStringLiteral("Day"), 0x11 }, { 2, QStringLiteral("Month"), 0x12 } };
    d.m_nNext = { 2, 3, 4, 5, 1 };
    d.AddCode(1, QStringLiteral("Yes"), 0);
    d.AddCode(-7, QStringLiteral("Other"), 4);
    return d;
}

QByteArray DataBytes()
{
    // Both counts are stored early. The sub-field count (2) sits right after the field kind, and
    // the code count (2) right after the two m_nSettings values. The entries follow later: the
    // sub-fields come before the five m_nNext values, which carry no count, and the codes come
    // last.
    return Lead(1, 1) + Str("Date of birth") + Int(7) + Uint(5) + Uint(2) + Dword(0x00010002) + Word(0x1006)
        + Uint(10) + Int(-1) + Int(2) + Int(3) + Int(4) + Uint(8) + Uint(9) + Uint(2) + Uint(1) + Str("Day")
        + Dword(0x11) + Uint(2) + Str("Month") + Dword(0x12) + Uint(2) + Uint(3) + Uint(4) + Uint(5) + Uint(1)
        + Int(1) + Str("Yes") + Uint(0) + Int(-7) + Str("Other") + Uint(4);
}

CZecSkipItems Skip()
{
    CZecSkipItems s;
    s.m_nTarget = 4;
    s.m_nSkipKind = 1;
    s.m_nJumpUnknown = 1;
    s.m_Expr = MakeExprA1();
    s.m_nOverwrite = 1;
    return s;
}

QByteArray SkipBytes()
{
    // Stored as target, skip kind, jump-if-unknown, then the condition, then the overwrite flag.
    return Lead(3, 1) + Int(4) + Int(1) + Int(1) + ExprA1() + Int(1);
}

CZecEditItems Edit()
{
    CZecEditItems e;
    e.m_nTarget = -3;
    e.m_nFireUnknown = 1;
    e.m_strMessage = QStringLiteral("Age below 18");
    e.m_strSecond = QStringLiteral("Check the age");
    e.m_Expr = MakeExprA1();
    e.m_bCorrectToEnd = 1;
    e.m_bCorrectToCurrent = 1;
    return e;
}

QByteArray EditBody()
{
    // The format-1 part of an edit check. The later formats only append to it.
    return Int(-3) + Int(1) + Str("Age below 18") + Str("Check the age") + ExprA1();
}

QByteArray EditBytes()
{
    // Format 3 appends m_bCorrectToEnd and then m_bCorrectToCurrent. Format 2 has only the first
    // of them.
    return Lead(4, 3) + EditBody() + Int(1) + Int(1);
}

CZecAutoItems Auto(int nKind)
{
    // Text and expression are filled only where the record's own HasText and HasExpr say the kind
    // carries them, so the expected record matches what a read produces.
    CZecAutoItems a;
    a.m_nVarIndex = 12;
    a.m_nKind = nKind;
    if (CZecAutoItems::HasText(nKind))
        a.m_strText = QStringLiteral("fixed");
    if (CZecAutoItems::HasExpr(nKind))
        a.m_Expr = MakeExprA1();
    return a;
}

QByteArray AutoBytes(int nKind)
{
    // The kinds are hard-coded here instead of asking HasText and HasExpr, so the layout tests
    // check those predicates against an independent list. Kind 6 adds the text; kinds 7, 8, 10 and
    // 11 add the expression.
    QByteArray out = Lead(9, 1) + Int(12) + Int(nKind);
    if (nKind == 6)
        out += Str("fixed");
    if (nKind == 7 || nKind == 8 || nKind == 10 || nKind == 11)
        out += ExprA1();
    return out;
}

// The record read from `bytes`, which must use every byte.
template <class T> T Parsed(const QByteArray& bytes, bool* pOk)
{
    // Success needs ParseData to succeed and to consume the whole block, so leftover unread bytes
    // also count as a failure.
    CBlock block;
    Load(block, bytes);
    T read;
    *pOk = read.ParseData(&block, false) && block.GetPosition() == block.GetDataLength();
    return read;
}

template <class T> void ExpectLayout(T record, const QByteArray& expected)
{
    // Checks both directions. Writing must produce exactly the expected bytes, and reading those
    // bytes must give back an equal record whose stored version is the record's current version.
    CBlock block;
    ASSERT_TRUE(record.PackData(&block));
    EXPECT_EQ(Dump(Stored(block)), Dump(expected));

    bool ok = false;
    const T read = Parsed<T>(expected, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(read == record);
    EXPECT_EQ(read.GetStoredVersion(), record.GetVersion());
}

TEST(ZecItems, GlobalRecordLayout)
{
    ExpectLayout(Global(), GlobalBytes());
}

TEST(ZecItems, DataFieldLayout)
{
    ExpectLayout(Data(), DataBytes());
}

TEST(ZecItems, SkipLayout)
{
    ExpectLayout(Skip(), SkipBytes());
}

TEST(ZecItems, EditCheckLayout)
{
    ExpectLayout(Edit(), EditBytes());
}

TEST(ZecItems, AutomaticValueLayoutFollowsItsKind)
{
    // Kind 6 carries a text and no expression, 7 an expression and no text, 3 neither.
    for (int nKind : { 0, 3, 6, 7, 8, 10, 11 }) {
        SCOPED_TRACE(nKind);
        ExpectLayout(Auto(nKind), AutoBytes(nKind));
    }
    // Pins kind 3 explicitly: only the variable index and the kind follow the lead, so AutoBytes'
    // own choice for a kind with neither part is checked as well.
    EXPECT_EQ(Dump(AutoBytes(3)), Dump(Lead(9, 1) + Int(12) + Int(3)));
}

TEST(ZecItems, EmptyConditionRoundTrips)
{
    CZecSkipItems skip;
    skip.m_nTarget = 1;
    // A default skip record writes zeros around the empty condition's form. The round trip shows
    // that an empty expression reads back equal.
    ExpectLayout(skip, Lead(3, 1) + Int(1) + Int(0) + Int(0) + ExprEmpty() + Int(0));
}

TEST(ZecItems, DataFieldWithoutSubFieldsOrCodes)
{
    CZecDataItems d;
    d.m_nVarIndex = 2;
    // m_nNext is written as five values with no count before them, so all five are set here.
    d.m_nNext = { 1, 1, 1, 1, 1 };
    ExpectLayout(d,
        Lead(1, 1) + Str("") + Int(2) + Uint(0) + Uint(0) + Dword(0) + Word(0) + Uint(0) + Int(0) + Int(0)
            + Int(0) + Int(0) + Uint(0) + Uint(0) + Uint(0) + Uint(1) + Uint(1) + Uint(1) + Uint(1)
            + Uint(1));
}

// ---- the code entry ----

TEST(ZecCode, IsAListEntryShowingItsLabel)
{
    // A compile-time check that a code is a list entry. The runtime part shows that the value and
    // label come through the base interface.
    static_assert(std::is_base_of_v<CListItem, CZecCode>);
    const CZecCode code(3, QStringLiteral("Maybe"), 1);
    const CListItem& item = code;
    EXPECT_EQ(item.GetValue(), 3);
    EXPECT_EQ(item.GetDesc(), QStringLiteral("Maybe"));
}

TEST(ZecCode, ClearListAndAddCode)
{
    CZecDataItems d = Data();
    // ClearList must empty the codes, and AddCode must store value, label and flag as given.
    d.ClearList();
    EXPECT_TRUE(d.m_Codes.empty());
    d.AddCode(9, QStringLiteral("Nine"), 2);
    ASSERT_EQ(d.m_Codes.size(), 1u);
    EXPECT_TRUE(d.m_Codes[0] == CZecCode(9, QStringLiteral("Nine"), 2));
}

TEST(ZecCode, FailedReadLeavesCodeAndPosition)
{
    CBlock block;
    Load(block, Int(5) + Str("Five")); // the flag is missing
    CZecCode code(1, QStringLiteral("One"), 7);
    // A failed MoveData must change neither the code nor the block position, so nothing of the
    // partly read value and label is kept.
    EXPECT_FALSE(code.MoveData(&block));
    EXPECT_TRUE(code == CZecCode(1, QStringLiteral("One"), 7));
    EXPECT_EQ(block.GetPosition(), 0u);
}

// ---- the factory ----

TEST(ZecItems, FactoryMakesTheRecordOfEachRowType)
{
    EXPECT_NE(dynamic_cast<CZecDataItems*>(CreateZecItems(ZEC_KIND_DATA).get()), nullptr);
    EXPECT_NE(dynamic_cast<CZecSkipItems*>(CreateZecItems(ZEC_KIND_SKIP).get()), nullptr);
    EXPECT_NE(dynamic_cast<CZecEditItems*>(CreateZecItems(ZEC_KIND_EDIT).get()), nullptr);
    EXPECT_NE(dynamic_cast<CZecAutoItems*>(CreateZecItems(ZEC_KIND_AUTO).get()), nullptr);
    // Every kind outside the four record types gives null, including zero and the largest UINT.
    for (UINT nKind : { 0u, 2u, 5u, 7u, 11u, 0xFFFFFFFFu })
        EXPECT_EQ(CreateZecItems(nKind), nullptr) << nKind;
}

// ---- older formats ----

struct GlobalVersionCase
{
    // The case name becomes the test name; the ints are the expected flags after the read, and
    // fonts is the expected font table size.
    const char* name;
    QByteArray bytes;
    int verify, missing, replace;
    int fonts;
};

class ZecGlobalOld : public ::testing::TestWithParam<GlobalVersionCase>
{
};

TEST_P(ZecGlobalOld, LaterSettingsReadAsZero)
{
    const GlobalVersionCase& c = GetParam();
    // A record that held other values before: nothing of them may survive the read.
    CZecGlobalItems read = Global();
    // A second font makes the table size 2 before the read, so an expected size of 0 or 1 shows
    // that the read rebuilt the table rather than adding to it.
    read.m_FontTable.Add(Font(1, "Times"));
    CBlock block;
    Load(block, c.bytes);
    ASSERT_TRUE(read.ParseData(&block, false));
    EXPECT_EQ(block.GetPosition(), block.GetDataLength());
    EXPECT_EQ(read.m_bShowVerifyMessage, c.verify);
    EXPECT_EQ(read.m_bMissingInNonIds, c.missing);
    EXPECT_EQ(read.m_bReplaceWithSkipCode, c.replace);
    EXPECT_EQ(read.m_FontTable.GetSize(), c.fonts);
    // These equal both the earlier values and the bytes, so they only show that the read did not
    // clear the format-1 fields.
    EXPECT_EQ(read.m_nCheckMarkKey, 12u);
    EXPECT_EQ(read.m_strRead, QStringLiteral("READ:"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZecGlobalOld,
    ::testing::Values(GlobalVersionCase { "format1", Lead(0, 1) + GlobalV1Body(), 0, 0, 0, 0 },
        GlobalVersionCase { "format2", Lead(0, 2) + GlobalV1Body() + Int(1), 1, 0, 0, 0 },
        GlobalVersionCase { "format2_without_its_int", Lead(0, 2) + GlobalV1Body(), 0, 0, 0, 0 },
        GlobalVersionCase { "format3", Lead(0, 3) + GlobalV1Body() + Int(1) + Int(1), 1, 1, 0, 0 },
        GlobalVersionCase { "format4", Lead(0, 4) + GlobalV1Body() + Int(1) + Int(1) + Int(1), 1, 1, 1, 0 },
        GlobalVersionCase { "format5", GlobalBytes(), 1, 1, 1, 1 }),
    [](const ::testing::TestParamInfo<GlobalVersionCase>& info) { return std::string(info.param.name); });

TEST(ZecItems, GlobalFormat5WithoutFontsFails)
{
    bool ok = true;
    // Unlike the single later ints, the font entry of format 5 cannot be left out.
    Parsed<CZecGlobalItems>(Lead(0, 5) + GlobalV1Body() + Int(1) + Int(1) + Int(1), &ok);
    EXPECT_FALSE(ok);
}

TEST(ZecItems, GlobalWithoutFontsCannotBeWritten)
{
    // A table of no fonts has no stored form that reads back.
    CZecGlobalItems g = Global();
    // With the table emptied, writing must refuse rather than store a record that would not read
    // back.
    g.m_FontTable.RemoveEntries();
    CBlock block;
    EXPECT_FALSE(g.PackData(&block));
}

TEST(ZecItems, EditCheckWithoutTheLaterIntsReadsThemAsZero)
{
    // Format 1 is the body alone, and format 2 adds the correct-to-end int.
    for (const QByteArray& bytes : { Lead(4, 1) + EditBody(), Lead(4, 2) + EditBody() + Int(1) }) {
        CZecEditItems read = Edit();
        CBlock block;
        Load(block, bytes);
        ASSERT_TRUE(read.ParseData(&block, false));
        // Only the longer format-2 bytes yield a 1 for correct-to-end.
        EXPECT_EQ(read.m_bCorrectToEnd, bytes.size() > (Lead(4, 1) + EditBody()).size() ? 1 : 0);
        EXPECT_EQ(read.m_bCorrectToCurrent, 0);
        EXPECT_EQ(read.m_strSecond, QStringLiteral("Check the age"));
    }
}

TEST(ZecItems, AutomaticValueReadClearsWhatItsKindLacks)
{
    // Starts from a kind-7 record with an expression and a stale text. Reading kind 6 must take
    // the text from the bytes and clear the expression; then reading kind 3 must clear the text
    // too.
    CZecAutoItems read = Auto(7);
    read.m_strText = QStringLiteral("stale");
    CBlock block;
    Load(block, AutoBytes(6));
    ASSERT_TRUE(read.ParseData(&block, false));
    EXPECT_EQ(read.m_strText, QStringLiteral("fixed"));
    EXPECT_TRUE(read.m_Expr.m_strText.isEmpty());
    EXPECT_TRUE(read.m_Expr.m_Tokens.isEmpty());

    Load(block, AutoBytes(3));
    ASSERT_TRUE(read.ParseData(&block, false));
    EXPECT_TRUE(read.m_strText.isEmpty());
}

// ---- later formats ----

struct RecordCase
{
    const char* name;
    // A fresh record is made for each parse, so no state carries over between cuts or damaged
    // copies.
    std::function<std::unique_ptr<CBlockItems>()> make;
    std::function<QByteArray()> bytes;
    // The record's current format version, the highest a read accepts.
    WORD wVersion;
    // Cuts shorter than this fail; from it on the record ends in optional fields
    // (an expression's element numbers, the edit check's later ints), and a cut
    // there may read with defaults.
    int nRequired;
};

std::vector<RecordCase> RecordCases()
{
    // Sizes are turned into int so they compare directly with the loop index.
    auto size = [](const QByteArray& bytes) { return static_cast<int>(bytes.size()); };
    return {
        { "global", [] { return std::make_unique<CZecGlobalItems>(); }, GlobalBytes, 5, size(GlobalBytes()) },
        { "data", [] { return CreateZecItems(ZEC_KIND_DATA); }, DataBytes, 1, size(DataBytes()) },
        { "skip", [] { return CreateZecItems(ZEC_KIND_SKIP); }, SkipBytes, 1, size(SkipBytes()) },
        { "edit", [] { return CreateZecItems(ZEC_KIND_EDIT); }, EditBytes, 3, size(EditBytes()) - 32 },
        { "auto_text", [] { return CreateZecItems(ZEC_KIND_AUTO); }, [] { return AutoBytes(6); }, 1,
            size(AutoBytes(6)) },
        { "auto_expr", [] { return CreateZecItems(ZEC_KIND_AUTO); }, [] { return AutoBytes(10); }, 1,
            size(AutoBytes(10)) - 16 },
    };
}

class ZecRecord : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(ZecRecord, LaterFormatIsRefusedWithTheMessage)
{
    const RecordCase& c = GetParam();
    QByteArray bytes = c.bytes();
    // The version is the low WORD of the lead word's value, at offset 4.
    bytes[4] = static_cast<char>(c.wVersion + 1);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CBlock block;
    Load(block, bytes);
    // Passing true lets the read show the later-version message. It must show exactly that one
    // text.
    EXPECT_FALSE(c.make()->ParseData(&block, true));
    EXPECT_EQ(prompt.Texts(), QStringList { QString::fromLatin1(MSG_ITEM_LATER_VERSION) });
}

TEST_P(ZecRecord, CurrentAndOlderFormatsAreAccepted)
{
    const RecordCase& c = GetParam();
    // Each version from 1 to the current one must read from the current bytes. For global, the
    // older versions leave trailing bytes unread, which ParseData alone does not treat as failure.
    for (WORD w = 1; w <= c.wVersion; ++w) {
        QByteArray bytes = c.bytes();
        bytes[4] = static_cast<char>(w);
        CBlock block;
        Load(block, bytes);
        std::unique_ptr<CBlockItems> pItems = c.make();
        // Older global formats lack fields the current bytes have; they must still read.
        EXPECT_TRUE(pItems->ParseData(&block, false)) << w;
        EXPECT_EQ(pItems->GetStoredVersion(), w);
    }
}

TEST_P(ZecRecord, EveryTruncationFailsQuietlyUntilOnlyOptionalFieldsAreCut)
{
    const RecordCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    for (int n = 0; n <= bytes.size(); ++n) {
        CBlock block;
        Load(block, bytes.left(n));
        const bool bRead = c.make()->ParseData(&block, false);
        // Between nRequired and the full length the result is not checked, since a cut inside an
        // optional field may either fail or read with defaults.
        if (n < c.nRequired) {
            EXPECT_FALSE(bRead) << "cut at " << n;
        } else if (n == c.nRequired || n == bytes.size()) {
            EXPECT_TRUE(bRead) << "cut at " << n;
        }
    }
    // With false passed to ParseData, no cut may raise a prompt.
    EXPECT_TRUE(prompt.Log().isEmpty());
}

TEST_P(ZecRecord, AnyDamagedByteIsSurvived)
{
    // Every byte in turn changed; whatever the record makes of it, no crash.
    const RecordCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    for (int i = 0; i < bytes.size(); ++i) {
        QByteArray damaged = bytes;
        // XOR with 0x5A flips four bits of each byte in turn. The result of the read is ignored;
        // only surviving it matters.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
        CBlock block;
        Load(block, damaged);
        c.make()->ParseData(&block, false);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZecRecord, ::testing::ValuesIn(RecordCases()),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// ---- counts from the file ----

struct CountCase
{
    const char* name;
    UINT nSubFields;
    UINT nCodes;
};

class ZecDataCounts : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(ZecDataCounts, CountsBeyondTheBlockFailBeforeAllocating)
{
    const CountCase& c = GetParam();
    // One sub-field and one code actually follow.
    const QByteArray bytes = Lead(1, 1) + Str("") + Int(0) + Uint(0) + Uint(c.nSubFields) + Dword(0) + Word(0)
        + Uint(0) + Int(0) + Int(0) + Int(0) + Int(0) + Uint(0) + Uint(0) + Uint(c.nCodes) + Uint(1) + Str("")
        + Dword(0) + Uint(1) + Uint(1) + Uint(1) + Uint(1) + Uint(1) + Int(1) + Str("") + Uint(0);
    bool ok = true;
    const CZecDataItems read = Parsed<CZecDataItems>(bytes, &ok);
    EXPECT_FALSE(ok);
    // These bounds show that no list grew towards the claimed count. With one entry of each
    // present, at most two may have been built.
    EXPECT_LE(read.m_SubFields.size(), 2u);
    EXPECT_LE(read.m_Codes.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZecDataCounts,
    ::testing::Values(CountCase { "subfields_huge", 0xFFFFFFFFu, 1 },
        CountCase { "codes_huge", 1, 0xFFFFFFFFu }, CountCase { "both_huge", 0x80000000u, 0x80000000u },
        CountCase { "two_subfields_for_one", 2, 1 }, CountCase { "two_codes_for_one", 1, 2 }),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

} // namespace

// Tests of CVekVar's definition: the stored record, optional rows, limits, identifiers, parts and mode texts.
#include "common/VekVar.h"

#include "common/Block.h"
#include "common/VekVersDict.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <vector>

namespace {

using vektest::Dump;
using vektest::Hex;

// Builds stored fields by hand from the documented forms: a value lead (WORD tag,
// WORD length) and the little-endian value.
class Fx
{
public:
    Fx& Tag(int tag, const QByteArray& value)
    {
        m_bytes.append(Le16(tag)).append(Le16(static_cast<int>(value.size()))).append(value);
        return *this;
    }
    Fx& U(quint32 v) { return Tag(0xB204, Le32(v)); }
    Fx& I(qint32 v) { return Tag(0xB205, Le32(static_cast<quint32>(v))); }
    Fx& Dw(quint32 v) { return Tag(0xB206, Le32(v)); }
    Fx& L(qint32 v) { return Tag(0xB207, Le32(static_cast<quint32>(v))); }
    // "" is stored as a plain empty string, any other text as UTF-8.
    Fx& S(const char* text)
    {
        const QByteArray utf8(text);
        return Tag(utf8.isEmpty() ? 0xB208 : 0xB20E, utf8);
    }
    Fx& Raw(const QByteArray& bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    // An expression: text, tokens, variable names, string constants, numeric
    // constants and element numbers, each list as UINT count + items.
    Fx& EmptyExpr() { return S("").U(0).U(0).U(0).U(0).U(0); }
    QByteArray Bytes() const { return m_bytes; }

    static QByteArray Le16(int v) { return QByteArray(1, char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
    static QByteArray Le32(quint32 v)
    {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    }

private:
    QByteArray m_bytes;
};

QByteArray Content(const CBlock& block)
{
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

void Load(CBlock& block, const QByteArray& bytes)
{
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
}

// Rows 1 to 8 of variable 3: a numeric variable with parts 7 and 8.
Fx FirstRows()
{
    Fx fx;
    // Rows 1 to 8 of variable 3 in stored order: a DWORD holding index 3 in the high half and 1 in
    // the low half, the name, an empty second text, element 12, parse setting 4, combine setting
    // 5, type 1, combo -1, then a part count of 2 followed by parts 7 and 8.
    fx.Dw(0x00030001).S("Q1").S("").U(12).U(4).U(5).I(1).I(-1).U(2).U(7).U(8);
    return fx;
}

// Every row of the record, values chosen to differ from the defaults.
QByteArray FullRecord()
{
    Fx fx = FirstRows();
    // Pattern, flags, text, decimals, minimum and maximum. The limit value is stored and read back
    // raw here, even though GetMinValue and GetMaxValue resolve it to years.
    fx.S("[0-9]+").Dw(0x40008100).S("t11").U(2).L(0x7FFFFFFA).L(0x7FFFFFFA);
    // The leading 2 is the count of code and label pairs, which only follow after the parse
    // setting 16 and the five index rows (0, 1, 2, -1, -1).
    fx.U(2).U(16).I(0).I(1).I(2).I(-1).I(-1);
    // The two pairs announced by the count above, each a code followed by its label.
    fx.U(1).S("Yes").U(2).S("No");
    // Element low and high words, a text, the automatic kind 5 and the two settings 7 and 8.
    fx.Dw(0x11).Dw(0x22).S("t21").U(5).I(7).I(8);
    // Three triples in the order DK, Ref and NA, each a code followed by its minimum and maximum.
    fx.I(97).L(970).L(979).I(98).L(980).L(989).I(99).L(990).L(999);
    // The two skip values, then the default month and day. The shorter-record test cuts the record
    // right before the month and day.
    fx.L(111).L(222).I(6).I(15);
    // First skip condition "x": one token (the end mark 0x80000000), one variable name.
    fx.S("x").U(1).Dw(0x80000000).U(1).S("Q2").U(0).U(0).U(1).Dw(4);
    // Five more empty expressions make six in all, matching the m_SkipExpr entries 0 to 5 that
    // ExpectFullRecordFields checks.
    for (int i = 1; i < 6; ++i)
        fx.EmptyExpr();
    return fx.Bytes();
}

void ExpectFullRecordFields(const CVekVar& v)
{
    EXPECT_EQ(v.GetIndex(), 3u);
    EXPECT_EQ(v.m_strName, QStringLiteral("Q1"));
    EXPECT_EQ(v.m_strText2, QString());
    EXPECT_EQ(v.m_nElem, 12u);
    EXPECT_EQ(v.m_nParseSetting, 4u);
    EXPECT_EQ(v.m_nCombineSetting, 5u);
    EXPECT_EQ(v.m_iType, 1);
    EXPECT_EQ(v.m_iCombo, -1);
    EXPECT_EQ(v.m_Parts, (std::vector<UINT> { 7, 8 }));
    EXPECT_EQ(v.m_strPattern, QStringLiteral("[0-9]+"));
    EXPECT_EQ(v.m_dwFlags, 0x40008100u);
    EXPECT_EQ(v.m_strText11, QStringLiteral("t11"));
    EXPECT_EQ(v.m_nDecimals, 2u);
    EXPECT_EQ(v.m_lMin, 0x7FFFFFFA);
    EXPECT_EQ(v.m_lMax, 0x7FFFFFFA);
    EXPECT_EQ(v.m_nParseSetting2, 16u);
    EXPECT_EQ(v.m_indexZero, 0);
    EXPECT_EQ(v.m_indexMale, 1);
    EXPECT_EQ(v.m_indexDK, 2);
    EXPECT_EQ(v.m_indexRef, -1);
    EXPECT_EQ(v.m_indexNA, -1);
    EXPECT_EQ(v.m_Codes, (std::vector<UINT> { 1, 2 }));
    EXPECT_EQ(v.m_Labels, (std::vector<QString> { QStringLiteral("Yes"), QStringLiteral("No") }));
    EXPECT_EQ(v.m_dwElemLo, 0x11u);
    EXPECT_EQ(v.m_dwElemHi, 0x22u);
    EXPECT_EQ(v.m_strText21, QStringLiteral("t21"));
    EXPECT_EQ(v.m_nAutoKind, 5u);
    EXPECT_EQ(v.m_iSetting23a, 7);
    EXPECT_EQ(v.m_iSetting23b, 8);
    EXPECT_EQ(v.m_iCodeDK, 97);
    EXPECT_EQ(v.m_lMinDK, 970);
    EXPECT_EQ(v.m_lMaxDK, 979);
    EXPECT_EQ(v.m_iCodeRef, 98);
    EXPECT_EQ(v.m_lMinRef, 980);
    EXPECT_EQ(v.m_lMaxRef, 989);
    EXPECT_EQ(v.m_iCodeNA, 99);
    EXPECT_EQ(v.m_lMinNA, 990);
    EXPECT_EQ(v.m_lMaxNA, 999);
    EXPECT_EQ(v.m_lSkip1, 111);
    EXPECT_EQ(v.m_lSkip2, 222);
    EXPECT_EQ(v.m_iDefMonth, 6);
    EXPECT_EQ(v.m_iDefDay, 15);
    const CExpr& e = v.m_SkipExpr[0];
    EXPECT_EQ(e.m_strText, QStringLiteral("x"));
    // ASSERT rather than EXPECT, so that indexing [0] is never reached on an empty list; the same
    // applies to the two checks below.
    ASSERT_EQ(e.m_Tokens.size(), 1);
    EXPECT_EQ(e.m_Tokens[0], 0x80000000u);
    ASSERT_EQ(e.m_VarNames.size(), 1);
    EXPECT_EQ(e.m_VarNames[0], QStringLiteral("Q2"));
    ASSERT_EQ(e.m_ElemNums.size(), 1);
    EXPECT_EQ(e.m_ElemNums[0], 4u);
    for (std::size_t i = 1; i < 6; ++i) {
        EXPECT_TRUE(v.m_SkipExpr[i].m_strText.isEmpty());
        EXPECT_TRUE(v.m_SkipExpr[i].m_Tokens.isEmpty());
    }
}

// Each test runs with a fixed clock and resets it afterwards with an invalid QDateTime. m_scope is
// declared after m_prompt, so it is built after m_prompt and destroyed before it; it routes
// prompts to m_prompt, which lets tests check the log.
class VekVarTest : public ::testing::Test
{
protected:
    void SetUp() override { CVekVar::SetFixedNow(QDateTime(QDate(2026, 6, 15), QTime(12, 0))); }
    void TearDown() override { CVekVar::SetFixedNow(QDateTime()); }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
};

TEST_F(VekVarTest, NewVariableHasDocumentedDefaults)
{
    CVekVar v;
    // A fresh variable reports version 1, the same low word that FirstRows stores beside the
    // index.
    EXPECT_EQ(v.GetVersion(), 1);
    EXPECT_EQ(v.m_iCombo, -1);
    EXPECT_EQ(v.m_indexZero, -1);
    EXPECT_EQ(v.m_indexMale, -1);
    EXPECT_EQ(v.m_indexDK, -1);
    EXPECT_EQ(v.m_indexRef, -1);
    EXPECT_EQ(v.m_indexNA, -1);
    EXPECT_EQ(v.m_iSetting23a, -1);
    EXPECT_EQ(v.m_iSetting23b, -1);
    EXPECT_EQ(v.m_iCodeDK, -1);
    EXPECT_EQ(v.m_iCodeRef, -1);
    EXPECT_EQ(v.m_iCodeNA, -1);
    EXPECT_EQ(v.m_lSkip1, -1);
    EXPECT_EQ(v.m_lSkip2, -1);
    EXPECT_EQ(v.m_iDefMonth, -1);
    EXPECT_EQ(v.m_iDefDay, -1);
    EXPECT_EQ(v.m_lMin, 0);
    EXPECT_EQ(v.m_lMax, 0);
    EXPECT_EQ(v.m_dwFlags, 0u);
    EXPECT_TRUE(v.m_Codes.empty());
    EXPECT_TRUE(v.m_Parts.empty());
}

TEST_F(VekVarTest, ReadsEveryRowOfAHandWrittenRecord)
{
    CBlock block;
    Load(block, FullRecord());
    CVekVar v;
    ASSERT_TRUE(v.ParseData(&block, true));
    // Checking that the read position reaches the data length proves that every row was consumed
    // and no trailing bytes were left.
    EXPECT_EQ(block.GetPosition(), block.GetDataLength());
    ExpectFullRecordFields(v);
    // A well-formed record must be read without any prompt being logged.
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(VekVarTest, WritesTheDocumentedLayout)
{
    CBlock in;
    Load(in, FullRecord());
    CVekVar read;
    ASSERT_TRUE(read.ParseData(&in, true));

    CVekVar v;
    // The definition is copied into a fresh variable before packing. Comparing hex dumps means a
    // mismatch shows the differing bytes, and equality means the packed layout matches the
    // hand-built record byte for byte.
    v.CopyDefinition(read);
    CBlock out;
    ASSERT_TRUE(v.PackData(&out));
    EXPECT_EQ(Dump(Content(out)), Dump(FullRecord()));
}

TEST_F(VekVarTest, RecordEndingAfterThePartsKeepsDefaults)
{
    CBlock block;
    // A record that ends right after the part list is still accepted. Every later row keeps its
    // constructor default, such as -1 for the month and day.
    Load(block, FirstRows().Bytes());
    CVekVar v;
    ASSERT_TRUE(v.ParseData(&block, true));
    EXPECT_EQ(v.m_Parts, (std::vector<UINT> { 7, 8 }));
    EXPECT_TRUE(v.m_strPattern.isEmpty());
    EXPECT_EQ(v.m_dwFlags, 0u);
    EXPECT_EQ(v.m_iDefMonth, -1);
    EXPECT_EQ(v.m_iDefDay, -1);
    EXPECT_EQ(v.m_iCodeDK, -1);
}

TEST_F(VekVarTest, RecordWithoutPatternReadsTheFlagWord)
{
    CBlock block;
    // Here the row after the parts carries the DWORD tag 0xB206 instead of a string tag. The test
    // expects the pattern to stay empty while the flags, text, decimals, minimum and maximum are
    // read in turn.
    Load(block, FirstRows().Dw(0x20000000).S("t").U(0).L(1).L(9).Bytes());
    CVekVar v;
    ASSERT_TRUE(v.ParseData(&block, true));
    EXPECT_TRUE(v.m_strPattern.isEmpty());
    EXPECT_EQ(v.m_dwFlags, 0x20000000u);
    EXPECT_EQ(v.m_lMin, 1);
    EXPECT_EQ(v.m_lMax, 9);
    EXPECT_EQ(v.m_iDefMonth, -1);
}

TEST_F(VekVarTest, RecordWithoutDefaultMonthAndDayReadsMinusOne)
{
    QByteArray full = FullRecord();
    // Cut the record after row 27 (the two skip values).
    const QByteArray tail = Fx().I(6).I(15).Bytes();
    // Each L row is 8 bytes (a 4-byte lead plus a 4-byte value), so +16 steps past both skip rows
    // to the start of the month row. The assertion below confirms that the month and day rows sit
    // there before the record is cut.
    const qsizetype at = full.indexOf(Fx().L(111).L(222).Bytes()) + 16;
    ASSERT_EQ(full.mid(at, tail.size()), tail);
    CBlock block;
    Load(block, full.left(at));
    CVekVar v;
    ASSERT_TRUE(v.ParseData(&block, true));
    EXPECT_EQ(v.m_lSkip2, 222);
    EXPECT_EQ(v.m_iDefMonth, -1);
    EXPECT_EQ(v.m_iDefDay, -1);
}

struct BadRecordCase
{
    const char* name;
    QByteArray bytes;
};

class VekVarBadRecordTest : public ::testing::TestWithParam<BadRecordCase>
{
};

// Each malformed record must make ParseData return false; the second argument is false here,
// unlike in the well-formed cases.
TEST_P(VekVarBadRecordTest, FailsWithoutAllocatingForTheCount)
{
    CBlock block;
    Load(block, GetParam().bytes);
    CVekVar v;
    EXPECT_FALSE(v.ParseData(&block, false));
}

Fx CodesHead(quint32 nCodes)
{
    // Rows up to the code pairs: empty pattern, zero flags, empty text, decimals 0, limits 0 and
    // 0, then nCodes as the pair count, parse setting 0 and five indexes of -1. Callers append the
    // code and label pairs themselves.
    Fx fx = FirstRows();
    fx.S("").Dw(0).S("").U(0).L(0).L(0).U(nCodes).U(0).I(-1).I(-1).I(-1).I(-1).I(-1);
    return fx;
}

// The cases are: a part count of 0xFFFFFFFF with one part present, a count of 3 with only 2 parts,
// huge and overlong code counts, a UINT where a label string is due, a UINT where the name is due,
// and a lone DWORD after the indexes that starts the element row without finishing it. Each case
// is named after its name field.
INSTANTIATE_TEST_SUITE_P(Records, VekVarBadRecordTest,
    ::testing::Values(
        BadRecordCase { "HugePartCount",
            Fx().Dw(0x00000001).S("Q").S("").U(0).U(0).U(0).I(0).I(-1).U(0xFFFFFFFF).U(1).Bytes() },
        BadRecordCase { "PartCountBeyondTheBlock",
            Fx().Dw(0x00000001).S("Q").S("").U(0).U(0).U(0).I(0).I(-1).U(3).U(1).U(2).Bytes() },
        BadRecordCase { "HugeCodeCount", CodesHead(0x40000000).U(1).S("a").Bytes() },
        BadRecordCase { "CodeCountBeyondTheBlock", CodesHead(3).U(1).S("a").U(2).S("b").Bytes() },
        BadRecordCase { "CodeWithoutLabel", CodesHead(1).U(1).U(2).Bytes() },
        BadRecordCase { "MissingName", Fx().Dw(0x00000001).U(1).Bytes() },
        BadRecordCase { "HalfARow", CodesHead(0).Dw(1).Bytes() }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VekVarTest, IndexMustFitBelowTheLimit)
{
    CVekVar v;
    // 65534 is the highest index accepted. 65535 and above are refused and leave the earlier index
    // in place.
    EXPECT_TRUE(v.SetIndex(65534));
    EXPECT_EQ(v.GetIndex(), 65534u);
    EXPECT_FALSE(v.SetIndex(65535));
    EXPECT_FALSE(v.SetIndex(70000));
    EXPECT_EQ(v.GetIndex(), 65534u);
    CBlock block;
    ASSERT_TRUE(v.PackData(&block));
    // The first row is lead 06 B2 04 00 (DWORD tag, length 4) with value 0xFFFE0001: index 65534
    // sits in the high half and 1 in the low half, as in FirstRows.
    EXPECT_EQ(Dump(Content(block).left(8)), Dump(Hex("06 B2 04 00 01 00 FE FF")));
}

struct LimitCase
{
    const char* name;
    LONG lMin;
    LONG lMax;
    LONG expMin;
    LONG expMax;
};

class VekVarLimitTest : public ::testing::TestWithParam<LimitCase>
{
protected:
    // A fixed clock, so the year limit resolves the same way on every run.
    void SetUp() override { CVekVar::SetFixedNow(QDateTime(QDate(2026, 3, 1), QTime(8, 0))); }
    void TearDown() override { CVekVar::SetFixedNow(QDateTime()); }
};

TEST_P(VekVarLimitTest, ResolvesSpecialCodes)
{
    CVekVar v;
    v.m_lMin = GetParam().lMin;
    v.m_lMax = GetParam().lMax;
    EXPECT_EQ(v.GetMinValue(), GetParam().expMin);
    EXPECT_EQ(v.GetMaxValue(), GetParam().expMax);
    // Without a combined variable, passing true to GetMaxValue must give the same result as
    // passing nothing.
    EXPECT_EQ(v.GetMaxValue(true), GetParam().expMax);
}

// 0x7FFFFFFA on both sides gives the year before the fixed year up to the fixed year, and
// 0x7FFFFFFB gives 0 to 24. 0x7FFFFFFE becomes 0 only as a minimum, while as a maximum it stays
// raw. Plain values and 0x7FFFFFFF pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Limits, VekVarLimitTest,
    ::testing::Values(LimitCase { "Year", 0x7FFFFFFA, 0x7FFFFFFA, 2025, 2026 },
        LimitCase { "Hours", 0x7FFFFFFB, 0x7FFFFFFB, 0, 24 },
        LimitCase { "ZeroLow", 0x7FFFFFFE, 100, 0, 100 },
        LimitCase { "ZeroCodeAsHighStaysAsItIs", 1, 0x7FFFFFFE, 1, 0x7FFFFFFE },
        LimitCase { "Plain", -5, 70, -5, 70 }, LimitCase { "NoLimit", 0, 0x7FFFFFFF, 0, 0x7FFFFFFF }),
    [](const auto& info) { return std::string(info.param.name); });

// A combined date variable 0 with parts 1 (month, up to 12) and 2 (day, up to 31).
class VekVarComboTest : public VekVarTest
{
protected:
    void SetUp() override
    {
        VekVarTest::SetUp();
        // Three variables are added so that indexes 0 to 2 exist. The parts point back to variable
        // 0 through m_iCombo, while variable 0 lists them in m_Parts; the tests below use both
        // directions.
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(m_dict.AddVar(), nullptr);
        CVekVar* pCombo = m_dict.GetVarInfo(0);
        pCombo->m_Parts = { 1, 2 };
        pCombo->m_iType = VARTYPE_DATE;
        pCombo->m_Codes = { 90, 91 };
        m_dict.GetVarInfo(1)->m_iCombo = 0;
        m_dict.GetVarInfo(1)->m_lMax = 12;
        m_dict.GetVarInfo(1)->m_Codes = { 5, 6 };
        m_dict.GetVarInfo(2)->m_iCombo = 0;
        m_dict.GetVarInfo(2)->m_lMax = 31;
    }
    CVekVersDict m_dict;
};

TEST_F(VekVarComboTest, OnlyTheFirstPartHasAnUpperLimitWhenFlagged)
{
    // With the flag set on the combined variable, only the first part keeps its limit. The second
    // part reports 0x7FFFFFFF unless true is passed, which gives back its own 31.
    m_dict.GetVarInfo(0)->m_dwFlags = VARFLAG_FIRST_PART_LIMIT;
    EXPECT_EQ(m_dict.GetVarInfo(1)->GetMaxValue(), 12);
    EXPECT_EQ(m_dict.GetVarInfo(2)->GetMaxValue(), 0x7FFFFFFF);
    EXPECT_EQ(m_dict.GetVarInfo(2)->GetMaxValue(true), 31);
}

TEST_F(VekVarComboTest, EveryPartKeepsItsLimitWithoutTheFlag)
{
    EXPECT_EQ(m_dict.GetVarInfo(1)->GetMaxValue(), 12);
    EXPECT_EQ(m_dict.GetVarInfo(2)->GetMaxValue(), 31);
}

TEST_F(VekVarComboTest, CheckValuesComeFromTheFirstPart)
{
    // The combined variable takes its check and not-checked values from its first part's codes 5
    // and 6, not from its own 90 and 91.
    EXPECT_EQ(m_dict.GetVarInfo(0)->GetCheckVal(), 5);
    EXPECT_EQ(m_dict.GetVarInfo(0)->GetNotCheckVal(), 6);
    EXPECT_EQ(m_dict.GetVarInfo(1)->GetCheckVal(), 5);
    // A part without a second code has no not-checked value.
    m_dict.GetVarInfo(1)->m_Codes = { 5 };
    // With only one code left in the first part, the not-checked value falls to 0.
    EXPECT_EQ(m_dict.GetVarInfo(0)->GetNotCheckVal(), 0);
}

TEST_F(VekVarComboTest, AVariableThatIsItsOwnPartEnds)
{
    // A variable listed as its own part yields its own first code 90 instead of looping.
    m_dict.GetVarInfo(0)->m_Parts = { 0 };
    EXPECT_EQ(m_dict.GetVarInfo(0)->GetCheckVal(), 90);
    m_dict.GetVarInfo(1)->m_Parts = { 2 };
    m_dict.GetVarInfo(2)->m_Parts = { 1 };
    m_dict.GetVarInfo(2)->m_Codes = { 7, 8 };
    // Parts 1 and 2 now name each other. The test only requires that the call returns, accepting
    // the first code of either side.
    const LONG lVal = m_dict.GetVarInfo(1)->GetCheckVal();
    EXPECT_TRUE(lVal == 5 || lVal == 7);
}

TEST_F(VekVarComboTest, ElementIdentityReachesEveryPart)
{
    // Element words and number set on the combined variable must also reach both parts, so all
    // three indexes are checked.
    m_dict.GetVarInfo(0)->SetElem(0xAAAA, 0xBBBB, 17);
    for (UINT i = 0; i < 3; ++i) {
        const CVekVar* v = m_dict.GetVarInfo(i);
        EXPECT_EQ(v->m_dwElemLo, 0xAAAAu) << i;
        EXPECT_EQ(v->m_dwElemHi, 0xBBBBu) << i;
        EXPECT_EQ(v->m_nElem, 17u) << i;
    }
}

TEST_F(VekVarComboTest, PartsAreBoundToTheSameDictionary)
{
    // GetPart takes a position in m_Parts, so position 1 is variable 2. Positions 2 and -1 lie
    // outside the list, and the entry 400 names no existing variable, so each of these gives
    // nullptr.
    CVekVar* pPart = m_dict.GetVarInfo(0)->GetPart(1);
    ASSERT_NE(pPart, nullptr);
    EXPECT_EQ(pPart->GetIndex(), 2u);
    EXPECT_EQ(pPart->GetDict(), &m_dict);
    EXPECT_EQ(m_dict.GetVarInfo(0)->GetPart(2), nullptr);
    EXPECT_EQ(m_dict.GetVarInfo(0)->GetPart(-1), nullptr);
    // A part index past the dictionary gives nothing rather than a crash.
    m_dict.GetVarInfo(0)->m_Parts = { 1, 400 };
    EXPECT_EQ(m_dict.GetVarInfo(0)->GetPart(1), nullptr);
}

struct ModeCase
{
    WORD wMode;
    const char* text;
};

class VekVarModeTest : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(VekVarModeTest, NamesTheMode)
{
    // Modes 7 and 8 share one text, and any code not listed, such as 0 to 2 or 9, reads as
    // "Undefined".
    EXPECT_EQ(CVekVar::GetModeText(GetParam().wMode), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Modes, VekVarModeTest,
    ::testing::Values(ModeCase { 3, "CAPI" }, ModeCase { 4, "ACASI" }, ModeCase { 5, "CATI" },
        ModeCase { 6, "ACATI" }, ModeCase { 7, "HAPI" }, ModeCase { 8, "HAPI" }, ModeCase { 13, "Vek-Web" },
        ModeCase { 21, "Paper" }, ModeCase { 0, "Undefined" }, ModeCase { 1, "Undefined" },
        ModeCase { 2, "Undefined" }, ModeCase { 9, "Undefined" }),
    [](const auto& info) { return "Mode" + std::to_string(info.param.wMode); });

struct IdCase
{
    UINT nIndex;
    bool bID;
};

class VekVarIdTest : public ::testing::TestWithParam<IdCase>
{
};

TEST_P(VekVarIdTest, KnowsTheIdentifierVariables)
{
    CVekVersDict dict;
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(dict.AddVar(), nullptr);
    // Site, subject, interviewer and the two qualifier entries mark variables 1, 2, 3, 5 and 6 as
    // identifiers; variables 0, 4 and 7 are expected to be none.
    dict.m_iSiteID = 1;
    dict.m_iSubjectID = 2;
    dict.m_iInterviewerID = 3;
    dict.m_QualIDs = { 5, 6 };
    EXPECT_EQ(dict.GetVarInfo(GetParam().nIndex)->IsID(), GetParam().bID);
}

INSTANTIATE_TEST_SUITE_P(Identifiers, VekVarIdTest,
    ::testing::Values(IdCase { 0, false }, IdCase { 1, true }, IdCase { 2, true }, IdCase { 3, true },
        IdCase { 4, false }, IdCase { 5, true }, IdCase { 6, true }, IdCase { 7, false }),
    [](const auto& info) { return "Var" + std::to_string(info.param.nIndex); });

TEST(VekVarIdOutsideDictionary, IsNoIdentifier)
{
    CVekVar v;
    // A variable outside any dictionary is never an identifier.
    EXPECT_FALSE(v.IsID());
}

struct TypeCase
{
    const char* name;
    int iType;
    UINT nAutoKind;
    bool bNumeric;
    bool bDate;
    bool bTime;
    bool bRanking;
    bool bFilePath;
};

class VekVarTypeTest : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(VekVarTypeTest, ReadsTheTypeBits)
{
    CVekVar v;
    // The expected results are: bits 0x1 to 0x8 count as numeric, including the date and time
    // bits; 0x20 and 0x80 do not; and a file path needs both the 0x1000 bit and automatic kind 5.
    // Kind 5 alone or the bit with kind 4 is not enough.
    v.m_iType = GetParam().iType;
    v.m_nAutoKind = GetParam().nAutoKind;
    EXPECT_EQ(v.IsNumeric(), GetParam().bNumeric);
    EXPECT_EQ(v.IsDate(), GetParam().bDate);
    EXPECT_EQ(v.IsTime(), GetParam().bTime);
    EXPECT_EQ(v.IsRanking(), GetParam().bRanking);
    EXPECT_EQ(v.IsFilePath(), GetParam().bFilePath);
}

INSTANTIATE_TEST_SUITE_P(Types, VekVarTypeTest,
    ::testing::Values(TypeCase { "Numeric", 0x1, 0, true, false, false, false, false },
        TypeCase { "Date", 0x2, 0, true, true, false, false, false },
        TypeCase { "Time", 0x4, 0, true, false, true, false, false },
        TypeCase { "Counted", 0x8, 0, true, false, false, false, false },
        TypeCase { "CheckAll", 0x20, 0, false, false, false, false, false },
        TypeCase { "Ranking", 0x80, 0, false, false, false, true, false },
        TypeCase { "FilePath", 0x1000, 5, false, false, false, false, true },
        TypeCase { "OtherAutomatic", 0x1000, 4, false, false, false, false, false },
        TypeCase { "KindFiveWithoutAutomaticBit", 0x1, 5, true, false, false, false, false },
        TypeCase { "NumericFilePath", 0x1001, 5, true, false, false, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Tests of the variables' value operations: specials, missing and skipped values, skip-value choices,
// combining and carrying answers.
#include "common/Block.h"
#include "common/DateItem.h"
#include "common/Expr.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Variables of the test version.
enum : UINT {
    // Indices into the dictionary's variable list; SetUp adds one variable per value, so kBox2 (8)
    // is also the last valid index.
    kNum = 0,
    kCoded = 1,
    kDate = 2,
    kYear = 3,
    kMonth = 4,
    kDay = 5,
    kCheck = 6,
    kBox1 = 7,
    kBox2 = 8
};

class VekVarValueTest : public ::testing::Test
{
protected:
    // Each test starts from nine configured variables bound to a fresh, unmodified interview
    // record.
    void SetUp() override
    {
        // The encryption setting is reached through the class, not an object, so it is cleared
        // here so that no other test's setting leaks into the record's blocks.
        CBlock::SetEncryption(nullptr);
        // kBox2 is the highest index, so the inclusive bound adds exactly nine variables, one per
        // enum value.
        for (UINT i = 0; i <= kBox2; ++i)
            ASSERT_NE(m_dict.AddVar(), nullptr);

        // The numeric variable keeps its normal range 1..10 apart from the don't-know (98..99),
        // refused (96..97) and not-applicable (90..95) ranges, so the skip-value and transfer
        // tests can tell each choice by its numbers.
        CVekVar* p = Var(kNum);
        p->m_strName = QStringLiteral("A");
        p->m_iType = VARTYPE_NUMERIC;
        p->m_dwFlags = VARFLAG_NUMERIC;
        p->m_lMin = 1;
        p->m_lMax = 10;
        p->m_lMinDK = 98;
        p->m_lMaxDK = 99;
        p->m_lMinRef = 96;
        p->m_lMaxRef = 97;
        p->m_lMinNA = 90;
        p->m_lMaxNA = 95;

        // The coded variable's special codes 8 and 9 sit at label indices 2 and 3, and 7 is
        // not-applicable with no label. The two skip values 97 and 96 lie outside every code.
        p = Var(kCoded);
        p->m_strName = QStringLiteral("Q");
        p->m_iType = VARTYPE_NUMERIC;
        p->m_dwFlags = VARFLAG_NUMERIC;
        p->m_lMin = 1;
        p->m_lMax = 2;
        p->m_Codes = { 1, 2, 8, 9 };
        p->m_Labels = { QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Don't know"),
            QStringLiteral("Refused") };
        p->m_indexDK = 2;
        p->m_indexRef = 3;
        p->m_iCodeDK = 8;
        p->m_lMinDK = p->m_lMaxDK = 8;
        p->m_iCodeRef = 9;
        p->m_lMinRef = p->m_lMaxRef = 9;
        p->m_iCodeNA = 7;
        p->m_lMinNA = p->m_lMaxNA = 7;
        p->m_lSkip1 = 97;
        p->m_lSkip2 = 96;

        // The date is combined from three part variables, each pointing back to it through
        // m_iCombo, and each gets a different value in the flag bits from 20 up.
        p = Var(kDate);
        p->m_iType = VARTYPE_DATE;
        p->m_dwFlags = VARFLAG_NUMERIC;
        p->m_Parts = { kYear, kMonth, kDay };
        const DWORD units[] = { 0u << 20, 1u << 20, 3u << 20 };
        for (UINT i = 0; i < 3; ++i) {
            Var(kYear + i)->m_iCombo = static_cast<int>(kDate);
            Var(kYear + i)->m_iType = VARTYPE_NUMERIC;
            Var(kYear + i)->m_dwFlags = units[i];
            Var(kYear + i)->m_lMax = 3000;
        }

        // A check-all group of two boxes, each taking code 1 or 2.
        p = Var(kCheck);
        p->m_iType = VARTYPE_CHECKALL;
        p->m_Parts = { kBox1, kBox2 };
        for (UINT n : { kBox1, kBox2 }) {
            Var(n)->m_iCombo = static_cast<int>(kCheck);
            Var(n)->m_Codes = { 1, 2 };
            Var(n)->m_Labels = { QStringLiteral("Checked"), QStringLiteral("Not checked") };
        }

        // Binding the dictionary to the record makes the variables' values readable through
        // m_data. Clearing the modified mark lets tests see whether a call changed the record.
        m_dict.BeginInterview(1, &m_data, &m_file);
        m_data.SetModified(false);
    }

    CVekVar* Var(UINT n) { return m_dict.GetVarInfo(n); }
    // Reads the value as stored in the record, bypassing the variable's getters.
    const CVekValue& Value(UINT n) { return *m_data.GetVarData(n); }

    platform::MemFile m_file { vektest::Hex("AA AA AA AA") };
    CVekVersDict m_dict;
    CVekIntData m_data;
};

// One special type passed to SetSpec and the value fields it should leave on the coded variable.
struct SpecCase
{
    const char* name;
    int nType;
    WORD wFlags;
    LONG lData;
    const char* disp;
    LONG lMin;
    LONG lMax;
};

class VekVarSpecTest : public VekVarValueTest, public ::testing::WithParamInterface<SpecCase>
{
};

TEST_P(VekVarSpecTest, StoresTheSpecialValue)
{
    const SpecCase& c = GetParam();
    CVekVar* p = Var(kCoded);
    p->SetNotes(QStringLiteral("kept"));
    // The record is written and marked unmodified first, so the checks below show that SetSpec
    // itself cleared the stored offset and marked the record modified.
    ASSERT_TRUE(m_data.WriteInterview(&m_data, 0, 0));
    m_data.SetModified(false);

    // Notes were set before this call and must survive it, as the m_strNotes check shows.
    p->SetSpec(c.nType);
    const CVekValue& v = Value(kCoded);
    EXPECT_EQ(v.m_wFlags, c.wFlags);
    EXPECT_EQ(v.m_lData, c.lData);
    EXPECT_EQ(v.m_strDisp, QString::fromUtf8(c.disp));
    EXPECT_EQ(v.m_range.lMin, c.lMin);
    EXPECT_EQ(v.m_range.lMax, c.lMax);
    EXPECT_EQ(v.m_range.lDiv, 1);
    EXPECT_EQ(v.m_strNotes, QStringLiteral("kept"));
    // Put back into the record: waiting to be written, record modified.
    EXPECT_EQ(m_data.GetOffset(kCoded), 0u);
    EXPECT_TRUE(m_data.IsModified());
}

// For types 1 to 3 the range narrows to the single special code (8, 9, 7). The skip types store
// m_lSkip1 (97) or m_lSkip2 (96) and keep the variable's range 1..2. An unknown type (9) stores no
// datum. Not-applicable shows an empty text because code 7 has no label.
INSTANTIATE_TEST_SUITE_P(Types, VekVarSpecTest,
    ::testing::Values(SpecCase { "DontKnow", 1, 0x8801, 8, "Don't know", 8, 8 },
        SpecCase { "Refused", 2, 0x8802, 9, "Refused", 9, 9 },
        SpecCase { "NotApplicable", 3, 0x8804, 7, "", 7, 7 },
        SpecCase { "FirstSkip", 4, 0x8810, 97, "[Skipped]", 1, 2 },
        SpecCase { "SecondSkip", 5, 0x8820, 96, "[Skipped]", 1, 2 },
        SpecCase { "OtherType", 9, 0x8800, 0, "", 1, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VekVarValueTest, SetMissingEmptiesTheValue)
{
    CVekVar* p = Var(kNum);
    // A real answer first, so that SetMissing has something to clear.
    p->SetValue(4, QStringLiteral("4"));
    m_data.SetModified(false);
    p->SetMissing();
    const CVekValue& v = Value(kNum);
    // The range falls back to the variable's own 1..10 instead of the range of the cleared answer.
    EXPECT_EQ(v.m_wFlags, 0x0008);
    EXPECT_EQ(v.m_strDisp, QStringLiteral("[Empty]"));
    EXPECT_EQ(v.m_lData, 0);
    EXPECT_EQ(v.m_range.lMin, 1);
    EXPECT_EQ(v.m_range.lMax, 10);
    EXPECT_TRUE(m_data.IsModified());
    EXPECT_TRUE(p->IsMissing());
    EXPECT_FALSE(p->IsValueSet());

    // Missing again: nothing new for the record.
    m_data.SetModified(false);
    p->SetMissing();
    EXPECT_FALSE(m_data.IsModified());
}

TEST_F(VekVarValueTest, StoreKeepsTheKeptAndSetBitsAndDropsTheSpecial)
{
    // Setting a value after don't-know must drop the special bits. Code 2 is at index 1 of {1, 2,
    // 8, 9}.
    CVekVar* p = Var(kCoded);
    p->SetDK();
    p->SetValue(2, QStringLiteral("No"));
    EXPECT_EQ(p->GetFlags(), 0x8800);
    EXPECT_FALSE(p->IsSpecial());
    EXPECT_TRUE(p->IsNumber());
    EXPECT_EQ(p->GetCodeIndex(), 1);
    EXPECT_EQ(p->GetNumString(), QStringLiteral("2"));
}

TEST_F(VekVarValueTest, SetCodeTurnsDesignatedCodesIntoSpecials)
{
    CVekVar* p = Var(kCoded);
    // SetCode takes an index into m_Codes. Index 0 is code 1, labelled Yes. Index 3 is code 9,
    // which equals m_iCodeRef, so it is stored as refused.
    p->SetCode(0);
    EXPECT_EQ(p->GetFlags(), VAL_SET);
    EXPECT_EQ(p->GetDisp(), QStringLiteral("Yes"));
    EXPECT_EQ(p->GetValue(), 1);
    p->SetCode(3);
    EXPECT_EQ(p->GetFlags(), 0x8802);
    EXPECT_EQ(p->GetValue(), 9);
    p->SetCode(7); // no such code: nothing changes
    EXPECT_EQ(p->GetFlags(), 0x8802);
}

struct SkipCase
{
    const char* name;
    DWORD dwFlags;
    LONG lMin;
    LONG lMax;
};

class VekVarSkipValTest : public VekVarValueTest, public ::testing::WithParamInterface<SkipCase>
{
};

TEST_P(VekVarSkipValTest, ChoosesByTheFlagWord)
{
    CVekVar* p = Var(kNum);
    // Only the skip-choice bits change between cases; the ranges come from kNum as set in SetUp.
    p->m_dwFlags = VARFLAG_NUMERIC | GetParam().dwFlags;
    const tagRANGE r = p->SkipVal();
    EXPECT_EQ(r.lMin, GetParam().lMin);
    EXPECT_EQ(r.lMax, GetParam().lMax);
    EXPECT_EQ(r.lDiv, 1);
}

// Lowest and Highest give m_lMin (1) and m_lMax (10). The special choices give their own ranges.
// With 0x500 two choices are set but no conditions exist, so the result is 0..0.
INSTANTIATE_TEST_SUITE_P(Choices, VekVarSkipValTest,
    ::testing::Values(SkipCase { "None", 0, 1, 10 }, SkipCase { "Lowest", 0x100, 1, 1 },
        SkipCase { "Highest", 0x200, 10, 10 }, SkipCase { "DontKnow", 0x400, 98, 99 },
        SkipCase { "Refused", 0x800, 96, 97 }, SkipCase { "NotApplicable", 0x1000, 90, 95 },
        SkipCase { "WholeRange", 0x2000, 1, 10 }, SkipCase { "TwoChoicesWithoutConditions", 0x500, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// "A = n": variable A (index kNum) compared with a constant.
CExpr AEquals(WORD n)
{
    // Builds a one-comparison expression by hand, with tokens in the order the evaluator reads:
    // relation, variable slot 0 (A), constant, end.
    CExpr e;
    e.m_strText = QStringLiteral("A = %1").arg(n);
    e.m_VarNames = { QStringLiteral("A") };
    e.m_ElemNums = { kNum };
    e.m_Tokens = { MakeToken(TT_RELOP, REL_EQ), MakeToken(TT_VAR, 0), MakeToken(TT_CONST, n),
        MakeToken(TT_PUNC, PUNC_END) };
    return e;
}

struct CondCase
{
    const char* name;
    // A holds 3 in every case, so only an expression with n = 3 is true.
    int nFirst; // value A is compared with by expression 1 (0: no expression)
    int nSecond; // ... by expression 2
    int nThird; // ... by expression 3
    LONG lMin;
    LONG lMax;
};

class VekVarConditionalSkipTest : public VekVarValueTest, public ::testing::WithParamInterface<CondCase>
{
};

TEST_P(VekVarConditionalSkipTest, TakesTheFirstChoiceWhoseConditionHolds)
{
    const CondCase& c = GetParam();
    // A is given 3 before the skip value is chosen, so the conditions are evaluated against a set
    // value.
    Var(kNum)->SetValue(3, QStringLiteral("3"));
    CVekVar* p = Var(kCoded);
    // Two choices are enabled: the lowest value (1) and don't-know (8). Both are taken from the
    // coded variable.
    p->m_dwFlags = VARFLAG_NUMERIC | VARFLAG_SKIP_CONDITIONAL | VARFLAG_SKIP_MIN | VARFLAG_SKIP_DK;
    const int conds[] = { c.nFirst, c.nSecond, c.nThird };
    for (int k = 0; k < 3; ++k) {
        if (conds[k])
            p->m_SkipExpr[static_cast<std::size_t>(k)] = AEquals(static_cast<WORD>(conds[k]));
    }
    const tagRANGE r = p->SkipVal();
    EXPECT_EQ(r.lMin, c.lMin);
    EXPECT_EQ(r.lMax, c.lMax);
}

// With A = 3: in FirstTrue, expression 1 holds and gives the minimum 1. In DontKnowConditionTrue,
// expression 1 (A = 4) fails and expression 3 (A = 3) holds, giving 8. In NoneHolds, A = 4 and A =
// 5 both fail, so the full 1..2 range is kept.
INSTANTIATE_TEST_SUITE_P(Conditions, VekVarConditionalSkipTest,
    ::testing::Values(
        // First false, second true: the don't-know choice, whose own condition is empty.
        CondCase { "FirstFalseSecondTrue", 4, 3, 0, 8, 8 }, CondCase { "FirstTrue", 3, 0, 0, 1, 1 },
        CondCase { "DontKnowConditionTrue", 4, 0, 3, 8, 8 },
        // Every chosen bit has a false condition: the whole range.
        CondCase { "NoneHolds", 4, 0, 5, 1, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VekVarValueTest, SkipVarStoresTheSkipValue)
{
    CVekVar* p = Var(kNum);
    // SKIP_MAX picks the highest value, so the stored bottom is m_lMax, 10.
    p->m_dwFlags = VARFLAG_NUMERIC | VARFLAG_SKIP_MAX;
    p->SkipVar(true);
    EXPECT_EQ(p->GetFlags(), 0x8820);
    EXPECT_EQ(p->GetDisp(), QStringLiteral("[Skipped]"));
    EXPECT_EQ(p->GetBottom(), 10.0);
    EXPECT_TRUE(p->IsSkipped());
}

TEST_F(VekVarValueTest, DatePartsCombineIntoTheDate)
{
    CVekVar* pDate = Var(kDate);
    // The final argument is false for the first two parts, so no combining is attempted and the
    // date stays unset after them.
    pDate->SetPart(0, 2024, QStringLiteral("2024"), false);
    pDate->SetPart(1, 2, QStringLiteral("2"), false);
    EXPECT_FALSE(pDate->IsValueSet());
    // The last part passes true and triggers combining. 29 February 2024 exists because 2024 is a
    // leap year.
    pDate->SetPart(2, 29, QStringLiteral("29"), true);
    CDateItem expected;
    ASSERT_TRUE(expected.SetDate(2024, 2, 29));
    EXPECT_TRUE(pDate->IsNumber());
    EXPECT_EQ(pDate->GetValue(), expected.GetDate());
    EXPECT_FALSE(pDate->GetDisp().isEmpty());
}

TEST_F(VekVarValueTest, ImpossibleDateDoesNotCombine)
{
    CVekVar* pDate = Var(kDate);
    pDate->SetPart(0, 2023, QStringLiteral("2023"), false);
    pDate->SetPart(1, 2, QStringLiteral("2"), false);
    // 2023 is not a leap year, so 30 February is rejected by CombineParts and nothing is stored.
    pDate->SetPart(2, 30, QStringLiteral("30"), false);
    EXPECT_FALSE(pDate->CombineParts(true));
    EXPECT_FALSE(pDate->IsValueSet());
}

TEST_F(VekVarValueTest, SpecialOfACombinedVariableReachesEveryPart)
{
    // Passing true spreads the refused special from the date to its year, month and day parts.
    Var(kDate)->SetValue(0, 0, 0, QString(), VAL_REF, true);
    for (UINT n : { kYear, kMonth, kDay })
        EXPECT_EQ(Var(n)->GetFlags(), 0x8802) << n;
    EXPECT_EQ(Var(kDate)->GetFlags() & VAL_SPECIALS, VAL_REF);
}

TEST_F(VekVarValueTest, CheckGroupPassesItsCodesToThePartsAndBack)
{
    // The display text "2,1" is split by comma, one code per box in order: box 1 gets 2 and box 2
    // gets 1.
    Var(kCheck)->SetValue(1, 1, 1, QStringLiteral("2,1"), 0, true);
    EXPECT_EQ(Var(kBox1)->GetValue(), 2);
    EXPECT_EQ(Var(kBox1)->GetDisp(), QStringLiteral("Not checked"));
    EXPECT_EQ(Var(kBox2)->GetValue(), 1);

    // One code per item, as the interview screen stores a list; the comma form is read too.
    Var(kCheck)->SetPart(0, 1, QStringLiteral("Checked"), true);
    EXPECT_EQ(Var(kCheck)->GetDisp(), QStringLiteral("11"));
    EXPECT_EQ(Var(kCheck)->GetValue(), 2);
}

TEST_F(VekVarValueTest, IdentifierValueReachesTheInterview)
{
    // The site ID points at the coded variable and the qualifying IDs at kNum and kBox1. Setting
    // those variables writes their texts into the record's identifier strings.
    m_dict.m_iSiteID = static_cast<int>(kCoded);
    m_dict.m_QualIDs = { kNum, kBox1 };
    Var(kCoded)->SetCode(1);
    EXPECT_EQ(m_data.m_strSiteID, QStringLiteral("No"));
    Var(kNum)->SetValue(7, QStringLiteral("7"));
    // The qualifying IDs are joined with ", ". kBox1 has no answer, so it reads Unknown.
    EXPECT_EQ(m_data.m_strQualIDs, QStringLiteral("7, Unknown"));
}

TEST_F(VekVarValueTest, NotesHitsAndElementsStayWithTheValue)
{
    // The hook is process-wide, so it is reset right after use. With the clock fixed at 1500, the
    // hits add (1500 - 1000) + (1500 - 1400) = 600.
    VekValueHooks::Instance().tickCount = [] { return DWORD(1500); };
    CVekVar* p = Var(kNum);
    p->Hit(1000);
    p->Hit(1400);
    VekValueHooks::Instance().tickCount = nullptr;
    p->SetPrev(3);
    p->SetNext(5);
    p->SetNotes(QStringLiteral("said twice"));
    p->SetAltered(true);
    EXPECT_EQ(Value(kNum).m_nHits, 2u);
    EXPECT_EQ(p->GetElapsedTime(), 600u);
    EXPECT_EQ(p->GetPrev(), 3);
    EXPECT_EQ(p->GetNext(), 5);
    EXPECT_EQ(p->GetNotes(), QStringLiteral("said twice"));
    EXPECT_EQ(p->GetFlags() & VAL_ALTERED, VAL_ALTERED);
    // A value without its own answer stays empty.
    EXPECT_FALSE(p->IsValueSet());
}

TEST_F(VekVarValueTest, LanguageComesFromTheHook)
{
    // Like tickCount, the language hook is shared and is cleared once SetLang has read it.
    VekValueHooks::Instance().currentLanguage = [] { return QStringLiteral("Deutsch"); };
    Var(kBox1)->SetLang();
    VekValueHooks::Instance().currentLanguage = nullptr;
    EXPECT_EQ(Var(kBox1)->GetDisp(), QStringLiteral("Deutsch"));
}

TEST_F(VekVarValueTest, UnboundVariableReadsEmpty)
{
    // A variable made outside a dictionary has no record behind it. SetValue has nowhere to store
    // the value, and every getter returns its empty default.
    CVekVar var;
    var.SetValue(5, QStringLiteral("5"));
    EXPECT_FALSE(var.HasValues());
    EXPECT_EQ(var.GetValue(), 0);
    EXPECT_TRUE(var.GetDisp().isEmpty());
    EXPECT_EQ(var.GetCodeIndex(), -1);
}

// A saved answer with no parts: TransferResponse reads only the flags, text, min and max.
class SavedResponse : public IVekSavedResponse
{
public:
    WORD wFlags = VAL_SET;
    QString strDisp;
    LONG lMin = 0;
    LONG lMax = 0;
    WORD GetFlags() const override { return wFlags; }
    QString GetDisp() const override { return strDisp; }
    LONG GetMin() const override { return lMin; }
    LONG GetMax() const override { return lMax; }
    int GetPartCount() const override { return 0; }
    LONG GetPartValue(int) const override { return 0; }
    QString GetPartDisp(int) const override { return QString(); }
};

struct TransferCase
{
    const char* name;
    UINT nVar;
    UINT nDecimals;
    WORD wFlags;
    LONG lValue;
    DWORD dwLCID;
    bool bOk;
    const char* disp;
    WORD wStoredFlags;
};

class VekVarTransferTest : public VekVarValueTest, public ::testing::WithParamInterface<TransferCase>
{
};

TEST_P(VekVarTransferTest, CarriesTheAnswer)
{
    const TransferCase& c = GetParam();
    CVekVar* p = Var(c.nVar);
    p->m_nDecimals = c.nDecimals;
    SavedResponse r;
    r.wFlags = c.wFlags;
    // Min and max are the same raw number. The text is that number undivided, so the decimal point
    // must come from m_nDecimals and the locale.
    r.lMin = r.lMax = c.lValue;
    r.strDisp = QString::number(c.lValue);
    EXPECT_EQ(p->TransferResponse(&r, c.dwLCID), c.bOk);
    EXPECT_EQ(p->GetDisp(), QString::fromUtf8(c.disp));
    EXPECT_EQ(p->GetFlags(), c.wStoredFlags);
}

// 25 with one decimal becomes 2.5, written with a comma under LCID 0x407 and a point under 0x409.
// 11 lies above kNum's maximum of 10 and 5 is not one of {1, 2, 8, 9}, so both fail and store
// nothing. 8 with the don't-know flag is stored as that special.
INSTANTIATE_TEST_SUITE_P(Answers, VekVarTransferTest,
    ::testing::Values(TransferCase { "GermanDecimal", kNum, 1, VAL_SET, 25, 0x407, true, "2,5", VAL_SET },
        TransferCase { "EnglishDecimal", kNum, 2, VAL_SET, 525, 0x409, true, "5.25", VAL_SET },
        TransferCase { "WholeNumber", kNum, 0, VAL_SET, 7, 0x409, true, "7", VAL_SET },
        TransferCase { "OutOfRange", kNum, 0, VAL_SET, 11, 0x409, false, "", 0 },
        TransferCase { "Code", kCoded, 0, VAL_SET, 2, 0x409, true, "No", VAL_SET },
        TransferCase { "NotACode", kCoded, 0, VAL_SET, 5, 0x409, false, "", 0 },
        TransferCase { "DontKnow", kCoded, 0, VAL_SET | VAL_DK, 8, 0x409, true, "Don't know", 0x8801 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Tests of the fills in item texts and of the automatic values an interview computes.
#include "interview/engine/tests/ZaiHelpersTestSupport.h"

#include "common/VersionText.h"
#include "common/tests/VekEvalTestSupport.h"
#include "platform/Locale.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <ostream>

using namespace evaltest;
using namespace zaitest;

namespace {

// Index of NAME in the dictionary; a fill written &[12] takes its value.
constexpr int kFillVar = 12;
constexpr int kNumVar = 3; // unanswered, range 0..99
// R, with range 0..1000, receives the numeric results of types 7 and 10.
constexpr int kResultVar = 13;
// T receives the text-shaped automatic values: dates, times, names, paths and strings.
constexpr int kTextVar = 14;
// Set as R's m_lSkip1. An undefined numeric result stores this code in m_lData and shows
// "[Undefined]".
constexpr LONG kResultUndefinedCode = 97;

// The pinned time for FixedNow. The Today and TimeNow cases expect its date and time in the 0x0409
// formats.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

// An interview on a control file whose dictionary has numbers N0..N11, the
// text NAME at index 12, the result R and the text T.
class AutoFixture
{
public:
    // bLanguageFormats sets the interview's global flag and dwLCID the dictionary's build
    // language; the number cases vary both.
    explicit AutoFixture(bool bLanguageFormats = false, DWORD dwLCID = 0x0409)
    {
        ControlBuilder b;
        // N0..N11 fill indexes 0 to 11, so NAME lands on kFillVar, R on 13 and T on 14.
        for (int i = 0; i < kFillVar; ++i)
            b.AddNumber(QStringLiteral("N%1").arg(i));
        b.AddText(QStringLiteral("NAME"));
        b.AddNumber(QStringLiteral("R"), 0, 1000);
        b.Var(kResultVar)->m_lSkip1 = kResultUndefinedCode;
        b.AddText(QStringLiteral("T"));
        b.Global().m_Interview.bLanguageFormats = bLanguageFormats ? 1 : 0;
        b.Dict().m_Version.dwLCID = dwLCID;
        // The only question is on N3, which stays unanswered, so an expression on N3 finds no
        // value.
        b.AddQuestion(kNumVar);
        const QString base = b.Write(m_dir.path());
        // The data file is named DATA in the temporary directory. Each test asserts m_bOpen before
        // going on.
        m_bOpen = zai.Open(base, m_dir.filePath(QStringLiteral("DATA")));
    }

    // Returns the record's value for variable n from the interview data.
    CVekValue* Value(int n) { return zai.GetIntData().GetVarData(static_cast<UINT>(n)); }

    // Declared before zai, so the interview is destroyed before the directory holding its files is
    // removed.
    QTemporaryDir m_dir;
    ScriptedHost host;
    HelperInterview zai { &host };
    bool m_bOpen = false;
};

class FixedNow
{
public:
    // Pins the time CVekVar uses as now. The destructor sets an invalid QDateTime again, so later
    // tests read the real clock.
    explicit FixedNow(const QDateTime& now) { CVekVar::SetFixedNow(now); }
    ~FixedNow() { CVekVar::SetFixedNow(QDateTime()); }
};

class UserLocale
{
public:
    // SetUserDefaultLcid returns the earlier value, which the destructor puts back.
    explicit UserLocale(DWORD lcid)
        : m_previous(platform::locale::SetUserDefaultLcid(lcid))
    {
    }
    ~UserLocale() { platform::locale::SetUserDefaultLcid(m_previous); }

private:
    DWORD m_previous;
};

// ---- fills ----

struct FillCase
{
    const char* name;
    const char* text;
    bool bRtf;
    const char* expected;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& os, const FillCase& c)
{
    return os << c.name;
}

class ZaiFillsTest : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(ZaiFillsTest, SubstitutesAsTyped)
{
    AutoFixture fx;
    ASSERT_TRUE(fx.m_bOpen);
    // The value holds braces and a backslash, so the RTF case shows the escaping.
    fx.zai.GetVarInfo(kFillVar)->SetString(QStringLiteral("Ann {B}\\x"));
    const FillCase& c = GetParam();
    EXPECT_EQ(fx.zai.SubstituteFills(QString::fromUtf8(c.text), c.bRtf), QString::fromUtf8(c.expected));
}

// Traces: "x &[0 & y" keeps the unclosed "&[0" as text and drops the later lone ampersand, leaving
// two spaces. "&&[12]" drops the first ampersand and fills from the second. An index with no
// variable, or with no number, fills with nothing.
INSTANTIATE_TEST_SUITE_P(Table, ZaiFillsTest,
    ::testing::Values(FillCase { "TrimmedIndex", "Hello &[ 12 ]!", false, "Hello Ann {B}\\x!" },
        FillCase { "RtfEscaped", "{\\b Hi} &[12].", true, "{\\b Hi} Ann \\{B\\}\\\\x." },
        FillCase { "LoneAmpersandDropped", "a & b", false, "a  b" },
        FillCase { "UnclosedStays", "see &[12", false, "see &[12" },
        FillCase { "UnclosedKeepsItsTextAndALaterAmpersandGoes", "x &[0 & y", false, "x &[0  y" },
        FillCase { "TwoUnclosed", "&[1 &[2", false, "&[1 &[2" },
        FillCase { "NoAmpersandUnchanged", "plain [12] text", false, "plain [12] text" },
        FillCase { "MissingVariableGivesNothing", "x&[99]y", false, "xy" },
        FillCase { "NotANumberGivesNothing", "x&[ab]y", false, "xy" },
        FillCase { "AmpersandBeforeFill", "&&[12]", false, "Ann {B}\\x" },
        FillCase { "TrailingAmpersand", "end &", false, "end " },
        FillCase { "TwoFills", "&[12]/&[12]", false, "Ann {B}\\x/Ann {B}\\x" }),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST(ZaiFills, UnansweredVariableFillsWithItsEmptyText)
{
    AutoFixture fx;
    ASSERT_TRUE(fx.m_bOpen);
    // The unanswered NAME gives an empty text, so the brackets close up.
    EXPECT_EQ(fx.zai.SubstituteFills(QStringLiteral("[&[12]]"), false), QStringLiteral("[]"));
}

TEST(ZaiFills, TheSpokenTextEscapesFillsHoldingMarkupSignsAndLeavesTheTextsOwnTags)
{
    AutoFixture fx;
    ASSERT_TRUE(fx.m_bOpen);
    const QString strItem = QStringLiteral("<emph>Say</emph> &[12] {\\b now}");
    fx.zai.GetVarInfo(kFillVar)->SetString(QStringLiteral("<emph>x</emph> & y"));
    // Only the fill's value is escaped: its <, > and & become entities, while the item's own
    // <emph> tags and RTF group stay as written.
    EXPECT_EQ(fx.zai.SpokenFills(strItem),
        QStringLiteral("<emph>Say</emph> &lt;emph&gt;x&lt;/emph&gt; &amp; y {\\b now}"));
    // What is shown keeps the fill as typed.
    EXPECT_EQ(fx.zai.SubstituteFills(strItem, true),
        QStringLiteral("<emph>Say</emph> <emph>x</emph> & y {\\b now}"));
    // A fill without any of the three signs leaves nothing to tell apart.
    fx.zai.GetVarInfo(kFillVar)->SetString(QStringLiteral("Ann {B}"));
    // An empty result means the spoken text would be the same as the shown one.
    EXPECT_TRUE(fx.zai.SpokenFills(strItem).isEmpty());
}

// ---- automatic values ----

std::unique_ptr<CZicAutoItems> Auto(
    int nVar, int nType, const CExpr& expr = CExpr(), const QString& text = {})
{
    // In these tests types 7, 8 and 10 take m_Expr and type 6 takes m_strText; the other types are
    // given the defaults.
    auto p = std::make_unique<CZicAutoItems>();
    p->m_nVarIndex = nVar;
    p->m_nType = nType;
    p->m_Expr = expr;
    p->m_strText = text;
    return p;
}

struct AutoCase
{
    const char* name;
    int nType;
    std::vector<Piece> expr;
    const char* text; // type 6
    const char* expected; // display text
};

std::ostream& operator<<(std::ostream& os, const AutoCase& c)
{
    return os << c.name;
}

class ZaiAutoTypeTest : public ::testing::TestWithParam<AutoCase>
{
};

TEST_P(ZaiAutoTypeTest, StoresTheValueInTheRecord)
{
    FixedNow now(kNow);
    UserLocale user(0x0409);
    AutoFixture fx;
    ASSERT_TRUE(fx.m_bOpen);
    // The interview began 125 seconds before the pinned now, which the ElapsedSeconds case shows
    // as "125 Seconds".
    fx.zai.GetIntData().m_dwStartTime = static_cast<DWORD>(kNow.toSecsSinceEpoch() - 125);
    // Cleared so the check at the end proves that storing the value marks the record modified.
    fx.zai.GetIntData().SetModified(false);
    const AutoCase& c = GetParam();
    auto pItem = Auto(kTextVar, c.nType, Build(c.expr, false), QString::fromUtf8(c.text));
    QString strError;
    // A result of 0 lets the interview go on; the division test shows 2 together with an error
    // text.
    EXPECT_EQ(fx.zai.ComputeAutoValue(pItem.get(), strError), 0);
    EXPECT_TRUE(strError.isEmpty());
    CVekValue* pValue = fx.Value(kTextVar);
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pValue->m_strDisp, QString::fromUtf8(c.expected));
    EXPECT_TRUE(pValue->IsValueSet());
    EXPECT_TRUE(fx.zai.GetIntData().IsModified());
}

INSTANTIATE_TEST_SUITE_P(Table, ZaiAutoTypeTest,
    ::testing::Values(AutoCase { "Today", 0, {}, "", "03/05/2024" },
        AutoCase { "TimeNow", 1, {}, "", "2:07:09 PM" },
        AutoCase { "ElapsedSeconds", 2, {}, "", "125 Seconds" },
        AutoCase { "Language", 3, {}, "", "English (United States)" }, AutoCase { "Mode", 4, {}, "", "CAPI" },
        AutoCase { "FixedTextEscapes", 6, {}, "caf\\'e9 \\'80", "caf\\u233? \\u8364?" },
        AutoCase { "StringExpression", 8, { Fn(FN_CONCAT, 2), S("ab"), S("cd") }, "", "abcd" }),
    [](const ::testing::TestParamInfo<AutoCase>& info) { return std::string(info.param.name); });

TEST(ZaiAutoValue, PreviewDateTakesThePlaceOfToday)
{
    FixedNow now(kNow);
    UserLocale user(0x0409);
    AutoFixture fx;
    ASSERT_TRUE(fx.m_bOpen);
    // The preview date is shown in place of the pinned now's date.
    fx.zai.SetPreviewDate(QStringLiteral("12/24/2023"));
    auto pItem = Auto(kTextVar, 0);
    QString strError;
    EXPECT_EQ(fx.zai.ComputeAutoValue(pItem.get(), strError), 0);
    EXPECT_EQ(fx.Value(kTextVar)->m_strDisp, QStringLiteral("12/24/2023"));
}

TEST(ZaiAutoValue, DataFilePathIsRememberedAsTheFileNameVariable)
{
    AutoFixture fx;
    ASSERT_TRUE(fx.m_bOpen);
    auto pItem = Auto(kTextVar, 5);
    QString strError;
    EXPECT_EQ(fx.zai.ComputeAutoValue(pItem.get(), strError), 0);
    // Type 5 stores the data file's full path, with .ARN added to the name given to Open.
    EXPECT_EQ(fx.Value(kTextVar)->m_strDisp, fx.m_dir.filePath(QStringLiteral("DATA.ARN")));
    // FileNameValue points at the very value just written.
    EXPECT_EQ(fx.zai.FileNameValue(), fx.Value(kTextVar));
    // The frame names a per-interview data file from this text.
    EXPECT_EQ(fx.zai.GetFileNameValueText(), fx.m_dir.filePath(QStringLiteral("DATA.ARN")));
}

TEST(ZaiAutoValue, ProgramVersionHasFourNumbers)
{
    AutoFixture fx;
    ASSERT_TRUE(fx.m_bOpen);
    auto pItem = Auto(kTextVar, 9);
    QString strError;
    EXPECT_EQ(fx.zai.ComputeAutoValue(pItem.get(), strError), 0);
    const QString strDisp = fx.Value(kTextVar)->m_strDisp;
    // The version is four dot-separated numbers and the same text GetProgramVersionText gives.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(strDisp).hasMatch())
        << strDisp.toStdString();
    EXPECT_EQ(strDisp, GetProgramVersionText());
}

// ---- numeric results ----

struct NumberCase
{
    const char* name;
    std::vector<Piece> expr;
    bool bLanguageFormats;
    DWORD dwBuildLCID;
    DWORD dwUserLCID;
    const char* expected;
    // The stored number and, in lDiv, its divisor: 13.5 is kept as 135 over 10.
    LONG lData;
    LONG lDiv;
    WORD wFlags; // beyond the kept bits
};

std::ostream& operator<<(std::ostream& os, const NumberCase& c)
{
    return os << c.name;
}

class ZaiAutoNumberTest : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(ZaiAutoNumberTest, WritesNumberTextAndDivisor)
{
    const NumberCase& c = GetParam();
    UserLocale user(c.dwUserLCID);
    AutoFixture fx(c.bLanguageFormats, c.dwBuildLCID);
    ASSERT_TRUE(fx.m_bOpen);
    // Type 7 evaluates the expression into R, the variable with a range and an undefined code.
    auto pItem = Auto(kResultVar, 7, Build(c.expr, false));
    QString strError;
    EXPECT_EQ(fx.zai.ComputeAutoValue(pItem.get(), strError), 0);
    EXPECT_TRUE(strError.isEmpty());
    CVekValue* pValue = fx.Value(kResultVar);
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pValue->m_strDisp, QString::fromUtf8(c.expected));
    EXPECT_EQ(pValue->m_lData, c.lData);
    EXPECT_EQ(pValue->m_range.lDiv, c.lDiv);
    // The VAL_KEPT bits are masked off, so only flags such as VAL_SET or VAL_MISSING are compared.
    EXPECT_EQ(pValue->m_wFlags & static_cast<WORD>(~VAL_KEPT), c.wFlags);
}

// N(125, 1) is 12.5; plus 1 gives 13.5, shown with six decimals and stored as 135 with divisor 10.
// The separator follows the user's LCID, or the build's when bLanguageFormats is set, and only
// cases whose chosen side is 0x0407 show a comma. An empty operand gives "[Empty]" with
// VAL_MISSING. N3 has no answer, so its sum is "[Undefined]" with the skip code.
INSTANTIATE_TEST_SUITE_P(Table, ZaiAutoNumberTest,
    ::testing::Values(NumberCase { "Whole", { Op(NOP_ADD), Small(40), Small(2) }, false, 0x0409, 0x0409, "42",
                          42, 1, VAL_SET },
        NumberCase { "DecimalsUserLocale", { Op(NOP_ADD), N(125, 1), Small(1) }, false, 0x0407, 0x0409,
            "13.500000", 135, 10, VAL_SET },
        NumberCase { "DecimalsBuildLanguage", { Op(NOP_ADD), N(125, 1), Small(1) }, true, 0x0407, 0x0409,
            "13,500000", 135, 10, VAL_SET },
        NumberCase { "DecimalsUserGerman", { Op(NOP_ADD), N(125, 1), Small(1) }, false, 0x0409, 0x0407,
            "13,500000", 135, 10, VAL_SET },
        NumberCase { "EmptyOperand", { Op(NOP_ADD), Spec(SC_MSG), Small(1) }, false, 0x0409, 0x0409,
            "[Empty]", 0, 1, VAL_MISSING },
        NumberCase { "RangeIsUndefined", { Op(NOP_ADD), V("N3"), Small(1) }, false, 0x0409, 0x0409,
            "[Undefined]", kResultUndefinedCode, 1, VAL_SET }),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(ZaiAutoValue, DivisionByZeroAsksToTerminate)
{
    AutoFixture fx;
    ASSERT_TRUE(fx.m_bOpen);
    auto pItem = Auto(kResultVar, 7, Build({ Op(NOP_DIV), Small(7), Small(0) }, false));
    QString strError;
    // Return code 2 asks the caller whether to end the survey.
    EXPECT_EQ(fx.zai.ComputeAutoValue(pItem.get(), strError), 2);
    const QString strReason = CDivideByZeroException().GetErrorMessage();
    ASSERT_FALSE(strReason.isEmpty());
    EXPECT_EQ(strError,
        QStringLiteral("The following error has occurred in automatic variable R: ") + strReason
            + QStringLiteral("  Do you wish to terminate the survey?"));
    CVekValue* pValue = fx.Value(kResultVar);
    // The failed result is still stored, as undefined, and marks the record modified.
    EXPECT_EQ(pValue->m_strDisp, QStringLiteral("[Undefined]"));
    EXPECT_EQ(pValue->m_lData, kResultUndefinedCode);
    EXPECT_TRUE(fx.zai.GetIntData().IsModified());
}

TEST(ZaiAutoValue, ANewResultReplacesAnEmptyOne)
{
    AutoFixture fx;
    ASSERT_TRUE(fx.m_bOpen);
    QString strError;
    auto pEmpty = Auto(kResultVar, 7, Build({ Spec(SC_MSG) }, false));
    // Type 7 on an empty operand leaves R missing.
    fx.zai.ComputeAutoValue(pEmpty.get(), strError);
    ASSERT_TRUE(fx.Value(kResultVar)->IsMissing());
    // Type 10 on the constant 5 replaces the missing value.
    auto pNumber = Auto(kResultVar, 10, Build({ Small(5) }, false));
    EXPECT_EQ(fx.zai.ComputeAutoValue(pNumber.get(), strError), 0);
    EXPECT_FALSE(fx.Value(kResultVar)->IsMissing());
    EXPECT_EQ(fx.Value(kResultVar)->m_strDisp, QStringLiteral("5"));
}

TEST(ZaiAutoValue, UnknownVariableOrTypeChangesNothing)
{
    AutoFixture fx;
    ASSERT_TRUE(fx.m_bOpen);
    fx.zai.GetIntData().SetModified(false);
    QString strError;
    // Index 99 lies beyond the dictionary's fifteen variables, and 12 is no known type. Both calls
    // return 0 without an error text.
    auto pNoVar = Auto(99, 1);
    EXPECT_EQ(fx.zai.ComputeAutoValue(pNoVar.get(), strError), 0);
    auto pNoType = Auto(kTextVar, 12);
    EXPECT_EQ(fx.zai.ComputeAutoValue(pNoType.get(), strError), 0);
    EXPECT_FALSE(fx.Value(kTextVar)->IsValueSet());
    EXPECT_FALSE(fx.zai.GetIntData().IsModified());
    EXPECT_TRUE(strError.isEmpty());
}

} // namespace

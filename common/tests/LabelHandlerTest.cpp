// Tests of the value-label collector and its comma-separated and XML writers: shared lists, SAS format names,
// code order, skip codes, and the files read back by Python's csv module and xmllint.
#include "common/LabelHandler.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "testsupport/TestSupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Number question; the cases pass this, kPickOne and kCheckAll into each variable's m_nAutoKind,
// while text variables use 11.
constexpr UINT kNumber = 9; // response type of a number question
constexpr UINT kPickOne = 3;
constexpr UINT kCheckAll = 4;

// One variable as the cases define it. Codes and labels pair by index. iRef and iNA are indexes
// into them, as Q1's iRef of 5 names "Refused". The trailing fields default to -1, which the cases
// use where they give no such setting.
struct VarDef
{
    const char* name;
    bool bText;
    UINT nResp;
    std::vector<UINT> codes;
    std::vector<const char*> labels;
    int iRef = -1;
    int iNA = -1;
    LONG lSkip1 = -1;
    LONG lSkip2 = -1;
    int iCombo = -1;
};

// Kept apart from MakeDict so that a dictionary of a derived class such as CountingDict can be
// filled in place. Each name must point at live text when this runs, since it is copied into a
// QString here.
void FillDict(CVekVersDict& dict, const std::vector<VarDef>& defs)
{
    for (const VarDef& def : defs) {
        CVekVar* p = dict.AddVar();
        p->m_strName = QString::fromUtf8(def.name);
        p->m_dwFlags = def.bText ? VARFLAG_TEXT : VARFLAG_NUMERIC;
        p->m_nAutoKind = def.nResp;
        p->m_Codes = def.codes;
        for (const char* label : def.labels)
            p->m_Labels.push_back(QString::fromUtf8(label));
        p->m_indexRef = def.iRef;
        p->m_indexNA = def.iNA;
        p->m_lSkip1 = def.lSkip1;
        p->m_lSkip2 = def.lSkip2;
        p->m_iCombo = def.iCombo;
    }
}

// A fresh dictionary holding one variable per definition, in the order given.
std::unique_ptr<CVekVersDict> MakeDict(const std::vector<VarDef>& defs)
{
    auto pDict = std::make_unique<CVekVersDict>();
    FillDict(*pDict, defs);
    return pDict;
}

// Adds every variable of the dictionary and returns their format names.
QStringList AddAll(CLabelHandler& handler, CVekVersDict& dict, bool bSkipCodes = false, int nSkipType = 0)
{
    // Every variable is added before any name is read, because adding a later list can rename an
    // earlier variable's list. VariableAddedAgainMovesItsListsName shows AGEC turning into AGED.
    // Reading the names in the same loop would catch the names before they settle.
    QStringList names;
    for (UINT i = 0; i < dict.GetVarCount(); ++i)
        handler.AddCodeValues(dict.GetVarInfo(i), bSkipCodes, nSkipType);
    for (UINT i = 0; i < dict.GetVarCount(); ++i)
        names << handler.GetLabelName(i);
    return names;
}

// Expected holds one format name per variable, empty for a variable without codes.
struct NameCase
{
    const char* title;
    std::vector<VarDef> vars;
    QStringList expected;
};

class FormatNames : public testing::TestWithParam<NameCase>
{
};

// The second constructor argument turns the SAS-style names on.
// WithoutSasNamesTheVariableNameIsKept passes false and gets the variable names back unchanged.
TEST_P(FormatNames, FollowSasRulesAndNeverClash)
{
    auto pDict = MakeDict(GetParam().vars);
    CLabelHandlerForCSV handler(0, true);
    EXPECT_EQ(AddAll(handler, *pDict), GetParam().expected);
}

// AGE2 with one list, then label-less variables AGEC up to AGE<last>. These take every letter that
// AGE2's digit could turn into. The names live in a static vector so their c_str pointers outlive
// the call. Each call clears that vector, so a result must become a dictionary before the next
// call. For 'Z' there are 24 taken names plus AGE2, 25 variables.
std::vector<VarDef> AgeTakenUpTo(char last)
{
    std::vector<VarDef> vars { { "AGE2", false, kNumber, { 1 }, { "one" } } };
    for (char c = 'C'; c <= last; ++c)
        vars.push_back({ nullptr, false, kNumber, {}, {} });
    static std::vector<std::string> names;
    names.clear();
    for (char c = 'C'; c <= last; ++c)
        names.push_back(std::string("AGE") + c);
    for (std::size_t i = 0; i < names.size(); ++i)
        vars[i + 1].name = names[i].c_str();
    return vars;
}

// The expected names show the rules. Equal code and label lists share the first variable's name,
// while "Yes" against "yes" or another code order makes a new list. Text lists get a $ prefix. A
// trailing digit becomes the letter at that index (2 gives C), or the next free letter. Reserved
// names get an X prefix. A 32-letter text name keeps $ plus its first 31 letters. Any clash, in
// any case, falls back to X0X, then X1X.
INSTANTIATE_TEST_SUITE_P(LabelHandler, FormatNames,
    testing::Values(NameCase { "shared",
                        { { "A", false, kNumber, { 1, 2 }, { "no", "yes" } },
                            { "B", false, kNumber, { 1, 2 }, { "no", "yes" } },
                            { "C", false, kNumber, { 1, 2 }, { "no", "Yes" } } },
                        { "A", "A", "C" } },
        NameCase { "shared past other lists of its size",
            { { "A", false, kNumber, { 1 }, { "a" } }, { "B", false, kNumber, { 1 }, { "b" } },
                { "C", false, kNumber, { 2 }, { "a" } }, { "D", false, kNumber, { 1 }, { "a" } } },
            { "A", "B", "C", "A" } },
        NameCase { "the same labels in another order",
            { { "A", false, kNumber, { 1, 2 }, { "no", "yes" } },
                { "B", false, kNumber, { 2, 1 }, { "yes", "no" } } },
            { "A", "B" } },
        NameCase { "the same labels of text and of a number",
            { { "N", false, kNumber, { 1 }, { "a" } }, { "T", true, 11, { 1 }, { "a" } } }, { "N", "$T" } },
        NameCase { "digit", { { "AGE2", false, kNumber, { 1 }, { "one" } } }, { "AGEC" } },
        NameCase { "digit taken by a variable",
            { { "AGE2", false, kNumber, { 1 }, { "one" } }, { "AGEC", false, kNumber, {}, {} } },
            { "AGED", "" } },
        NameCase { "digit taken by a list",
            { { "AGEC", false, kNumber, { 1 }, { "one" } }, { "AGE2", false, kNumber, { 2 }, { "two" } } },
            { "AGEC", "AGED" } },
        NameCase { "reserved",
            { { "DATE", false, kNumber, { 1 }, { "a" } }, { "CHAR", true, 11, { 1 }, { "b" } },
                { "BINARY", false, kNumber, { 1 }, { "c" } } },
            { "XDATE", "$XCHAR", "XBINARY" } },
        // The rewrite may meet a variable's own name or another list's.
        NameCase { "reserved meets a variable",
            { { "DATE", false, kNumber, { 1 }, { "a" } }, { "XDATE", false, kNumber, {}, {} } },
            { "X0X", "" } },
        NameCase { "reserved meets a list",
            { { "XDATE", false, kNumber, { 1 }, { "a" } }, { "DATE", false, kNumber, { 2 }, { "b" } } },
            { "XDATE", "X0X" } },
        NameCase { "cut names meet",
            { { "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEX", true, 11, { 1 }, { "a" } },
                { "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEY", true, 11, { 2 }, { "b" } } },
            { "$ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE", "$X0X" } },
        NameCase { "no codes", { { "EMPTY", false, kNumber, {}, {} } }, { "" } },
        // Names clash whatever their case, and where a letter folds to another one.
        NameCase { "digit taken by a variable in lower case",
            { { "AGE2", false, kNumber, { 1 }, { "one" } }, { "agec", false, kNumber, {}, {} } },
            { "AGED", "" } },
        NameCase { "digit taken by a list in lower case",
            { { "agec", false, kNumber, { 1 }, { "one" } }, { "AGE2", false, kNumber, { 2 }, { "two" } } },
            { "agec", "AGED" } },
        NameCase { "reserved meets a variable through a long s",
            { { "SSN", false, kNumber, { 1 }, { "a" } }, { "x\u017F\u017Fn", false, kNumber, {}, {} } },
            { "X0X", "" } },
        NameCase { "generated name taken by a variable in lower case",
            { { "DATE", false, kNumber, { 1 }, { "a" } }, { "XDATE", false, kNumber, {}, {} },
                { "x0x", false, kNumber, {}, {} } },
            { "X1X", "", "" } },
        NameCase { "one name in two cases",
            { { "q", false, kNumber, { 1 }, { "a" } }, { "Q", false, kNumber, { 2 }, { "b" } } },
            { "q", "X0X" } },
        NameCase { "generated name taken by a list",
            { { "X0X", false, kNumber, { 1 }, { "a" } }, { "DATE", false, kNumber, { 2 }, { "b" } },
                { "XDATE", false, kNumber, {}, {} } },
            { "X0X", "X1X", "" } }),
    [](const testing::TestParamInfo<NameCase>& info) {
        // Test names may hold only letters, digits and '_', so each other character of the title
        // becomes '_', as "no codes" becomes no_codes. The unsigned char cast keeps isalnum
        // defined for bytes above 127.
        std::string s = info.param.title;
        for (char& c : s)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return s;
    });

// With AGEC..AGEZ taken, the digit falls past Z to AGE_. With AGEZ free it lands there. With AGE_
// also a variable's name, only the generated X0X is left.
TEST(LabelHandler, EveryLetterTakenGivesAGeneratedName)
{
    auto pUpToZ = MakeDict(AgeTakenUpTo('Z'));
    CLabelHandlerForCSV handler(0, true);
    EXPECT_EQ(AddAll(handler, *pUpToZ).first(), QStringLiteral("AGE_"));
    auto pUpToY = MakeDict(AgeTakenUpTo('Y'));
    CLabelHandlerForCSV other(0, true);
    EXPECT_EQ(AddAll(other, *pUpToY).first(), QStringLiteral("AGEZ"));
    std::vector<VarDef> all = AgeTakenUpTo('Z');
    all.push_back({ "AGE_", false, kNumber, {}, {} });
    auto pAll = MakeDict(all);
    CLabelHandlerForCSV third(0, true);
    EXPECT_EQ(AddAll(third, *pAll).first(), QStringLiteral("X0X"));
}

// The name indexes hash CaseInsensitiveKey, so they answer what a scan with QString::compare answered only
// if the key splits names exactly as that compare does: checked on every unit of the basic plane alone and
// on every code point of the first supplementary plane (the cased scripts outside the basic plane) as a
// surrogate pair. Sorted by the compare, its equal names stand in runs; each run must have one key of its
// own.
TEST(LabelHandler, CaseInsensitiveKeyAgreesWithQtCompare)
{
    // 0x20000 names: each basic-plane unit alone, lone surrogates included, and each code point
    // from 0x10000 to 0x1FFFF as a surrogate pair.
    std::vector<QString> names;
    for (char32_t u = 0; u < 0x20000; ++u)
        names.push_back(u < 0x10000 ? QString(QChar(static_cast<char16_t>(u))) : QString::fromUcs4(&u, 1));
    // A lone low surrogate after a letter, a high one before a letter.
    names.push_back(QStringLiteral("a") + QChar(0xDC00));
    // These two differ only in the case of the letter after the high surrogate, so the compare
    // must decide whether the pair joins one run.
    names.push_back(QString(QChar(0xD801)) + QStringLiteral("A"));
    names.push_back(QString(QChar(0xD801)) + QStringLiteral("a"));
    const auto less
        = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    // A stable sort by the case-insensitive compare puts names that compare equal side by side, so
    // each run is one class of equal names.
    std::stable_sort(names.begin(), names.end(), less);
    std::map<std::u32string, std::size_t> runOfKey;
    std::size_t nRun = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A run ends where a name compares unequal to the one before it; nRun numbers the runs
        // from 0.
        const bool bSameRun = i > 0 && names[i - 1].compare(names[i], Qt::CaseInsensitive) == 0;
        if (i > 0 && !bSameRun)
            ++nRun;
        const std::u32string key = CaseInsensitiveKey(names[i]);
        // emplace keeps the run that first took the key. If the key already belongs to an earlier
        // run, two names the compare tells apart share it. The check at the end of the run covers
        // the other way, one run holding two keys.
        const auto [it, bNew] = runOfKey.emplace(key, nRun);
        // The first code point in hex, for the failure message.
        const QString strAt = QString::number(names[i].toUcs4().value(0), 16);
        ASSERT_EQ(it->second, nRun) << "U+" << strAt.toStdString() << " has the key of names it differs from";
        if (bSameRun) {
            ASSERT_EQ(CaseInsensitiveKey(names[i - 1]), key) << "U+" << strAt.toStdString();
        }
    }
    // Names minus distinct keys counts the names that shared a key with another. More than 1000
    // shows that case folding really merged letters and the check was not empty.
    EXPECT_GT(names.size() - runOfKey.size(), 1000u); // the cased letters did meet
}

// The codebook may add a variable again; its retained lists then answer to the variable's latest name.
TEST(LabelHandler, VariableAddedAgainMovesItsListsName)
{
    // Three variables of one name, as a codebook adding AGE2 again would give.
    auto pDict = MakeDict({ { "AGE2", false, kNumber, { 1 }, { "one" } },
        { "AGE2", false, kNumber, { 3 }, { "three" } }, { "AGE2", false, kNumber, { 4 }, { "four" } } });
    CLabelHandlerForCSV handler(0, true);
    CVekVar* pFirst = pDict->GetVarInfo(0);
    handler.AddCodeValues(pFirst, false, 0);
    EXPECT_EQ(handler.GetLabelName(0), QStringLiteral("AGEC"));
    // A second list: AGEC is the first one's, so AGED, which both lists then carry.
    pFirst->m_Labels = { QStringLiteral("uno") };
    handler.AddCodeValues(pFirst, false, 0);
    EXPECT_EQ(handler.GetLabelName(0), QStringLiteral("AGED"));
    // Both of the first variable's lists now carry AGED, so AGEC is free for this variable's list
    // {3}.
    handler.AddCodeValues(pDict->GetVarInfo(1), false, 0);
    EXPECT_EQ(handler.GetLabelName(1), QStringLiteral("AGEC"));
    // Without labels the variable's name is empty, and so is its lists': AGED is free again.
    pFirst->m_Codes.clear();
    handler.AddCodeValues(pFirst, false, 0);
    EXPECT_TRUE(handler.GetLabelName(0).isEmpty());
    handler.AddCodeValues(pDict->GetVarInfo(2), false, 0);
    EXPECT_EQ(handler.GetLabelName(2), QStringLiteral("AGED"));
}

// Counts every GetAt call, so the test can bound how often the handler reaches into the
// dictionary.
class CountingDict : public CVekVersDict
{
public:
    void* GetAt(UINT nIndex) override
    {
        ++m_nReads;
        return CVekVersDict::GetAt(nIndex);
    }
    std::size_t m_nReads = 0;
};

// A dictionary whose names meet the rewritten ones in every way: Qn, the rewrite of Qn in lower case, qn
// beside Qn, and the generated XnX; every tenth list repeats the one before. The names stay apart, and
// each variable is read a bounded number of times, not once per list kept before it.
TEST(LabelHandler, LargeDictionaryNamesStayApartWithFewReads)
{
    constexpr UINT kVars = 1200;
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    std::vector<std::string> names;
    std::vector<std::string> labels;
    for (UINT i = 0; i < kVars; ++i) {
        // Four variables share each n, so i of 52 to 55 give Q13, q1d, q13 and X13X.
        const std::string n = std::to_string(i / 4);
        std::string rewrite = "q" + n;
        // Replaces the last digit with the lower-case letter at that index. "q13" becomes "q1d",
        // which equals the handler's rewrite of Q13, Q1D, when case is ignored.
        rewrite.back() = static_cast<char>(letters[rewrite.back() - '0'].toLower().unicode());
        const std::string kinds[] = { "Q" + n, rewrite, "q" + n, "X" + n + "X" };
        names.push_back(kinds[i % 4]);
        // Every tenth variable takes the label of the one before. Variable 9 gets "label 8".
        labels.push_back("label " + std::to_string(i % 10 == 9 ? i - 1 : i));
    }
    std::vector<VarDef> defs;
    for (UINT i = 0; i < kVars; ++i) {
        // Code i+1, except every tenth variable, which takes i, the code of the one before.
        // Variable 9 gets {9} like variable 8, so the two lists are equal and must share a name.
        const UINT nCode = i % 10 == 9 ? i : i + 1;
        defs.push_back({ names[i].c_str(), false, kNumber, { nCode }, { labels[i].c_str() } });
    }
    CountingDict dict;
    FillDict(dict, defs);
    // Reads made while filling do not count; only AddAll's and the handler's do.
    dict.m_nReads = 0;
    CLabelHandlerForCSV handler(0, true);
    const QStringList fmt = AddAll(handler, dict);
    // Two reads per variable are AddAll's own; a scan per check would be hundreds.
    EXPECT_LE(dict.m_nReads, 8u * kVars);

    // Keyed the way the handler's indexes fold case, so two lists whose names differ only in case
    // show up as one key.
    std::map<std::u32string, UINT> ownerOfName;
    for (UINT i = 0; i < kVars; ++i) {
        ASSERT_FALSE(fmt[i].isEmpty()) << i;
        // A repeated list must carry the earlier list's name, and it is skipped so that sharing
        // does not count as a clash.
        if (i % 10 == 9) {
            EXPECT_EQ(fmt[i], fmt[i - 1]) << i;
            continue;
        }
        const auto [it, bNew] = ownerOfName.emplace(CaseInsensitiveKey(fmt[i]), i);
        EXPECT_TRUE(bNew) << fmt[i].toStdString() << " names the lists of " << it->second << " and " << i;
        // A list may keep its own variable's name. Any other name must differ from every
        // variable's name, whatever the case.
        if (fmt[i] == QString::fromLatin1(names[i].c_str()))
            continue;
        for (UINT k = 0; k < kVars; ++k)
            EXPECT_TRUE(
                k == i || fmt[i].compare(QString::fromLatin1(names[k].c_str()), Qt::CaseInsensitive) != 0)
                << fmt[i].toStdString() << " is the name of variable " << k;
    }
}

// With false, DATE is not rewritten and the text variable's name gets no $.
TEST(LabelHandler, WithoutSasNamesTheVariableNameIsKept)
{
    auto pDict = MakeDict({ { "DATE", false, kNumber, { 1 }, { "a" } }, { "Q1", true, 11, { 1 }, { "b" } } });
    CLabelHandlerForCSV handler(0, false);
    EXPECT_EQ(AddAll(handler, *pDict), (QStringList { "DATE", "Q1" }));
}

// The file, from the documented layout: a header, each list's lines, an empty line after each list.
TEST(LabelHandler, CommaSeparatedFileKeepsCodeOrderAndSkipCodes)
{
    // Q1 lists its codes in descending order with 9 last. Q2's skip code 7 is already one of its
    // codes. Q3 is check-all with iCombo 0. Q4 has no codes and so writes no lines.
    auto pDict = MakeDict({
        { "Q1", false, kPickOne, { 5, 4, 3, 2, 1, 9 }, { "five", "four", "three", "two", "one", "Refused" },
            5 },
        { "Q2", false, kNumber, { 1, 7 }, { "low, \"high\"", "Not applicable" }, -1, 1, 7 },
        { "Q3", false, kCheckAll, { 0, 1, 8 }, { "No", "Yes", "Don't know" }, -1, -1, -1, -1, 0 },
        { "Q4", false, kNumber, {}, {} },
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Book_Values.CSV"));
    CLabelHandlerForCSV handler(0, true);
    // The label a skip code gets when it has none. Only Q2 is added with skip codes, and its 7
    // already has "Not applicable", so "skipped" never appears.
    handler.SetSkipLabel(QStringLiteral("skipped"));
    ASSERT_TRUE(handler.Open(path));
    ASSERT_TRUE(handler.WriteHeader());
    for (UINT i = 0; i < pDict->GetVarCount(); ++i)
        handler.AddCodeValues(pDict->GetVarInfo(i), i == 1, 0);
    ASSERT_TRUE(handler.WriteLabels());
    ASSERT_TRUE(handler.Close());
    // Q1 comes out in ascending code order and Q3 puts 1 before 0. A label with a comma is quoted
    // and its quotes are doubled. Each list ends in an empty line.
    const QString expected = QStringLiteral("Name,Value,Label\r\n"
                                            "QB,1,one\r\nQB,2,two\r\nQB,3,three\r\nQB,4,four\r\nQB,5,five\r\n"
                                            "QB,9,Refused\r\n\r\n"
                                            "QC,1,\"low, \"\"high\"\"\"\r\nQC,7,Not applicable\r\n\r\n"
                                            "QD,1,Yes\r\nQD,0,No\r\nQD,8,Don't know\r\n\r\n");
    // The file is UTF-16 with the FF FE byte-order mark followed by the text's units, with CRLF
    // line ends.
    QByteArray bytes = vektest::Hex("FF FE");
    bytes += QByteArray(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2);
    EXPECT_EQ(vektest::ReadFile(path), bytes);
    EXPECT_TRUE(handler.GetLabelName(3).isEmpty());

    // Python's csv module reads it as UTF-16 text.
    const QByteArray rows = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv,sys\n"
                           "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                           "    for r in csv.reader(f): print('|'.join(r))\n"),
            path });
    EXPECT_EQ(rows,
        "Name|Value|Label\nQB|1|one\nQB|2|two\nQB|3|three\nQB|4|four\nQB|5|five\nQB|9|Refused\n\n"
        "QC|1|low, \"high\"\nQC|7|Not applicable\n\nQD|1|Yes\nQD|0|No\nQD|8|Don't know\n\n");
}

TEST(LabelHandler, SkipCodesOfEitherKind)
{
    // A single list with skip codes 7 and 6. Skip type 0 adds only the first, type 1 only the
    // second, and type 2 both, 7 before 6, each labelled "skipped".
    auto pDict = MakeDict({ { "A", false, kNumber, { 1 }, { "one" }, -1, -1, 7, 6 } });
    for (const auto& [nType, values] : std::vector<std::pair<int, std::vector<LONG>>> {
             { 0, { 1, 7 } }, { 1, { 1, 6 } }, { 2, { 1, 7, 6 } } }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v.CSV"));
        CLabelHandlerForCSV handler(0, false);
        handler.SetSkipLabel(QStringLiteral("skipped"));
        ASSERT_TRUE(handler.Open(path));
        ASSERT_TRUE(handler.WriteHeader());
        handler.AddCodeValues(pDict->GetVarInfo(0), true, nType);
        ASSERT_TRUE(handler.WriteLabels());
        ASSERT_TRUE(handler.Close());
        QString expected = QStringLiteral("Name,Value,Label\r\n");
        for (const LONG l : values)
            expected += QStringLiteral("A,%1,%2\r\n").arg(l).arg(l == 1 ? "one" : "skipped");
        expected += QStringLiteral("\r\n");
        // Drops the two-byte mark before decoding the UTF-16 text.
        const QByteArray bytes = vektest::ReadFile(path).mid(2);
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2),
            expected)
            << nType;
    }
}

TEST(LabelHandler, XmlListsNumericFirstAndReadsWellFormed)
{
    // The text label holds both characters that XML must escape and U+2264, which the writer turns
    // into "<=" before escaping.
    auto pDict = MakeDict(
        { { "T1", true, 11, { 1 }, { "a < b & c \u2264 d" } }, { "N", false, kNumber, { 2 }, { "two" } } });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("formats.xml"));
    CLabelHandlerForXML handler(0, true);
    ASSERT_TRUE(handler.Open(path));
    ASSERT_TRUE(handler.WriteHeader());
    AddAll(handler, *pDict);
    ASSERT_TRUE(handler.WriteLabels());
    ASSERT_TRUE(handler.Close());
    const QByteArray raw = vektest::ReadFile(path);
    ASSERT_TRUE(raw.startsWith(vektest::Hex("FF FE")));
    const QString text
        = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    // The numeric list N comes before the text list $TB, though T1 was added first.
    EXPECT_TRUE(text.endsWith(QStringLiteral("</VEKFORMATS>")));
    EXPECT_LT(text.indexOf(QStringLiteral("<FMTNAME>N</FMTNAME>")),
        text.indexOf(QStringLiteral("<FMTNAME>$TB</FMTNAME>")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("   <VLABELS>\r\n      <FMTNAME>$TB</FMTNAME>\r\n      <START>1</START>\r\n"
                       "      <LABEL>a &lt; b &amp; c &lt;= d</LABEL>\r\n   </VLABELS>\r\n")));
    // xmllint --noout only checks that the file parses, without printing it.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    vektest::RunTool(QStringLiteral("xmllint"), { QStringLiteral("--noout"), path });
}

TEST(LabelHandler, EscapingReplacesOnceWithoutRescanning)
{
    // "<" becomes "&lt;", the & of "&lt;" becomes "&amp;", and U+2264 becomes "&lt;=". The "&lt;"
    // made from U+2264 is not escaped again.
    EXPECT_EQ(
        CPrepareXML::EscapeSpecialChars(QStringLiteral("<&lt;\u2264")), QStringLiteral("&lt;&amp;lt;&lt;="));
}

TEST(LabelHandler, WritingBeforeOpenFails)
{
    // Before a successful Open, the header and label writes fail. An Open in a folder that does
    // not exist fails and leaves a message.
    CLabelHandlerForCSV handler(0, true);
    EXPECT_FALSE(handler.WriteHeader());
    EXPECT_FALSE(handler.WriteLabels());
    EXPECT_FALSE(handler.Open(QStringLiteral("/no/such/folder/x.CSV")));
    EXPECT_FALSE(handler.GetErrorMessage().isEmpty());
}

} // namespace

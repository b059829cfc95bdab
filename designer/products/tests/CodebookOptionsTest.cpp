// The value lines both codebooks write for the options of the response pages: each question's response set is
// edited through its page as an author edits it, the specification validated, and the RTF codebook's value
// lines, the code table's bounds and the value-label file (read by Python's csv module) compared with what
// each option gives.
#include "designer/products/Codebook.h"
#include "designer/products/CodebookCsv.h"

#include "designer/pages/PageInstall.h"
#include "designer/pages/RespPages.h"
#include "designer/products/tests/CsvRows.h"
#include "designer/products/tests/ProductTestSpec.h"
#include "designer/shell/VekViews.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

constexpr DWORD kEnglish = 1033;

// Looks the widget up by object name among all descendants. A missing one records a non-fatal
// failure naming it and comes back null, so the helpers below skip it and the case carries on.
template <class T> T* Find(QWidget* pParent, const QString& strName)
{
    T* p = pParent->findChild<T*>(strName);
    EXPECT_NE(p, nullptr) << strName.toStdString();
    return p;
}

// Sets the text directly on the named line edit; Spin does the same for a spin box's value.
void Type(QWidget* pPage, const char* pszField, const QString& strText)
{
    if (auto* p = Find<QLineEdit>(pPage, QString::fromLatin1(pszField)))
        p->setText(strText);
}

void Spin(QWidget* pPage, const char* pszField, int n)
{
    if (auto* p = Find<QSpinBox>(pPage, QString::fromLatin1(pszField)))
        p->setValue(n);
}

// Checks the radio button of a titled group.
void Choose(QWidget* pPage, const char* pszGroup, const char* pszButton)
{
    // Looking the button up inside its group lets both groups of a ranking page offer a button
    // named "Other:" without one shadowing the other.
    if (auto* pBox = Find<QGroupBox>(pPage, QString::fromLatin1(pszGroup))) {
        if (auto* p = Find<QAbstractButton>(pBox, QString::fromLatin1(pszButton)))
            p->setChecked(true);
    }
}

void AddRankItems(CRespItems* pResp, int nItems)
{
    // The record must hold a ranking response, because the cast is not checked.
    auto* pRank = static_cast<CRespRankItems*>(pResp);
    pRank->m_arrItems.clear();
    for (int i = 0; i < nItems; ++i) {
        CCheckItem item;
        // Codes run 'A', 'B', 'C' and so on. Every language of the response gets the same "Sport
        // n" description, with the language slots sized from the response's list before they are
        // filled.
        item.m_iCode = 'A' + i;
        item.SetLanguageCount(pRank->m_arrLCIDs.GetSize());
        for (CCheckItem::Lang& lang : item.m_arrLang)
            lang.strDescription = QStringLiteral("Sport %1").arg(i + 1);
        pRank->m_arrItems.push_back(item);
    }
    // Called once, after the whole list has been swapped.
    pRank->ListReplaced();
}

// One option of one response page: what the record holds before the page opens (the page's item lists are
// edited in dialogs), what is typed on the page, and what the codebooks then say of the variable.
struct OptionCase
{
    const char* pszName;
    int iType;
    // Runs on the record before the page reads it; it is empty for options that need no item list.
    std::function<void(CRespItems*)> before;
    // Runs on the open page between the two exchanges, as an author's typing would.
    std::function<void(QWidget*)> type;
    QStringList lines; // "code = meaning" in the RTF codebook, the items' lines included
    QString strMin; // the code table's bounds of the variable
    QString strMax;
    QStringList labels; // "value=label" of its list in the value-label file
    // Stays empty for responses that write no component rows.
    QStringList itemBounds = {}; // "min..max" of each component row
};

// Google Test prints a parameter through this overload, so a failing case shows its name rather
// than the struct's bytes.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.pszName;
}

// The "code = meaning" lines of a variable's block in the RTF codebook.
QStringList ValueLines(const QByteArray& rtf, const QString& strName)
{
    const QString text = QString::fromLatin1(rtf);
    // The closing brace in the searched heading keeps "Q" from matching a longer name that starts
    // with Q.
    const qsizetype nAt = text.indexOf(QStringLiteral("{\\b\\i ") + strName + QLatin1Char('}'));
    // A missing block becomes a one-line list, so the comparison fails with readable text.
    if (nAt < 0)
        return { QStringLiteral("(no variable)") };
    // If the end marker is absent, nEnd is -1, and the negative length makes mid take the rest of
    // the text.
    const qsizetype nEnd = text.indexOf(QStringLiteral("\n\\par\\keepn0\\par "), nAt);
    // Lazy captures keep each match to one line: the bold code, then the meaning up to the "\n\par
    // " that ends it.
    static const QRegularExpression kLine(
        QStringLiteral("\\\\tab\\\\b (.*?)\\\\tab\\\\b0 =\\\\tab (.*?)\n\\\\par "));
    QStringList out;
    auto it = kLine.globalMatch(text.mid(nAt, nEnd - nAt));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out << m.captured(1) + QStringLiteral(" = ") + m.captured(2);
    }
    return out;
}

std::string Joined(const QStringList& list)
{
    // Comparing joined strings prints both lists in full on one line when they differ.
    return list.join(QStringLiteral(" | ")).toStdString();
}

class CodebookOptionsTest : public ::testing::TestWithParam<OptionCase>
{
protected:
    // Declared before the scoped prompt, so it is built first and outlives it. Its texts explain a
    // refused save.
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
};

TEST_P(CodebookOptionsTest, BothCodebooksSayWhatTheOptionGives)
{
    const OptionCase& c = GetParam();
    ProductSpec spec;
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    // The lambda edits Q's record through its response page, the way the designer does.
    spec.Data(QStringLiteral("Q"), c.iType, [&](CDataItems& data) {
        if (c.before)
            c.before(data.GetResponseItems());
        // The page is chosen by the response type; a null page ends the case before any exchange.
        const VekRespPages pages = CVekViewTable::RespPages(c.iType, 0);
        std::unique_ptr<CBlockPage> pPage(MakeElementPage(QString::fromLatin1(pages.pszResp), nullptr));
        ASSERT_NE(pPage, nullptr);
        pPage->SetItems(&data);
        // The false exchange runs before the typing and the true one after it, so typed values
        // reach the record only through the second exchange, which must succeed. If it fails,
        // every prompt the page raised is printed.
        ASSERT_TRUE(pPage->DoItemExchange(false));
        if (c.type)
            c.type(pPage.get());
        ASSERT_TRUE(pPage->DoItemExchange(true)) << m_prompt.Texts().join(u'|').toStdString();
    });
    spec.Validate();

    static const CFixedTwipsMeasurer fixed(100);
    // At 100 twips a character, the layout does not depend on the installed fonts.
    CCodebookBuilder rtf(spec.Doc(), kEnglish, {}, fixed);
    platform::MemFile file;
    ASSERT_TRUE(rtf.BuildOn(file)) << rtf.ErrorString().toStdString();
    EXPECT_EQ(Joined(ValueLines(file.Data(), QStringLiteral("Q"))), Joined(c.lines));

    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("Book.CSV"));
    CCodebookCsvBuilder csv(spec.Doc(), kEnglish, {}, false);
    ASSERT_TRUE(csv.BuildCBCommaDelimited(strPath)) << csv.ErrorString().toStdString();
    QString strFormat;
    QStringList itemBounds;
    for (const QStringList& row : ReadCsv(strPath)) {
        // Rows of 18 fields. Q's own row names it in field 3, gives its bounds in fields 14 and
        // 15, and names its value-label list in field 17. A component row names Q in field 5.
        if (row.size() == 18 && row[3] == QLatin1String("Q")) {
            EXPECT_EQ(row[14].toStdString(), c.strMin.toStdString());
            EXPECT_EQ(row[15].toStdString(), c.strMax.toStdString());
            strFormat = row[17];
        } else if (row.size() == 18 && row[5] == QLatin1String("Q")) {
            itemBounds << row[14] + QStringLiteral("..") + row[15];
        }
    }
    EXPECT_EQ(Joined(itemBounds), Joined(c.itemBounds));
    QStringList labels;
    // The value-label file's three-field rows whose first field is Q's list give "value=label".
    // The empty check keeps a missing Q row from matching rows that carry no list name.
    for (const QStringList& row : ReadCsv(CCodebookCsvBuilder::ValuesPath(strPath))) {
        if (row.size() == 3 && row[0] == strFormat && !strFormat.isEmpty())
            labels << row[1] + QLatin1Char('=') + row[2];
    }
    EXPECT_EQ(Joined(labels), Joined(c.labels));
}

// The default special codes, which follow the value lines of most cases below.
const QStringList kSpecials79 = { "7 = Don't Know", "8 = Refuse to Answer", "9 = Not Applicable" };

QStringList Join(std::initializer_list<QStringList> parts)
{
    QStringList out;
    for (const QStringList& p : parts)
        out += p;
    return out;
}

// Each ranked item repeats its range line and then the special lines: RankItems(4, "1 - 4",
// kSpecials79) gives 4 * (1 + 3) = 16 lines.
QStringList RankItems(int nItems, const QString& strRange, const QStringList& specials)
{
    QStringList out;
    for (int i = 0; i < nItems; ++i)
        out += QStringList { strRange + QStringLiteral(" = range") } + specials;
    return out;
}

INSTANTIATE_TEST_SUITE_P(ResponseOptions, CodebookOptionsTest,
    ::testing::Values(
        OptionCase { "yes/no, yes 1 and no 2", RT_YESNO, {},
            [](QWidget* p) {
                // The RTF lists No before Yes whatever the codes, while the label file lists by
                // value. Here 1=Yes comes before 2=No, and in the next case 1=No comes before
                // 2=Yes.
                Type(p, "Yes Value:", QStringLiteral("1"));
                Type(p, "No Value:", QStringLiteral("2"));
            },
            Join({ { "2 = No", "1 = Yes" }, kSpecials79 }), "1", "2",
            { "1=Yes", "2=No", "7=Don't Know", "8=Refuse to Answer", "9=Not Applicable" } },
        OptionCase { "yes/no, yes 2 and no 1", RT_YESNO, {},
            [](QWidget* p) {
                Type(p, "Yes Value:", QStringLiteral("2"));
                Type(p, "No Value:", QStringLiteral("1"));
            },
            Join({ { "1 = No", "2 = Yes" }, kSpecials79 }), "1", "2",
            { "1=No", "2=Yes", "7=Don't Know", "8=Refuse to Answer", "9=Not Applicable" } },
        OptionCase { "scale of five points, anchors only", RT_SCALE, {},
            [](QWidget* p) {
                // Only the two anchors carry labels, so the middle points 2 to 4 share one
                // unlabeled line and are absent from the label file. The bounds run from the low
                // value 1 to 1 + 5 - 1 = 5.
                Spin(p, "Number of scale points:", 5);
                Spin(p, "Low Value", 1);
                Type(p, "Low Anchor", QStringLiteral("Poor"));
                Type(p, "High Anchor", QStringLiteral("Good"));
            },
            Join({ { "1 = Poor", "2 - 4 = unlabeled scale points", "5 = Good" }, kSpecials79 }), "1", "5",
            { "1=Poor", "5=Good", "7=Don't Know", "8=Refuse to Answer", "9=Not Applicable" } },
        OptionCase { "scale of three points from zero", RT_SCALE, {},
            [](QWidget* p) {
                // From 0 with three points the bounds are 0 and 0 + 3 - 1 = 2, and the single
                // middle point 1 gets the singular wording.
                Spin(p, "Number of scale points:", 3);
                Spin(p, "Low Value", 0);
                Type(p, "Low Anchor", QStringLiteral("Never"));
                Type(p, "High Anchor", QStringLiteral("Always"));
            },
            Join({ { "0 = Never", "1 = unlabeled scale point", "2 = Always" }, kSpecials79 }), "0", "2",
            { "0=Never", "2=Always", "7=Don't Know", "8=Refuse to Answer", "9=Not Applicable" } },
        OptionCase { "ranking of four, all items, no minimum", RT_RANK,
            [](CRespItems* r) { AddRankItems(r, 4); },
            [](QWidget* p) {
                // Ranking writes a count of ranked items, here 1 - 4, and one component row per
                // item. The label file holds only the specials.
                Choose(p, "Maximum number of rankings", "All items");
                Choose(p, "Minimum required", "Other:");
                Type(p, "Minimum other:", QStringLiteral("0"));
            },
            Join({ { "1 - 4 = number of ranked items" }, kSpecials79, RankItems(4, "1 - 4", kSpecials79) }),
            "1", "4", { "7=Don't Know", "8=Refuse to Answer", "9=Not Applicable" },
            { "1..4", "1..4", "1..4", "1..4" } },
        OptionCase { "ranking of four, minimum 2 and maximum 3", RT_RANK,
            [](CRespItems* r) { AddRankItems(r, 4); },
            [](QWidget* p) {
                // With a maximum of 3 and a minimum of 2, the count runs 2 - 3 while each item's
                // row runs 0 - 3.
                Choose(p, "Maximum number of rankings", "Other:");
                Type(p, "Maximum other:", QStringLiteral("3"));
                Choose(p, "Minimum required", "Other:");
                Type(p, "Minimum other:", QStringLiteral("2"));
            },
            Join({ { "2 - 3 = number of ranked items" }, kSpecials79, RankItems(4, "0 - 3", kSpecials79) }),
            "2", "3", { "7=Don't Know", "8=Refuse to Answer", "9=Not Applicable" },
            { "0..3", "0..3", "0..3", "0..3" } },
        OptionCase { "ranking of three, the minimum is the maximum, two-digit codes", RT_RANK,
            [](CRespItems* r) { AddRankItems(r, 3); },
            [](QWidget* p) {
                Choose(p, "Maximum number of rankings", "All items");
                Choose(p, "Minimum required", "Maximum");
                // The ranking page's concrete type exposes the special-code fields. Typing 97, 98
                // and 99 there carries the two-digit codes onto the count's lines and onto every
                // item's lines.
                auto* pPage = static_cast<CRespPage*>(p);
                pPage->Special(SPECIAL_DK).pValue->setText(QStringLiteral("97"));
                pPage->Special(SPECIAL_RF).pValue->setText(QStringLiteral("98"));
                pPage->Special(SPECIAL_NA).pValue->setText(QStringLiteral("99"));
            },
            Join({ { "3 - 3 = number of ranked items", "97 = Don't Know", "98 = Refuse to Answer",
                       "99 = Not Applicable" },
                RankItems(3, "0 - 3", { "97 = Don't Know", "98 = Refuse to Answer", "99 = Not Applicable" }) }),
            "3", "3", { "97=Don't Know", "98=Refuse to Answer", "99=Not Applicable" }, { "0..3", "0..3", "0..3" } },
        OptionCase { "ZIP code pattern", RT_PATTERN, {},
            [](QWidget* p) { Choose(p, "Pattern", "ZIP Code - 5 digits"); },
            { "100 - 99999 = range", "999997 = Don't Know", "999998 = Refuse to Answer", "999999 = Not Applicable" },
            "100", "99999", { "999997=Don't Know", "999998=Refuse to Answer", "999999=Not Applicable" } },
        OptionCase { "custom pattern of five characters", RT_PATTERN, {},
            [](QWidget* p) {
                Choose(p, "Pattern", "Custom:");
                Type(p, "Custom pattern:", QStringLiteral("##-??"));
            },
            { "5 - 5 = range", "97 = Don't Know", "98 = Refuse to Answer", "99 = Not Applicable" }, "5", "5",
            { "97=Don't Know", "98=Refuse to Answer", "99=Not Applicable" } },
        OptionCase { "custom pattern of twelve characters", RT_PATTERN, {},
            [](QWidget* p) {
                // Twelve characters give 12 - 12 and move the specials to three digits, 997 to
                // 999.
                Choose(p, "Pattern", "Custom:");
                Type(p, "Custom pattern:", QStringLiteral("(###) ###-##"));
            },
            { "12 - 12 = range", "997 = Don't Know", "998 = Refuse to Answer", "999 = Not Applicable" }, "12", "12",
            { "997=Don't Know", "998=Refuse to Answer", "999=Not Applicable" } }));

} // namespace

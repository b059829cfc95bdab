// The paper questionnaire's Layout and Fonts pages: margins chosen from the quarter-inch list, a stored
// margin past the list shown and kept as its nearest choice, and the four paper fonts each on its own box.
#include "designer/model/BuildItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"
#include "designer/settings/BuildPage.h"
#include "designer/settings/BuildSheet.h"
#include "platform/Prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include <array>

namespace {

const std::array<const char*, 4> kMargins = { "Left", "Right", "Top", "Bottom" };

CBuildPage* PageTitled(CBuildSheet& sheet, const QString& strTitle)
{
    for (int i = 0; i < sheet.PageCount(); ++i)
        if (sheet.Page(i)->GetTitle() == strTitle)
            return sheet.Page(i);
    return nullptr;
}

QComboBox* MarginBox(CBuildPage* pPage, const char* pszSide)
{
    return pPage ? pPage->findChild<QComboBox*>(QStringLiteral("margin") + QLatin1String(pszSide)) : nullptr;
}

// The caption a form row shows for its control.
QString CaptionOf(QWidget* pField)
{
    auto* pForm = pField ? qobject_cast<QFormLayout*>(pField->parentWidget()->layout()) : nullptr;
    auto* pLabel = pForm ? qobject_cast<QLabel*>(pForm->labelForField(pField)) : nullptr;
    return pLabel ? pLabel->text() : QString();
}

class PaperLayoutPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDoc = vekdoctest::NewDoc();
        m_pItems = dynamic_cast<CBuildQxItems*>(m_pDoc->ReadBuildOptions(BUILD_PAPER_INTERVIEWER));
        ASSERT_NE(m_pItems, nullptr);
    }
    void TearDown() override
    {
        if (m_pItems)
            m_pDoc->FreeBuildOptions(m_pItems);
    }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    std::unique_ptr<CVekDoc> m_pDoc;
    CBuildQxItems* m_pItems = nullptr;
};

// Each margin is a list of quarter inches from 0 to 1 1/2 inches: the stored value is the chosen index, so
// "1"" is four quarters, and nothing past the list can be entered.
TEST_F(PaperLayoutPageTest, MarginsAreChosenFromTheQuarterInchList)
{
    m_pItems->m_arrMargins = { 1, 2, 3, 0 };
    {
        CBuildSheet sheet(BUILD_PAPER_INTERVIEWER, m_pItems, m_pDoc.get());
        CBuildPage* pLayout = PageTitled(sheet, QStringLiteral("Layout"));
        ASSERT_NE(pLayout, nullptr);
        const QStringList expected = { QStringLiteral("0\""), QStringLiteral("1/4\""),
            QStringLiteral("1/2\""), QStringLiteral("3/4\""), QStringLiteral("1\""),
            QStringLiteral("1 1/4\""), QStringLiteral("1 1/2\"") };
        for (size_t i = 0; i < kMargins.size(); ++i) {
            SCOPED_TRACE(kMargins[i]);
            QComboBox* pBox = MarginBox(pLayout, kMargins[i]);
            ASSERT_NE(pBox, nullptr);
            EXPECT_EQ(CaptionOf(pBox), QString::fromLatin1(kMargins[i]));
            QStringList shown;
            for (int n = 0; n < pBox->count(); ++n)
                shown << pBox->itemText(n);
            EXPECT_EQ(shown, expected);
            EXPECT_EQ(pBox->currentIndex(), m_pItems->m_arrMargins[i]);
            EXPECT_FALSE(pBox->isEditable());
        }
        MarginBox(pLayout, "Left")->setCurrentIndex(4);
        MarginBox(pLayout, "Bottom")->setCurrentIndex(6);
        sheet.accept();
        ASSERT_EQ(sheet.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_pItems->m_arrMargins, (std::array<int, 4> { 4, 2, 3, 6 }));
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

// A margin past the list in memory (a record read before it was checked) shows as the nearest choice, which
// OK stores.
TEST_F(PaperLayoutPageTest, AMarginPastTheListShowsAndStoresTheNearestChoice)
{
    m_pItems->m_arrMargins = { 40, -2, 7, 2 };
    {
        CBuildSheet sheet(BUILD_PAPER_INTERVIEWER, m_pItems, m_pDoc.get());
        CBuildPage* pLayout = PageTitled(sheet, QStringLiteral("Layout"));
        ASSERT_NE(pLayout, nullptr);
        EXPECT_EQ(MarginBox(pLayout, "Left")->currentText(), QStringLiteral("1 1/2\""));
        EXPECT_EQ(MarginBox(pLayout, "Right")->currentText(), QStringLiteral("0\""));
        EXPECT_EQ(MarginBox(pLayout, "Top")->currentText(), QStringLiteral("1 1/2\""));
        sheet.accept();
        ASSERT_EQ(sheet.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_pItems->m_arrMargins, (std::array<int, 4> { 6, 0, 6, 2 }));
}

// The spacing between questions and between responses is a list of whole points; a stored spacing past
// the list is shown as it is and kept unless another is chosen.
TEST_F(PaperLayoutPageTest, SpacingIsChosenInPoints)
{
    m_pItems->m_arrSpacing = { 40, 2 };
    for (const bool bChange : { false, true }) {
        SCOPED_TRACE(bChange ? "changed" : "left alone");
        CBuildSheet sheet(BUILD_PAPER_INTERVIEWER, m_pItems, m_pDoc.get());
        CBuildPage* pLayout = PageTitled(sheet, QStringLiteral("Layout"));
        ASSERT_NE(pLayout, nullptr);
        auto* pQuestions = pLayout->findChild<QComboBox*>(QStringLiteral("spaceQuestions"));
        auto* pResponses = pLayout->findChild<QComboBox*>(QStringLiteral("spaceResponses"));
        ASSERT_TRUE(pQuestions && pResponses);
        EXPECT_EQ(CaptionOf(pQuestions), QStringLiteral("Questions"));
        EXPECT_EQ(pResponses->itemText(0), QStringLiteral("0 pt"));
        EXPECT_EQ(pResponses->itemText(pResponses->count() - 1), QStringLiteral("24 pt"));
        EXPECT_EQ(pResponses->currentText(), QStringLiteral("2 pt"));
        EXPECT_EQ(pQuestions->currentText(), QStringLiteral("40 pt"));
        if (bChange)
            pQuestions->setCurrentIndex(pQuestions->findText(QStringLiteral("12 pt")));
        sheet.accept();
        ASSERT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(m_pItems->m_arrSpacing, (std::array<int, 2> { bChange ? 12 : 40, 2 }));
    }
}

// The Fonts page offers the four paper fonts of the current language, each box on its own entry.
TEST_F(PaperLayoutPageTest, FontsPageOffersTheFourPaperFonts)
{
    CRichFontTable& fonts = m_pItems->m_arrLang.at(0).fonts;
    ASSERT_EQ(fonts.GetSize(), CBuildQxItems::PAPER_FONTS);
    CBuildSheet sheet(BUILD_PAPER_INTERVIEWER, m_pItems, m_pDoc.get());
    CBuildPage* pFonts = PageTitled(sheet, QStringLiteral("Fonts"));
    ASSERT_NE(pFonts, nullptr);
    const std::array<const char*, 4> captions
        = { "Question text", "Information text", "Response text", "Instruction text" };
    for (int i = 0; i < CBuildQxItems::PAPER_FONTS; ++i) {
        auto* pBox = pFonts->findChild<CBuildFontBox*>(QStringLiteral("font%1").arg(i));
        ASSERT_NE(pBox, nullptr) << i;
        EXPECT_EQ(CaptionOf(pBox), QString::fromLatin1(captions[static_cast<size_t>(i)]));
    }
    auto* pInstruction = pFonts->findChild<CBuildFontBox*>(QStringLiteral("font3"));
    QFont chosen(QStringLiteral("Courier New"));
    chosen.setPointSize(9);
    chosen.setItalic(true);
    pInstruction->ChooseFont(chosen);
    const CRichFontInfo question = *fonts.GetAt(CBuildQxItems::FONT_QUESTION);
    sheet.accept();
    ASSERT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(fonts.GetAt(CBuildQxItems::FONT_INSTRUCTION)->m_strName, QStringLiteral("Courier New"));
    EXPECT_EQ(fonts.GetAt(CBuildQxItems::FONT_INSTRUCTION)->m_lSize, 18);
    EXPECT_EQ(fonts.GetAt(CBuildQxItems::FONT_INSTRUCTION)->m_wStyle, CRichFontInfo::STYLE_ITALIC);
    EXPECT_TRUE(CBuildFontBox::Same(*fonts.GetAt(CBuildQxItems::FONT_QUESTION), question));
}

} // namespace

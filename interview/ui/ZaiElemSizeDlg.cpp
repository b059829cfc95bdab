// CZaiElemSizeDlg: the fonts of the personal-interview question screen fitted to its areas; CZaiFontFit.
#include "interview/ui/ZaiElemSizeDlg.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

// Shrink first raises the start to kMinPoints, so a start of 5 is treated as 8. Each step measures
// one line at n points. With a line height of n+4 pixels, 3 lines and 40 pixels, the trace is
// 12→48, 11→45, 10→42 and 9→39, so it stops at 9. A space of zero or less ends at 8.
int CZaiFontFit::Shrink(int nStart, int nLines, int nSpace, const LineHeight& lineHeight)
{
    int n = std::max(nStart, kMinPoints);
    while (n > kMinPoints && lineHeight(n) * nLines > nSpace)
        --n;
    return n;
}

// Grow tests the next size up before it steps, so it never returns less than nCurrent. Continuing
// the example with nStored 12: 40 pixels keeps 9, because 10 needs 42. With 50 pixels it climbs to
// 12 (3×16=48) and stops there because of the nStored cap.
int CZaiFontFit::Grow(int nCurrent, int nStored, int nLines, int nSpace, const LineHeight& lineHeight)
{
    int n = nCurrent;
    while (n < nStored && lineHeight(n + 1) * nLines <= nSpace)
        ++n;
    return n;
}

int CZaiFontFit::Fit(int nCurrent, int nStored, int nLines, int nSpace, const LineHeight& lineHeight)
{
    // Shrinking first brings an overflowing size down, so the grow loop starts from a size that
    // fits, or from 8.
    return Grow(Shrink(nCurrent, nLines, nSpace, lineHeight), nStored, nLines, nSpace, lineHeight);
}

CZaiElemSizeDlg::CZaiElemSizeDlg(QWidget* pParent)
    : CZaiElemDialog(pParent)
{
}

bool CZaiElemSizeDlg::Create(const ZaiScreenSetup& setup, CVekIntData* pIntData)
{
    if (!CZaiElemDialog::Create(setup, pIntData))
        return false;
    // Stored sizes are the base fonts rounded to whole points and at least 8; 10.5 becomes 11 and
    // 7.4 becomes 8. They cap every later grow-back.
    m_nStoredQuestion
        = std::max(CZaiFontFit::kMinPoints, static_cast<int>(std::lround(m_fontQuestion.pointSizeF())));
    m_nStoredAnswer
        = std::max(CZaiFontFit::kMinPoints, static_cast<int>(std::lround(m_fontAnswer.pointSizeF())));
    m_nQuestionPoints = m_nStoredQuestion;
    m_nAnswerPoints = m_nStoredAnswer;
    // A new screen only shrinks, for 12 answer lines. m_bFitted is set only afterwards, so
    // LayoutScreen refits only once the stored sizes exist.
    FitFonts(CZaiFontFit::kAnswerLines, false);
    m_bFitted = true;
    return true;
}

int CZaiElemSizeDlg::LineHeightOf(const QFont& font, int nPoints) const
{
    QFont f(font);
    f.setPointSize(nPoints);
    // Line spacing is measured for this widget's paint device, so the pixel count follows its
    // resolution.
    return QFontMetrics(f, this).lineSpacing();
}

void CZaiElemSizeDlg::FitFonts(int nAnswerLines, bool bGrowBack)
{
    // Twelve pixels are reserved per area; a 200-pixel question area leaves 188 for 3 lines. A
    // tiny area can go negative, which drives Shrink to 8.
    const int nQuestionSpace = Rects().question.height() - CZaiFontFit::kSlack;
    const int nAnswerSpace = Rects().response.height() - CZaiFontFit::kSlack;
    // These are copies, so both measurements use the fonts as they were before this fit; the
    // members change only at the end.
    const QFont question = m_fontQuestion;
    const QFont answer = m_fontAnswer;
    auto questionLine = [&](int n) { return LineHeightOf(question, n); };
    auto answerLine = [&](int n) { return LineHeightOf(answer, n); };
    // Without grow-back the sizes can only fall. With it, a resize that enlarges an area can
    // restore them towards the stored sizes.
    if (bGrowBack) {
        m_nQuestionPoints = CZaiFontFit::Fit(
            m_nQuestionPoints, m_nStoredQuestion, CZaiFontFit::kQuestionLines, nQuestionSpace, questionLine);
        m_nAnswerPoints
            = CZaiFontFit::Fit(m_nAnswerPoints, m_nStoredAnswer, nAnswerLines, nAnswerSpace, answerLine);
    } else {
        m_nQuestionPoints = CZaiFontFit::Shrink(
            m_nQuestionPoints, CZaiFontFit::kQuestionLines, nQuestionSpace, questionLine);
        m_nAnswerPoints = CZaiFontFit::Shrink(m_nAnswerPoints, nAnswerLines, nAnswerSpace, answerLine);
    }
    m_fontQuestion.setPointSize(m_nQuestionPoints);
    m_fontAnswer.setPointSize(m_nAnswerPoints);
}

void CZaiElemSizeDlg::PrepareBackground()
{
    CZaiElemDialog::PrepareBackground();
}

void CZaiElemSizeDlg::ShowInfoItem(CZicInfoItems* pItem)
{
    CZaiElemDialog::ShowInfoItem(pItem);
}

void CZaiElemSizeDlg::ShowDataItem(CZicDataItems* pItem, CVekValue* pValue)
{
    CZaiElemDialog::ShowDataItem(pItem, pValue);
}

void CZaiElemSizeDlg::LayoutScreen()
{
    if (m_bFitted) {
        // A resize: the fonts fitted to the new areas, with fourteen answer
        // lines, and allowed to grow back; the base then lays out and rebuilds
        // the answers with them, keeping the focused answer.
        ComputeRects();
        FitFonts(CZaiFontFit::kAnswerLinesResized, true);
        // The text is reloaded only when one has been shown; isNull tells "never shown" apart from
        // an empty text.
        if (!m_strShownText.isNull())
            LoadQuestionText(m_strShownText, m_bShownPictureLink);
    }
    // The base layout runs on every call, fitted or not.
    CZaiElemDialog::LayoutScreen();
}

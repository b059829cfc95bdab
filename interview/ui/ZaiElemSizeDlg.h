// CZaiElemSizeDlg, the personal-interview question screen that fits its text fonts to the space, and
// CZaiFontFit, the fitting arithmetic.
#pragma once

#include "interview/ui/ZaiElemDialog.h"

#include <functional>

// Point sizes fitted to a number of text lines.
class CZaiFontFit
{
public:
    static constexpr int kMinPoints = 8;
    // Pixels a panel keeps free around its lines.
    static constexpr int kSlack = 12;
    // Lines that must fit: the question area, the answer area when a screen is
    // made, and the answer area after a resize.
    static constexpr int kQuestionLines = 3;
    static constexpr int kAnswerLines = 12;
    static constexpr int kAnswerLinesResized = 14;

    // The height of one line of the font at n points.
    using LineHeight = std::function<int(int nPoints)>;

    // From nStart down one point at a time, not below 8, until nLines lines
    // fit nSpace pixels; 8 when even that does not fit.
    static int Shrink(int nStart, int nLines, int nSpace, const LineHeight& lineHeight);
    // From nCurrent up one point at a time, at most to nStored, while the
    // larger size still fits.
    static int Grow(int nCurrent, int nStored, int nLines, int nSpace, const LineHeight& lineHeight);
    // Shrink, then grow back towards nStored.
    static int Fit(int nCurrent, int nStored, int nLines, int nSpace, const LineHeight& lineHeight);
};

class CZaiElemSizeDlg : public CZaiElemDialog
{
    Q_OBJECT

public:
    explicit CZaiElemSizeDlg(QWidget* pParent = nullptr);

    bool Create(const ZaiScreenSetup& setup, CVekIntData* pIntData) override;
    void PrepareBackground() override;
    void ShowInfoItem(CZicInfoItems* pItem) override;
    void ShowDataItem(CZicDataItems* pItem, CVekValue* pValue) override;
    void LayoutScreen() override;

    int QuestionPoints() const { return m_nQuestionPoints; }
    int AnswerPoints() const { return m_nAnswerPoints; }
    int StoredQuestionPoints() const { return m_nStoredQuestion; }
    int StoredAnswerPoints() const { return m_nStoredAnswer; }

private:
    // Fits both fonts to the areas of the current layout.
    void FitFonts(int nAnswerLines, bool bGrowBack);
    int LineHeightOf(const QFont& font, int nPoints) const;

    int m_nStoredQuestion = 0;
    int m_nStoredAnswer = 0;
    int m_nQuestionPoints = 0;
    int m_nAnswerPoints = 0;
    bool m_bFitted = false;
};

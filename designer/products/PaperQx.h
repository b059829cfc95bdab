// The layout pieces of the paper questionnaires: answer rows (CQxResp), questions with their tab stops
// (CQxQues) and table grids (CQxTable); boxes and codes come from BoxString and CodeString (TextTools.h).
#pragma once

#include "designer/model/TextTools.h"
#include "designer/products/RichStyle.h"
#include "platform/Types.h"

#include <QString>

#include <vector>

class CRichStdioFile;

// Question flags: the data element's style word plus these.
namespace qx {
inline constexpr DWORD INDENT_MASK = 0xFF;
inline constexpr DWORD RIGHT_OF_QUESTION = 0x100;
inline constexpr DWORD WRITE_VALUE = 0x200;
inline constexpr DWORD SHOW_LIST = 0x400;
inline constexpr DWORD SPECIAL_IN_LIST = 0x800;
inline constexpr DWORD HORIZONTAL = 0x1000;
inline constexpr DWORD LABELS_ABOVE = 0x2000;
inline constexpr DWORD LABELS_OUTSIDE = 0x4000;
inline constexpr DWORD LABELS_RIGHT = 0x8000;
inline constexpr DWORD BRANCH_BELOW = 0x10000;
inline constexpr DWORD BRANCH_LEFT = 0x20000;
inline constexpr DWORD UNDERSCORES = 0x40000;
inline constexpr DWORD FOUR_SIDED = 0x80000;
inline constexpr DWORD CIRCLE_LABELS = 0x100000;
inline constexpr DWORD DETAIL_1 = 0x200000; // date: 4-digit year; time: 12-hour clock
inline constexpr DWORD DETAIL_2 = 0x400000; // date: no month; time: no minutes; scale: shares the card
inline constexpr DWORD DETAIL_3 = 0x800000; // date: no day; time: no seconds; scale: last of the run
inline constexpr DWORD KIND_MASK = 0xF000000;
inline constexpr DWORD KIND_SCALE = 0x1000000;
inline constexpr DWORD KIND_DATE = 0x2000000;
inline constexpr DWORD KIND_TIME = 0x3000000;
inline constexpr DWORD KIND_SPAN = 0x4000000;
inline constexpr DWORD KIND_MONEY = 0x5000000;
inline constexpr DWORD KIND_PATTERN = 0x6000000;
inline constexpr DWORD NO_CODE = 0x10000000;
inline constexpr DWORD CHECK_BOX = 0x20000000;
inline constexpr DWORD WRITE_IN = 0x40000000;
inline constexpr DWORD LAST_ROW = 0x80000000;
} // namespace qx

// Plain text as RTF, as the codebook writes it.
QString QxRich(const QString& strPlain);

// How a locale writes the boxes of dates, times and money.
struct CQxLocale
{
    bool bYearFirst = false; // year-month-day
    bool bDayFirst = false; // day-month-year
    QString strDateSep = QStringLiteral("/");
    QString strTimeSep = QStringLiteral(":");
    QString strCurrency = QStringLiteral("$");
    int iCurrencyPos = 0; // 0 before, 1 after, 2 before with a blank, 3 after with a blank
};

// One answer row. The label and the instruction are plain text.
class CQxResp
{
public:
    DWORD m_dwFlags = 0;
    LONG m_lCode = 0;
    QString m_strLabel;
    UINT m_nTarget = 0;
    QString m_strInstruction;

    // The row's paragraph: tab, code and label in the question's order, the
    // instruction in its style.
    QString GetRTF(int nDigits, const QString& strBox, const QString& strInstrStyle) const;
    // The box for write-in and check rows, nothing for codeless rows, else
    // the code zero-padded.
    QString GetCode(int nDigits, const QString& strBox) const;
};

using CQxRespArray = std::vector<CQxResp>;

// One question of a paper questionnaire and its answer rows.
class CQxQues
{
public:
    virtual ~CQxQues() = default;

    void SetStyles(const CRichStyle* pQuestion, const CRichStyle* pResponse, const CRichStyle* pInstruction,
        int nPageWid, int nQ, DWORD dwLang);
    void SetDirection(bool bRightToLeft) { m_bRightToLeft = bRightToLeft; }
    // The answer box of write-in rows, by the answer kind.
    void SetBox(const CQxLocale& locale, const QString& strPattern = QString());
    // Measures the rows and sets the tab stops; a horizontal list that does
    // not fit the page becomes vertical.
    void GetTabs();
    void HorizTabs();
    void VertTabs();
    void PutRTF(CRichStdioFile& rtf);
    void ScaleRTF(CRichStdioFile& rtf);
    void VertRTF(CRichStdioFile& rtf);
    // The answers on tab stops: their labels, their codes, and both in the order the
    // label place asks for.
    void TabRuns(QString& strLabels, QString& strCodes, QString& strItems) const;
    void HorizRTF(CRichStdioFile& rtf);
    CQxResp& AddResp(DWORD dwFlags, LONG lCode, const QString& strLabel, UINT nTarget);

    // The question's text as RTF, and as plain text for measuring.
    QString m_strText;
    QString m_strPlain;
    DWORD m_dwFlags = 0;
    bool m_bSuffix = false;
    int m_nDigits = 1;
    int m_nDecimals = 0;
    CQxRespArray m_resps;
    UINT m_nDefault = 0;
    bool m_bHoriz = false;
    int m_nIndent = 0;
    QString m_strBox;
    int m_nCodeWid = 0;
    int m_nLabelWid = 0;
    int m_nInstrWid = 0;
    int m_nTotal = 0;
    QString m_strTabs;

private:
    QString QuestionPara() const;
    QString ResponsePara() const;
    QString FontChange() const;
    QString InstrStyle() const;
    bool HasLabels() const;
    bool HasInstructions() const;
    int LabelWid(const CQxResp& r) const;
    QString Code(const CQxResp& r) const { return r.GetCode(m_nDigits, m_strBox); }

    const CRichStyle* m_pQuestion = nullptr;
    const CRichStyle* m_pResponse = nullptr;
    const CRichStyle* m_pInstruction = nullptr;
    int m_nPageWid = 0;
    int m_nQ = 0;
    DWORD m_dwLang = 0;
    bool m_bRightToLeft = false;
};

// The grid of a table element: its elements and categories as columns and rows.
class CQxTable
{
public:
    CQxTable(bool bElementsAsColumns, int nRows, int nCols);
    virtual ~CQxTable() = default;

    void SetStyles(int nPageWid, const CRichStyle* pQuestion, const CRichStyle* pResponse,
        const CRichStyle* pInstruction);
    void SetDirection(bool bRightToLeft) { m_bRightToLeft = bRightToLeft; }
    void AddElem(const QString& strHeading, int nDigits);
    // dwMask: bit k set when the category's k-th printed element applies.
    void AddCat(const QString& strStub, DWORD dwMask);
    void PutRTF(CRichStdioFile& rtf);
    bool IsEmpty() const { return m_elems.empty() || m_cats.empty(); }

private:
    struct Elem
    {
        QString strHeading;
        QString strBox;
        int nBoxWid = 0;
        int nHeadWid = 0;
    };
    struct Cat
    {
        QString strStub;
        DWORD dwMask = 0;
        int nWid = 0;
    };
    bool m_bElementsAsColumns;
    std::vector<Elem> m_elems;
    std::vector<Cat> m_cats;
    int m_nPageWid = 0;
    const CRichStyle* m_pQuestion = nullptr;
    const CRichStyle* m_pResponse = nullptr;
    const CRichStyle* m_pInstruction = nullptr;
    bool m_bRightToLeft = false;
};

// CPaperQxBuilder: the interviewer (mode 1) and self-administered (mode 2) RTF paper questionnaires of a
// specification, and the page, version and sentence rules they follow.
#pragma once

#include "designer/products/PaperQx.h"
#include "designer/products/ProductWalk.h"
#include "designer/products/RichStyle.h"
#include "designer/products/TwipsMeasurer.h"
#include "platform/Types.h"

#include <QDate>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CBuildQxItems;
struct CResponseBranch;
class CDataItems;
class CRichStdioFile;
class CVekDoc;
namespace platform {
class File;
}

// The page of a questionnaire: the printable width and the page words.
struct CQxPage
{
    int W = 0;
    // "\margl..\margr..\margt..\margb.." (margins in quarter inches).
    QString strMargins;
    // "\landscape\paperw15840\paperh12240" for landscape pages, else empty.
    QString strOrientation;
    static CQxPage Make(int nOrientation, const std::array<int, 4>& margins);
};

// The layout choices of a questionnaire's build options.
struct CPaperQxOptions
{
    int nOrientation = 0; // 0 portrait
    std::array<int, 4> margins = { 4, 4, 4, 4 }; // left, right, top, bottom, quarter inches
    int nQuestionSep = 5; // points
    int nResponseSep = 2;
    bool bHideCodes = false;
    static CPaperQxOptions From(const CBuildQxItems& items);
};

class CPaperQxBuilder
{
public:
    static constexpr UINT MODE_INTERVIEWER = 1;
    static constexpr UINT MODE_SELF = 2;
    static constexpr UINT NEXT_CATEGORY = 0x7FFFFFFF;
    // The default of a sentence that stands alone: no element is it, not even the first.
    static constexpr UINT NO_DEFAULT = 0xFFFFFFFF;

    CPaperQxBuilder(CVekDoc& doc, DWORD dwLCID, UINT nMode, const CPaperQxOptions& options,
        const ITwipsMeasurer& measurer);
    ~CPaperQxBuilder();

    // The version code of the footer: "DE" + ((mtime & 0xFF) x 256 + (size & 0xFF)) + abbreviation.
    static QString VersionCode(DWORD dwModTime, DWORD dwSize, const QString& strAbbrev);
    // The list separator of a character set.
    static QChar ListSeparator(UINT nCharSet);
    // The first two letters of the language's abbreviated name ("En").
    static QString LangAbbreviation(DWORD dwLCID);
    // The style sheet and the four styles' words from the separations (points)
    // and the question column.
    static QString StyleSheet(const std::array<CRichFontInfo, 4>& fonts, int nQuestionSep, int nResponseSep,
        int nQ, bool bRightToLeft, std::array<QString, 4>* pWords = nullptr);

    // Writes the questionnaire beside strPath and puts it in place when complete.
    bool BuildQx(const QString& strPath);
    bool BuildOn(platform::File& file);
    QString ErrorString() const { return m_strError; }
    // The footer's date and the specification file's stamp; from the file when not set.
    void SetFooterDate(const QDate& date) { m_footerDate = date; }
    void SetVersionStamp(DWORD dwModTime, DWORD dwSize) { m_stamp = std::make_pair(dwModTime, dwSize); }

    // After a build (or Prepare): the routing sentence from an element to nTarget.
    QString BranchText(UINT nTarget, UINT nDefault) const;
    bool Prepare();
    int QuestionColumn() const { return m_nQ; }
    int PageWidth() const { return m_page.W; }

private:
    bool AppliesToMode(UINT nRow, QChar chLetter) const;
    QString QuestionNumber(UINT nRow) const;
    QString Std(UINT nId) const;
    QString Lowered(const QString& str) const;
    UINT Target(UINT nRow, const CResponseBranch& branch, UINT nDefault) const;
    UINT ElementTarget(UINT nRow, int iMode, UINT nCount, const QString& strMarker) const;
    QString Substituted(const QString& strRich) const;
    QString Condition(const class CExpr& expr) const;
    void WritePrologue();
    void WriteData(UINT nRow, CDataItems& data);
    void FillRows(UINT nRow, CDataItems& data, CQxQues& q, QString& strText);
    // The element at nRow answers on the same response card as the element just before it.
    bool SharesPreviousCard(UINT nRow) const;
    void WriteInfo(UINT nRow);
    void WriteSkip(UINT nRow);
    void WriteEdit(UINT nRow);
    void WriteSection(UINT nRow);
    void WriteAuto(UINT nRow);
    void OpenTable(UINT nRow);
    void FlushTable();
    QString Style(int n) const { return m_words[static_cast<size_t>(n)]; }

    CVekDoc& m_doc;
    DWORD m_dwLCID;
    UINT m_nMode;
    CPaperQxOptions m_opt;
    const ITwipsMeasurer& m_measurer;
    CProductWalk m_walk;
    CQxPage m_page;
    int m_nQ = 0;
    UINT m_nCharSet = 0;
    bool m_bRightToLeft = false;
    QChar m_chListSep = QLatin1Char(',');
    QString m_strAbbrev;
    std::array<CRichFontInfo, 4> m_fonts;
    std::array<std::unique_ptr<CRichStyle>, 4> m_styles;
    std::array<QString, 4> m_words; // with the font word, as paragraphs use them
    CQxLocale m_locale;
    QDate m_footerDate;
    std::optional<std::pair<DWORD, DWORD>> m_stamp;
    CRichStdioFile* m_pRtf = nullptr;
    bool m_bFirstPara = true;
    QString m_strPrevCard;
    // The open table: its rows, its grid, the bit of each printed element and
    // the bracketed category lists.
    std::unique_ptr<CQxTable> m_pTable;
    UINT m_nTableRow = 0;
    UINT m_nTableLast = 0;
    long long m_nSkipThrough = -1; // the last row of a table that does not apply
    std::vector<DWORD> m_tableMasks;
    QString m_strTableLetters;
    int m_nTableBit = 0;
    std::array<QString, 3> m_tableLists; // label, text, alternate
    QString m_strError;
};

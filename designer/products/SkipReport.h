// The skip and edit-check report: its scope, the variables that matter, the automatic values, the verdict
// rules and the RTF writer.
#pragma once

#include "common/Expr.h"
#include "common/VekNumValue.h"
#include "designer/products/AutoProcessor.h"
#include "designer/products/RichStyle.h"
#include "platform/Types.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

class CRichStdioFile;
class CVarDict;
class CVekIntData;
class CVekVar;
namespace platform {
class File;
}

// Which instructions and variables the report covers.
class CSkipReportRanger
{
public:
    enum Mode { All = 0, Target = 1, Section = 2 };

    void SetTarget(UINT nElem, UINT nRow)
    {
        m_eMode = Target;
        m_nTarget = nElem;
        m_nTargetRow = nRow;
    }
    void SetSection(UINT nFirst, UINT nLast)
    {
        m_eMode = Section;
        m_nFirst = nFirst;
        m_nLast = nLast;
    }
    Mode GetMode() const { return m_eMode; }
    // True only in section mode, inside the section.
    bool IsVarInSection(UINT nElem) const
    {
        return m_eMode == Section && nElem >= m_nFirst && nElem <= m_nLast;
    }
    bool IsSkipInReport(bool bInTable, UINT nElem, UINT nRow) const;

private:
    Mode m_eMode = All;
    UINT m_nTarget = 0;
    UINT m_nTargetRow = 0;
    UINT m_nFirst = 0;
    UINT m_nLast = 0;
};

// The variables the report writes: the ones the instructions in scope use,
// and the ones that set them.
class CSkipTargetHandler
{
public:
    explicit CSkipTargetHandler(UINT nDictSize = 0) { Reset(nDictSize); }
    void Reset(UINT nDictSize)
    {
        m_relevant.assign(nDictSize, false);
        m_autoElems.clear();
        m_autoElems.reserve(5);
    }
    // Marks the variable and its parts.
    void AddVar(const CVarDict& dict, UINT nIndex);
    // Marks every variable the expression names (and its combined variable);
    // the element of each automatic variable met is kept for
    // GetReferencedAutoVars.
    void ProcessExpression(const CExpr& expr, const CVarDict& dict);
    // The elements of the automatic variables met since the last call.
    void GetReferencedAutoVars(std::vector<UINT>& out);
    bool IsRelevant(UINT nIndex) const { return nIndex < m_relevant.size() && m_relevant[nIndex]; }
    bool AnyRelevant() const;

private:
    std::vector<bool> m_relevant;
    std::vector<UINT> m_autoElems;
};

// The verdict rules of the test walk. A skip is taken on TRUE, or on MAYBE
// when it jumps on unknown. An edit's alert, link, loop-back and
// skip-to-end fire on TRUE (or MAYBE with act-on-unknown); its skip
// actions skip on FALSE (or MAYBE without act-on-unknown).
bool SkipTaken(LOGVALUE verdict, bool bJumpOnMaybe);
bool EditActs(LOGVALUE verdict, bool bActOnMaybe, bool bSkipAction);
// "TRUE", "FALSE", "MAYBE".
QString VerdictText(LOGVALUE verdict);

// The RTF report.
class CSkipReporter
{
public:
    static constexpr int NAME_LIMIT = 1728;

    CSkipReporter(DWORD dwLCID, const CRichFontInfo& dataFont, const CRichFontInfo& labelFont,
        const ITwipsMeasurer& measurer);
    ~CSkipReporter();

    // Writes beside strPath; Close puts the report in place.
    bool Open(const QString& strPath);
    bool OpenOn(platform::File& file);
    void WriteHeaders(const QString& strTitle, const QString& strAuthor, const QString& strSurvey);
    // A variable with its numeric and display value and, where they apply,
    // its minimum and maximum. A value held at decimal places (lDiv > 1) reads
    // as the number it stands for.
    void WriteData(const QString& strId, const QString& strName, LONG lValue, const QString& strDisplay,
        const QString& strMin = QString(), const QString& strMax = QString(), LONG lDiv = 1);
    // A variable without a value.
    void WriteNoValue(const QString& strId, const QString& strName);
    void WriteSkip(const QString& strLabel, const QString& strCondition, const QString& strVerdict,
        const QString& strAction);
    void WriteEdit(const QString& strLabel, const QString& strCondition, const QString& strVerdict,
        const QString& strMessage, const QString& strAction);
    void WriteNoResult(const QString& strLabel, const QString& strCondition);
    bool Close();
    QString ErrorString() const { return m_strError; }
    bool IsRightToLeft() const { return m_bRightToLeft; }

private:
    void WriteInstruction(const QString& strLabel, const QString& strCondition);
    static QString Rich(const QString& str);

    DWORD m_dwLCID;
    CRichFontInfo m_dataFont;
    CRichFontInfo m_labelFont;
    CRichStyle m_nameStyle;
    bool m_bRightToLeft = false;
    std::unique_ptr<platform::File> m_pOwnFile;
    std::unique_ptr<CRichStdioFile> m_pRtf;
    QString m_strTarget;
    QString m_strTemp;
    QString m_strError;
};

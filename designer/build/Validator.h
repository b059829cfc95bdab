// CVekValidator: the validation of a specification, its two passes over the rows and the numbered messages.
#pragma once

#include "designer/build/ErrorList.h"
#include "platform/Types.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CApplItems;
class CArrLCIDs;
class CExpr;
class CDataItems;
class CElementItems;
class CRespItems;
class CRespScaleItems;
class CVarDict;
class CVarItems;
class CVekDoc;

// Applicability bits of a row (men, women, the modes of administration).
inline constexpr DWORD APPL_MEN = 0x1;
inline constexpr DWORD APPL_WOMEN = 0x2;
inline constexpr DWORD APPL_GENDERS = APPL_MEN | APPL_WOMEN;
inline constexpr DWORD APPL_PAPER_INTERVIEWER = 0x10;
inline constexpr DWORD APPL_PAPER_SELF = 0x20;
inline constexpr DWORD APPL_CAPI = 0x40;
inline constexpr DWORD APPL_ACASI = 0x80;
inline constexpr DWORD APPL_HAPI = 0x400;
inline constexpr DWORD APPL_WEB = 0x800;
inline constexpr DWORD APPL_MODES = 0xCF0;
// A section row that resets the question-number integer.
inline constexpr DWORD APPL_RESETS_INTEGER = 0x10000;

// Type-word bits of the variables validation defines.
inline constexpr int VT_NUMERIC = 0x1;
inline constexpr int VT_DATE = 0x2;
inline constexpr int VT_TIME = 0x4;
inline constexpr int VT_SPAN = 0x8;
inline constexpr int VT_TEXT = 0x10;
inline constexpr int VT_CHECK = 0x20;
inline constexpr int VT_PICKONE = 0x40;
inline constexpr int VT_RANKING = 0x80;
inline constexpr int VT_TEXT_OPTION = 0x200;
inline constexpr int VT_AUTOMATIC = 0x1000;

// Branch kinds CheckBranch takes.
enum ValidateBranch : int {
    VBRANCH_NONE = 0,
    VBRANCH_SKIP = 1, // skip a number of elements
    VBRANCH_MARKER = 2, // skip to a marker
    VBRANCH_LOOP_COUNT = 3, // loop back a number of elements
    VBRANCH_LOOP_MARKER = 4, // loop back to a marker
};

// What validation shows: the progress display, the boxes, the error window and
// the row selection. The designer's windows implement it; without one,
// validation runs silently.
class CValidateDisplay
{
public:
    virtual ~CValidateDisplay() = default;
    virtual void StartProgress(const QString& strTitle, const QString& strMessage, UINT nRange) = 0;
    // False when the user cancelled.
    virtual bool StepProgress() = 0;
    virtual void EndProgress() = 0;
    virtual void ErrorBox(const QString& strText) = 0;
    virtual void InformationBox(const QString& strText) = 0;
    // Selects the element row in the element list.
    virtual void SelectRow(UINT nRow) = 0;
    // Shows the error window with the list beside the element list (bShow), or
    // closes it; a window made new takes strTitle ("Errors found in" the
    // document's title).
    virtual void ShowErrors(CErrorList* pList, bool bShow, const QString& strTitle) = 0;
};

// A question-numbering reset made by a section header.
struct CZNReset
{
    UINT m_nElem = 0;
    bool m_bResetPrefix = false;
    QString m_strPrefix;
    bool m_bResetInteger = false;
    UINT m_nInteger = 0;
};

// Marks each variable token of a resolved expression (its dictionary indexes in
// m_ElemNums): the string bit for a text variable, the table bit for a table's
// combined variable.
void MarkVariableTokens(CExpr& expr, const CVarDict& dict);

// Validation of one document. The valid flag, validated language and counter
// are the document's (they live in its trailer); the rest of the state belongs
// to the validation in progress and to the error list the error window shows.
class CVekValidator
{
public:
    explicit CVekValidator(CVekDoc& doc, CValidateDisplay* pDisplay = nullptr);
    ~CVekValidator();

    // dwLCID 0 checks every language; nMode is the caller's build mode and
    // changes nothing; bIncludeTest also checks the test values. True only
    // when neither an error nor a warning was found.
    bool Validate(DWORD dwLCID, UINT nMode, bool bIncludeTest);
    // Tools > Validate: every language, no test values; a clean result says so.
    bool OnValidate();
    // Whether Tools > Validate is offered: the document is not marked valid,
    // has an element, and the element list is the active view.
    bool CanValidate(bool bElementListActive) const;

    CErrorList& GetErrorList() { return m_errors; }
    UINT GetErrorCount() const { return m_nErrors; }
    UINT GetWarningCount() const { return m_nWarnings; }
    bool IsNoWarning() const { return m_bNoWarning; }
    bool GetIncludeTest() const { return m_bIncludeTest; }
    UINT GetLastFlagged() const { return m_nLastFlagged; }
    // The applicability bits validation packed for a row.
    DWORD GetRowAppl(UINT nRow) const;

    // ---- reporting (elem 0-based; the list shows elem + 1) ----
    void Error(UINT nElem, DWORD dwLCID, UINT nMsgID, const QStringList& subs = {});
    void Warning(UINT nElem, DWORD dwLCID, UINT nMsgID, const QStringList& subs = {});
    // Messages tied to no element.
    void Error(UINT nMsgID, const QStringList& subs = {});
    void Warning(UINT nMsgID, const QStringList& subs = {});
    // An element whose record cannot be parsed: the box, the row selected;
    // validation then ends with FALSE.
    void BadBlock(UINT nElem);

    // ---- helpers ----
    static DWORD PackFlags(const CApplItems& appl, DWORD dwFlags);
    static bool Overlapping(DWORD dwRow1, DWORD dwRow2);
    bool CheckName(UINT nElem, const QString& strName);
    // Two definitions of one name, by dictionary index; false when an element
    // could not be read.
    bool CheckDup(int iVar, int iEarlier);
    void CheckBranch(UINT nElem, int iKind, UINT& nSkipCount, const QString& strMarker, UINT nTableEnd,
        bool bCategoriesFirst);
    static bool CheckAutoType(int iAutoKind, const CVarItems& var);
    // Resolves the expression's variable names against the dictionary (its
    // table of dictionary indexes) and marks text and table variables on the
    // tokens; false when a name did not resolve.
    bool CheckVars(UINT nElem, CExpr& expr, bool bInTable);
    // Walks one operand in prefix order from iPos: 1 numeric, 0 text.
    // iDatePart: 1 year, 2 month, 3 day when the operand is that function's argument.
    int GetTokenType(UINT nElem, CExpr& expr, int& iPos, bool bNumbersOnly, int iDatePart, int nDepth = 0);
    // The substitution forms of a text: each variable must exist and be collected before the element.
    void CheckVToks(UINT nElem, const QString& strText);
    // bQuestionForm: a note, probe or question-text form rather than a value "&[...]".
    void CheckIfVarCollected(UINT nElem, const QString& strToken, bool bQuestionForm);
    void CheckForDECtalkCommand(UINT nElem, DWORD dwLCID, const QString& strLanguage, const QString& strText);
    void CheckScalePoints(UINT nElem, const CRespScaleItems& scale);
    void CheckItemID(UINT nElem, UINT nCategoryRow, const QString& strItemID, QChar chCategory = QChar());

    // The width and type word of a data element's variable; false for a
    // response type that defines none.
    static bool VarWidthAndType(const CDataItems& data, UINT& nWidth, int& iType);
    // The type word and width of an automatic variable's kind.
    static bool AutoWidthAndType(int iAutoKind, UINT& nWidth, int& iType);

private:
    struct RowState;

    // Validate without the seal of what it stored.
    bool Run(DWORD dwLCID, bool bIncludeTest);
    bool Start(DWORD dwLCID);
    void Cancel();
    bool FirstPass();
    void BetweenPasses();
    bool SecondPass();
    void Finish(DWORD dwLCID, bool bIncludeTest);

    void FirstData(UINT nRow, CDataItems& data);
    void AddDataVariable(UINT nRow, CDataItems& data, const QString& strName, const QString& strLabel,
        UINT nInt, const QString& strSuffix);
    bool SecondData(UINT nRow, CDataItems& data);
    bool CheckResponse(UINT nRow, CDataItems& data, bool& bChanged);
    void AddSubVariables(UINT nRow, const QString& strSub, UINT nWidth, int iType = -1);
    void SecondAuto(UINT nRow, CElementItems& items);
    bool StoreRecord(UINT nRow, CElementItems& items);
    void GiveItemID(UINT nRow, QString& strItemID, UINT nStringID, UINT& nCount, bool& bChanged);
    bool CheckVarDup(int iVar);
    // One response item's text in every language checked: present, and its
    // substitutions and speech commands sound. A pick-one card's labels are
    // the card's, whose missing ones the card check reports.
    void CheckItemText(UINT nRow, const CArrLCIDs& arrLCIDs, const std::vector<QString>& texts,
        const QString& strItem, bool bSpeech, bool bReportMissing = true);
    void CheckCards();
    void CheckReport(UINT nRow, CElementItems& items);

    // The languages checked: indexes of the document's languages.
    std::vector<DWORD> m_arrCheckLCIDs;
    // The question-number integers of the last validation's dictionary, by
    // index, kept while numbers are locked; the first row numbered out of
    // sequence under the lock (-1 none).
    std::vector<UINT> m_oldQNums;
    int m_iFirstUnordered = -1;
    QString LanguageName(DWORD dwLCID) const;
    bool Step();

    CVekDoc& m_doc;
    CValidateDisplay* m_pDisplay;
    CErrorList m_errors;
    std::vector<RowState> m_rows;
    std::vector<std::unique_ptr<CZNReset>> m_resets;
    QMap<QString, std::pair<UINT, UINT>> m_itemIDs; // upper-cased ID to element and category row
    bool m_bValid = false;
    bool m_bNoWarning = false;
    bool m_bIncludeTest = false;
    bool m_bCancelled = false;
    bool m_bBadBlock = false;
    UINT m_nErrors = 0;
    UINT m_nWarnings = 0;
    UINT m_nLastFlagged = 0;
    bool m_bGenderAscertained = true;
    int m_iGenderElem = -1;
    UINT m_nSkipIDs = 0;
    UINT m_nEditIDs = 0;
    UINT m_nInfoIDs = 0;
    UINT m_nSectIDs = 0;
    // Pick-one cards met in the second pass, once per element that uses one.
    std::vector<QString> m_pickOneCards;
};

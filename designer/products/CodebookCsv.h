// The comma-separated codebook: the code table (CCodeTableDoc and its row classes) and its builder, which
// writes the value-label file beside it.
#pragma once

#include "designer/products/Codebook.h"
#include "designer/products/ProductWalk.h"
#include "platform/Types.h"

#include <QString>

#include <memory>

class CExportFile;
class CLabelHandlerForCSV;
class CTransItems;
class CVekDoc;
class CRespItems;
class CVekVar;
class CVekVersDict;

// One row of the code table. Every row starts with its order number and the
// element-type caption and ends with a bare line feed.
class CCodeTableRowItems
{
public:
    CCodeTableRowItems(UINT nOrder, DWORD dwLCID, const QString& strType)
        : m_nOrder(nOrder)
        , m_dwLCID(dwLCID)
        , m_strType(strType)
    {
    }
    virtual ~CCodeTableRowItems() = default;

    // The row's fields, joined by commas, with its line feed.
    virtual QString PutValues(const CTransItems* pTrans) const = 0;
    void SetNotes(const QString& strNotes) { m_strNotes = strNotes; }

protected:
    // "order,caption," then the fields.
    QString Lead() const;
    static QString Quoted(const QString& strText);

    UINT m_nOrder;
    DWORD m_dwLCID;
    QString m_strType;
    QString m_strNotes;
};

// A data variable or one of its components.
class CCodeTableRowDataItems : public CCodeTableRowItems
{
public:
    // nRange: 0 none, 1 earliest unlimited, 2 latest unlimited, 3 both.
    CCodeTableRowDataItems(UINT nOrder, DWORD dwLCID, const CVekVar& var, int iRespType, int nRange);
    QString PutValues(const CTransItems* pTrans) const override;

    void SetVarLabel(const QString& str) { m_strLabel = str; }
    void SetCombo(const QString& str) { m_strCombo = str; }
    void SetText(const QString& str) { m_strText = str; }
    void SetFormat(const QString& str) { m_strFormat = str; }
    void SetCardName(const QString& str) { m_strCard = str; }
    void SetSpanUnit(const QString& str) { m_strSpanUnit = str; }

    // "Date", "Time", "Text" or "Numeric" by the type flags.
    static QString TypeWord(int iType);
    // The response type's word; a component's is "%s component".
    static QString ResponseWord(int iRespType, const QString& strSpanUnit, bool bComponent);
    // A bound: the current and unlimited markers in words, dates and times
    // in the form of the language dwLCID when the format flags ask for it.
    static QString Bound(LONG lValue, int iType, DWORD dwFlags, bool bComponent, DWORD dwLCID);

private:
    int m_iType;
    int m_iRespType;
    UINT m_nLength;
    DWORD m_dwFlags;
    LONG m_lMin;
    LONG m_lMax;
    QString m_strName;
    QString m_strItemId;
    QString m_strLabel;
    QString m_strCombo;
    QString m_strText;
    QString m_strFormat;
    QString m_strCard;
    QString m_strSpanUnit;
};

class CCodeTableRowAutoItems : public CCodeTableRowItems
{
public:
    CCodeTableRowAutoItems(UINT nOrder, DWORD dwLCID, const CVekVar& var, bool bNoExport);
    QString PutValues(const CTransItems* pTrans) const override;
    void SetVarLabel(const QString& str) { m_strLabel = str; }
    void SetCalculation(const QString& str) { m_strCalc = str; }

private:
    int m_iType;
    UINT m_nLength;
    QString m_strName;
    QString m_strLabel;
    QString m_strCalc;
};

// Information elements and section headers: their label and text.
class CCodeTableRowInfoItems : public CCodeTableRowItems
{
public:
    CCodeTableRowInfoItems(UINT nOrder, DWORD dwLCID, const QString& strType, const QString& strLabel)
        : CCodeTableRowItems(nOrder, dwLCID, strType)
        , m_strLabel(strLabel)
    {
    }
    QString PutValues(const CTransItems* pTrans) const override;
    void SetText(const QString& str) { m_strText = str; }

private:
    QString m_strLabel;
    QString m_strText;
};

// Skip and edit elements: label, condition, branch and (edits) the message.
class CCodeTableRowSkipItems : public CCodeTableRowItems
{
public:
    CCodeTableRowSkipItems(UINT nOrder, DWORD dwLCID, const QString& strType, const QString& strLabel)
        : CCodeTableRowItems(nOrder, dwLCID, strType)
        , m_strLabel(strLabel)
    {
    }
    QString PutValues(const CTransItems* pTrans) const override;
    void SetCondition(const QString& str) { m_strCondition = str; }
    void SetBranch(const QString& str) { m_strBranch = str; }
    void SetMessage(const QString& str) { m_strMessage = str; }

private:
    QString m_strLabel;
    QString m_strCondition;
    QString m_strBranch;
    QString m_strMessage;
};

// The code table's file: UTF-16LE with a byte-order mark, written beside its
// target and put in place by Close.
class CCodeTableDoc
{
public:
    CCodeTableDoc();
    ~CCodeTableDoc();
    bool Open(const QString& strPath);
    bool WriteHeader();
    bool WriteValues(const CCodeTableRowItems& row, const CTransItems* pTrans);
    // Puts the file in place; false when that fails.
    bool Close();
    // Drops a half-written table; an earlier file stays.
    void Discard();
    QString ErrorText() const { return m_strError; }

private:
    bool Fail();
    std::unique_ptr<CExportFile> m_pFile;
    QString m_strError;
};

// Writes the code table and its value labels for one language.
class CCodebookCsvBuilder
{
public:
    CCodebookCsvBuilder(CVekDoc& doc, DWORD dwLCID, const CCodebookOptions& options, bool bSasNames);
    ~CCodebookCsvBuilder();

    // The value-label file of a code table: "Book.CSV" -> "Book_Values.CSV".
    static QString ValuesPath(const QString& strPath);
    bool BuildCBCommaDelimited(const QString& strPath);
    QString ErrorString() const { return m_strError; }

private:
    bool Prepare();
    void AddLabels();
    bool WriteRows(CCodeTableDoc& table);
    bool WriteData(CCodeTableDoc& table, const CProductVisit& visit);
    QString BranchText(const CBranchTarget& t, bool bLoop) const;
    QString Std(UINT nId) const;
    // Table substitutions in a plain text, and in a rich text made plain.
    QString Subst(const CProductVisit& visit, const QString& strText) const;
    QString SubstRich(const CProductVisit& visit, const QString& strRich) const;
    bool HasComponentRows(const CVekVar& var, int iRespType) const;
    void ApplyCodebookRanges(const CRespItems& resp, CVekVar& var) const;
    // The parts of a date, time or span take the ranges their fields are keyed in.
    void ApplyPartRanges(const CRespItems& resp, CVekVar& var) const;
    // Which bounds of a date or time response are left unset: 1 the earliest, 2 the latest, 3 both.
    static int RangeStatus(const CRespItems& resp);

    CVekDoc& m_doc;
    DWORD m_dwLCID;
    CCodebookOptions m_opt;
    bool m_bSasNames;
    UINT m_nCharSet = 0;
    CProductWalk m_walk;
    CCodebookHelper m_helper;
    std::unique_ptr<CVekVersDict> m_pDict;
    std::unique_ptr<CLabelHandlerForCSV> m_pLabels;
    UINT m_nOrder = 0;
    QString m_strError;
};

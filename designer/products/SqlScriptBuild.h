// CSqlScriptBuilder: the web build's pass over a specification into the SQL script that fills the
// web-interview database.
#pragma once

#include "designer/products/ProductWalk.h"
#include "platform/Types.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class CBuildWebItems;
class CDataItems;
class CExpr;
class CRespItems;
class CSqlDataElements;
class CSqlRecordItems;
class CSqlScriptDoc;
class CVekDoc;
struct CSqlCodeBranch;

// The web build options of one language.
struct CWebOptions
{
    bool bReplaceWithSkip = true;
    bool bShowNumbers = false;
    bool bTranslatedFormat = false;
    bool bProgressBar = false;
    bool bAutoSubmit = false;
    // 1 "Choose one", 2 "Check all that apply", 4 the rank phrase.
    UINT nTipMask = 0;
    QString strSurveyName;
    // 0 year-month-day, 1 month-day-year, 2 day-month-year.
    UINT nDateOrder = 0;

    static CWebOptions From(const CBuildWebItems& items, DWORD dwLCID);
};

// Writes the script of one language. The specification must have been
// validated: the dictionary, the item identifiers and the marker map are
// validation's.
class CSqlScriptBuilder
{
public:
    CSqlScriptBuilder(CVekDoc& doc, DWORD dwLCID, const CWebOptions& options);
    ~CSqlScriptBuilder();

    // Writes the script beside strPath and puts it in place when complete; a
    // build that fails leaves no partial script (an earlier one stays).
    bool Build(const QString& strPath);
    QString ErrorString() const { return m_strError; }
    // The version the header and the attributes carry; the program's when not set.
    void SetFileVersion(const QString& strVersion) { m_strVersion = strVersion; }

    // " (" tip ")" after two spaces: the tip of a list or a ranking when the
    // mask has its bit and the text is not empty.
    static QString TipSuffix(int iRespType, UINT nTipMask, const QString& strChooseOne,
        const QString& strCheckAll, const QString& strRank);

private:
    bool Write(const CSqlRecordItems& record);
    bool WriteExpr(const CExpr& expr, UINT nCategory, UINT& nNumber);
    void NumberElements();
    bool WebWritten(const CProductVisit& visit) const;
    bool IsIdentifier(int iVar) const;
    long long BranchIC(size_t nVisit, int iMode, int nCount, const QString& strMarker) const;
    long long EndBranch(size_t nVisit) const;
    long long WebNumberFrom(size_t nVisit) const;
    bool WriteAttributes();
    bool WriteElement(size_t nVisit);
    bool WriteData(size_t nVisit, CDataItems& data);
    bool WriteResponse(size_t nVisit, CDataItems& data, int iVar, CSqlDataElements& row, long long lDefault);
    bool WriteInfo(size_t nVisit);
    bool WriteSkip(size_t nVisit);
    bool WriteEdit(size_t nVisit);
    bool WriteAuto(size_t nVisit);
    bool WriteImage(const QString& strItemId, const QString& strVar, int iPlacement, int iStretch,
        const QString& strFile);
    bool WriteDictionary();
    bool WriteTrailer();
    void Specials(
        const CRespItems& resp, long long lDefault, long long lAnswered, CSqlCodeBranch* pOut) const;
    long long AnsweredBranch(
        size_t nVisit, int iMode, UINT nCount, const QString& strMarker, long long lDefault) const;
    QString Std(UINT nId) const;
    QString Html(const CProductVisit& visit, const QString& strRich) const;
    QString Plain(const QString& strRich) const;

    CVekDoc& m_doc;
    DWORD m_dwLCID;
    CWebOptions m_opt;
    CProductWalk m_walk;
    std::unique_ptr<CSqlScriptDoc> m_pScript;
    QString m_strError;
    QString m_strVersion;
    UINT m_nCharSet = 0;
    // The web number of each visit; -1 for a visit the web build does not write.
    std::vector<long long> m_webNumbers;
    long long m_nWebCount = 0;
    UINT m_nData = 0, m_nInfo = 0, m_nSkip = 0, m_nAuto = 0, m_nEdit = 0;
    UINT m_nExpr = 0, m_nList = 0, m_nScale = 0, m_nRank = 0, m_nSpin = 0, m_nImage = 0;
};

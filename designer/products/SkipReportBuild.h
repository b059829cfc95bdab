// CSkipReportBuilder: the test walk over a specification that the skip and edit-check report writes.
#pragma once

#include "designer/products/ProductWalk.h"
#include "designer/products/SkipReport.h"
#include "designer/products/TwipsMeasurer.h"
#include "platform/Types.h"

#include <QDate>
#include <QString>

#include <memory>

class CVekDoc;
class CVekVersDict;
class CVekIntData;

struct CSkipReportOptions
{
    // 1 interviewer paper, 2 self paper, 3 personal interview, 4 self-interview, 13 web.
    UINT nMethod = 3;
    bool bTestDate = false;
    QDate testDate;
    // 0 entire survey, 1 one instruction (strItemId), 2 the rows nFirst..nLast.
    int iScope = 0;
    QString strItemId;
    UINT nFirst = 0;
    UINT nLast = 0;
    bool bIgnoreLeading = false;
    // What data-file-name variables hold.
    QString strDataFile;
};

// The specification must have been validated (dictionary, item identifiers,
// markers). A failed build leaves the target as it was and says why: a
// string-table message id and its text.
class CSkipReportBuilder
{
public:
    CSkipReportBuilder(
        CVekDoc& doc, DWORD dwLCID, const CSkipReportOptions& options, const ITwipsMeasurer& measurer);
    ~CSkipReportBuilder();

    bool Build(const QString& strPath);
    bool BuildOn(platform::File& file);
    UINT MessageId() const { return m_nMessageId; }
    QString ErrorString() const { return m_strError; }

private:
    bool Prepare();
    bool Run(CSkipReporter& reporter);
    bool AppliesToMethod(UINT nRow) const;
    bool AppliesToGender(UINT nRow) const;
    // A stored condition bound to the dictionary by its names, as the builds
    // bind it, and to the category inside tables (nCategory > 0).
    CExpr Bound(const CExpr& stored, UINT nCategory) const;
    LOGVALUE Evaluate(const CExpr& expr);
    void StoreTest(UINT nRow, CVekVar* pVar);
    void WriteVar(CSkipReporter& reporter, const CProductVisit& visit, int iVar, bool bAuto);
    void CalcAuto(UINT nRow, int iVar);
    QString Action(const CBranchTarget& t, const CProductVisit& visit, bool bCount, bool bLower) const;
    QString Condition(const CExpr& expr) const;
    bool Fail(UINT nId, const QString& strArg = QString());

    CVekDoc& m_doc;
    DWORD m_dwLCID;
    CSkipReportOptions m_opt;
    const ITwipsMeasurer& m_measurer;
    CProductWalk m_walk;
    CSkipReportRanger m_ranger;
    CSkipTargetHandler m_targets;
    CCodebookHelper m_helper;
    std::unique_ptr<platform::File> m_pValuesFile;
    std::unique_ptr<CVekVersDict> m_pDict;
    std::unique_ptr<CVekIntData> m_pData;
    int m_iGender = 0; // 0 not known, 1 man, 2 woman
    UINT m_nMessageId = 0;
    QString m_strError;
};

// The interview details: properties, status text and the rows of the variables that have values.
#include "warehouse/IntDetails.h"

#include "common/BlockArray.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Locale.h"
#include "warehouse/WhDoc.h"

#include <QDateTime>

namespace loc = platform::locale;

// A stored time of 0 means no time and gives empty text; any other value is read as seconds since
// the epoch and shown as the user's short date, a space, then the time.
QString CIntDetails::TimeText(DWORD dwTime)
{
    if (dwTime == 0)
        return QString();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(dwTime));
    return loc::ShortDate(loc::kLocaleUserDefault, when.date()) + QLatin1Char(' ')
        + loc::TimeString(loc::kLocaleUserDefault, when.time());
}

QString CIntDetails::StatusText(UINT nStatus)
{
    // The checks run in priority order, so the first matching bit names the status: deleted
    // outranks everything, and a word holding both 0x0008 and 0x0002 (0x000A) reads "Verified",
    // not "Complete". A word with none of the tested bits reads "Empty".
    if (nStatus & INTSTATUS_DELETED)
        return QStringLiteral("Deleted");
    if (nStatus & 0x0008)
        return QStringLiteral("Verified");
    if (nStatus & 0x0004)
        return QStringLiteral("Partially verified");
    if (nStatus & 0x0010)
        return QStringLiteral("Unverified");
    if (nStatus & 0x0001)
        return QStringLiteral("Incomplete");
    if (nStatus & 0x0002)
        return QStringLiteral("Complete");
    return QStringLiteral("Empty");
}

QString CIntDetails::ValueType(const CVekVar& var)
{
    QString text = (var.m_iType & VARTYPE_AUTOMATIC) ? QStringLiteral("Automatic ") : QString();
    // The automatic bit and 0x40 are masked off before matching, so an automatic numeric variable
    // gives "Automatic Numeric". A kind not listed leaves only the prefix, which is empty for a
    // non-automatic variable.
    switch (var.m_iType & ~(VARTYPE_AUTOMATIC | 0x40)) {
    case 1:
        return text + QStringLiteral("Numeric");
    case 2:
        return text + QStringLiteral("Date");
    case 4:
        return text + QStringLiteral("Time of Day");
    case 8:
        return text + QStringLiteral("Time Span");
    case 16:
        return text + QStringLiteral("Text");
    case 32:
        return text + QStringLiteral("Check List");
    case 0x81:
        return text + QStringLiteral("Rank List");
    default:
        return text;
    }
}

CIntDetails CIntDetails::Of(CWhDoc* pDoc, UINT nEntry)
{
    CIntDetails d;
    // Each lookup depends on the one before. A null document, a missing entry or an interview that
    // does not load returns the default object with every field empty.
    const CBlockEntry* pEntry = pDoc ? pDoc->GetIntEntry(nEntry) : nullptr;
    CVekIntData* pData = pEntry ? pDoc->GetInterview(nEntry) : nullptr;
    if (!pData)
        return d;
    // The original version comes from the version the interview started in; the current version
    // comes from the entry's type.
    d.strOriginalVersion = pDoc->GetVersionName(pData->m_StartVersion);
    d.strCurrentVersion = pDoc->GetVersionName(pEntry->m_nType);
    d.strStarted = TimeText(pData->m_dwStartTime);
    d.strEnded = TimeText(pData->m_dwEndTime);
    d.strSite = pData->m_strSiteID;
    d.strSubject = pData->m_strSubjectID;
    d.strOtherIds = pData->m_strQualIDs;
    d.strInterviewer = pData->GetInterviewer();
    d.strStatus = StatusText(pEntry->m_dwAttributeB);
    d.strAdded = TimeText(pData->m_dwExtra[WHEXTRA_ADDED]);
    d.strChanged = TimeText(pData->m_dwExtra[WHEXTRA_CHANGED]);
    // The shipped time is filled only when the shipped or transferred bit is set. A deleted entry
    // shows its last-changed time as its deletion time.
    if (pEntry->m_dwAttributeB & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED))
        d.strShipped = TimeText(pData->m_dwExtra[WHEXTRA_SHIPPED]);
    if (pEntry->m_dwAttributeB & INTSTATUS_DELETED)
        d.strDeleted = TimeText(pData->m_dwExtra[WHEXTRA_CHANGED]);
    return d;
}

CIntDetails::Value CIntDetails::ValueOf(CVekVar* pVar, int nCharSet)
{
    (void)nCharSet;
    Value v;
    if (!pVar)
        return v;
    v.nIndex = pVar->GetIndex();
    v.strName = pVar->m_strName;
    v.strQuestion = pVar->m_strText2;
    v.strLabel = pVar->VariableLabel();
    v.strType = ValueType(*pVar);
    // Values are shown as stored: a report must give back exactly what the file holds.
    v.strDisplay = pVar->GetDisp();
    v.strNotes = pVar->GetNotes();
    return v;
}

std::vector<CIntDetails::Value> CIntDetails::Values(CWhDoc* pDoc, UINT nEntry)
{
    std::vector<Value> rows;
    const CBlockEntry* pEntry = pDoc ? pDoc->GetIntEntry(nEntry) : nullptr;
    CVekIntData* pData = pEntry ? pDoc->GetInterview(nEntry) : nullptr;
    CVekVersDict* pDict = pData ? pDoc->GetVersion(pEntry->m_nType) : nullptr;
    if (!pDict)
        return rows;
    // The dictionary is shared, so its current value binding is saved before this interview's
    // values are bound. It must be put back after the loop, or later readers of the dictionary
    // would see this interview's values.
    CVekIntData* pBound = pDict->GetValues();
    pDict->SetValues(pData);
    const int nCharSet = pDict->GetVersCharSet();
    for (UINT i = 0; i < pDict->GetVarCount(); ++i) {
        CVekVar* pVar = pDict->GetVarInfo(i);
        // Null variables and variables without values are skipped, so the rows stay in dictionary
        // order with gaps.
        if (pVar && pVar->HasValues())
            rows.push_back(ValueOf(pVar, nCharSet));
    }
    pDict->SetValues(pBound);
    return rows;
}

// A questionnaire version and interviews with known values, for the data-file tests and the fuzz
// targets' seed writers.
#pragma once

#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"

#include <QString>

#include <memory>

namespace intdoctest {

inline const QString kIdentity = QStringLiteral("Household Survey");

// A questionnaire version of nVars variables; variables 0 and 1 make the identifiers.
// dwPasswordFlags 0: no password entry.
inline std::unique_ptr<CVekVersDict> MakeVersion(DWORD dwModTime, UINT nVars, DWORD dwPasswordFlags = 0)
{
    auto pDict = std::make_unique<CVekVersDict>();
    pDict->m_strTitle = kIdentity;
    pDict->m_Version.dwModTime = dwModTime;
    pDict->m_Version.dwSize = 4096;
    pDict->m_Version.dwLCID = 0x0409;
    pDict->m_Version.wMode = QMODE_CAPI;
    if (dwPasswordFlags) {
        pDict->m_Version.wPlatform = QPLATFORM_PASSWORD | 1;
        pDict->m_Password.Initialize(nullptr, 0, nullptr, 0, dwPasswordFlags);
    }
    for (UINT i = 0; i < nVars; ++i) {
        CVekVar* pVar = pDict->AddVar();
        if (pVar)
            pVar->m_strName = QStringLiteral("Q%1").arg(i);
    }
    pDict->m_iSiteID = nVars > 0 ? 0 : -1;
    pDict->m_iSubjectID = nVars > 1 ? 1 : -1;
    return pDict;
}

// The value interview k gives variable v: distinct across interviews and variables.
inline LONG ValueOf(UINT k, UINT v)
{
    return static_cast<LONG>(k * 1000 + v);
}

inline QString SiteOf(UINT k)
{
    return QStringLiteral("Site%1").arg(k);
}

inline QString SubjectOf(UINT k)
{
    return QStringLiteral("Alice%1").arg(k);
}

// Writes interview k of the version: start block, every value, trailer and entry;
// a note given goes on the last value, so that its block ends in a text field.
inline bool WriteOne(CIntDoc& doc, CVekVersDict& dict, UINT k, const QString& strLastNote = {})
{
    CVekIntData data;
    dict.BeginInterview(1700000000 + k, &data, doc.GetFile());
    doc.SetCurrent(&dict, &data);
    if (!doc.WriteIntHeader())
        return false;
    for (UINT v = 0; v < dict.GetVarCount(); ++v) {
        CVekValue* pValue = data.GetVarData(v);
        if (!pValue)
            return false;
        const LONG l = ValueOf(k, v);
        pValue->SetRange(l, l, 1);
        pValue->m_lData = l;
        pValue->m_strDisp = v == 0 ? SiteOf(k) : v == 1 ? SubjectOf(k) : QString::number(l);
        pValue->m_wFlags = VAL_SET;
        if (v + 1 == dict.GetVarCount())
            pValue->m_strNotes = strLastNote;
    }
    dict.EndInterview(1700000100 + k, 2, static_cast<int>(dict.GetVarCount()));
    const bool ok = doc.WriteInterview();
    doc.SetCurrent(nullptr, nullptr);
    dict.SetValues(nullptr);
    return ok;
}

} // namespace intdoctest

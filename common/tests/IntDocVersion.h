// A questionnaire version for the data-file tests and the fuzz targets' seed writers.
#pragma once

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

} // namespace intdoctest

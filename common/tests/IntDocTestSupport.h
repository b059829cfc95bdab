// Helpers of the data-file tests: questionnaire versions, interviews with known values, and checks.
#pragma once

#include "common/Block.h"
#include "common/IntDoc.h"
#include "common/IntDocFile.h"
#include "common/IntPassword.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/tests/IntDocVersion.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace intdoctest {

// Checks that interview n of the document holds interview k's values.
inline void ExpectInterview(CIntDoc& doc, UINT n, UINT k, UINT nVars)
{
    SCOPED_TRACE(testing::Message() << "interview " << n);
    CVekIntData* pData = doc.GetInterview(n);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->m_dwStartTime, 1700000000u + k);
    EXPECT_EQ(pData->m_strSiteID, SiteOf(k));
    EXPECT_EQ(pData->m_strSubjectID, SubjectOf(k));
    ASSERT_EQ(pData->GetSize(), nVars);
    for (UINT v = 0; v < nVars; ++v) {
        const CVekValue* pValue = pData->GetVarData(v);
        ASSERT_NE(pValue, nullptr) << "variable " << v;
        EXPECT_EQ(pValue->m_lData, ValueOf(k, v)) << "variable " << v;
    }
}

// A document of the automated-interview kind over an in-memory file.
inline bool OpenMem(CIntDoc& doc, const QByteArray& bytes, platform::MemFile** ppFile = nullptr)
{
    auto file = std::make_unique<platform::MemFile>(bytes, QStringLiteral("/data/SURVEY.ARN"));
    if (ppFile)
        *ppFile = file.get();
    return doc.OpenOnFile(std::move(file));
}

inline QByteArray FileBytes(const CIntDoc& doc)
{
    const auto* pView = dynamic_cast<const CIntDocFile*>(doc.GetFile());
    const auto* pMem = pView ? dynamic_cast<const platform::MemFile*>(pView->Inner()) : nullptr;
    return pMem ? pMem->Data() : QByteArray();
}

// A saved file of nInterviews interviews of one version of nVars variables.
inline QByteArray MakeFile(UINT nInterviews, UINT nVars, DWORD dwPasswordFlags = 0)
{
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_AUTOMATED);
    doc.SetIdentity(kIdentity);
    if (!OpenMem(doc, QByteArray()))
        return {};
    auto pDict = MakeVersion(1111, nVars, dwPasswordFlags);
    for (UINT k = 0; k < nInterviews; ++k) {
        if (!WriteOne(doc, *pDict, k))
            return {};
    }
    if (!doc.OnSaveDocument(QString()))
        return {};
    return FileBytes(doc);
}

} // namespace intdoctest

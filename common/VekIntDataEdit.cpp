// CVekIntData editing members: comparing and copying interviews, identifiers and rewriting the trailer.
#include "common/Block.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVersDict.h"
#include "platform/File.h"

#include <QStringList>

namespace {

// The display text of a variable's value; *pHas says whether it has one.
QString ValueDisp(CVekIntData* pData, int iVar, bool* pHas)
{
    *pHas = false;
    // A negative index or one at or beyond the slot count gives an empty text with *pHas left
    // false.
    if (iVar < 0 || static_cast<UINT>(iVar) >= pData->GetSize())
        return QString();
    // GetVarData may load the value from its block here, so reading a display text can fill a
    // slot.
    const CVekValue* pValue = pData->GetVarData(static_cast<UINT>(iVar));
    if (!pValue || !pValue->IsValueSet())
        return QString();
    *pHas = true;
    return pValue->m_strDisp;
}

} // namespace

bool CVekIntData::SameInt(const CVekIntData* pOther) const
{
    if (!pOther)
        return false;
    // Only the times and the three identifier strings are compared; versions, status and last
    // element may differ.
    return m_dwStartTime == pOther->m_dwStartTime && m_dwEndTime == pOther->m_dwEndTime
        && m_strSiteID == pOther->m_strSiteID && m_strSubjectID == pOther->m_strSubjectID
        && m_strQualIDs == pOther->m_strQualIDs;
}

void CVekIntData::CopyAttributes(const CVekIntData* pOther)
{
    // Copying onto itself does nothing; status, last element and the extra DWORDs keep this
    // record's values.
    if (!pOther || pOther == this)
        return;
    m_dwStartTime = pOther->m_dwStartTime;
    m_dwEndTime = pOther->m_dwEndTime;
    m_strSiteID = pOther->m_strSiteID;
    m_strSubjectID = pOther->m_strSubjectID;
    m_strQualIDs = pOther->m_strQualIDs;
    m_StartVersion = pOther->m_StartVersion;
    m_Version = pOther->m_Version;
}

void CVekIntData::SetQualIDs(bool bFinal)
{
    if (!m_pDict)
        return;
    QStringList quals;
    for (UINT nVar : m_pDict->m_QualIDs) {
        bool bHas = false;
        // An index above 0x7FFFFFFF would turn negative as an int, so it counts as a variable
        // without a value.
        const QString str = nVar <= 0x7FFFFFFFu ? ValueDisp(this, static_cast<int>(nVar), &bHas) : QString();
        // Example: qualifiers with values "North" and none give "North, Unknown" when bFinal is
        // set, and "North" otherwise.
        if (bHas)
            quals.append(str);
        else if (bFinal)
            quals.append(QString::fromLatin1(TEXT_ID_UNKNOWN));
    }
    m_strQualIDs = quals.join(QStringLiteral(", "));
}

QString CVekIntData::GetInterviewer()
{
    bool bHas = false;
    // Without a dictionary the interviewer reads "Unknown".
    const QString str = m_pDict ? ValueDisp(this, m_pDict->m_iInterviewerID, &bHas) : QString();
    return bHas ? str : QString::fromLatin1(TEXT_ID_UNKNOWN);
}

DWORD CVekIntData::UpdateTrailer(UINT nIndex, UINT nVersion)
{
    platform::File* pFile = GetFile();
    if (!pFile)
        return 0;
    // A value still waiting to be written has offset 0 in the directory; a
    // trailer written now would lose it at the next load.
    if (!WritePendingBlocks())
        return 0;
    CBlock trailer(GROW_RECORD);
    trailer.SetStoring(true);
    if (!PackTrailer(&trailer, nIndex, nVersion))
        return 0;
    if (!pFile->SeekToEnd())
        return 0;
    const std::int64_t pos = pFile->Position();
    // A position of 0 or beyond 32 bits is refused, since the result is a DWORD offset and 0 means
    // failure.
    if (pos <= 0 || pos > static_cast<std::int64_t>(0xFFFFFFFFu)
        || !trailer.WriteBlock(pFile, BT_INTERVIEW_TRAILER))
        return 0;
    return static_cast<DWORD>(pos);
}

DWORD CVekIntData::UpdateValues(UINT nIndex, UINT nVersion)
{
    // A missing file or a pending value that fails to write gives 0 before any trailer is packed.
    if (!GetFile() || !WritePendingBlocks())
        return 0;
    return UpdateTrailer(nIndex, nVersion);
}

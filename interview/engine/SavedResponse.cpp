// CSavedResponse: the parts of a carried answer.
#include "interview/engine/SavedResponse.h"

LONG CSavedResponse::GetPartValue(int nPart) const
{
    return nPart >= 0 && nPart < m_nParts && nPart < 3 ? m_Parts[nPart].lValue : 0;
}

QString CSavedResponse::GetPartDisp(int nPart) const
{
    return nPart >= 0 && nPart < m_nParts && nPart < 3 ? m_Parts[nPart].strDisp : QString();
}

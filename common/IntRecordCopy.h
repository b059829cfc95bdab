// Copies what an interview record carries beside its values, for readers that
// decode values into a record of their own that they reuse from one interview to the next.
#pragma once

#include "common/VekIntData.h"

#include <algorithm>
#include <iterator>

inline void CopyRecordHeader(const CVekIntData& source, CVekIntData& target)
{
    target.SetMasked(source.IsMasked());
    target.m_dwStartTime = source.m_dwStartTime;
    target.m_dwEndTime = source.m_dwEndTime;
    target.m_nLastElem = source.m_nLastElem;
    target.m_strSiteID = source.m_strSiteID;
    target.m_strSubjectID = source.m_strSubjectID;
    target.m_strQualIDs = source.m_strQualIDs;
    target.m_StartVersion = source.m_StartVersion;
    target.m_nStatus = source.m_nStatus;
    std::copy(std::begin(source.m_dwExtra), std::end(source.m_dwExtra), std::begin(target.m_dwExtra));
    target.m_Version = source.m_Version;
}

// CSavedResponse: the parts of a carried answer, and the type code answers are matched by.
#include "interview/engine/SavedResponse.h"

#include "common/VekVar.h"

namespace {

// Automatic kinds whose value is a number.
constexpr UINT kAutoElapsed = 2;
constexpr UINT kAutoNumeric = 7;

} // namespace

LONG CSavedResponse::GetPartValue(int nPart) const
{
    return nPart >= 0 && nPart < m_nParts && nPart < SAVED_MAX_PARTS ? m_Parts[nPart].lValue : 0;
}

QString CSavedResponse::GetPartDisp(int nPart) const
{
    return nPart >= 0 && nPart < m_nParts && nPart < SAVED_MAX_PARTS ? m_Parts[nPart].strDisp : QString();
}

int SavedTypeCode(const CVekVar& var)
{
    if ((var.m_iType & VARTYPE_AUTOMATIC) == 0)
        return static_cast<int>(var.m_nAutoKind);
    return var.m_nAutoKind == kAutoElapsed || var.m_nAutoKind == kAutoNumeric ? SAVED_TYPE_NUMBER
                                                                              : SAVED_TYPE_TEXT;
}

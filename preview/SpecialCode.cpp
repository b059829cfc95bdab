// SpecialCodeOf: the code of a special answer as its variable defines it.
#include "preview/SpecialCode.h"

#include "common/VekValue.h"
#include "common/VekVar.h"

#include <cstddef>

std::optional<LONG> SpecialCodeOf(const CVekVar& var, const CVekValue& value)
{
    if (!value.IsValueSet() || value.IsMissing())
        return std::nullopt;
    // A don't know, refused or not applicable is stored with the variable's
    // setting for that special as its data, which a designer build fills with
    // the special's calculation mode: the code in the variable's list comes
    // first.
    auto designated = [&](int nIndex) -> std::optional<LONG> {
        if (nIndex >= 0 && static_cast<std::size_t>(nIndex) < var.m_Codes.size())
            return static_cast<LONG>(var.m_Codes[static_cast<std::size_t>(nIndex)]);
        return value.m_lData;
    };
    // A negative skip code is none. A skip stored with a code the variable
    // does not carry (an answer copied in from the designer's test values)
    // keeps that code.
    auto skipCode = [&](LONG lCode) -> std::optional<LONG> {
        if (lCode >= 0)
            return lCode;
        if (value.m_lData >= 0)
            return value.m_lData;
        return std::nullopt;
    };
    if (value.m_wFlags & VAL_DK)
        return designated(var.m_indexDK);
    if (value.m_wFlags & VAL_REF)
        return designated(var.m_indexRef);
    if (value.m_wFlags & VAL_NA)
        return designated(var.m_indexNA);
    if (value.m_wFlags & VAL_SKIP1)
        return skipCode(var.m_lSkip1);
    if (value.m_wFlags & VAL_SKIP2)
        return skipCode(var.m_lSkip2);
    return std::nullopt;
}

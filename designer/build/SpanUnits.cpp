// The units a time span is entered in.
#include "designer/build/SpanUnits.h"

#include "designer/model/RespItems.h"

#include <array>

std::vector<CSpanUnitInUse> SpanUnitsInUse(const CRespSpanItems& span)
{
    struct Unit
    {
        int iOn;
        int iMissing;
        UINT nCode;
        char chSuffix;
    };
    // Rows are in unit order: years, months, weeks, days, hours, minutes, seconds. Weeks come from
    // their own fields, and the missing arrays start at months, so years can never be left empty
    // and carry no missing code.
    const std::array<Unit, 7> units = { {
        { span.m_arrComponents[0], 0, 0, 'Y' },
        { span.m_arrComponents[1], span.m_arrMissing[0], span.m_arrMissingCodes[0], 'M' },
        { span.m_iWeeks, span.m_iMissingWeeks, span.m_nWeeksCode, 'W' },
        { span.m_arrComponents[2], span.m_arrMissing[1], span.m_arrMissingCodes[1], 'D' },
        { span.m_arrComponents[3], span.m_arrMissing[2], span.m_arrMissingCodes[2], 'H' },
        { span.m_arrComponents[4], span.m_arrMissing[3], span.m_arrMissingCodes[3],
            span.m_arrComponents[1] != 0 ? 'N' : 'M' },
        { span.m_arrComponents[5], span.m_arrMissing[4], span.m_arrMissingCodes[4], 'S' },
    } };
    std::vector<CSpanUnitInUse> out;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i].iOn == 0)
            continue;
        // iUnit is the row's position in this table. For example, with months and minutes switched
        // on the output is units 1 and 5, suffixes 'M' and 'N'.
        out.push_back({ static_cast<int>(i), units[i].iMissing != 0, units[i].nCode, units[i].chSuffix });
    }
    return out;
}

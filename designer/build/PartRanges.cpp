// The ranges of the keyed parts of date and time answers and the codes of check-list parts, shared by the
// interview and data-entry builds.
#include "designer/build/PartRanges.h"

#include "common/VekVar.h"
#include "designer/build/SpanUnits.h"
#include "designer/model/RespItems.h"

#include <QDate>

#include <array>

namespace {

// The earliest and latest years a date without bounds allows: day 0 of the
// day count lies in 1899, and no date is told after 9999.
constexpr LONG kOpenLowYear = 1899;
constexpr LONG kOpenHighYear = 9999;

// The year a date bound gives its year part: a bound moving with the day
// takes the current year, an open one the given limit.
LONG YearBound(LONG lDay, LONG lOpen)
{
    if (lDay == RESP_LIMIT_TODAY || lDay == RESP_LIMIT_NOW)
        return VARLIMIT_YEAR;
    if (lDay >= RESP_LIMIT_TOP)
        return lOpen;
    return QDate(1899, 12, 30).addDays(lDay).year();
}

// A span's longest unit is keyed in its three-digit field; each shorter unit
// runs as far as a value of its unit may, the range its missing code is given in.
constexpr LONG kSpanFirstMax = 999;
constexpr std::array<LONG, 7> kSpanUnitMax = { 999, 12, 4, 31, 24, 60, 60 };

// Bits 20 to 23 of a variable's flag word name its span unit: a part's unit is
// how the parts combine, the whole's is the unit its count and range are in.
constexpr DWORD kUnitBits = 0x00F00000;
DWORD WithUnit(DWORD dwFlags, int iUnit)
{
    return (dwFlags & ~kUnitBits) | (static_cast<DWORD>(iUnit & 0xF) << 20);
}

} // namespace

void SetKeyedPartRanges(CVekVar& var, const CRespItems& resp, const std::function<CVekVar*(UINT)>& partVar)
{
    // A keyed part of a date or time holds a number of its own, as a span's parts do: the numeric
    // family, so that both builds describe it alike, the entry program checks it as a number, and the
    // warehouse finds the same part in a paper version and an interview version of one questionnaire.
    const auto range = [&](size_t i, LONG lMin, LONG lMax) {
        if (i >= var.m_Parts.size())
            return;
        if (CVekVar* p = partVar(var.m_Parts[i])) {
            p->m_lMin = lMin;
            p->m_lMax = lMax;
            p->m_dwFlags = (p->m_dwFlags & ~VARFLAG_TEXT) | VARFLAG_NUMERIC;
        }
    };
    switch (resp.GetResponseType()) {
    case RT_DATE: {
        const auto& date = static_cast<const CRespDateItems&>(resp);
        if (date.m_iComponents == 2)
            break;
        if (date.m_iYearFormat == 1 || date.m_iYearFormat == 2)
            range(0, 0, 99);
        else if (date.m_iYearFormat == 0)
            range(0, YearBound(date.m_lEarliest, kOpenLowYear), YearBound(date.m_lLatest, kOpenHighYear));
        range(1, 1, 12);
        if (date.m_iComponents == 0)
            range(2, 1, 31);
        break;
    }
    case RT_TIME: {
        const auto& time = static_cast<const CRespTimeItems&>(resp);
        if (time.m_iComponents == 2)
            break;
        if (time.m_iHourFormat != 2)
            range(0, 0, 23);
        range(1, 0, 59);
        if (time.m_iComponents == 0)
            range(2, 0, 59);
        break;
    }
    case RT_SPAN: {
        const auto& span = static_cast<const CRespSpanItems&>(resp);
        var.m_dwFlags = WithUnit(var.m_dwFlags, span.m_iUnit);
        const std::vector<CSpanUnitInUse> units = SpanUnitsInUse(span);
        if (units.size() < 2)
            break;
        for (size_t i = 0; i < units.size() && i < var.m_Parts.size(); ++i) {
            CVekVar* p = partVar(var.m_Parts[i]);
            if (!p)
                continue;
            p->m_lMin = 0;
            p->m_lMax = i == 0 ? kSpanFirstMax : kSpanUnitMax[static_cast<size_t>(units[i].iUnit)];
            // Each part is a number of its own: the whole is a rounded count that the parts cannot be told
            // from, so every export writes them, the years as much as the shorter units.
            p->m_dwFlags = WithUnit((p->m_dwFlags & ~VARFLAG_TEXT) | VARFLAG_NUMERIC, units[i].iUnit);
        }
        break;
    }
    case RT_RANK: {
        // Each item's part holds its rank, 0 when it is not ranked: a number,
        // so that the entry program checks the keyed ranks and combines them.
        const LONG lMost = static_cast<LONG>(static_cast<const CRespRankItems&>(resp).MostRanked());
        for (const UINT n : var.m_Parts) {
            CVekVar* p = partVar(n);
            if (p == nullptr || p == &var)
                continue;
            p->m_lMin = 0;
            p->m_lMax = lMost;
            p->m_dwFlags = (p->m_dwFlags & ~VARFLAG_TEXT) | VARFLAG_NUMERIC;
        }
        break;
    }
    default:
        break;
    }
}

void SetCheckPartCodes(const CVekVar& var, const CRespItems& resp, const COptsItems& opts,
    const CTransItems* pTrans, UINT nCharSet, const std::function<CVekVar*(UINT)>& partVar)
{
    if (resp.GetResponseType() != RT_CHECK)
        return;
    for (const UINT n : var.m_Parts) {
        CVekVar* pPart = partVar(n);
        if (pPart == nullptr || pPart == &var)
            continue;
        resp.SetVarMgmt(pPart, &opts, pTrans, nCharSet);
        pPart->m_dwFlags = (pPart->m_dwFlags & ~VARFLAG_TEXT) | VARFLAG_NUMERIC;
    }
}

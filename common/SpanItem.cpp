// Time-span responses: parts in years to seconds converted to one unit and added exactly.
#include "common/SpanItem.h"

#include <cstdint>
#include <limits>

namespace {

using Int128 = __int128;

// Factors between neighbouring units, as fractions: 12 months a year, 4.3482
// weeks a month, 7 days a week, 24 hours a day, 60 minutes an hour, 60 seconds a minute.
struct Factor
{
    std::int64_t num;
    std::int64_t den;
};
constexpr Factor kFactors[CSpanItem::kUnitCount - 1] = {
    { 12, 1 },
    { 43482, 10000 },
    { 7, 1 },
    { 24, 1 },
    { 60, 1 },
    { 60, 1 },
};

// Converted parts are summed at this scale before the result is brought into a
// 32-bit range; a unit coarser than the part gives fractions (a minute is 1/60 hour).
constexpr Int128 kScale = 1000000000;

constexpr Int128 kLongMax = std::numeric_limits<LONG>::max();
constexpr Int128 kLongMin = std::numeric_limits<LONG>::min();

bool Fits(Int128 v)
{
    return v >= kLongMin && v <= kLongMax;
}

// The factor from one unit to another: the product of the factors in between,
// inverted when the target unit is the coarser one.
Factor Conversion(int from, int to)
{
    Factor f { 1, 1 };
    for (int u = from < to ? from : to; u < (from < to ? to : from); ++u) {
        f.num *= kFactors[u].num;
        f.den *= kFactors[u].den;
    }
    if (from > to)
        return Factor { f.den, f.num };
    return f;
}

Int128 Scaled(LONG lBound, LONG lDiv, const Factor& f)
{
    return Int128(lBound) * f.num * kScale / (Int128(lDiv) * f.den);
}

} // namespace

CSpanItem::CSpanItem() = default;

CSpanItem::~CSpanItem() = default;

void CSpanItem::SetUnitNames(const QString& strYears, const QString& strMonths, const QString& strWeeks,
    const QString& strDays, const QString& strHours, const QString& strMinutes, const QString& strSeconds)
{
    m_unitNames = { strYears, strMonths, strWeeks, strDays, strHours, strMinutes, strSeconds };
}

bool CSpanItem::SetPart(DWORD dwPartFlags, const CVekNumValue& vPart)
{
    const int unit = UnitOfFlags(dwPartFlags);
    if (m_nParts >= kMaxParts || unit >= kUnitCount || vPart.lDiv < 1)
        return false;
    m_parts[static_cast<std::size_t>(m_nParts++)] = Part { vPart.Range(), unit };
    if (m_nSmallestUnit == kNoUnit || unit > m_nSmallestUnit)
        m_nSmallestUnit = unit;
    return true;
}

bool CSpanItem::CombineParts(bool bRound)
{
    if (m_nParts == 0)
        return false;
    if (m_nResultUnit == kNoUnit)
        m_nResultUnit = m_nSmallestUnit;
    if (m_nResultUnit < 0 || m_nResultUnit >= kUnitCount)
        return false;

    Int128 low = 0;
    Int128 high = 0;
    for (int i = 0; i < m_nParts; ++i) {
        const Part& part = m_parts[static_cast<std::size_t>(i)];
        const Factor f = Conversion(part.unit, m_nResultUnit);
        low += Scaled(part.value.lMin, part.value.lDiv, f);
        high += Scaled(part.value.lMax, part.value.lDiv, f);
    }
    // Drop trailing zeros, then digits that do not fit, until both bounds are 32-bit.
    Int128 div = kScale;
    while (div > 1 && ((low % 10 == 0 && high % 10 == 0) || !Fits(low) || !Fits(high))) {
        low /= 10;
        high /= 10;
        div /= 10;
    }
    if (!Fits(low) || !Fits(high))
        return false;
    m_range = tagRANGE { static_cast<LONG>(low), static_cast<LONG>(high), static_cast<LONG>(div) };

    // The count is taken from the lower bound.
    Int128 count = low / div;
    if (bRound) {
        const Int128 twice = 2 * low + div;
        const Int128 denom = 2 * div;
        count = twice / denom - ((twice % denom != 0 && twice < 0) ? 1 : 0);
    }
    m_lCount = static_cast<LONG>(count);
    return true;
}

QString CSpanItem::GetString() const
{
    if (m_nResultUnit < 0 || m_nResultUnit >= kUnitCount)
        return QString();
    return QString::asprintf("%lu %s", static_cast<unsigned long>(static_cast<DWORD>(m_lCount)),
        m_unitNames[static_cast<std::size_t>(m_nResultUnit)].toUtf8().constData());
}

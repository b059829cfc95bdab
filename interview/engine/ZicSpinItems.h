// CZicSpinItems (date, time or span parts on spin controls) and CZicSpinExtraItems, its form with one more
// value per part.
#pragma once

#include "interview/engine/ZicResponseItems.h"

#include <vector>

// One part of a spin entry (a year, an hour, a unit of a span).
struct ZicSpinPart
{
    QString strLabel;
    DWORD dwFlags = 0; // part flags (0x400 missing allowed, 0x8000 12-hour clock, ...)
    QString strInitial; // the initial displayed value; optional, empty
    UINT nValue = 0;
    UINT nExtra = 0; // stored only by the spin-extra record
    bool operator==(const ZicSpinPart&) const = default;
};

// Kind 4.
//   5 x (INT, UINT); UINT part count n; per part: CString label, DWORD flags,
//   CString initial value (optional), UINT
class CZicSpinItems : public CZicResponseItems
{
public:
    CZicSpinItems()
        : CZicResponseItems(ZIC_RESP_SPIN)
    {
    }
    bool MoveData(CBlock* pBlock, WORD wVersion) override;
    bool Equals(const CZicResponseItems& other) const override;

    std::array<ZicSpecialInt, 5> m_Specials;
    std::vector<ZicSpinPart> m_Parts;

protected:
    explicit CZicSpinItems(UINT nKind)
        : CZicResponseItems(nKind)
    {
    }
};

// Kind 7: the fields of kind 4, then one UINT per part (nExtra).
class CZicSpinExtraItems : public CZicSpinItems
{
public:
    CZicSpinExtraItems()
        : CZicSpinItems(ZIC_RESP_SPIN_EXTRA)
    {
    }
    bool MoveData(CBlock* pBlock, WORD wVersion) override;
};

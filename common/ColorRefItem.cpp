// Colour-table entries: system defaults by item number, stored form and RTF colour table.
#include "common/ColorRefItem.h"

#include "common/Block.h"

namespace {

// The pair of system colour indexes an item number starts from.
struct DefaultPair
{
    int foreground;
    int background;
};

DefaultPair DefaultsOf(DWORD dwItem)
{
    // Items 1 to 4 get window text on window, and 8, 9 and 10 get their own pairs; every other
    // number, 0 included, gets window text on button face.
    switch (dwItem) {
    case 1:
    case 2:
    case 3:
    case 4:
        return { CColorRefItem::COLOR_WINDOWTEXT, CColorRefItem::COLOR_WINDOW };
    case 8:
        return { CColorRefItem::COLOR_BTNTEXT, CColorRefItem::COLOR_BTNFACE };
    case 9:
        return { CColorRefItem::COLOR_SCROLLBAR, CColorRefItem::COLOR_HIGHLIGHT };
    case 10:
        return { CColorRefItem::COLOR_BTNSHADOW, CColorRefItem::COLOR_BTNFACE };
    default:
        return { CColorRefItem::COLOR_WINDOWTEXT, CColorRefItem::COLOR_BTNFACE };
    }
}

} // namespace

// Each index maps to a fixed RGB value: COLOR_HIGHLIGHT gives RGB(0, 120, 215), which is stored as
// 0x00D77800.
COLORREF CColorRefItem::GetSysColor(int nIndex)
{
    switch (nIndex) {
    case COLOR_SCROLLBAR:
        return RGB(200, 200, 200);
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(0, 120, 215);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
        return RGB(160, 160, 160);
    default:
        return RGB(0, 0, 0);
    }
}

// Delegating means item 0 gets its defaults through RestoreToSystemDefault.
CColorRefItem::CColorRefItem()
    : CColorRefItem(0)
{
}

CColorRefItem::CColorRefItem(DWORD dwItem)
    : m_dwItem(dwItem)
{
    RestoreToSystemDefault();
}

// The colours are taken as given, with no system defaults applied.
CColorRefItem::CColorRefItem(DWORD dwItem, COLORREF crForeground, COLORREF crBackground)
    : m_dwItem(dwItem)
    , m_crForeground(crForeground)
    , m_crBackground(crBackground)
{
}

void CColorRefItem::RestoreToSystemDefault()
{
    const DefaultPair pair = DefaultsOf(m_dwItem);
    m_crForeground = GetSysColor(pair.foreground);
    m_crBackground = GetSysColor(pair.background);
}

bool CColorRefItem::ParseProps(CBlock* pBlock)
{
    // The start position is saved so that a partial read can be rolled back; members are set only
    // after all three fields are read, so on failure the item keeps its old values.
    const DWORD start = pBlock->GetPosition();
    UINT item = 0;
    DWORD foreground = 0;
    DWORD background = 0;
    if (pBlock->GetUint(item) && pBlock->GetDword(foreground) && pBlock->GetDword(background)) {
        m_dwItem = item;
        m_crForeground = foreground;
        m_crBackground = background;
        return true;
    }
    pBlock->SetPosition(start);
    return false;
}

void CColorRefItem::PackProps(CBlock* pBlock) const
{
    // The write order must match the order ParseProps reads.
    pBlock->PutUint(m_dwItem);
    pBlock->PutDword(m_crForeground);
    pBlock->PutDword(m_crBackground);
}

QString CColorRefItem::FormatAsRTF() const
{
    // A white background with a black foreground gives
    // "\red255\green255\blue255;\red0\green0\blue0;" inside the table.
    return QStringLiteral("{\\colortbl;\\red%1\\green%2\\blue%3;\\red%4\\green%5\\blue%6;}")
        .arg(uint(GetRValue(m_crBackground)))
        .arg(uint(GetGValue(m_crBackground)))
        .arg(uint(GetBValue(m_crBackground)))
        .arg(uint(GetRValue(m_crForeground)))
        .arg(uint(GetGValue(m_crForeground)))
        .arg(uint(GetBValue(m_crForeground)));
}

bool CColorRefItem::Equals(const CColorRefItem& other) const
{
    // The item number counts too, so two items with the same colours but different numbers are
    // unequal.
    return m_dwItem == other.m_dwItem && m_crForeground == other.m_crForeground
        && m_crBackground == other.m_crBackground;
}

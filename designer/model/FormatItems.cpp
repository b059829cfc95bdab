// The format element record and the conversion of its first version.
#include "designer/model/FormatItems.h"

#include "common/Block.h"
#include "designer/model/OptsItems.h"

CFormatItems::CFormatItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(ItemKindFormat);
    Initialize();
}

void CFormatItems::InitScreen()
{
    m_iDisablePrevious = 0;
    m_iModifySize = 0;
    m_iModifyColor = 0;
    const COptsItems* pOpts = Options();
    m_iQuestionSize = pOpts != nullptr ? pOpts->m_nQuestionSize : 600;
    m_iButtonSize = pOpts != nullptr ? pOpts->m_nButtonSize : 120;
    // The stored list has no count, so it always holds one entry per screen
    // item, whatever the options happen to carry.
    m_arrColors.clear();
    for (DWORD i = 0; i < COptsItems::SCREEN_COLOR_COUNT; ++i) {
        if (pOpts != nullptr && i < pOpts->m_arrColors.size())
            m_arrColors.push_back(pOpts->m_arrColors[i]);
        else
            m_arrColors.emplace_back(i);
    }
    m_nTexture = pOpts != nullptr ? static_cast<UINT>(pOpts->m_nTextureChoice) : 0;
    m_iTextureOn = m_nTexture != 0 ? 1 : 0;
}

void CFormatItems::Initialize()
{
    m_iPageBreak = 0;
    m_iReserved = 0;
    m_nReserved = 1;
    m_iResetInteger = 0;
    m_nInteger = 1;
    InitScreen();
    m_memo = CMemoItems();
}

bool CFormatItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    if (!(b.MoveInt(m_iPageBreak) && b.MoveInt(m_iReserved) && b.MoveUint(m_nReserved)
            && b.MoveInt(m_iResetInteger) && b.MoveUint(m_nInteger)))
        return false;
    // The notes moved into their own record; the old field stays in the
    // layout and is kept empty.
    QString strOldNotes;
    if (!b.MoveString(strOldNotes))
        return false;
    if (!bStoring && GetStoredVersion() < 2) {
        InitScreen();
        m_memo.m_strNotes = strOldNotes;
        return true;
    }
    if (!(b.MoveInt(m_iDisablePrevious) && b.MoveInt(m_iModifySize) && b.MoveInt(m_iModifyColor)
            && b.MoveInt(m_iQuestionSize) && b.MoveInt(m_iButtonSize)))
        return false;
    if (bStoring) {
        // Anything but one entry per screen item would not read back.
        if (m_arrColors.size() != COptsItems::SCREEN_COLOR_COUNT)
            return false;
        for (const CColorRefItem& item : m_arrColors)
            item.PackProps(pBlock);
    } else {
        std::vector<CColorRefItem> colors(COptsItems::SCREEN_COLOR_COUNT);
        for (CColorRefItem& item : colors) {
            if (!item.ParseProps(pBlock))
                return false;
        }
        m_arrColors = std::move(colors);
    }
    return b.MoveInt(m_iTextureOn) && b.MoveUint(m_nTexture) && m_memo.Move(pBlock);
}

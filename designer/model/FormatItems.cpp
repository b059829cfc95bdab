// The format element record and the conversion of its first version.
#include "designer/model/FormatItems.h"

#include "common/Block.h"
#include "designer/model/OptsItems.h"

#include <algorithm>

CFormatItems::CFormatItems()
{
    // A new record is stamped with the current version and the format kind before its fields get
    // their defaults.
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
    // Without options the sizes fall back to 600 and 120, the same values the header gives these
    // fields.
    m_iQuestionSize = pOpts != nullptr ? pOpts->m_nQuestionSize : 600;
    m_iButtonSize = pOpts != nullptr ? pOpts->m_nButtonSize : 120;
    // The stored list has no count, so it always holds one entry per screen
    // item, whatever the options happen to carry.
    m_arrColors.clear();
    // Entry i copies the options' colour i where the options have one, else it is built from i
    // alone; with three option colours and a larger count, entries 0-2 are copied and the rest
    // built.
    for (DWORD i = 0; i < COptsItems::SCREEN_COLOR_COUNT; ++i) {
        if (pOpts != nullptr && i < pOpts->m_arrColors.size())
            m_arrColors.push_back(pOpts->m_arrColors[i]);
        else
            m_arrColors.emplace_back(i);
    }
    m_nTexture = pOpts != nullptr ? static_cast<UINT>(pOpts->m_nTextureChoice) : 0;
    // The texture switch follows the choice: choice 0 gives off, and any other choice gives on.
    m_iTextureOn = m_nTexture != 0 ? 1 : 0;
}

void CFormatItems::Initialize()
{
    m_iPageBreak = 0;
    m_iReserved = 0;
    m_nReserved = 1;
    m_iResetInteger = 0;
    m_nInteger = 1;
    // InitScreen runs after the reset fields so the screen settings follow the options as they are
    // when the record is set up; the memo is then replaced by a fresh one.
    InitScreen();
    m_memo = CMemoItems();
}

bool CFormatItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    // One routine both writes and reads: each Move call fills the field when loading and sends it
    // out when storing, so the field order here is the stored layout.
    const bool bStoring = b.IsStoring();
    if (!(b.MoveInt(m_iPageBreak) && b.MoveInt(m_iReserved) && b.MoveUint(m_nReserved)
            && b.MoveInt(m_iResetInteger) && b.MoveUint(m_nInteger)))
        return false;
    // The notes moved into their own record; the old field stays in the
    // layout and is kept empty.
    QString strOldNotes;
    // When storing, this writes the empty local string; when loading a version-2 record, the text
    // read is dropped.
    if (!b.MoveString(strOldNotes))
        return false;
    // A version-1 record ends after the old notes: the newer fields come from the options, the
    // notes text moves into the memo, and the read counts as good.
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
        // Colours are read into a local list, so a read that fails partway leaves the record's
        // colours as they were.
        std::vector<CColorRefItem> colors(COptsItems::SCREEN_COLOR_COUNT);
        for (CColorRefItem& item : colors) {
            if (!item.ParseProps(pBlock))
                return false;
        }
        m_arrColors = std::move(colors);
    }
    // Short-circuit evaluation stops at the first failing move, so the memo is not moved after a
    // bad texture field.
    return b.MoveInt(m_iTextureOn) && b.MoveUint(m_nTexture) && m_memo.Move(pBlock);
}

QString CFormatItems::Changes(const CElementItems* pBefore) const
{
    const auto* p = dynamic_cast<const CFormatItems*>(pBefore);
    // A null record or one of another kind yields an empty text, as if nothing changed.
    if (p == nullptr)
        return QString();
    // Only the item and its two colours decide whether two colour entries match.
    const auto sameColor = [](const CColorRefItem& a, const CColorRefItem& b) {
        return a.m_dwItem == b.m_dwItem && a.m_crForeground == b.m_crForeground
            && a.m_crBackground == b.m_crBackground;
    };
    CChangeList list;
    list.Add(m_iResetInteger != p->m_iResetInteger || m_nInteger != p->m_nInteger, "Question number resets");
    list.Add(m_iPageBreak != p->m_iPageBreak, "Page break");
    list.Add(m_iDisablePrevious != p->m_iDisablePrevious, "Disable Previous Question");
    list.Add(m_iModifySize != p->m_iModifySize || m_iQuestionSize != p->m_iQuestionSize
            || m_iButtonSize != p->m_iButtonSize,
        "Question/Button Size");
    // The four-iterator std::equal also reports a difference when the two lists differ in length.
    list.Add(m_iModifyColor != p->m_iModifyColor || m_iTextureOn != p->m_iTextureOn
            || m_nTexture != p->m_nTexture
            || !std::equal(m_arrColors.begin(), m_arrColors.end(), p->m_arrColors.begin(),
                p->m_arrColors.end(), sameColor),
        "Color");
    list.Add(m_memo.m_strNotes != p->m_memo.m_strNotes, "Notes");
    return list.Text();
}

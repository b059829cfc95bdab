// CZicResponseItems: the response-record factory and the button, keypad and text records.
#include "interview/engine/ZicResponseItems.h"

#include "common/Block.h"
#include "interview/engine/ZicListItems.h"
#include "interview/engine/ZicSpinItems.h"

// Maps a question's response-kind field to an empty record of the matching class, whose fields
// MoveData reads afterwards. Any kind outside 1 to 9, including 0, gives null, so callers must
// check before use.
std::unique_ptr<CZicResponseItems> CZicResponseItems::Create(UINT nKind)
{
    switch (nKind) {
    case ZIC_RESP_BUTTONS:
        return std::make_unique<CZicButtonItems>();
    case ZIC_RESP_LIST:
        return std::make_unique<CZicListItems>();
    case ZIC_RESP_KEYPAD:
    case ZIC_RESP_PATTERN:
        // Kinds 3 and 9 share one class, and passing nKind keeps them apart. GetResponseKind
        // reports 9 for a pattern, and BaseEquals finds a number record and a pattern record
        // unequal even when their fields match.
        return std::make_unique<CZicKeypadItems>(nKind);
    case ZIC_RESP_SPIN:
        return std::make_unique<CZicSpinItems>();
    case ZIC_RESP_SLIDE:
        return std::make_unique<CZicSlideItems>();
    case ZIC_RESP_TEXT:
        return std::make_unique<CZicTextItems>();
    case ZIC_RESP_SPIN_EXTRA:
        return std::make_unique<CZicSpinExtraItems>();
    case ZIC_RESP_ORDER:
        return std::make_unique<CZicOrderItems>();
    default:
        return nullptr;
    }
}

// ---- kind 1 ----

bool CZicButtonItems::MoveData(CBlock* pBlock, WORD wVersion)
{
    CBlock& block = *pBlock;
    // One loop both reads and writes, because each Move call follows the block's storing flag. The
    // || chain returns at the first missing field, and the fields after it keep what they held.
    for (ZicSpecial& slot : m_Specials) {
        if (!block.MoveUint(slot.nCode) || !block.MoveUint(slot.nValue))
            return false;
    }
    for (Button& button : m_Buttons) {
        if (!block.MoveUint(button.nCode) || !block.MoveChar(button.chKey)
            || !block.MoveString(button.strLabel))
            return false;
    }
    // Question records of version 1 end the button record here.
    if (!block.IsStoring() && wVersion == 1) {
        // Reading a version-1 record clears the texts so that none survive from an earlier read. A
        // later write always stores both, here as empty strings.
        m_strTexts = {};
        return true;
    }
    return block.MoveString(m_strTexts[0]) && block.MoveString(m_strTexts[1]);
}

bool CZicButtonItems::Equals(const CZicResponseItems& other) const
{
    // The cast leaves p null for a record of any other class, which makes the two records unequal.
    const auto* p = dynamic_cast<const CZicButtonItems*>(&other);
    return p && BaseEquals(other) && m_Specials == p->m_Specials && m_Buttons == p->m_Buttons
        && m_strTexts == p->m_strTexts;
}

// ---- kinds 3 and 9 ----

bool CZicKeypadItems::MoveData(CBlock* pBlock, WORD)
{
    CBlock& block = *pBlock;
    for (ZicSpecialInt& slot : m_Specials) {
        if (!block.MoveInt(slot.nCode) || !block.MoveUint(slot.nValue))
            return false;
    }
    return block.MoveString(m_strMask);
}

bool CZicKeypadItems::Equals(const CZicResponseItems& other) const
{
    const auto* p = dynamic_cast<const CZicKeypadItems*>(&other);
    return p && BaseEquals(other) && m_Specials == p->m_Specials && m_strMask == p->m_strMask;
}

// ---- kind 6 ----

bool CZicTextItems::MoveData(CBlock* pBlock, WORD)
{
    CBlock& block = *pBlock;
    for (ZicSpecialText& slot : m_Specials) {
        if (!block.MoveString(slot.strCode) || !block.MoveUint(slot.nValue))
            return false;
    }
    return block.MoveUint(m_nDisplayChars);
}

bool CZicTextItems::Equals(const CZicResponseItems& other) const
{
    const auto* p = dynamic_cast<const CZicTextItems*>(&other);
    return p && BaseEquals(other) && m_Specials == p->m_Specials && m_nDisplayChars == p->m_nDisplayChars;
}

// The list, scale and ranking response records.
#include "interview/engine/ZicListItems.h"

#include "common/Block.h"
#include "interview/engine/ZicItems.h"

#include <cstdint>

namespace {

// The fewest stored bytes of a choice in each form.
constexpr DWORD kMinPoint = zic::MIN_NUMBER + zic::MIN_STRING;
constexpr DWORD kMinList = kMinPoint;
constexpr DWORD kMinFull = kMinPoint + zic::MIN_STRING + zic::MIN_NUMBER + zic::MIN_CHAR;

// Moves the choices after their count is known; a count read from the block is
// checked against the bytes left before the list is sized by it.
bool MoveChoices(CBlock& block, std::vector<CListButton>& choices, std::uint64_t nCount,
    CListButton::Form form, DWORD dwMinEach)
{
    if (!block.IsStoring()) {
        if (!zic::CountFits(&block, nCount, dwMinEach))
            return false;
        choices.assign(static_cast<std::size_t>(nCount), CListButton());
    }
    for (CListButton& choice : choices) {
        if (!choice.MoveData(&block, form))
            return false;
    }
    return true;
}

template <std::size_t N> bool MoveSpecials(CBlock& block, std::array<ZicSpecial, N>& specials)
{
    for (ZicSpecial& slot : specials) {
        if (!block.MoveUint(slot.nCode) || !block.MoveUint(slot.nValue))
            return false;
    }
    return true;
}

template <std::size_t N> bool MoveSpecials(CBlock& block, std::array<ZicSpecialInt, N>& specials)
{
    for (ZicSpecialInt& slot : specials) {
        if (!block.MoveInt(slot.nCode) || !block.MoveUint(slot.nValue))
            return false;
    }
    return true;
}

} // namespace

// ---- kind 2 ----

bool CZicListItems::MoveData(CBlock* pBlock, WORD)
{
    CBlock& block = *pBlock;
    UINT nCount = static_cast<UINT>(m_Choices.size());
    if (!(block.MoveInt(m_nListType) && block.MoveInt(m_nTextOnly) && block.MoveInt(m_nCheckWord)
            && block.MoveUint(nCount)))
        return false;
    if (!FitsAnswerMask(m_nListType, nCount))
        return false;
    return MoveChoices(block, m_Choices, nCount, CListButton::Form::List, kMinList)
        && MoveSpecials(block, m_Specials);
}

bool CZicListItems::Equals(const CZicResponseItems& other) const
{
    const auto* p = dynamic_cast<const CZicListItems*>(&other);
    return p && BaseEquals(other) && m_nListType == p->m_nListType && m_nTextOnly == p->m_nTextOnly
        && m_nCheckWord == p->m_nCheckWord && m_Choices == p->m_Choices && m_Specials == p->m_Specials;
}

// ---- kind 5 ----

bool CZicSlideItems::MoveData(CBlock* pBlock, WORD)
{
    CBlock& block = *pBlock;
    // The count stored is that of the points between the two ends.
    if (block.IsStoring() && m_Points.size() < 2)
        return false;
    UINT nInner = block.IsStoring() ? static_cast<UINT>(m_Points.size() - 2) : 0;
    if (!(block.MoveUint(m_nCells) && block.MoveUint(nInner) && block.MoveDword(m_dwFlags)
            && MoveChoices(
                block, m_Points, static_cast<std::uint64_t>(nInner) + 2, CListButton::Form::Point, kMinPoint)
            && MoveSpecials(block, m_Specials)))
        return false;
    // The screen divides by the value width of one cell, (last end - first end)
    // / (cells - 1); a record that makes it 0 cannot be shown as a scale.
    if (!block.IsStoring()) {
        const std::int64_t nSpan = static_cast<std::int64_t>(m_Points[1].GetValue()) - m_Points[0].GetValue();
        if (m_nCells < 2 || nSpan / (static_cast<std::int64_t>(m_nCells) - 1) == 0)
            return false;
    }
    return true;
}

bool CZicSlideItems::Equals(const CZicResponseItems& other) const
{
    const auto* p = dynamic_cast<const CZicSlideItems*>(&other);
    return p && BaseEquals(other) && m_nCells == p->m_nCells && m_dwFlags == p->m_dwFlags
        && m_Points == p->m_Points && m_Specials == p->m_Specials;
}

// ---- kind 8 ----

bool CZicOrderItems::MoveData(CBlock* pBlock, WORD)
{
    CBlock& block = *pBlock;
    UINT nCount = static_cast<UINT>(m_Topics.size());
    return block.MoveUint(nCount) && block.MoveUint(m_nMinRank) && block.MoveUint(m_nMaxRank)
        && MoveChoices(block, m_Topics, nCount, CListButton::Form::Full, kMinFull)
        && MoveSpecials(block, m_Specials);
}

bool CZicOrderItems::Equals(const CZicResponseItems& other) const
{
    const auto* p = dynamic_cast<const CZicOrderItems*>(&other);
    return p && BaseEquals(other) && m_nMinRank == p->m_nMinRank && m_nMaxRank == p->m_nMaxRank
        && m_Topics == p->m_Topics && m_Specials == p->m_Specials;
}

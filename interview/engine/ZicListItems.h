// The response records made of choices: CZicListItems (pick one, check all), CZicSlideItems (scale),
// CZicOrderItems (ranking).
#pragma once

#include "interview/engine/ListButton.h"
#include "interview/engine/ZicResponseItems.h"

#include <cstddef>
#include <vector>

// Kind 2: pick one or check all.
//   INT list type, INT, INT; UINT choice count; per choice a CListButton in its
//   List form; 5 x (UINT, UINT): slots 1-3 don't know, refused, not applicable
//   (code, distance taken after that answer); slot 4's second value is the
//   distance after the zero-code answer, slot 5's the distance after any other.
class CZicListItems : public CZicResponseItems
{
public:
    CZicListItems()
        : CZicResponseItems(ZIC_RESP_LIST)
    {
    }
    // The screen keeps a check-all answer as a 32-bit mask, one bit per choice.
    static constexpr UINT kMaxCheckAnswers = 32;
    static constexpr int kCheckAll = 1;

    // A check-all list longer than the mask is refused both ways.
    bool MoveData(CBlock* pBlock, WORD wVersion) override;
    bool Equals(const CZicResponseItems& other) const override;
    // False for a check-all list with more choices than the mask holds.
    static bool FitsAnswerMask(int nListType, std::size_t nChoices)
    {
        return nListType != kCheckAll || nChoices <= kMaxCheckAnswers;
    }

    int m_nListType = 0; // 0 pick one, 1 check all
    int m_nTextOnly = 1; // 1 in a new record; 0 when any choice has a picture
    int m_nCheckWord = 0; // the check list's word
    std::vector<CListButton> m_Choices;
    std::array<ZicSpecial, 5> m_Specials;
};

// Kind 5: a rating scale.
//   UINT cell count; UINT n; DWORD flags; n + 2 CListButtons in Point form (the
//   two ends first); 3 x (INT, UINT)
class CZicSlideItems : public CZicResponseItems
{
public:
    CZicSlideItems()
        : CZicResponseItems(ZIC_RESP_SLIDE)
    {
    }
    // Writing needs at least the two end points.
    bool MoveData(CBlock* pBlock, WORD wVersion) override;
    bool Equals(const CZicResponseItems& other) const override;

    UINT m_nCells = 0;
    DWORD m_dwFlags = 0;
    std::vector<CListButton> m_Points;
    std::array<ZicSpecialInt, 3> m_Specials;
};

// Kind 8: ranking.
//   UINT topic count; UINT minimum to rank; UINT maximum to rank; per topic a
//   CListButton in its Full form; 3 x (UINT, UINT)
class CZicOrderItems : public CZicResponseItems
{
public:
    CZicOrderItems()
        : CZicResponseItems(ZIC_RESP_ORDER)
    {
    }
    bool MoveData(CBlock* pBlock, WORD wVersion) override;
    bool Equals(const CZicResponseItems& other) const override;

    UINT m_nMinRank = 0;
    UINT m_nMaxRank = 0;
    std::vector<CListButton> m_Topics;
    std::array<ZicSpecial, 3> m_Specials;
};

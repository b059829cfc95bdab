// CVekValue: defaults, comparison and the stored form of one value.
#include "common/VekValue.h"

#include "common/Block.h"

void CVekValue::Initialize()
{
    m_dwElapsed = 0;
    m_nHits = 0;
    m_nNext = -1;
    m_nPrev = -1;
    m_wFlags = 0;
    m_range.lMin = 0;
    m_range.lMax = 0;
    m_range.lDiv = 1;
    m_strDisp.clear();
    m_lData = 0;
    m_strNotes.clear();
}

bool CVekValue::MoveData(CBlock* pBlock)
{
    if (!pBlock->MoveWord(m_wFlags) || !pBlock->MoveLong(m_range.lMin) || !pBlock->MoveLong(m_range.lMax)
        || !pBlock->MoveLong(m_range.lDiv) || !pBlock->MoveLong(m_lData) || !pBlock->MoveString(m_strDisp)
        || !pBlock->MoveDword(m_dwElapsed) || !pBlock->MoveUint(m_nHits) || !pBlock->MoveInt(m_nPrev)
        || !pBlock->MoveInt(m_nNext))
        return false;
    if (pBlock->IsStoring())
        return pBlock->MoveString(m_strNotes);
    // Values written before notes existed end here.
    if (!pBlock->MoveString(m_strNotes))
        m_strNotes.clear();
    return true;
}

bool CVekValue::operator==(const CVekValue& other) const
{
    return m_dwElapsed == other.m_dwElapsed && m_nHits == other.m_nHits && m_nNext == other.m_nNext
        && m_nPrev == other.m_nPrev && m_wFlags == other.m_wFlags && m_range.lMin == other.m_range.lMin
        && m_range.lMax == other.m_range.lMax && m_range.lDiv == other.m_range.lDiv
        && m_strDisp == other.m_strDisp && m_lData == other.m_lData && m_strNotes == other.m_strNotes;
}

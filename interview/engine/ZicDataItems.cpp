// CZicDataItems: the question record and the response record that follows it in the same block.
#include "interview/engine/ZicDataItems.h"

#include "common/Block.h"
#include "interview/engine/ZicDoc.h"

CZicDataItems::CZicDataItems()
    : CZicItems(ZIC_KIND_QUESTION, VERSION)
{
}

CZicDataItems::~CZicDataItems() = default;

// The kind is stored even when Create knows it not, leaving a null response record that the caller
// must check.
CZicResponseItems* CZicDataItems::SetResponseItems(UINT nKind)
{
    m_nResponseKind = nKind;
    m_pResponse = CZicResponseItems::Create(nKind);
    return m_pResponse.get();
}

// Fields move in stored order, with the response record in the middle and version-dependent fields
// after it.
bool CZicDataItems::MoveData(CBlock* pBlock)
{
    CBlock& block = *pBlock;
    if (!block.MoveString(m_strQuestion) || !block.MoveString(m_strProbe) || !block.MoveInt(m_nVarIndex)
        || !block.MoveUint(m_nResponseKind) || !block.MoveString(m_strAudio) || !block.MoveUint(m_nNext)
        || !block.MoveDword(m_dwFlags))
        return false;

    if (block.IsStoring()) {
        if (!m_pResponse || m_pResponse->GetResponseKind() != m_nResponseKind)
            return false;
    } else if (!SetResponseItems(m_nResponseKind)) {
        return false;
    }
    // The response record is given the question's next distance. It is given the stored version
    // too, so it reads the layout of older blocks.
    m_pResponse->m_nNext = m_nNext;
    const WORD wVersion = GetStoredVersion();
    if (!m_pResponse->MoveData(pBlock, wVersion))
        return false;

    if (wVersion >= 3) {
        if (!block.MoveString(m_strPicture) || !block.MoveDword(m_dwPictureFlags))
            return false;
    } else {
        m_strPicture.clear();
        m_dwPictureFlags = 0;
    }
    if (wVersion >= 5)
        return block.MoveUint(m_nQuestionNumber);
    // Blocks before version 5 carry no question number, so it reads as 0.
    m_nQuestionNumber = 0;
    return true;
}

bool CZicDataItems::operator==(const CZicDataItems& other) const
{
    if (!CZicItems::operator==(other))
        return false;
    // Two absent response records count as equal; one present and one absent do not.
    const bool bSameResponse = m_pResponse && other.m_pResponse ? m_pResponse->Equals(*other.m_pResponse)
                                                                : !m_pResponse && !other.m_pResponse;
    return bSameResponse && m_strQuestion == other.m_strQuestion && m_strProbe == other.m_strProbe
        && m_nVarIndex == other.m_nVarIndex && m_nResponseKind == other.m_nResponseKind
        && m_strAudio == other.m_strAudio && m_nNext == other.m_nNext && m_dwFlags == other.m_dwFlags
        && m_strPicture == other.m_strPicture && m_dwPictureFlags == other.m_dwPictureFlags
        && m_nQuestionNumber == other.m_nQuestionNumber;
}

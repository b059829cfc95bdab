// CPropItems: the four questionnaire property texts.
#include "designer/model/PropItems.h"

#include "common/Block.h"
#include "designer/model/VekDoc.h"

CPropItems::CPropItems()
{
    // The record starts at version 1 and kind AUX_PROPERTIES before any data is read into it.
    SetVersion(CURRENT_VERSION);
    SetKind(AUX_PROPERTIES);
}

void CPropItems::InitData()
{
    m_strTitle.clear();
    m_strVersion.clear();
    m_strAuthor.clear();
    m_strCopyright.clear();
}

bool CPropItems::MoveData(CBlock* pBlock)
{
    // The four strings move in a fixed order; the chain stops at the first failed move, so the
    // fields after it keep their earlier values.
    return pBlock->MoveString(m_strTitle) && pBlock->MoveString(m_strVersion)
        && pBlock->MoveString(m_strAuthor) && pBlock->MoveString(m_strCopyright);
}

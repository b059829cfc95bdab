// The change-history annotation record and its appending to the history.
#include "designer/model/HistoryItems.h"

#include "common/Block.h"
#include "designer/model/VekDoc.h"
#include "platform/Prompt.h"

// Sets version 1 and the annotation kind, the same kind AddAnnotation passes to
// PutHistoryComments.
CHistoryItems::CHistoryItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(static_cast<WORD>(HISTORY_ANNOTATION_ENTRY));
}

void CHistoryItems::Initialize()
{
    m_strTitle.clear();
    m_strUser.clear();
    m_strAnnotation.clear();
}

bool CHistoryItems::MoveData(CBlock* pBlock)
{
    // User name, then annotation text, in that stored order; the title is not moved, because it
    // travels as the history entry's title.
    return pBlock->MoveString(m_strUser) && pBlock->MoveString(m_strAnnotation);
}

bool CanAnnotate(CVekDoc& doc, bool bListActive)
{
    // Annotating needs the element list to be active and the document not set to always discard.
    return bListActive && !doc.GetAlwaysDiscard();
}

bool AddAnnotation(CVekDoc& doc, CHistoryItems& items)
{
    // The record is packed from position 0 of a growable block; the message shows only when both
    // the pack and the write succeed.
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    if (!items.PackData(&block)
        || !doc.PutHistoryComments(HISTORY_ANNOTATION_ENTRY, items.GetTitle(), &block))
        return false;
    platform::prompt().Show(QString::fromLatin1(VEK_MSG_ANNOTATION_ADDED), platform::Icon::Information);
    return true;
}

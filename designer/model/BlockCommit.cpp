// The commit decision of the element views and their texts.
#include "designer/model/BlockCommit.h"

#include "common/Block.h"
#include "designer/model/BlockDoc.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <mutex>

namespace {

constexpr platform::StringEntry kStrings[] = {
    { IDS_BLOCKVIEW_SAVE_CHANGES, "Save changes?" },
    { IDS_BLOCKVIEW_TOO_MANY_ROWS, "Maximum number of rows has been exceeded for this file." },
    { IDS_BLOCKVIEW_READ_FAILED, "An error occurred trying to read the data values for this item." },
    { IDS_BLOCKVIEW_PAGE, "Page %u" },
};

} // namespace

// Registration happens at most once per process, whichever thread calls first; BlockViewString
// calls it itself, so a lookup never runs before the texts are in the table.
void RegisterBlockViewStrings()
{
    static std::once_flag once;
    std::call_once(once, [] { platform::Strings::Register(QStringLiteral("vek"), kStrings); });
}

// Returns the text for nId from the "vek" table; the ids are the IDS_BLOCKVIEW_ values declared
// beside CBlockCommit.
QString BlockViewString(UINT nId)
{
    RegisterBlockViewStrings();
    return platform::Strings::Get(QStringLiteral("vek"), nId);
}

bool CBlockCommit::CommitData(CBlockDoc& doc, CBlockCommitView& view, CBlock* pBlock)
{
    // The title goes onto the active row's directory entry first, so the version PutData writes
    // copies it; if the store fails, OnStored is not called and the view keeps its edits.
    doc.SetTitle(view.GetRowTitle());
    if (!doc.PutData(pBlock))
        return false;
    view.OnStored();
    return true;
}

bool CBlockCommit::MaybeCommitDirtyBlock(CBlockDoc& doc, CBlockCommitView& view, bool bAsk, bool bAllowCancel)
{
    // A page that rejects its values stops here, before anything is packed or asked.
    if (!view.UpdateData())
        return false;
    // PackData expects an empty growing block in storing mode at position zero.
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    if (!view.PackData(&block))
        return false;
    // The comparison is against the active row as stored now, whatever row was read last.
    const UINT nRow = doc.GetActiveRowIndex();
    CBlock stored(GROW_RECORD);
    // Only a row inside the count, with a nonzero type and a stored record that reads, can be
    // found unchanged; any other row goes on to be stored or asked about.
    if (nRow < doc.GetRowCount() && doc.GetType(nRow) != 0 && doc.GetData(nRow, &stored)
        && !doc.IsDataChanged(&block))
        return true;
    if (!bAsk)
        return CommitData(doc, view, &block);
    const platform::Button answer = platform::prompt().Ask(BlockViewString(IDS_BLOCKVIEW_SAVE_CHANGES),
        bAllowCancel ? platform::Buttons::YesNoCancel : platform::Buttons::YesNo, platform::Icon::Question);
    switch (answer) {
    case platform::Button::Yes:
        return CommitData(doc, view, &block);
    case platform::Button::No:
        // No drops the edits; an insertion never stored also loses its placeholder row, and the
        // view is told.
        if (view.IsNewInsertion()) {
            doc.UndoInsert();
            view.OnInsertDropped();
        }
        return true;
    default:
        // Cancel (and a closed box) refuses the move only where refusing is offered.
        if (!bAllowCancel) {
            if (view.IsNewInsertion()) {
                doc.UndoInsert();
                view.OnInsertDropped();
            }
            return true;
        }
        view.OnRefused();
        return false;
    }
}

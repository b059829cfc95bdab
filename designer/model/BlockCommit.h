// CBlockCommit, the decision an element view takes before its row is left: store, ask, drop or refuse.
#pragma once

#include "platform/Types.h"

#include <QString>

class CBlock;
class CBlockDoc;

// Message ids of the element views (designer string table "vek").
inline constexpr UINT IDS_BLOCKVIEW_SAVE_CHANGES = 23345;
inline constexpr UINT IDS_BLOCKVIEW_TOO_MANY_ROWS = 23346;
inline constexpr UINT IDS_BLOCKVIEW_READ_FAILED = 23355;
inline constexpr UINT IDS_BLOCKVIEW_PAGE = 23445;

// The view hint that makes the views read the active row again (after a cancelled edit).
inline constexpr UINT HINT_REREAD_ROW = 31490;

// What the commit decision needs from an element view (sheet or form).
class CBlockCommitView
{
public:
    virtual ~CBlockCommitView() = default;
    // Validates and collects the active page's controls; false keeps the user on the page.
    virtual bool UpdateData() = 0;
    // The record as the pages now hold it, packed into pBlock (an empty block, storing).
    virtual bool PackData(CBlock* pBlock) = 0;
    // The title the row takes when the record is stored.
    virtual QString GetRowTitle() = 0;
    // The row the view edits is an insertion not yet stored.
    virtual bool IsNewInsertion() const = 0;
    // The stored row has changed or gone: the view forgets its edits.
    virtual void OnStored() { }
    virtual void OnInsertDropped() { }
    // The user refused to leave: the document window becomes active again.
    virtual void OnRefused() { }
};

class CBlockCommit
{
public:
    // The view's pending edits of the document's active row:
    //  1. a page that rejects its values keeps the user there (false);
    //  2. a record equal to the stored one needs nothing (true);
    //  3. without bAsk it is stored silently;
    //  4. with bAsk "Save changes?" is asked, Yes/No/Cancel with bAllowCancel, else
    //     Yes/No. Yes stores; No drops the edits, and a new insertion loses its row;
    //     Cancel refuses the move (false).
    // A store that fails returns false: the edits stay in the view.
    static bool MaybeCommitDirtyBlock(CBlockDoc& doc, CBlockCommitView& view, bool bAsk, bool bAllowCancel);
    // Stores the packed record as the active row's new version under the view's title.
    static bool CommitData(CBlockDoc& doc, CBlockCommitView& view, CBlock* pBlock);
};

// Registers the element views' texts in the designer's table.
void RegisterBlockViewStrings();
QString BlockViewString(UINT nId);

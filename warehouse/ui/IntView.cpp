// The interview list's window side: columns, selection, list commands, dragging and the transfer's end.
#include "warehouse/ui/IntView.h"

#include "common/BlockArray.h"
#include "common/VekIntData.h"
#include "platform/Prompt.h"
#include "warehouse/IntCommands.h"
#include "warehouse/WhCompact.h"
#include "warehouse/WhDoc.h"
#include "warehouse/ui/AuditDialogs.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/IntListModel.h"
#include "warehouse/ui/IntStatus.h"
#include "warehouse/ui/MainFrame.h"
#include "warehouse/ui/SaveExportDlg.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

CIntView::CIntView(CHUXApp* pApp, CWhDoc* pDoc, QWidget* pParent)
    : QTableView(pParent)
    , m_pApp(pApp)
    , m_pDoc(pDoc)
    , m_bWarehouse(pDoc && pDoc->IsLocalWarehouse())
    , m_pModel(new CIntListModel(pDoc, m_bWarehouse, this))
{
    setModel(m_pModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    // Every row has the same height, so the view never measures rows it does not show.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The height comes from the font once, so it has to be set after any font change that should
    // affect rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const QFontMetrics fm = fontMetrics();
    // The status column fits the longest status text any word can produce, plus a fixed margin of
    // 28 pixels.
    setColumnWidth(INTCOL_STATUS, fm.horizontalAdvance(CIntStatus::WidestText()) + 28);
    setColumnWidth(INTCOL_VERSION, fm.horizontalAdvance(QStringLiteral("Version")) + 40);
    const int nStamp = fm.horizontalAdvance(QStringLiteral("mm/dd/yyyy hh:mm:ss")) + 12;
    setColumnWidth(INTCOL_RECORDED, nStamp);
    setColumnWidth(INTCOL_SUBJECT, nStamp);
    // Every column from INTCOL_DATE_IN to the last takes the width of a date alone, without a
    // time.
    for (int c = INTCOL_DATE_IN; c < m_pModel->columnCount(); ++c)
        setColumnWidth(c, fm.horizontalAdvance(QStringLiteral("mm/dd/yyyy")) + 12);
    // A click on columns 0-3 sorts; the list sorts ascending only.
    horizontalHeader()->setSectionsClickable(true);
    // Clicks on headers after INTCOL_SUBJECT are ignored; the first four columns call the model's
    // one-direction sort.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int nSection) {
        if (nSection <= INTCOL_SUBJECT)
            m_pModel->sort(nSection);
    });
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The view only accepts drops; a drag is started by hand in mouseMoveEvent, not by the view's
    // own drag support.
    setDragDropMode(QAbstractItemView::DropOnly);
}

CIntView::~CIntView()
{
    // Joining here keeps the worker from running on after the view that owns its signals object is
    // destroyed.
    if (m_compactThread.joinable())
        m_compactThread.join();
}

// Rows are turned into directory entry numbers and sorted, so the result follows the directory,
// not the current sort of the list.
std::vector<UINT> CIntView::SelectedEntries() const
{
    std::vector<UINT> out;
    if (!selectionModel())
        return out;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        out.push_back(m_pModel->EntryOfRow(index.row()));
    std::sort(out.begin(), out.end());
    return out;
}

// An entry that no longer has a row (RowOfEntry returns a negative value) is skipped;
// ClearAndSelect drops whatever was selected before.
void CIntView::SelectEntries(const std::vector<UINT>& entries)
{
    QItemSelection sel;
    for (UINT n : entries) {
        const int nRow = m_pModel->RowOfEntry(n);
        if (nRow >= 0)
            sel.select(m_pModel->index(nRow, 0), m_pModel->index(nRow, m_pModel->columnCount() - 1));
    }
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// A null target, or the list's own document, copies nothing and returns 0.
UINT CIntView::Transfer(CWhDoc* pTarget)
{
    if (!pTarget || pTarget == m_pDoc)
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const UINT nCopied = HuxCommands().Transfer(m_pDoc, pTarget, SelectedEntries());
    QApplication::restoreOverrideCursor();
    // The target's lists gain rows and are rebuilt; the source's lists keep their rows and only
    // redraw their pictures for the new marks.
    for (CIntView* pView : m_pApp->ViewsOf(pTarget))
        pView->OnUpdate();
    for (CIntView* pView : m_pApp->ViewsOf(m_pDoc))
        pView->GetModel()->UpdateAllImages();
    return nCopied;
}

void CIntView::OnUpdate()
{
    // The selection is saved as entry numbers, not rows, because Refresh can reorder or drop rows.
    const std::vector<UINT> selected = SelectedEntries();
    // Unfreezing before Refresh lets the model read the document again after a compaction froze
    // it.
    m_pModel->SetFrozen(false);
    m_pModel->Refresh();
    SelectEntries(selected);
    // The counts pane follows the list.
    if (CMainFrame* pMain = m_pApp->GetMainFrame())
        pMain->RefreshCounts();
}

bool CIntView::SaveDocument()
{
    const UINT nBefore = m_pDoc->GetIntCount();
    // The count is taken before the save so a change in it shows that deleted interviews were
    // removed.
    const bool ok = m_pDoc->OnSaveDocument(m_pDoc->GetPathName());
    // The numbers the lists hold and select name other interviews now.
    if (m_pDoc->GetIntCount() != nBefore) {
        for (CIntView* pView : m_pApp->ViewsOf(m_pDoc)) {
            // Clearing the selection first keeps OnUpdate from reselecting entry numbers that now
            // belong to other interviews.
            pView->clearSelection();
            pView->OnUpdate();
        }
    }
    return ok;
}

// Each list of this document is rebuilt before the closing message is shown, and only then does
// the application hear that the transfer finished.
void CIntView::OnTransferDone(const QString& strText)
{
    for (CIntView* pView : m_pApp->ViewsOf(m_pDoc))
        pView->OnUpdate();
    platform::prompt().Show(strText, platform::Icon::Information);
    m_pApp->AddFinish();
}

void CIntView::OnCommand(UINT nID)
{
    switch (nID) {
    case ID_FILE_SAVE:
        // ShowErrorMesg is reached only when the document was free and the save itself failed; a
        // busy document shows nothing here.
        if (m_pDoc->CheckNotBusy() && !SaveDocument())
            m_pDoc->ShowErrorMesg();
        break;
    case ID_FILE_SAVE_COPY:
        OnSaveCopy();
        break;
    case INTCMD_COMPACT:
        StartCompact();
        break;
    case ID_EDIT_SELECT_ALL:
        selectAll();
        break;
    case ID_EDIT_INVERT: {
        QItemSelection all(
            m_pModel->index(0, 0), m_pModel->index(m_pModel->rowCount() - 1, m_pModel->columnCount() - 1));
        selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        break;
    }
    case ID_SORT_STATUS:
        m_pModel->sort(INTCOL_STATUS);
        break;
    case ID_SORT_VERSION:
        m_pModel->sort(INTCOL_VERSION);
        break;
    case ID_SORT_TIME:
        m_pModel->sort(INTCOL_RECORDED);
        break;
    case ID_SORT_IDS:
        m_pModel->sort(INTCOL_SUBJECT);
        break;
    case ID_COPY_TO_WAREHOUSE:
        Transfer(m_pApp->GetWarehouse());
        break;
    case ID_SHIP_FROM_WAREHOUSE:
        Transfer(m_pApp->GetShipment());
        break;
    case ID_EXPORT_INTERVIEWS:
        if (m_pDoc->CheckNotBusy())
            OnSaveData(*m_pDoc, this, m_pApp->HeldFiles());
        break;
    default:
        // Any command this switch does not name goes to the list commands in IntViewCommands.cpp.
        OnListCommand(nID);
        break;
    }
}

void CIntView::OnUpdateCmdUI(CVekCmdUI& ui)
{
    // A running transfer blocks the warehouse's own list, and blocks Copy to Warehouse in every
    // list since that command writes the warehouse.
    const bool bBusy = m_pApp->IsTransferRunning()
        && (m_pDoc == m_pApp->GetWarehouse() || ui.m_nID == ID_COPY_TO_WAREHOUSE);
    const int nRows = m_pModel->rowCount();
    const auto selected = [&] { return selectionModel() && selectionModel()->hasSelection(); };
    switch (ui.m_nID) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_COPY:
        ui.Enable(!bBusy && !m_pDoc->IsWorkerWriting());
        break;
    case INTCMD_COMPACT:
        ui.Enable(m_bWarehouse && !bBusy && !m_pDoc->IsWorkerWriting() && !IsCompacting());
        break;
    case ID_EDIT_SELECT_ALL:
    case ID_SORT_STATUS:
    case ID_SORT_VERSION:
    case ID_SORT_TIME:
    case ID_SORT_IDS:
        ui.Enable(nRows > 0 && !bBusy);
        break;
    case ID_EDIT_INVERT:
        ui.Enable(selected() && !bBusy);
        break;
    case ID_COPY_TO_WAREHOUSE:
        ui.Enable(!m_bWarehouse && !m_pDoc->IsReceipt() && !m_pDoc->IsRecon() && m_pApp->GetWarehouse()
            && selected() && !bBusy);
        break;
    case ID_EXPORT_INTERVIEWS:
        ui.Enable(m_bWarehouse && m_pDoc->GetVersCount() > 0 && !bBusy);
        break;
    case ID_SHIP_FROM_WAREHOUSE: {
        // Ship is enabled once any one selected entry lacks WHSTATUS_SHIPPED, so a selection of
        // only shipped interviews leaves it off.
        bool bAnyUnshipped = false;
        if (m_bWarehouse && m_pApp->GetShipment() && !bBusy) {
            for (UINT n : SelectedEntries()) {
                const CBlockEntry* p = m_pDoc->GetIntEntry(n);
                if (p && (p->m_dwAttributeB & WHSTATUS_SHIPPED) == 0) {
                    bAnyUnshipped = true;
                    break;
                }
            }
        }
        ui.Enable(bAnyUnshipped);
        break;
    }
    default:
        OnUpdateListCommand(ui);
        break;
    }
}

// ---- Save Copy As, Save and Compact ----

void CIntView::OnSaveCopy()
{
    if (!m_pDoc->CheckNotBusy())
        return;
    // The save may compact the document's file and re-read it, so every list of the document is
    // rebuilt and the counts are shown again.
    m_pDoc->DoSave(QString(), false);
    // A discarded log is a compaction of the document's own file, which it re-read.
    RefreshDocumentViews(m_pDoc);
    m_pApp->ShowCounts(
        m_pDoc->GetIntCount(), m_pDoc->GetIntCount() - m_pDoc->GetDelCount(-1), m_pDoc->GetCompCount());
}

bool CIntView::StartCompact()
{
    // Only a warehouse list compacts, one compaction at a time, and only when the document is not
    // busy.
    if (!m_bWarehouse || IsCompacting() || !m_pDoc->CheckNotBusy())
        return false;
    // The worker cannot ask for passwords: every version is readable before it starts.
    bool bAsked = false;
    for (UINT v = 0; v < m_pDoc->GetVersCount(); ++v) {
        if (!m_pDoc->IsVersionLocked(v))
            continue;
        if (!bAsked) {
            platform::prompt().Show(
                QStringLiteral("All version information must be decrypted with the proper "
                               "read password before file can be saved."),
                platform::Icon::Information);
            bAsked = true;
        }
        bool bViews = false;
        // A decode that reports success but leaves the version locked also stops the compaction,
        // since the worker could not read it.
        if (!m_pDoc->DecodeVersion(v, bViews) || m_pDoc->IsVersionLocked(v)) {
            platform::prompt().Show(
                QStringLiteral("Unable to save document without correct password."), platform::Icon::Stop);
            return false;
        }
    }
    // The save first, with its removal of deleted interviews; the compaction then
    // leaves their records behind.
    if (!SaveDocument()) {
        m_pDoc->ShowErrorMesg();
        return false;
    }
    // One progress step per version, interview and audit record; for example 2 versions, 100
    // interviews and 30 audit records give 132 steps.
    const UINT nSteps = m_pDoc->GetVersCount() + m_pDoc->GetIntCount()
        + static_cast<UINT>(m_pDoc->GetAuditTrail().GetCount());
    m_pDoc->InitProgress(QStringLiteral("Compacting ") + QFileInfo(m_pDoc->GetPathName()).fileName(),
        QStringLiteral("Saving and compacting "), nSteps, this);
    m_pCopySignals = std::make_unique<CWhCopySignals>();
    // The worker emits from its own thread; the queued connection runs OnCopyMessage on the view's
    // thread, where the progress and prompts can be shown.
    connect(
        m_pCopySignals.get(), &CWhCopySignals::Message, this, &CIntView::OnCopyMessage, Qt::QueuedConnection);
    // Nothing else writes the warehouse until the end message.
    m_pDoc->SetWorkerWriting(true);
    // The model stops reading the document while the worker writes it, until OnUpdate unfreezes
    // it.
    m_pModel->SetFrozen(true);
    CWhDoc* pDoc = m_pDoc;
    CWhCopySignals* pSignals = m_pCopySignals.get();
    // The lambda copies the two raw pointers, not this; the view keeps both objects alive until it
    // joins the thread.
    m_compactThread = std::thread([pDoc, pSignals] { pDoc->BackgroundCopy(pSignals); });
    if (CMainFrame* pMain = m_pApp->GetMainFrame())
        pMain->UpdateCommands();
    return true;
}

void CIntView::OnCopyMessage(int nMessage)
{
    if (nMessage == WH_MSG_COPY_STEP) {
        // A false StepProgress (the progress cancelled) stores WH_SAVE_CANCELLED into the result
        // shared with the worker.
        if (IsCompacting() && !m_pDoc->StepProgress())
            m_pDoc->m_nSaveResult.store(WH_SAVE_CANCELLED);
        return;
    }
    // A done message after the thread was already joined, or any other message, is ignored.
    if (nMessage != WH_MSG_COPY_DONE || !IsCompacting())
        return;
    // Joining before the result is loaded means the worker has finished writing it; it also makes
    // IsCompacting false for the command update below.
    m_compactThread.join();
    m_pDoc->DoneProgress();
    const int nResult = m_pDoc->m_nSaveResult.load();
    RefreshDocumentViews(m_pDoc);
    m_pApp->ShowCounts(
        m_pDoc->GetIntCount(), m_pDoc->GetIntCount() - m_pDoc->GetDelCount(-1), m_pDoc->GetCompCount());
    if (CMainFrame* pMain = m_pApp->GetMainFrame())
        pMain->UpdateCommands();
    platform::prompt().Show(WhSaveResultText(nResult),
        nResult == WH_SAVE_IOERROR ? platform::Icon::Stop : platform::Icon::Information);
}

// ---- dragging ----

void CIntView::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    // A drag may start only from a press on a row that was already selected when the button went
    // down.
    m_bPressedOnSelection = index.isValid() && selectionModel()->isRowSelected(index.row(), {});
    m_dragStart = e->position().toPoint();
    QTableView::mousePressEvent(e);
}

void CIntView::mouseMoveEvent(QMouseEvent* e)
{
    if ((e->buttons() & Qt::LeftButton) == 0 || !m_bPressedOnSelection
        || (e->position().toPoint() - m_dragStart).manhattanLength() < QApplication::startDragDistance()) {
        QTableView::mouseMoveEvent(e);
        return;
    }
    // Cleared at once so one press starts at most one drag.
    m_bPressedOnSelection = false;
    // The application decides whether a drag from this list may go ahead; a refusal ends it before
    // any QDrag is made.
    if (!m_pApp->OnDrag(this))
        return;
    auto* pDrag = new QDrag(this);
    auto* pMime = new QMimeData;
    // The payload is only a marker; which list is the source comes from the OnDrag call above.
    pMime->setData(QString::fromLatin1(HUX_DRAG_MIME), QByteArray("1"));
    pDrag->setMimeData(pMime);
    pDrag->exec(Qt::CopyAction);
}

void CIntView::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasFormat(QString::fromLatin1(HUX_DRAG_MIME)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void CIntView::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasFormat(QString::fromLatin1(HUX_DRAG_MIME)))
        e->acceptProposedAction();
    else
        e->ignore();
}

// Only drags carrying the marker type are taken; the application then copies from the list it
// recorded to this one.
void CIntView::dropEvent(QDropEvent* e)
{
    if (!e->mimeData()->hasFormat(QString::fromLatin1(HUX_DRAG_MIME))) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    m_pApp->OnDrop(this);
}

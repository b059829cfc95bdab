// CIntView, the list of a document's interviews: status pictures, sorting, selection, dragging interviews
// to another list, and the end of a multi-file transfer.
#pragma once

#include "common/ui/VekCommandManager.h"
#include "platform/Types.h"

#include <QPoint>
#include <QTableView>

#include <memory>
#include <thread>
#include <vector>

class CHUXApp;
class CIntListModel;
class CWhCopySignals;
class QPrinter;
class CWhDoc;

// The mime type of interviews dragged between lists; the data is only the marker,
// the application knows the list the drag came from.
inline constexpr char HUX_DRAG_MIME[] = "application/x-vek-interviews";

class CIntView : public QTableView, public CVekCmdTarget
{
    Q_OBJECT

public:
    CIntView(CHUXApp* pApp, CWhDoc* pDoc, QWidget* pParent = nullptr);
    // A Save and Compact still running is waited for: its worker writes the document.
    ~CIntView() override;

    CWhDoc* GetDocument() const { return m_pDoc; }
    CIntListModel* GetModel() const { return m_pModel; }
    bool IsWarehouseList() const { return m_bWarehouse; }
    // The selected rows' directory entries, in directory order.
    std::vector<UINT> SelectedEntries() const;
    void SelectEntries(const std::vector<UINT>& entries);

    // Copies the selected interviews into pTarget; the sources are marked shipped
    // (and transferred when pTarget is the warehouse). The count copied.
    UINT Transfer(CWhDoc* pTarget);
    // Rebuilds the list from the document.
    void OnUpdate();
    // 1126: the end of a multi-file transfer with its closing message.
    void OnTransferDone(const QString& strText);
    // Save Copy As (the save dialog may ask to discard the corrections log afterwards).
    void OnSaveCopy();
    // Save and Compact: the save, then the compaction on a worker thread with its
    // progress; the end is reported with 236, 237 or 238. False when it did not start.
    bool StartCompact();
    bool IsCompacting() const { return m_compactThread.joinable(); }

    void OnCommand(UINT nID);
    void OnUpdateCmdUI(CVekCmdUI& ui) override;

    // The marks, details, corrections log, reports and printing (IntViewCommands.cpp);
    // false for a command they do not handle.
    bool OnListCommand(UINT nID);
    bool OnUpdateListCommand(CVekCmdUI& ui);
    // A key or a double click runs a list command only when its menu item would be enabled.
    bool IsListCommandEnabled(UINT nID);
    // One line per row, tab stops at 30, 45 and 70 % of the page width.
    void PrintList(QPrinter& printer) const;
    // Every list of this document shows the document's rows again.
    void RefreshDocumentViews(CWhDoc* pDoc) const;
    // Saves the document; when the save took deleted interviews out of the file, the
    // rest are numbered anew and every list of it is read again with nothing selected.
    bool SaveDocument();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // 1124 (a step) and 1125 (the end) from the compaction worker.
    void OnCopyMessage(int nMessage);

    CHUXApp* m_pApp;
    CWhDoc* m_pDoc;
    bool m_bWarehouse;
    CIntListModel* m_pModel;
    QPoint m_dragStart;
    bool m_bPressedOnSelection = false;
    std::unique_ptr<CWhCopySignals> m_pCopySignals;
    std::thread m_compactThread;
};

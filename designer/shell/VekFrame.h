// CVekFrame, the document window of one specification; for now its rows show as a plain read-only list of
// titles.
#pragma once

#include "designer/model/VekDoc.h"
#include "common/ui/VekCommandManager.h"

#include <QMdiSubWindow>

#include <memory>

class CMainFrame;
class QListWidget;

class CVekFrame : public QMdiSubWindow, public CBlockFrame
{
    Q_OBJECT

public:
    CVekFrame(CMainFrame* pMainFrame, std::unique_ptr<CVekDoc> pDoc);
    ~CVekFrame() override;

    CVekDoc* GetDocument() const { return m_pDoc.get(); }
    QListWidget* GetList() const { return m_pList; }
    // Shows the document's rows again (after a change of colours or content).
    void RefreshRows();
    // The language the window shows its texts in.
    void SetLCID(DWORD dwLCID);
    DWORD GetLCID() const { return m_dwLCID; }

    // Commands routed to the document window; false when it has no handler.
    bool OnCommand(UINT nID);
    void OnUpdateCmdUI(CVekCmdUI& ui);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    CMainFrame* m_pMainFrame;
    std::unique_ptr<CVekDoc> m_pDoc;
    QListWidget* m_pList = nullptr;
    DWORD m_dwLCID = 0;
};

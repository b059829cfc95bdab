// The document window: the row titles of a specification, its Save, Save a Copy As and Close.
#include "designer/shell/VekFrame.h"

#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekMenus.h"
#include "interview/ui/WindowMessage.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QListWidget>

CVekFrame::CVekFrame(CMainFrame* pMainFrame, std::unique_ptr<CVekDoc> pDoc)
    : m_pMainFrame(pMainFrame)
    , m_pDoc(std::move(pDoc))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("rows"));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWidget(m_pList);
    setWindowTitle(QFileInfo(m_pDoc->GetPathName()).fileName());
    RefreshRows();
}

CVekFrame::~CVekFrame() = default;

void CVekFrame::RefreshRows()
{
    m_pList->clear();
    const UINT nRows = m_pDoc->GetRowCount();
    const bool bColors = m_pDoc->GetLineColor();
    for (UINT n = 0; n < nRows; ++n) {
        auto* pItem = new QListWidgetItem(
            QString(m_pDoc->GetIndent(n) * 2, QLatin1Char(' ')) + m_pDoc->GetTitle(n), m_pList);
        if (bColors) {
            // COLORREF is 0x00BBGGRR.
            const DWORD c = m_pDoc->GetNormalColor(n);
            pItem->setForeground(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
    }
    if (nRows > 0)
        m_pList->setCurrentRow(static_cast<int>(std::min(m_pDoc->GetActiveRowIndex(), nRows - 1)));
}

void CVekFrame::SetLCID(DWORD dwLCID)
{
    m_dwLCID = dwLCID;
}

bool CVekFrame::OnCommand(UINT nID)
{
    switch (nID) {
    case ID_FILE_SAVE:
        if (m_pDoc->DoSave(m_pDoc->GetPathName()))
            m_pMainFrame->ResetMenu(false);
        return true;
    case ID_FILE_SAVE_COPY_AS:
        m_pDoc->DoSave(QString(), false);
        return true;
    default:
        return false;
    }
}

void CVekFrame::OnUpdateCmdUI(CVekCmdUI& ui)
{
    switch (ui.m_nID) {
    case ID_FILE_SAVE:
        ui.Enable(true);
        break;
    default:
        break;
    }
}

bool CVekFrame::event(QEvent* e)
{
    if (e->type() == CWindowMessage::CommandType()) {
        // A command that reaches the window while a job pumps events waits for no one: it is dropped.
        if (!CVekApp::IsCheckingMessages())
            OnCommand(static_cast<CWindowMessage*>(e)->CommandId());
        return true;
    }
    return QMdiSubWindow::event(e);
}

void CVekFrame::closeEvent(QCloseEvent* e)
{
    // Unsaved changes are asked about first; Cancel keeps the window.
    if (!m_pDoc->SaveModified()) {
        e->ignore();
        return;
    }
    m_pDoc->DeleteContents();
    m_pMainFrame->ResetMenu(true, this);
    QMdiSubWindow::closeEvent(e);
}

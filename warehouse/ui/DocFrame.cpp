// The document child window: title, list and the close rules.
#include "warehouse/ui/DocFrame.h"

#include "warehouse/WhDoc.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/HuxRules.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QTimer>

CDocFrame::CDocFrame(CHUXApp* pApp, std::shared_ptr<CWhDoc> pDoc, QWidget* pParent)
    : QMdiSubWindow(pParent)
    , m_pApp(pApp)
    , m_pDoc(std::move(pDoc))
    , m_pView(new CIntView(pApp, m_pDoc.get(), this))
{
    setWidget(m_pView);
    setAttribute(Qt::WA_DeleteOnClose);
    // Room for the list's first columns and a few rows, whatever placement was kept.
    setMinimumSize(kMinWidth, kMinHeight);
    UpdateTitle();
}

CDocFrame::~CDocFrame()
{
    // The frame is taken out of the area before it goes: its placement was noted while inside.
    CMainFrame::RememberDocPlacement(m_normalPlacement, m_bMaximized);
    // The other frames of the document hold it too.
    m_pApp->FrameClosing(this, m_pDoc.use_count() == 1);
    // The list goes before the document it reads.
    delete widget();
    m_pView = nullptr;
}

void CDocFrame::UpdateTitle()
{
    const QString strTitle = QFileInfo(m_pDoc->GetPathName()).fileName();
    setWindowTitle(CHuxRules::TitlePrefix(m_pDoc.get(), m_pApp->GetShipment()) + strTitle);
}

void CDocFrame::closeEvent(QCloseEvent* e)
{
    if (m_bForceClose || m_pApp->FramesOf(m_pDoc.get()).size() > 1) {
        // Another window of the document stays: this one goes without questions.
        e->accept();
        return;
    }
    // A worker writing the document finishes first.
    if (m_pDoc->IsWorkerWriting()
        || (m_pApp->IsTransferRunning() && (m_pDoc.get() == m_pApp->GetWarehouse()))) {
        e->ignore();
        return;
    }
    if (m_pDoc.get() == m_pApp->GetWarehouse()) {
        // Closing the warehouse's frame closes everything: done after this event.
        e->ignore();
        QTimer::singleShot(0, m_pApp, [app = m_pApp] { app->OnCloseWarehouse(); });
        return;
    }
    if (!m_pDoc->SaveModified()) {
        e->ignore();
        return;
    }
    e->accept();
}

void CDocFrame::NotePlacement()
{
    if (!mdiArea())
        return;
    m_bMaximized = (windowState() & Qt::WindowMaximized) != 0;
    if ((windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) == 0)
        m_normalPlacement = geometry();
}

void CDocFrame::moveEvent(QMoveEvent* e)
{
    QMdiSubWindow::moveEvent(e);
    NotePlacement();
}

void CDocFrame::resizeEvent(QResizeEvent* e)
{
    QMdiSubWindow::resizeEvent(e);
    NotePlacement();
}

void CDocFrame::changeEvent(QEvent* e)
{
    QMdiSubWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange)
        NotePlacement();
}

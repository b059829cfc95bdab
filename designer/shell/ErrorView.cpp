// The validation message window: rows of messages, Explain through the help, Fix through the specification
// window.
#include "designer/shell/ErrorView.h"

#include "designer/shell/MainFrame.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekStrings.h"
#include "interview/ui/WindowMessage.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>

CErrorView::CErrorView(CErrorList errors, CVekFrame* pVekFrame, QWidget* pParent)
    : CBlockRowView(pParent)
    , m_errors(std::move(errors))
    , m_pVekFrame(pVekFrame)
{
    setObjectName(QStringLiteral("errors"));
    if (m_pVekFrame) {
        // The rows use the specification's language font when the frame has one.
        if (const QFont* pFont = m_pVekFrame->GetLanguageFont())
            setFont(*pFont);
    }
    // Called after m_errors is set, so the scroll range covers every message.
    UpdateScrollSizes();
}

void CErrorView::ChangeSelectionToRow(UINT nRow, bool)
{
    // With no messages nothing changes and m_nActive stays 0.
    if (m_errors.empty())
        return;
    // Out-of-range rows are clamped to the last message: with 5 messages, row 9 becomes 4. The
    // bExtend flag is ignored.
    m_nActive = std::min<UINT>(nRow, static_cast<UINT>(m_errors.size()) - 1);
    if (m_pVekFrame)
        m_pVekFrame->ShowMessageElement(m_errors[m_nActive], false);
    viewport()->update();
}

QString CErrorView::GetRowText(UINT nRow) const
{
    // A row past the end gives an empty string.
    return nRow < m_errors.size() ? m_errors[nRow].Message() : QString();
}

QString CErrorView::GetPrintHeader() const
{
    // With no frame, the header is the fixed text with no path.
    const QString strPath = m_pVekFrame ? m_pVekFrame->GetDocument()->GetPathName() : QString();
    return vekstr::Get(vekstr::IDS_VALIDATION_ERRORS_FOR) + strPath;
}

void CErrorView::OnSelected()
{
    if (m_pVekFrame && m_nActive < m_errors.size())
        m_pVekFrame->ShowMessageElement(m_errors[m_nActive], true);
}

void CErrorView::OnExplain()
{
    if (m_nActive >= m_errors.size() || !m_pVekFrame)
        return;
    if (CMainFrame* pMain = m_pVekFrame->GetMainFrame())
        pMain->OnHelp(HELP_ERROR_BASE + static_cast<int>(m_errors[m_nActive].GetId()));
}

QMenu* CErrorView::BuildContextMenu()
{
    // The menu is parented to the view. contextMenuEvent marks it to delete itself on close.
    auto* pMenu = new QMenu(this);
    pMenu->setObjectName(QStringLiteral("132"));
    QAction* pExplain = pMenu->addAction(QStringLiteral("Explain"));
    pExplain->setData(ID_ERROR_EXPLAIN);
    connect(pExplain, &QAction::triggered, this, &CErrorView::OnExplain);
    // Fix is added only when the active message names an element, matching IsCommandEnabled.
    if (m_nActive < m_errors.size() && m_errors[m_nActive].HasElement()) {
        QAction* pFix = pMenu->addAction(QStringLiteral("Fix"));
        pFix->setData(ID_ERROR_FIX);
        connect(pFix, &QAction::triggered, this, &CErrorView::OnSelected);
    }
    return pMenu;
}

bool CErrorView::OnCommand(UINT nID)
{
    switch (nID) {
    case ID_NEXT_ROW:
    case ID_PREV_ROW: {
        bool bEnabled = false;
        // Row moves happen only when enabled. Previous at row 0 is disabled, so m_nActive - 1
        // never wraps below zero.
        if (IsCommandEnabled(nID, bEnabled) && bEnabled)
            ChangeSelectionToRow(nID == ID_NEXT_ROW ? m_nActive + 1 : m_nActive - 1, false);
        UpdateRows();
        // Next and Previous are reported as handled even when disabled, so CErrorFrame does not
        // pass them to the specification window.
        return true;
    }
    case ID_ERROR_EXPLAIN:
        OnExplain();
        return true;
    case ID_ERROR_FIX:
        OnSelected();
        return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        if (m_pVekFrame && m_pVekFrame->GetMainFrame())
            m_pVekFrame->GetMainFrame()->PrintRows(this, nID == ID_FILE_PRINT_PREVIEW);
        return true;
    default:
        // False sends the command on to the specification window through CErrorFrame::event.
        return false;
    }
}

bool CErrorView::IsCommandEnabled(UINT nID, bool& bEnabled) const
{
    switch (nID) {
    case ID_NEXT_ROW:
        // With 3 messages and active row 2, 3 < 3 is false and Next is disabled.
        bEnabled = m_nActive + 1 < m_errors.size();
        return true;
    case ID_PREV_ROW:
        bEnabled = m_nActive > 0;
        return true;
    case ID_ERROR_FIX:
        bEnabled = m_nActive < m_errors.size() && m_errors[m_nActive].HasElement();
        return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        bEnabled = true;
        return true;
    default:
        // False for any other id means this view has no say in its state.
        return false;
    }
}

void CErrorView::contextMenuEvent(QContextMenuEvent* e)
{
    // A right-click selects the row under the pointer first, so Explain and Fix act on it. A click
    // below the last row keeps the current row.
    if (e->reason() == QContextMenuEvent::Mouse) {
        const int nRow = RowAt(e->pos().y());
        if (nRow >= 0 && static_cast<UINT>(nRow) < GetRowCount())
            ChangeSelectionToRow(static_cast<UINT>(nRow), false);
    }
    QPoint at = e->globalPos();
    if (e->reason() == QContextMenuEvent::Keyboard) {
        const int nTop = RowAt(0);
        // For the keyboard, the menu goes beside the active row. With active row 7, top row 5 and
        // row height 20: y is 40, and the point is (20, 50), the middle of that row, one row
        // height in.
        const int y = (static_cast<int>(m_nActive) - nTop) * GetRowWidthHeight().height();
        at = viewport()->mapToGlobal(
            QPoint(GetRowWidthHeight().height(), y + GetRowWidthHeight().height() / 2));
    }
    QMenu* pMenu = BuildContextMenu();
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    pMenu->popup(at);
}

CErrorFrame::CErrorFrame(CErrorList errors, CVekFrame* pVekFrame)
    : m_pView(new CErrorView(std::move(errors), pVekFrame))
    , m_pVekFrame(pVekFrame)
{
    // The frame deletes itself when closed, taking the view and its message list with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_pView);
    setWindowTitle(GetView()->GetPrintHeader());
}

CErrorFrame::~CErrorFrame() = default;

bool CErrorFrame::event(QEvent* e)
{
    // Command messages go to the view first, and only the ones it does not handle go to the
    // specification window. Either way the event is consumed, so the base class never sees it.
    if (e->type() == CWindowMessage::CommandType()) {
        // What the messages do not handle belongs to their specification's window.
        const UINT nID = static_cast<CWindowMessage*>(e)->CommandId();
        if (!m_pView->OnCommand(nID) && m_pVekFrame)
            m_pVekFrame->OnCommand(nID);
        return true;
    }
    return QMdiSubWindow::event(e);
}

void CErrorFrame::closeEvent(QCloseEvent* e)
{
    // The specification window drops its reference to this frame before the close goes on. The
    // QPointer is null if that window is already gone.
    if (m_pVekFrame)
        m_pVekFrame->RemoveErrorFrame();
    QMdiSubWindow::closeEvent(e);
}

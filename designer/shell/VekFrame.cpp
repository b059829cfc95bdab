// The document window: element list and element views, language, validation window, Save, Close.
#include "designer/shell/VekFrame.h"

#include "designer/build/BuildDE.h"
#include "designer/build/Validator.h"
#include "designer/settings/OptionCommands.h"
#include "designer/settings/SettingsCommands.h"
#include "designer/shell/BuildCommands.h"
#include "designer/shell/BuildDEHost.h"
#include "designer/shell/ErrorView.h"
#include "designer/shell/FindReplace.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Locale.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Paste into a text field takes text only.
bool ClipboardHasText()
{
    const QMimeData* pData = QGuiApplication::clipboard()->mimeData();
    return pData && pData->hasText() && !pData->text().isEmpty();
}

CVekFrame::PreviewStopHook& StopHook()
{
    static CVekFrame::PreviewStopHook hook;
    return hook;
}

CVekFrame::CardDialogHooks& CardHooks()
{
    static CVekFrame::CardDialogHooks hooks;
    return hooks;
}

// The language's full name, as the language box shows it.
QString LanguageName(DWORD dwLCID)
{
    const QLocale locale = platform::locale::ToQLocale(dwLCID);
    return QStringLiteral("%1 (%2)").arg(
        QLocale::languageToString(locale.language()), QLocale::territoryToString(locale.territory()));
}

} // namespace

// What the search reaches of the window: its document, language and active
// row, the element view's commit, the moves and the selection of a match.
class CVekFrame::CFindSide : public CFindHost
{
public:
    explicit CFindSide(CVekFrame* pFrame)
        : m_pFrame(pFrame)
    {
    }
    CVekDoc* FindDocument() override { return m_pFrame->m_pDoc.get(); }
    DWORD FindLCID() override { return m_pFrame->m_dwLCID; }
    UINT FindActiveRow() override { return m_pFrame->m_pDoc->GetActiveRowIndex(); }
    bool CommitElementView() override
    {
        if (!m_pFrame->IsShowingElementView())
            return true;
        return m_pFrame->m_pElemView->MaybeCommitDirtyBlock(false, false);
    }
    void SelectRow(UINT nRow, bool bShow) override { m_pFrame->FindSelectRow(nRow, bShow); }
    void ShowElementView(UINT nRow) override { m_bShown = m_pFrame->FindShowRow(nRow); }
    void SetSelection(int iCtrl, int iFirst, int iLast, int iSub) override
    {
        // A move the user refused leaves another element shown: nothing of it is selected.
        if (!m_bShown)
            return;
        m_pFrame->SetSelection(iCtrl, iFirst, iLast, iSub, m_pFrame->m_pFinder->LastFound().strText);
    }
    void OpenCardDialog(const QString& strCard, int iCtrl, int iFirst, int iLast, int iSub) override
    {
        if (CardHooks().open)
            CardHooks().open(m_pFrame, strCard, iCtrl, iFirst, iLast, iSub);
    }
    bool CardDialogTakes(bool bReplace) override
    {
        return CardHooks().takes && CardHooks().takes(m_pFrame, bReplace);
    }
    bool ReplaceFocusSelection(const QString& strReplace, const std::function<void()>& stored) override
    {
        QWidget* pFocus = nullptr;
        for (QWidget* p : FocusCandidates()) {
            if (HasEditableSelection(p)) {
                pFocus = p;
                break;
            }
        }
        if (!pFocus)
            return false;
        ReplaceSelection(pFocus, strReplace);
        // The page learns of the edit as it would of typing.
        if (m_pFrame->IsShowingElementView()) {
            for (int i = 0; i < m_pFrame->m_pElemView->GetPageCount(); ++i) {
                CBlockPage* pPage = m_pFrame->m_pElemView->GetPage(i);
                if (IsInside(pFocus, pPage))
                    pPage->SetModified();
            }
        }
        // A field of an item or card dialog is kept once its dialogs close with OK,
        // the innermost first: the item's list, then the card find opened, takes the
        // change. A dialog the user opened and works in (the card manager's) stays
        // open with it, and the search waits for the user to close it.
        QList<QPointer<QDialog>> dialogs;
        bool bHeld = false;
        for (QWidget* p = pFocus->window(); p && p != m_pFrame->window(); p = p->parentWidget()) {
            auto* pDialog = p->isWindow() ? qobject_cast<QDialog*>(p) : nullptr;
            if (!pDialog)
                continue;
            if (!dialogs.isEmpty() && pDialog->isModal()) {
                bHeld = true;
                break;
            }
            dialogs.append(pDialog);
        }
        CloseThen(dialogs, m_pFrame, bHeld ? std::function<void()>() : stored);
        return true;
    }
    void BeginWaitCursor() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void EndWaitCursor() override { QApplication::restoreOverrideCursor(); }

private:
    // Whether p lies inside pOuter, across the windows of dialogs opened over it.
    static bool IsInside(const QWidget* p, const QWidget* pOuter)
    {
        for (; p; p = p->parentWidget()) {
            if (p == pOuter)
                return true;
        }
        return false;
    }
    // The controls that may hold the selection to replace, the likeliest first: the
    // focus of an item or card dialog open over the window, else of the element view,
    // which keeps its place while the find dialog or the messages are in front.
    QList<QWidget*> FocusCandidates() const
    {
        QList<QWidget*> candidates;
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            // Only the modal dialog takes input; one of another window takes nothing of this.
            if (IsInside(pModal, m_pFrame))
                candidates.append(pModal->focusWidget());
            return candidates;
        }
        for (QDialog* pDialog : m_pFrame->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
            if (pDialog->isVisible())
                candidates.append(pDialog->focusWidget());
        }
        if (m_pFrame->IsShowingElementView()) {
            QWidget* pFocus = m_pFrame->window()->focusWidget();
            if (pFocus && m_pFrame->m_pElemView->isAncestorOf(pFocus))
                candidates.append(pFocus);
            candidates.append(m_pFrame->m_pElemView->focusWidget());
        }
        return candidates;
    }
    // Whether the control is an editable text control with characters selected.
    static bool HasEditableSelection(const QWidget* pControl)
    {
        if (auto* pEdit = qobject_cast<const QLineEdit*>(pControl))
            return !pEdit->isReadOnly() && pEdit->hasSelectedText();
        if (auto* pText = qobject_cast<const QTextEdit*>(pControl))
            return !pText->isReadOnly() && pText->textCursor().hasSelection();
        if (auto* pPlain = qobject_cast<const QPlainTextEdit*>(pControl))
            return !pPlain->isReadOnly() && pPlain->textCursor().hasSelection();
        return false;
    }
    // Puts the text in place of the control's selection.
    static void ReplaceSelection(QWidget* pControl, const QString& strReplace)
    {
        if (auto* pEdit = qobject_cast<QLineEdit*>(pControl))
            pEdit->insert(strReplace);
        else if (auto* pText = qobject_cast<QTextEdit*>(pControl))
            pText->textCursor().insertText(strReplace);
        else if (auto* pPlain = qobject_cast<QPlainTextEdit*>(pControl))
            pPlain->textCursor().insertText(strReplace);
    }
    // Closes the dialogs with OK one after the other, each once the one inside it is
    // gone (its owner has taken what it returned), then runs stored.
    static void CloseThen(QList<QPointer<QDialog>> dialogs, QObject* pContext, std::function<void()> stored)
    {
        while (!dialogs.isEmpty() && !dialogs.constFirst())
            dialogs.removeFirst();
        if (dialogs.isEmpty()) {
            if (stored)
                stored();
            return;
        }
        QDialog* pDialog = dialogs.takeFirst();
        QObject::connect(
            pDialog, &QObject::destroyed, pContext,
            [dialogs, pContext, stored] { CloseThen(dialogs, pContext, stored); }, Qt::QueuedConnection);
        if (pDialog->isVisible())
            pDialog->accept();
    }

    CVekFrame* m_pFrame;
    bool m_bShown = true;
};

CVekFrame::CVekFrame(CMainFrame* pMainFrame, std::shared_ptr<CVekDoc> pDoc)
    : m_pMainFrame(pMainFrame)
    , m_pDoc(std::move(pDoc))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_pStack = new QStackedWidget(this);
    m_pListView = new CVekListView(m_pDoc.get(), this, m_pStack);
    m_pStack->addWidget(m_pListView);
    setWidget(m_pStack);
    m_pDoc->SetActiveFrame(this);
    connect(m_pListView, &CBlockRowView::rowSelected, this, &CVekFrame::OnViewData);
    connect(m_pListView, &CBlockListView::rowInserted, this, [this] { ShowElementView(true); });
    m_dwLCID = m_pMainFrame ? m_pMainFrame->GetLCID() : m_pDoc->GetLCID();
    m_pFindHost = std::make_unique<CFindSide>(this);
    m_pFinder = std::make_unique<CFindReplace>(m_pFindHost.get());
    UpdateCaption();
    RefreshRows();
}

CVekFrame::~CVekFrame()
{
    // The views reach the document until they go; they go first.
    if (m_pElemView)
        m_pElemView->Detach();
    delete m_pListView;
    m_pListView = nullptr;
    if (m_pErrorFrame)
        m_pErrorFrame->close();
}

namespace {
CVekFrame::CommandHooks& ProductHooks()
{
    static CVekFrame::CommandHooks hooks;
    return hooks;
}
} // namespace

CVekFrame::CommandHooks CVekFrame::SetProductCommandHooks(CommandHooks hooks)
{
    CommandHooks previous = std::move(ProductHooks());
    ProductHooks() = std::move(hooks);
    return previous;
}

CVekFrame::PreviewStopHook CVekFrame::SetPreviewStopHook(PreviewStopHook hook)
{
    PreviewStopHook previous = std::move(StopHook());
    StopHook() = std::move(hook);
    return previous;
}

CFindHost* CVekFrame::GetFindHost() const
{
    return m_pFindHost.get();
}

namespace {

CVekFrame::CommandHook& ExtraCommands()
{
    static CVekFrame::CommandHook hook;
    return hook;
}

} // namespace

CVekFrame::CommandHook CVekFrame::SetCommandHook(CommandHook hook)
{
    CommandHook previous = std::move(ExtraCommands());
    ExtraCommands() = std::move(hook);
    return previous;
}

CVekFrame::CardDialogHooks CVekFrame::SetCardDialogHooks(CardDialogHooks hooks)
{
    CardDialogHooks previous = std::move(CardHooks());
    CardHooks() = std::move(hooks);
    return previous;
}

QList<CVekFrame*> CVekFrame::GetSiblingFrames() const
{
    QList<CVekFrame*> frames;
    if (m_pMainFrame) {
        for (CVekFrame* p : m_pMainFrame->GetDocFrames()) {
            if (p != this && p->m_pDoc == m_pDoc)
                frames.append(p);
        }
    }
    return frames;
}

void CVekFrame::BecomeActiveWindow()
{
    // The question asked below lets activations through: they wait for its answer.
    static bool s_bSettling = false;
    if (s_bSettling)
        return;
    CBlockFrame* pWas = m_pDoc->GetFrame();
    if (pWas != this) {
        // The rows are shared: edits another window of the document still holds
        // are settled (Yes/No) before this window works on them.
        auto* pOther = dynamic_cast<CVekFrame*>(pWas);
        if (pOther && pOther->IsShowingElementView() && pOther->m_pElemView->HasUncommittedChanges()) {
            s_bSettling = true;
            pOther->m_pElemView->CommitChanges(true);
            s_bSettling = false;
        }
    }
    m_pDoc->SetActiveFrame(this);
    m_pDoc->SetActiveView(IsShowingElementView() ? m_pElemView : nullptr);
}

void CVekFrame::RefreshRows()
{
    m_pListView->UpdateRows();
}

void CVekFrame::UpdateCaption()
{
    setWindowTitle(
        QStringLiteral("%1: %2").arg(QFileInfo(m_pDoc->GetPathName()).fileName(), LanguageName(m_dwLCID)));
}

void CVekFrame::SetLCID(DWORD dwLCID)
{
    if (dwLCID == m_dwLCID)
        return;
    // Pending edits belong to the language they were made in.
    if (m_pElemView && IsShowingElementView() && m_pElemView->HasUncommittedChanges()
        && !m_pElemView->CommitChanges(true))
        return;
    m_dwLCID = dwLCID;
    m_pLangFont.reset();
    UpdateCaption();
    if (auto* pSheet = qobject_cast<CVekSheetView*>(m_pElemView))
        pSheet->SetLCID(dwLCID);
    if (IsShowingElementView()) {
        // The commit may have dropped a new element: the row now active decides the view.
        const UINT nKind = m_pDoc->GetType(m_pDoc->GetActiveRowIndex());
        if (nKind != 0 && nKind == m_pElemView->GetKind() && !m_pElemView->IsNewInsertion()
            && m_pElemView->GetLoadedRow() == m_pDoc->GetActiveRowIndex())
            m_pElemView->LoadActiveRow(false);
        else
            ShowElementView(false);
    }
}

const QFont* CVekFrame::GetLanguageFont() const
{
    if (!m_pLangFont) {
        CRichFontInfo* pInfo = m_pDoc->GetFontForLng(m_dwLCID);
        if (!pInfo || pInfo->m_strName.isEmpty())
            return nullptr;
        m_pLangFont = std::make_unique<QFont>(pInfo->m_strName);
        if (pInfo->m_lSize > 0)
            m_pLangFont->setPointSizeF(pInfo->m_lSize / 2.0);
    }
    return m_pLangFont.get();
}

// ---- views ----

UINT CVekFrame::GetActiveViewType() const
{
    return IsShowingElementView() ? m_pElemView->GetViewType() : VIEW_TYPE_LIST;
}

bool CVekFrame::IsShowingElementView() const
{
    return m_pElemView && m_pStack->currentWidget() == m_pElemView;
}

CBlockView* CVekFrame::GetActiveView()
{
    if (IsShowingElementView())
        return m_pElemView;
    return m_pListView;
}

void CVekFrame::SaveScrollPosition()
{
    m_nScrollBottom = m_pListView->GetBottomRow();
}

void CVekFrame::ShowList()
{
    m_pDoc->SetActiveView(nullptr);
    if (m_pElemView) {
        m_pElemView->Detach();
        m_pStack->removeWidget(m_pElemView);
        m_pElemView->hide();
        m_pElemView->deleteLater();
        m_pElemView = nullptr;
    }
    m_pStack->setCurrentWidget(m_pListView);
    m_pListView->SetBottomRow(m_nScrollBottom);
    m_pListView->UpdateRows();
    m_pListView->setFocus();
}

void CVekFrame::ShowElementView(bool bNewInsertion)
{
    const UINT nRow = m_pDoc->GetActiveRowIndex();
    const UINT nKind = m_pDoc->GetType(nRow);
    if (nKind == 0) {
        ShowList();
        return;
    }
    if (!IsShowingElementView())
        SaveScrollPosition();
    if (!m_pElemView || m_pElemView->GetKind() != nKind) {
        // The view of another kind takes the place of the one shown.
        CBlockSheetView* pView = MakeElementView(nKind, m_pDoc.get(), this, m_pStack);
        if (!pView) {
            ShowList();
            return;
        }
        if (m_pElemView) {
            m_pElemView->Detach();
            m_pStack->removeWidget(m_pElemView);
            m_pElemView->hide();
            m_pElemView->deleteLater();
        }
        m_pElemView = pView;
        if (auto* pSheet = qobject_cast<CVekSheetView*>(pView))
            pSheet->SetLCID(m_dwLCID);
        m_pStack->addWidget(pView);
        connect(
            pView, &CBlockSheetView::editDone, this, [this] { SwitchToList(); }, Qt::QueuedConnection);
        m_pElemView->LoadActiveRow(bNewInsertion);
    } else if (bNewInsertion || m_pElemView->GetLoadedRow() != nRow) {
        m_pElemView->LoadActiveRow(bNewInsertion);
    }
    m_pStack->setCurrentWidget(m_pElemView);
    m_pDoc->SetActiveView(m_pElemView);
    if (m_pElemView->GetPageCount() > 0)
        m_pElemView->GetPage(0)->setFocus();
}

void CVekFrame::SwitchToList()
{
    ShowList();
}

void CVekFrame::SwitchToElementView()
{
    ShowElementView(false);
}

bool CVekFrame::OnViewList()
{
    if (!IsShowingElementView())
        return true;
    if (!m_pDoc->LeaveView())
        return false;
    ShowList();
    return true;
}

void CVekFrame::OnViewData()
{
    if (m_pDoc->GetType(m_pDoc->GetActiveRowIndex()) == 0) {
        ShowList();
        return;
    }
    if (IsShowingElementView() && !m_pDoc->LeaveView())
        return;
    ShowElementView(false);
}

bool CVekFrame::SetSelection(int iField, int nStart, int nEnd, int iSub, const QString& strPlain)
{
    const QString strName = FieldControlName(iField, iSub);
    if (!strName.isEmpty() && SelectInControl(strName, nStart, nEnd, strPlain))
        return true;
    return SelectInPages(iField, nStart, nEnd, iSub);
}

bool CVekFrame::SelectInControl(const QString& strName, int nStart, int nEnd, const QString& strPlain)
{
    if (!IsShowingElementView())
        return false;
    // Only a text control shows a field; a page's button or box may bear the same words.
    QWidget* pControl = nullptr;
    for (QWidget* p : m_pElemView->findChildren<QWidget*>(strName)) {
        if (qobject_cast<QLineEdit*>(p) || qobject_cast<QTextEdit*>(p) || qobject_cast<QPlainTextEdit*>(p)) {
            pControl = p;
            break;
        }
    }
    if (!pControl)
        return false;
    for (int i = 0; i < m_pElemView->GetPageCount(); ++i) {
        if (m_pElemView->GetPage(i)->isAncestorOf(pControl)) {
            m_pElemView->SetActivePage(i);
            // The page in front refused its values and says why.
            if (m_pElemView->GetActivePage() != i)
                return true;
        }
    }
    // The positions count the field's plain text; the control may show its breaks as characters.
    const auto shown = [&strPlain, nStart, nEnd](const QString& strShown, int* pFirst, int* pLast) {
        if (strPlain.isEmpty()) {
            *pFirst = std::min(nStart, static_cast<int>(strShown.size()));
            *pLast = std::min(nEnd, static_cast<int>(strShown.size()));
            return;
        }
        *pFirst = ShownPosition(strShown, strPlain, nStart);
        *pLast = nEnd > nStart ? ShownPosition(strShown, strPlain, nEnd - 1) + 1 : *pFirst;
        *pLast = std::min(*pLast, static_cast<int>(strShown.size()));
    };
    int iFirst = 0;
    int iLast = 0;
    pControl->setFocus();
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl)) {
        shown(pEdit->text(), &iFirst, &iLast);
        pEdit->setSelection(iFirst, iLast - iFirst);
        return true;
    }
    QTextDocument* pDocument = nullptr;
    if (auto* pText = qobject_cast<QTextEdit*>(pControl))
        pDocument = pText->document();
    else if (auto* pPlain = qobject_cast<QPlainTextEdit*>(pControl))
        pDocument = pPlain->document();
    if (!pDocument)
        return false;
    shown(pDocument->toRawText(), &iFirst, &iLast);
    QTextCursor cursor(pDocument);
    cursor.setPosition(iFirst);
    cursor.setPosition(iLast, QTextCursor::KeepAnchor);
    if (auto* pText = qobject_cast<QTextEdit*>(pControl)) {
        pText->setTextCursor(cursor);
        pText->ensureCursorVisible();
    } else if (auto* pPlain = qobject_cast<QPlainTextEdit*>(pControl)) {
        pPlain->setTextCursor(cursor);
        pPlain->ensureCursorVisible();
    }
    return true;
}

bool CVekFrame::SelectInPages(int iCtrl, int iFirst, int iLast, int iSub)
{
    if (!IsShowingElementView())
        return false;
    const int nWasActive = m_pElemView->GetActivePage();
    for (int i = 0; i < m_pElemView->GetPageCount(); ++i) {
        QWidget* pPage = m_pElemView->GetPage(i);
        if (pPage->metaObject()->indexOfMethod("SelectFound(int,int,int,int)") < 0)
            continue;
        // A page brought forward reloads: it shows first, then selects, so
        // that the selection is made in what it shows.
        m_pElemView->SetActivePage(i);
        if (m_pElemView->GetActivePage() != i)
            return true; // the page in front refused its values and says why
        bool bTaken = false;
        QMetaObject::invokeMethod(pPage, "SelectFound", Qt::DirectConnection, Q_RETURN_ARG(bool, bTaken),
            Q_ARG(int, iCtrl), Q_ARG(int, iFirst), Q_ARG(int, iLast), Q_ARG(int, iSub));
        if (bTaken) {
            if (QWidget* pFocus = pPage->focusWidget())
                pFocus->setFocus();
            return true;
        }
    }
    m_pElemView->SetActivePage(nWasActive);
    return false;
}

// ---- find and replace ----

bool CVekFrame::FindShowRow(UINT nRow)
{
    if (nRow >= m_pDoc->GetElementCount())
        return false;
    // Edits in the element view are asked about as for any move.
    if (nRow != m_pDoc->GetActiveRowIndex() && !m_pDoc->ChangeSelectionToRow(nRow, false, true))
        return false;
    if (m_pDoc->GetActiveRowIndex() != nRow)
        return false;
    ShowElementView(false);
    m_pListView->UpdateRows();
    return IsShowingElementView();
}

void CVekFrame::FindSelectRow(UINT nRow, bool bShow)
{
    if (nRow >= m_pDoc->GetRowCount())
        return;
    if (!m_pDoc->ChangeSelectionToRow(nRow, false, true))
        return;
    if (IsShowingElementView() && !m_pElemView->HasUncommittedChanges()) {
        // Replacements may have stored new versions under the view: it reads the row again.
        if (m_pDoc->GetType(m_pDoc->GetActiveRowIndex()) == m_pElemView->GetKind())
            m_pElemView->LoadActiveRow(false);
        else
            ShowElementView(false);
    }
    if (bShow)
        m_pListView->UpdateRows();
}

// ---- validation window ----

CErrorFrame* CVekFrame::ShowErrors(const CErrorList& errors)
{
    if (m_pErrorFrame)
        m_pErrorFrame->close();
    auto* pFrame = new CErrorFrame(errors, this);
    if (QMdiArea* pArea = mdiArea())
        pArea->addSubWindow(pFrame);
    pFrame->show();
    AddErrorFrame(pFrame);
    return pFrame;
}

CErrorFrame* CVekFrame::GetErrorFrame() const
{
    return m_pErrorFrame;
}

void CVekFrame::AddErrorFrame(CErrorFrame* pFrame)
{
    if (!m_pErrorFrame)
        m_placementBeforeErrors = geometry();
    m_pErrorFrame = pFrame;
    RecalcLayout();
}

void CVekFrame::RemoveErrorFrame()
{
    if (!m_pErrorFrame)
        return;
    m_pErrorFrame = nullptr;
    if (m_placementBeforeErrors.isValid())
        setGeometry(m_placementBeforeErrors);
    if (m_pMainFrame)
        m_pMainFrame->ResetMenu(false);
}

void CVekFrame::RecalcLayout()
{
    QMdiArea* pArea = mdiArea();
    if (!pArea || !m_pErrorFrame)
        return;
    // The document window and its messages share the main window's client area.
    const QRect area = pArea->viewport()->rect();
    const int nSplit = area.height() * 2 / 3;
    showNormal();
    setGeometry(QRect(area.left(), area.top(), area.width(), nSplit));
    m_pErrorFrame->setGeometry(QRect(area.left(), area.top() + nSplit, area.width(), area.height() - nSplit));
}

void CVekFrame::ShowMessageElement(const CError& error, bool bFix)
{
    if (error.GetLCID() != 0) {
        SetLCID(error.GetLCID());
        if (m_pMainFrame)
            m_pMainFrame->SetLCID(error.GetLCID());
    }
    if (!error.HasElement() || error.GetRow() + 1 >= m_pDoc->GetRowCount())
        return;
    if (error.GetRow() != m_pDoc->GetActiveRowIndex()) {
        if (IsShowingElementView() && !m_pDoc->LeaveView())
            return;
        if (!m_pDoc->ChangeSelectionToRow(error.GetRow(), false, true))
            return;
    }
    if (bFix) {
        ShowElementView(false);
        if (QMdiArea* pArea = mdiArea())
            pArea->setActiveSubWindow(this);
    }
    m_pListView->UpdateRows();
}

// ---- commands ----

void CVekFrame::OnValidate()
{
    // Validation reads the stored rows: pending page edits are stored or dropped first.
    if (!m_pDoc->LeaveView())
        return;
    CBuildWindowHost host(m_pDoc.get(), this);
    CVekValidator validator(*m_pDoc, &host);
    validator.OnValidate();
    m_pListView->UpdateRows();
}

bool CVekFrame::OnTableCategories(bool bRun)
{
    // The page that edits the element's table categories opens the table's window itself,
    // beside its "Categories:" field.
    if (!IsShowingElementView())
        return false;
    const int nPage = m_pElemView->GetActivePage();
    if (nPage < 0 || nPage >= m_pElemView->GetPageCount())
        return false;
    QWidget* pPage = m_pElemView->GetPage(nPage);
    if (pPage->metaObject()->indexOfMethod("OpenTableHelper(bool)") < 0)
        return false;
    bool bCan = false;
    QMetaObject::invokeMethod(
        pPage, "OpenTableHelper", Qt::DirectConnection, Q_RETURN_ARG(bool, bCan), Q_ARG(bool, bRun));
    return bCan;
}

CBlockRowView* CVekFrame::PrintView() const
{
    // An element view has no rows of its own: its window's element list prints.
    return m_pListView;
}

namespace {

// The edit commands on one text control; the three kinds share their slots' names.
template <class Edit> void RunEditCommand(Edit* pEdit, UINT nID)
{
    switch (nID) {
    case ID_EDIT_CUT:
        pEdit->cut();
        break;
    case ID_EDIT_COPY:
        pEdit->copy();
        break;
    case ID_EDIT_PASTE:
        pEdit->paste();
        break;
    case ID_EDIT_UNDO:
        pEdit->undo();
        break;
    case ID_EDIT_REDO:
        pEdit->redo();
        break;
    default:
        break;
    }
}

// Whether an edit command can act on a multi-line control now.
template <class Edit> bool MultiLineEditCommandEnabled(const Edit* pEdit, UINT nID)
{
    switch (nID) {
    case ID_EDIT_CUT:
        return pEdit->textCursor().hasSelection() && !pEdit->isReadOnly();
    case ID_EDIT_COPY:
        return pEdit->textCursor().hasSelection();
    case ID_EDIT_PASTE:
        return pEdit->canPaste();
    case ID_EDIT_UNDO:
        return pEdit->document()->isUndoAvailable();
    case ID_EDIT_REDO:
        return pEdit->document()->isRedoAvailable();
    default:
        return false;
    }
}

} // namespace

bool CVekFrame::OnEditCommand(UINT nID)
{
    // In an element view the edit commands act on the focused text control.
    QWidget* pFocus = QApplication::focusWidget();
    if (!pFocus || !m_pElemView || !m_pElemView->isAncestorOf(pFocus))
        return true;
    if (auto* pEdit = qobject_cast<QLineEdit*>(pFocus))
        RunEditCommand(pEdit, nID);
    else if (auto* pText = qobject_cast<QTextEdit*>(pFocus))
        RunEditCommand(pText, nID);
    else if (auto* pPlain = qobject_cast<QPlainTextEdit*>(pFocus))
        RunEditCommand(pPlain, nID);
    return true;
}

bool CVekFrame::IsEditCommandEnabled(UINT nID) const
{
    QWidget* pFocus = QApplication::focusWidget();
    if (!pFocus || !m_pElemView || !m_pElemView->isAncestorOf(pFocus))
        return false;
    if (auto* pEdit = qobject_cast<QLineEdit*>(pFocus)) {
        switch (nID) {
        case ID_EDIT_CUT:
            return pEdit->hasSelectedText() && !pEdit->isReadOnly();
        case ID_EDIT_COPY:
            return pEdit->hasSelectedText();
        case ID_EDIT_PASTE:
            return !pEdit->isReadOnly() && ClipboardHasText();
        case ID_EDIT_UNDO:
            return pEdit->isUndoAvailable();
        case ID_EDIT_REDO:
            return pEdit->isRedoAvailable();
        default:
            return false;
        }
    }
    if (auto* pText = qobject_cast<QTextEdit*>(pFocus))
        return MultiLineEditCommandEnabled(pText, nID);
    if (auto* pPlain = qobject_cast<QPlainTextEdit*>(pFocus))
        return MultiLineEditCommandEnabled(pPlain, nID);
    return false;
}

COptionCommands::Context CVekFrame::OptionContext()
{
    COptionCommands::Context ctx;
    ctx.pDoc = m_pDoc.get();
    ctx.pParent = this;
    ctx.pMain = m_pMainFrame;
    ctx.bListView = !IsShowingElementView();
    ctx.status = [this](const QString& strText) {
        if (m_pMainFrame)
            m_pMainFrame->SetStatusText(strText);
    };
    return ctx;
}

bool CVekFrame::OnCommand(UINT nID)
{
    if (COptionCommands::Handles(nID)) {
        if (m_pDoc->LeaveView())
            COptionCommands::OnCommand(nID, OptionContext());
        return true;
    }
    if (ExtraCommands() && ExtraCommands()(this, nID, false) >= 0) {
        if (ExtraCommands()(this, nID, false) > 0 && m_pDoc->LeaveView())
            ExtraCommands()(this, nID, true);
        return true;
    }
    if (CSettingsCommands::Handles(nID)) {
        if (m_pDoc->LeaveView())
            CSettingsCommands::OnCommand(nID, m_pDoc.get(), this, [this](const QString& strText) {
                if (m_pMainFrame)
                    m_pMainFrame->SetStatusText(strText);
            });
        return true;
    }
    if (ProductHooks().run && ProductHooks().run(this, nID))
        return true;
    if (CBuildCommands::Handles(nID)) {
        if (m_pDoc->LeaveView())
            CBuildCommands::OnCommand(nID, m_pDoc.get(), this);
        return true;
    }
    switch (nID) {
    case ID_BUILD_DE:
        if (m_pDoc->LeaveView())
            OnBuildDataEntry(m_pDoc.get(), this);
        return true;
    case ID_FILE_SAVE:
        if (m_pDoc->LeaveView() && m_pDoc->DoSave(m_pDoc->GetPathName()))
            m_pMainFrame->ResetMenu(false);
        return true;
    case ID_FILE_SAVE_COPY_AS:
        if (m_pDoc->LeaveView())
            m_pDoc->DoSave(QString(), false);
        return true;
    case ID_VIEW_LIST:
        OnViewList();
        return true;
    case ID_VIEW_DATA:
        OnViewData();
        return true;
    case ID_TOOLS_VALIDATE:
        OnValidate();
        return true;
    case ID_TOOLS_TABLE_CATEGORIES:
        OnTableCategories(true);
        return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        if (m_pMainFrame)
            m_pMainFrame->PrintRows(PrintView(), nID == ID_FILE_PRINT_PREVIEW);
        return true;
    case ID_EDIT_FIND_REPLACE:
    case ID_EDIT_FIND_NEXT:
    case ID_EDIT_REPLACE_AGAIN:
    case ID_EDIT_GOTO:
        // The search and Go To belong to the main window, which has the boxes.
        if (m_pMainFrame) {
            const int nMessage = nID == ID_EDIT_FIND_REPLACE ? UM_FINDBOX
                : nID == ID_EDIT_FIND_NEXT                   ? UM_FINDREPEAT
                : nID == ID_EDIT_GOTO                        ? UM_GOTOBOX
                                                             : UM_REPLACE;
            QCoreApplication::postEvent(m_pMainFrame, new CWindowMessage(nMessage));
        }
        return true;
    default:
        break;
    }
    if (IsShowingElementView()) {
        switch (nID) {
        case ID_NEXT_ROW:
        case ID_PREV_ROW:
            // The move commits the element view first (Yes/No/Cancel); the end row shows the list.
            m_pDoc->ChangeSelectionNextRow(nID == ID_NEXT_ROW, false);
            if (m_pDoc->GetType(m_pDoc->GetActiveRowIndex()) == 0)
                ShowList();
            m_pListView->UpdateRows();
            return true;
        case ID_EDIT_CUT:
        case ID_EDIT_COPY:
        case ID_EDIT_PASTE:
        case ID_EDIT_UNDO:
        case ID_EDIT_REDO:
            return OnEditCommand(nID);
        default:
            if (nID >= ID_ELEMENT_FIRST && nID <= ID_ELEMENT_LAST) {
                if (OnViewList())
                    m_pListView->OnCommand(nID);
                return true;
            }
            return false;
        }
    }
    return m_pListView->OnCommand(nID);
}

void CVekFrame::OnUpdateCmdUI(CVekCmdUI& ui)
{
    if (ExtraCommands()) {
        const int iState = ExtraCommands()(this, ui.m_nID, false);
        if (iState >= 0) {
            ui.Enable(iState > 0);
            return;
        }
    }
    if (CSettingsCommands::OnUpdateCmdUI(ui) || COptionCommands::OnUpdateCmdUI(ui, OptionContext())
        || CBuildCommands::OnUpdateCmdUI(ui, m_pDoc.get()))
        return;
    if (ProductHooks().update && ProductHooks().update(this, ui))
        return;
    switch (ui.m_nID) {
    case ID_BUILD_DE:
        ui.Enable(m_pDoc->GetElementCount() > 0);
        return;
    case ID_FILE_SAVE:
        ui.Enable(true);
        return;
    case ID_VIEW_LIST:
        ui.Enable(IsShowingElementView());
        return;
    case ID_VIEW_DATA:
        ui.Enable(!IsShowingElementView() && m_pDoc->IsSingleSel()
            && m_pDoc->GetType(m_pDoc->GetActiveRowIndex()) != 0);
        return;
    case ID_TOOLS_VALIDATE:
        ui.Enable(CVekValidator(*m_pDoc).CanValidate(!IsShowingElementView()));
        return;
    case ID_TOOLS_TABLE_CATEGORIES:
        ui.Enable(OnTableCategories(false));
        return;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        ui.Enable(true);
        return;
    case ID_EDIT_FIND_REPLACE:
    case ID_EDIT_FIND_NEXT:
    case ID_EDIT_REPLACE_AGAIN:
        ui.Enable(true);
        return;
    case ID_EDIT_GOTO:
        ui.Enable(m_pDoc->GetElementCount() > 0);
        return;
    default:
        break;
    }
    if (IsShowingElementView()) {
        switch (ui.m_nID) {
        case ID_NEXT_ROW:
            ui.Enable(m_pDoc->GetActiveRowIndex() + 1 < m_pDoc->GetRowCount());
            return;
        case ID_PREV_ROW:
            ui.Enable(m_pDoc->GetActiveRowIndex() > 0);
            return;
        case ID_EDIT_CUT:
        case ID_EDIT_COPY:
        case ID_EDIT_PASTE:
        case ID_EDIT_UNDO:
        case ID_EDIT_REDO:
            ui.Enable(IsEditCommandEnabled(ui.m_nID));
            return;
        default:
            if (ui.m_nID >= ID_ELEMENT_FIRST && ui.m_nID <= ID_ELEMENT_LAST)
                ui.Enable(m_pDoc->IsSingleSel());
            return;
        }
    }
    bool bEnabled = false;
    if (m_pListView->IsCommandEnabled(ui.m_nID, bEnabled))
        ui.Enable(bEnabled);
}

bool CVekFrame::event(QEvent* e)
{
    if (e->type() == CWindowMessage::CommandType()) {
        // A command that reaches the window while a job pumps events waits for no one: it is dropped.
        if (!CVekApp::IsCheckingMessages())
            OnCommand(static_cast<CWindowMessage*>(e)->CommandId());
        return true;
    }
    if (static_cast<int>(e->type()) == UM_CLOSEIT) {
        close();
        return true;
    }
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::FocusIn)
        BecomeActiveWindow();
    return QMdiSubWindow::event(e);
}

void CVekFrame::closeEvent(QCloseEvent* e)
{
    const QList<CVekFrame*> siblings = GetSiblingFrames();
    if (!siblings.isEmpty()) {
        // Another window keeps the document open: only this window and its messages go,
        // once its page edits are stored or dropped.
        if (IsShowingElementView() && m_pElemView->HasUncommittedChanges()
            && !m_pElemView->CommitChanges(true)) {
            e->ignore();
            return;
        }
        if (m_pErrorFrame) {
            QPointer<CErrorFrame> pErrors = m_pErrorFrame;
            m_pErrorFrame = nullptr;
            pErrors->close();
        }
        if (m_pElemView)
            m_pElemView->Detach();
        CVekFrame* pNext = siblings.constFirst();
        m_pDoc->SetActiveFrame(pNext);
        m_pDoc->SetActiveView(pNext->IsShowingElementView() ? pNext->m_pElemView : nullptr);
        m_pMainFrame->ResetMenu(false, this);
        QMdiSubWindow::closeEvent(e);
        return;
    }
    // A running preview of the document ends before anything is asked.
    if (StopHook())
        StopHook()(m_pDoc.get());
    // Pending page edits and unsaved changes are asked about first; Cancel keeps the window.
    if (!m_pDoc->LeaveView() || !m_pDoc->SaveModified()) {
        e->ignore();
        return;
    }
    // The attached messages close before their window.
    if (m_pErrorFrame) {
        QPointer<CErrorFrame> pErrors = m_pErrorFrame;
        m_pErrorFrame = nullptr;
        pErrors->close();
    }
    if (m_pElemView) {
        m_pElemView->Detach();
    }
    m_pDoc->DeleteContents();
    m_pMainFrame->RememberDocPlacement(this);
    m_pMainFrame->ResetMenu(true, this);
    QMdiSubWindow::closeEvent(e);
}

QRect CVekFrame::NormalPlacement() const
{
    return m_pErrorFrame ? m_placementBeforeErrors : m_normalPlacement;
}

void CVekFrame::NoteNormalPlacement()
{
    // A maximised window and one sharing the area with its messages keep the
    // rectangle they return to.
    if (m_pErrorFrame || (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) != 0)
        return;
    m_normalPlacement = geometry();
}

void CVekFrame::moveEvent(QMoveEvent* e)
{
    QMdiSubWindow::moveEvent(e);
    NoteNormalPlacement();
}

void CVekFrame::resizeEvent(QResizeEvent* e)
{
    QMdiSubWindow::resizeEvent(e);
    NoteNormalPlacement();
}

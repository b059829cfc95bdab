// The interview list's marks, details sheet, corrections-log commands, reports and printing.
#include "warehouse/ui/IntView.h"

#include "common/BlockArray.h"
#include "common/VekIntData.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "warehouse/IntCommands.h"
#include "warehouse/IntEdit.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhDoc.h"
#include "warehouse/ui/AuditDialogs.h"
#include "warehouse/ui/DlgVersions.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/IntListModel.h"
#include "warehouse/ui/IntSheet.h"
#include "warehouse/ui/MainFrame.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

namespace {

// The settings section and keys under which the folders of the two reports are remembered.
constexpr char kSection[] = "File Settings";
constexpr char kDocPath[] = "HUX DOC PATH";
constexpr char kHistPath[] = "HUX HIST PATH";
constexpr char kRtfFilter[] = "Rich Text Format Document (*.RTF)"; // 264
constexpr char kSaveInterviewTitle[] = "Save Interview As..."; // 265
constexpr char kMsgCannotWrite[] = "Unable to open file %1 for writing."; // 266
constexpr char kMsgInterviewFailed[] = "Unable to save interview details."; // 267
constexpr char kMsgInterviewDone[] = "Interview has been written to file %1."; // 268
constexpr char kLogFileName[] = "Corrections Log.RTF"; // 270
constexpr char kLogTitle[] = "Data Corrections Log File"; // 271
constexpr char kMsgLogDone[]
    = "The data corrections log has been written to %1.  Would you like to open the document now?"; // 272
constexpr char kMsgLogFailed[] = "Error occurred while attempting to write data corrections report."; // 273
constexpr char kMsgDecryptFirst[] = "All version information must be decrypted with the proper read password "
                                    "before report can be generated."; // 283
constexpr char kMsgNoPassword[] = "Unable to save document without correct password."; // 252

void Show(const QString& text, platform::Icon icon = platform::Icon::Information)
{
    platform::prompt().Show(text, icon);
}

// A name a file can take: the characters a path cannot hold are left out.
QString CleanFileName(QString name)
{
    // Only these six characters are removed; any other character stays in the name.
    for (QChar c : { u'\\', u'/', u':', u'*', u'?', u'"' })
        name.remove(c);
    return name;
}

// The remembered folder of a report, else the warehouse's own.
QString Folder(const char* pszKey, const QString& strFallback)
{
    // An empty stored value counts as none, so the fallback folder is used.
    const QString folder
        = platform::Profile::GetString(QString::fromLatin1(kSection), QString::fromLatin1(pszKey));
    return folder.isEmpty() ? strFallback : folder;
}

} // namespace

void CIntView::RefreshDocumentViews(CWhDoc* pDoc) const
{
    for (CIntView* pView : m_pApp->ViewsOf(pDoc))
        pView->OnUpdate();
}

bool CIntView::OnListCommand(UINT nID)
{
    CIntCommands& cmds = HuxCommands();
    // The selection is read once, before any command changes the list's rows.
    const std::vector<UINT> sel = SelectedEntries();
    switch (nID) {
    case INTCMD_DELETE:
    case INTCMD_UNDELETE:
    case INTCMD_MARK_SHIPPED:
    case INTCMD_MARK_UNSHIPPED:
    case INTCMD_MARK_COMPLETE:
    case INTCMD_MARK_VERIFIED:
        // These marks all go through RunCommand, after which every list of the document is rebuilt
        // to show the new status.
        cmds.RunCommand(nID, m_pDoc, sel);
        RefreshDocumentViews(m_pDoc);
        return true;
    case INTCMD_POST_RECEIPTS: {
        auto* pWarehouse = dynamic_cast<CLocalWhDoc*>(m_pApp->GetWarehouse());
        cmds.Receive(m_pDoc, pWarehouse, sel);
        RefreshDocumentViews(m_pDoc);
        RefreshDocumentViews(pWarehouse);
        return true;
    }
    case INTCMD_CONVERT:
        cmds.Convert(dynamic_cast<CLocalWhDoc*>(m_pDoc), sel);
        RefreshDocumentViews(m_pDoc);
        return true;
    case INTCMD_VERSIONS: {
        CDlgVersions dlg(m_pDoc, this);
        dlg.exec();
        // Names, the standard and conversions may have changed what every list shows.
        RefreshDocumentViews(m_pDoc);
        return true;
    }
    case INTCMD_DETAILS:
        // Details open only for exactly one selected interview; other counts do nothing but still
        // count as handled.
        if (sel.size() == 1) {
            CIntSheet sheet(m_pDoc, sel.front(), nullptr, false, this);
            sheet.exec();
        }
        return true;
    case INTCMD_EDIT_DETAILS:
        if (sel.size() == 1) {
            CIntEdit edit(m_pDoc, sel.front(), cmds);
            // When the edit session cannot begin, no sheet opens and nothing is refreshed.
            if (!edit.Begin())
                return true;
            CIntSheet sheet(m_pDoc, sel.front(), &edit, true, this);
            // OK commits the session's changes and any other close discards them; the lists are
            // rebuilt in both cases.
            if (sheet.exec() == QDialog::Accepted)
                edit.Commit();
            else
                edit.Discard();
            RefreshDocumentViews(m_pDoc);
        }
        return true;
    case INTCMD_SAVE_INTERVIEW: {
        if (sel.size() != 1)
            return true;
        const CBlockEntry* pEntry = m_pDoc->GetIntEntry(sel.front());
        // The interview's name goes between the prefix and extension, then the path characters are
        // removed: a name "A/B" gives "InterviewAB.RTF".
        const QString name = CleanFileName(
            QStringLiteral("Interview") + (pEntry ? pEntry->m_strName : QString()) + QStringLiteral(".RTF"));
        const QString folder = Folder(kDocPath, QFileInfo(m_pDoc->GetPathName()).absolutePath());
        const QString path = HuxChooseSaveFile(QString::fromLatin1(kSaveInterviewTitle),
            QDir(folder).filePath(name), QString::fromLatin1(kRtfFilter));
        if (path.isEmpty())
            return true;
        // The chosen folder is remembered even if the write below fails.
        platform::Profile::WriteString(
            QString::fromLatin1(kSection), QString::fromLatin1(kDocPath), QFileInfo(path).absolutePath());
        // A folder that cannot be written is reported before the document tries to write the file.
        if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable())
            Show(QString::fromLatin1(kMsgCannotWrite).arg(path), platform::Icon::Stop);
        else if (!m_pDoc->WriteInterviewInRTF(sel.front(), path))
            Show(QString::fromLatin1(kMsgInterviewFailed), platform::Icon::Stop);
        else
            Show(QString::fromLatin1(kMsgInterviewDone).arg(path));
        return true;
    }
    case INTCMD_OPTIONS: {
        CDlgOpts dlg(m_pDoc, this);
        bool bFont = false;
        // Apply runs only after OK, and the lists are rebuilt only when something changed and that
        // included the font.
        if (dlg.exec() == QDialog::Accepted && dlg.Apply(bFont) && bFont) {
            for (CIntView* pView : m_pApp->ViewsOf(m_pDoc))
                pView->OnUpdate();
        }
        return true;
    }
    case INTCMD_ENTER_NAME:
        cmds.EnterName(m_pDoc);
        return true;
    case INTCMD_COMMENTS:
        cmds.InsertComments(m_pDoc);
        return true;
    case INTCMD_BUILD_REPORT: {
        bool bAsked = false;
        // Each locked version must be decoded first; the explanation is shown once, at the first
        // locked version, and a failed decode ends the command.
        for (UINT v = 0; v < m_pDoc->GetVersCount(); ++v) {
            if (!m_pDoc->IsVersionLocked(v))
                continue;
            if (!bAsked) {
                Show(QString::fromLatin1(kMsgDecryptFirst));
                bAsked = true;
            }
            bool bViews = false;
            if (!m_pDoc->DecodeVersion(v, bViews)) {
                Show(QString::fromLatin1(kMsgNoPassword), platform::Icon::Stop);
                return true;
            }
        }
        const QFileInfo info(m_pDoc->GetPathName());
        const QString folder = Folder(kHistPath, info.absolutePath());
        // The remembered or fallback folder is created if missing so the save dialog can open in
        // it.
        QDir().mkpath(folder);
        // The suggested name is the document's base name, a space and the log name: "Spring.hux"
        // gives "Spring Corrections Log.RTF".
        const QString path = HuxChooseSaveFile(QString::fromLatin1(kLogTitle),
            QDir(folder).filePath(
                info.completeBaseName() + QLatin1Char(' ') + QString::fromLatin1(kLogFileName)),
            QString::fromLatin1(kRtfFilter));
        if (path.isEmpty())
            return true;
        platform::Profile::WriteString(
            QString::fromLatin1(kSection), QString::fromLatin1(kHistPath), QFileInfo(path).absolutePath());
        // The main window's title is passed to the report; with no main frame the report gets an
        // empty title.
        const QString title = m_pApp->GetMainFrame() ? m_pApp->GetMainFrame()->windowTitle() : QString();
        if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable()) {
            Show(QString::fromLatin1(kMsgCannotWrite).arg(path), platform::Icon::Stop);
        } else if (!m_pDoc->WriteAuditDocument(path, title)) {
            Show(QString::fromLatin1(kMsgLogFailed), platform::Icon::Stop);
        } else if (platform::prompt().Ask(QString::fromLatin1(kMsgLogDone).arg(path),
                       platform::Buttons::YesNo, platform::Icon::Question)
            == platform::Button::Yes) {
            platform::shell().OpenUrl(QUrl::fromLocalFile(path));
        }
        return true;
    }
    case ID_FILE_PRINT: {
        // The printer Print Setup chose.
        QPrinter& printer = m_pApp->Printer();
        QPrintDialog dlg(&printer, this);
        if (dlg.exec() == QDialog::Accepted)
            PrintList(printer);
        return true;
    }
    case ID_FILE_PRINT_PREVIEW: {
        QPrintPreviewDialog dlg(&m_pApp->Printer(), this);
        connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintList(*p); });
        dlg.exec();
        return true;
    }
    default:
        return false;
    }
}

bool CIntView::OnUpdateListCommand(CVekCmdUI& ui)
{
    // While a worker writes the document (the transfer the warehouse, or Save and
    // Compact its own file) nothing else may write it, nor read it: a read moves the
    // file position the worker writes at.
    const bool bBusy
        = (m_pApp->IsTransferRunning() && m_pDoc == m_pApp->GetWarehouse()) || m_pDoc->IsWorkerWriting();
    switch (ui.m_nID) {
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        // Printing needs at least one row and does not depend on the busy state.
        ui.Enable(m_pModel->rowCount() > 0);
        return true;
    case INTCMD_POST_RECEIPTS:
    case INTCMD_CONVERT:
    case INTCMD_VERSIONS:
    case INTCMD_DELETE:
    case INTCMD_UNDELETE:
    case INTCMD_MARK_SHIPPED:
    case INTCMD_MARK_UNSHIPPED:
    case INTCMD_MARK_COMPLETE:
    case INTCMD_MARK_VERIFIED:
    case INTCMD_DETAILS:
    case INTCMD_EDIT_DETAILS:
    case INTCMD_SAVE_INTERVIEW:
    case INTCMD_OPTIONS:
    case INTCMD_ENTER_NAME:
    case INTCMD_COMMENTS:
    case INTCMD_BUILD_REPORT: {
        IntCmdContext ctx;
        ctx.bWarehouseList = m_bWarehouse;
        CWhDoc* pWarehouse = m_pApp->GetWarehouse();
        ctx.bWarehouseOpen = pWarehouse != nullptr;
        ctx.bShipmentOpen = m_pApp->GetShipment() != nullptr;
        ctx.iStandard = pWarehouse ? pWarehouse->GetStandard() : -1;
        // Only the session's own user name leaves the document alone.
        const bool bTouches = ui.m_nID != INTCMD_ENTER_NAME;
        // Posting receipts writes the warehouse, so any running transfer disables it, whichever
        // list this is.
        const bool bReceiptBusy = ui.m_nID == INTCMD_POST_RECEIPTS && m_pApp->IsTransferRunning();
        ui.Enable(!(bTouches && bBusy) && !bReceiptBusy
            && CIntCommands::IsEnabled(
                ui.m_nID, m_pDoc, SelectedEntries(), static_cast<UINT>(m_pModel->rowCount()), ctx));
        return true;
    }
    default:
        return false;
    }
}

void CIntView::PrintList(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        Show(QStringLiteral("Unable to initialize printer."), platform::Icon::Stop);
        return;
    }
    const QRect page = painter.viewport();
    const int nLine = painter.fontMetrics().height();
    // Column starts at 0, 30, 45 and 70 % of the page: on a 1000-pixel page, 0, 300, 450 and 700.
    const int tabs[] = { 0, page.width() * 30 / 100, page.width() * 45 / 100, page.width() * 70 / 100 };
    int y = nLine;
    for (int r = 0; r < m_pModel->rowCount(); ++r) {
        // A new page starts when the next line would pass the last full line of the page, and y
        // goes back to one line from the top.
        if (y > page.height() - nLine) {
            printer.newPage();
            y = nLine;
        }
        // Only the first four columns are printed, from the model's display text.
        for (int c = 0; c < 4; ++c)
            painter.drawText(tabs[c], y, m_pModel->data(m_pModel->index(r, c), Qt::DisplayRole).toString());
        y += nLine;
    }
    painter.end();
}

bool CIntView::IsListCommandEnabled(UINT nID)
{
    // A throwaway update object collects the enabled state; false results both when the command is
    // not a list command and when it is disabled.
    CVekCmdUI ui(nID, -1, -1, -1);
    return OnUpdateListCommand(ui) && ui.m_bEnabled;
}

void CIntView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete) {
        // The document and selection choose which command Delete stands for; 0 means none, and the
        // key is consumed either way.
        const UINT nID = CIntCommands::DeleteKeyCommand(m_pDoc, SelectedEntries());
        if (nID != 0 && IsListCommandEnabled(nID))
            OnListCommand(nID);
        return;
    }
    // Enter opens details only with exactly one selection; with any other count the table handles
    // the key as usual.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && SelectedEntries().size() == 1) {
        if (IsListCommandEnabled(INTCMD_DETAILS))
            OnListCommand(INTCMD_DETAILS);
        return;
    }
    QTableView::keyPressEvent(e);
}

void CIntView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // With exactly one selection the double click opens details if enabled and is consumed even
    // when it is not.
    if (SelectedEntries().size() == 1) {
        if (IsListCommandEnabled(INTCMD_DETAILS))
            OnListCommand(INTCMD_DETAILS);
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

// The window side of the specification document: progress, save dialog, clipboard.
#include "designer/shell/VekSeams.h"

#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>

CVekProgress::CVekProgress(CMainFrame* pFrame, CDlgProgress::Clock clock)
    : m_pFrame(pFrame)
    , m_clock(std::move(clock))
{
    // With no clock supplied, one started QElapsedTimer is held through a shared_ptr, so every
    // copy of m_clock (the one each dialog gets in OpenDialog, and TickCount's) reads the same
    // start time.
    if (!m_clock) {
        auto pTimer = std::make_shared<QElapsedTimer>();
        pTimer->start();
        m_clock = [pTimer] { return pTimer->elapsed(); };
    }
}

CVekProgress::~CVekProgress()
{
    // Runs CloseDialog first, then pops one override cursor per BeginWaitCursor still open, so
    // Qt's cursor stack is left as it was found.
    CloseDialog();
    while (m_nWaitDepth > 0)
        EndWaitCursor();
}

std::int64_t CVekProgress::TickCount()
{
    return m_clock();
}

void CVekProgress::OpenDialog(const QString& strTitle, const QString& strMessage, UINT nRange, UINT nPos)
{
    // Only one dialog exists at a time; opening again destroys the previous one first.
    CloseDialog();
    m_pDialog = new CDlgProgress(m_pFrame, m_clock);
    // If the user closes the dialog, Qt deletes it and the QPointer m_pDialog reads null, which
    // StepDialog and CloseDialog rely on.
    m_pDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_pDialog->SetTitle(strTitle);
    m_pDialog->SetMessage(strMessage);
    m_pDialog->SetRange(0, static_cast<int>(nRange));
    m_pDialog->SetPos(static_cast<int>(nPos));
}

bool CVekProgress::StepDialog()
{
    // With no dialog open this only pumps messages and returns what CheckMessages returns.
    if (!m_pDialog)
        return CVekApp::CheckMessages();
    m_pDialog->StepIt();
    const bool bRunning = CVekApp::CheckMessages();
    // The dialog may be destroyed while messages are pumped; then the QPointer is null and the
    // step reports false, as it does on Cancel.
    return bRunning && m_pDialog && !m_pDialog->IsCancelled();
}

void CVekProgress::CloseDialog()
{
    // Deleting through the QPointer also nulls it, so a second CloseDialog, including the
    // destructor's, does nothing.
    if (m_pDialog) {
        m_pDialog->hide();
        delete m_pDialog.data();
    }
}

void CVekProgress::StartStatus(const QString& strMessage, UINT nRange)
{
    // StepStatus pre-increments, so StartStatus(msg, 3) followed by three steps sends 1, 2, 3.
    m_nStatusPos = 0;
    if (m_pFrame)
        m_pFrame->InitProgress(strMessage, 0, static_cast<int>(nRange));
}

void CVekProgress::StepStatus()
{
    if (m_pFrame)
        m_pFrame->StepProgress(++m_nStatusPos);
}

void CVekProgress::EndStatus()
{
    if (m_pFrame)
        m_pFrame->DoneProgress();
}

void CVekProgress::BeginWaitCursor()
{
    // Each Begin pushes one override cursor, and m_nWaitDepth counts them.
    ++m_nWaitDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CVekProgress::EndWaitCursor()
{
    // An End with no matching Begin is ignored rather than popping a cursor it never pushed.
    if (m_nWaitDepth == 0)
        return;
    --m_nWaitDepth;
    QApplication::restoreOverrideCursor();
}

bool CVekDocHost::PromptSaveName(
    const QString& title, QString& path, bool& bDiscardAfterCopy, bool& bAlwaysDiscard)
{
    CBlockSaveDlg dlg(QStringLiteral(".VEK"), path, bDiscardAfterCopy, bAlwaysDiscard,
        QStringLiteral("Specifications File (*.VEK)|*.VEK|"), m_pParent);
    dlg.setWindowTitle(title);
    // On Cancel or an empty selection, path and both flags keep their incoming values.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    path = dlg.selectedFiles().constFirst();
    bDiscardAfterCopy = dlg.GetDiscardAfterCopy();
    bAlwaysDiscard = dlg.GetAlwaysDiscard();
    return true;
}

bool CVekClipboard::SetMimeData(std::unique_ptr<QMimeData> data)
{
    QClipboard* pClipboard = QGuiApplication::clipboard();
    if (!pClipboard)
        return false;
    // Ownership passes to QClipboard; when there is no clipboard, the unique_ptr deletes the data
    // on return.
    pClipboard->setMimeData(data.release());
    return true;
}

const QMimeData* CVekClipboard::GetMimeData()
{
    QClipboard* pClipboard = QGuiApplication::clipboard();
    // The returned pointer belongs to the clipboard and is null when no clipboard exists.
    return pClipboard ? pClipboard->mimeData() : nullptr;
}

// ---- CLedKeyLockReader ----

CLedKeyLockReader::CLedKeyLockReader(const QString& strLedFolder)
{
    const QDir dir(strLedFolder);
    // Each LED folder whose name ends in one of the three suffixes adds its brightness file, so
    // several keyboards can feed the same list.
    for (const QString& strName : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString strValue = dir.filePath(strName + QStringLiteral("/brightness"));
        if (strName.endsWith(QLatin1String("::capslock")))
            m_caps.append(strValue);
        else if (strName.endsWith(QLatin1String("::numlock")))
            m_num.append(strValue);
        else if (strName.endsWith(QLatin1String("::scrolllock")))
            m_scroll.append(strValue);
    }
}

namespace {

bool AnyLit(const QStringList& files)
{
    for (const QString& strFile : files) {
        QFile file(strFile);
        // A file counts as lit only if it opens and its first 16 bytes, trimmed, parse as a
        // positive integer; unreadable or non-numeric content counts as off.
        if (file.open(QIODevice::ReadOnly) && file.read(16).trimmed().toInt() > 0)
            return true;
    }
    return false;
}

} // namespace

VekKeyLocks CLedKeyLockReader::Read()
{
    // The files are reopened on every call, so each Read reflects the current state; an empty list
    // reads off.
    return { AnyLit(m_caps), AnyLit(m_num), AnyLit(m_scroll) };
}

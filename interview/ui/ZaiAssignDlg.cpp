// CZaiAssignDlg and its filter: control files with study passwords, for adding or removing stored passwords.
#include "interview/ui/ZaiAssignDlg.h"

#include "platform/Strings.h"

#include <QFileSystemModel>

namespace {

// Falls back to the built-in English text when the strings table gives an empty string for nId.
QString Text(UINT nId, const char* def)
{
    const QString str = platform::Strings::Get(nId);
    return str.isEmpty() ? QString::fromUtf8(def) : str;
}

} // namespace

bool ZaiAssignKeepsFile(const QString& strPath, bool bRemove, const ZaiAssignSource& source)
{
    // Without a way to read a file's versions nothing can be shown to apply, so every file is
    // hidden.
    if (!source.studyVersions)
        return false;
    for (const tagQVERSION& version : source.studyVersions(strPath)) {
        // A missing storedMatches counts as nothing stored: in add mode every study version then
        // keeps the file, and in remove mode none does.
        const bool bStored = source.storedMatches && source.storedMatches(strPath, version);
        // The first version whose stored state equals the mode keeps the file. To add (bRemove
        // false), one version without a stored password is enough; to remove, one with a stored
        // password.
        if (bStored == bRemove)
            return true;
    }
    return false;
}

CZaiAssignFilter::CZaiAssignFilter(bool bRemove, ZaiAssignSource source, QObject* pParent)
    : QSortFilterProxyModel(pParent)
    , m_bRemove(bRemove)
    , m_source(std::move(source))
{
}

// Drops the cached answers and filters again, so a folder entered anew is checked afresh rather
// than from an earlier listing.
void CZaiAssignFilter::Forget()
{
    m_kept.clear();
    invalidateFilter();
}

bool CZaiAssignFilter::filterAcceptsRow(int nSourceRow, const QModelIndex& sourceParent) const
{
    const auto* pModel = qobject_cast<const QFileSystemModel*>(sourceModel());
    // With no file-system model there is no path to test, so every row passes.
    if (!pModel)
        return true;
    const QModelIndex index = pModel->index(nSourceRow, 0, sourceParent);
    // Folders always pass so the person can still move through the tree.
    if (!index.isValid() || pModel->isDir(index))
        return true;
    const QString strPath = pModel->filePath(index);
    // Each path is checked once and then answered from m_kept, because ZaiAssignKeepsFile opens
    // the control file; m_kept is mutable since this method is const.
    const auto it = m_kept.constFind(strPath);
    if (it != m_kept.constEnd())
        return it.value();
    const bool bKeep = ZaiAssignKeepsFile(strPath, m_bRemove, m_source);
    m_kept.insert(strPath, bKeep);
    return bKeep;
}

CZaiAssignDlg::CZaiAssignDlg(bool bRemove, ZaiAssignSource source, const QString& strFilter,
    const QString& strFolder, QWidget* pParent)
    : QFileDialog(pParent)
    , m_bRemove(bRemove)
{
    setObjectName(QStringLiteral("ZaiAssignDlg"));
    // The filtering and the relabelled button need Qt's own dialog.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ReadOnly, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(
        bRemove ? Text(IDS_TITLE_REMOVE, "Remove Passwords") : Text(IDS_TITLE_ADD, "Add Passwords"));
    if (!strFilter.isEmpty())
        setNameFilter(strFilter);
    if (!strFolder.isEmpty())
        setDirectory(strFolder);
    setLabelText(QFileDialog::Accept, bRemove ? tr("Remove...") : tr("Add..."));
    // The filter is a child of the dialog, which deletes it.
    m_pFilter = new CZaiAssignFilter(bRemove, std::move(source), this);
    setProxyModel(m_pFilter);
    // One filter serves one program: its type list has nothing to choose.
    for (const char* pszName : { "fileTypeCombo", "fileTypeLabel" }) {
        if (QWidget* pWidget = findChild<QWidget*>(QLatin1String(pszName)))
            pWidget->hide();
    }
    // Entering a folder clears the cache, so stored passwords changed since the last visit are
    // seen.
    connect(this, &QFileDialog::directoryEntered, m_pFilter, &CZaiAssignFilter::Forget);
}

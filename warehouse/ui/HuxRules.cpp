// The warehouse manager's plain rules.
#include "warehouse/ui/HuxRules.h"

#include "warehouse/WhDoc.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// Only the suffix after the last dot is compared: "DATA.Arn" gives "Arn" and matches, while a name
// with no dot has an empty suffix and fails.
bool CHuxRules::IsTransferFile(const QString& strPath)
{
    // Files made on Windows and copied here keep any case of their extension.
    const QString strSuffix = QFileInfo(strPath).suffix();
    for (const char* psz : { "ARN", "PEL", "ENK" }) {
        if (strSuffix.compare(QLatin1String(psz), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList CHuxRules::ListTransferFiles(const QString& strFolder)
{
    QStringList out;
    const QDir dir(strFolder);
    // Bare file names are returned, sorted by name, hidden files included, and folders are
    // excluded. A missing folder gives an empty list.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (IsTransferFile(fi.fileName()))
            out.append(fi.fileName());
    }
    return out;
}

// The checks run in order, so a local warehouse wins over the web flag. A null document gets the
// source prefix.
QString CHuxRules::TitlePrefix(const CWhDoc* pDoc, const CWhDoc* pShipment)
{
    if (pDoc && pDoc->IsLocalWarehouse())
        return QStringLiteral("Local Warehouse:  ");
    if (pDoc && pDoc->m_bFromWeb)
        return QStringLiteral("Vek-Web Data:  ");
    if (pDoc && pDoc == pShipment)
        return QStringLiteral("Interviews to Ship:  ");
    return QStringLiteral("Source Data: ");
}

QString CHuxRules::CountsText(UINT nTotal, UINT nActive, UINT nComplete)
{
    // A zero total gives empty text rather than a line of zeros.
    if (nTotal == 0)
        return {};
    return QString::fromLatin1(HUX_COUNTS).arg(nTotal).arg(nActive).arg(nComplete);
}

QString CHuxRules::RecentCaption(int nIndex, const QString& strPath)
{
    const int n = nIndex + 1;
    // Indexes 0 to 8 get "&1" to "&9"; index 9 gets "1&0", so 0 is its accelerator.
    const QString strNumber = n < 10 ? QStringLiteral("&%1").arg(n) : QStringLiteral("1&0");
    QString strShown = QDir::toNativeSeparators(strPath);
    // A long path keeps its tail behind "...", so the shown text is HUX_RECENT_CAPTION_CHARS long.
    if (strShown.size() > HUX_RECENT_CAPTION_CHARS)
        strShown = QStringLiteral("...") + strShown.right(HUX_RECENT_CAPTION_CHARS - 3);
    // A path's own ampersands are shown, not taken as accelerators.
    strShown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return strNumber + QLatin1Char(' ') + strShown;
}

QString CHuxRules::TransferText(UINT nInterviews, UINT nDocuments, const QString& strFailedFile)
{
    // A failed file selects the error message, which has three arguments; otherwise the done
    // message takes the two counts.
    if (!strFailedFile.isEmpty())
        return QString::fromLatin1(HUX_MSG_TRANSFER_ERROR)
            .arg(nInterviews)
            .arg(nDocuments)
            .arg(strFailedFile);
    return QString::fromLatin1(HUX_MSG_TRANSFER_DONE).arg(nInterviews).arg(nDocuments);
}

QString CHuxRules::FolderOf(const QString& strPath)
{
    // The file's folder is made absolute against the current directory and has no trailing
    // separator.
    return QFileInfo(strPath).absolutePath();
}

// The multi-file transfer's worker loop.
#include "warehouse/ui/AddSelectedThread.h"

#include "platform/Prompt.h"
#include "warehouse/WhDoc.h"
#include "warehouse/ui/HuxRules.h"

#include <QDir>

CAddSelectedThread::CAddSelectedThread(const QString& strFolder, const QStringList& names, CWhDoc* pWarehouse,
    DocFactory factory, QObject* pParent)
    : QThread(pParent)
    , m_strFolder(strFolder)
    , m_names(names)
    , m_pWarehouse(pWarehouse)
    , m_factory(std::move(factory))
{
}

// Each name is joined to the folder and opened by the factory only when CHuxRules::IsTransferFile
// accepts the path; a rejected or unopenable file gets a warning and the loop moves on to the next
// name.
void CAddSelectedThread::run()
{
    QString strFailed;
    // Every file of the transfer is one run of adding: a "Yes to All" holds to its end.
    m_pWarehouse->EndAddRun();
    for (const QString& strName : m_names) {
        const QString path = QDir(m_strFolder).filePath(strName);
        std::unique_ptr<CWhDoc> pDoc = CHuxRules::IsTransferFile(path) ? m_factory(path) : nullptr;
        if (!pDoc) {
            platform::prompt().Show(
                QString::fromLatin1(HUX_MSG_NOT_VALID).arg(QDir::toNativeSeparators(path)),
                platform::Icon::Warning);
            continue;
        }
        UINT nCount = 0;
        const bool ok = pDoc->AutoCopy(path, m_pWarehouse, nCount);
        m_nInterviews += nCount;
        // A file whose AutoCopy fails after moving interviews still counts as a document: a
        // failure with nCount 3 adds 3 interviews and 1 document, then the loop stops.
        if (ok || nCount > 0)
            ++m_nDocuments;
        // The source document is released before any break, so no source stays open when the run
        // ends.
        pDoc.reset();
        if (!ok) {
            strFailed = QDir::toNativeSeparators(path);
            break;
        }
    }
    m_pWarehouse->EndAddRun();
    // This is emitted from the worker thread. strFailed is empty unless an AutoCopy failed, and it
    // holds only that file, since the loop stops there.
    emit Finished(CHuxRules::TransferText(m_nInterviews, m_nDocuments, strFailed));
}

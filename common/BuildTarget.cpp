// CBuildTarget: a new file beside the target, renamed over it once the build is complete.
#include "common/BuildTarget.h"

#include "platform/File.h"

#include <QFile>
#include <QFileInfo>

CBuildTarget::~CBuildTarget()
{
    Abandon();
}

std::unique_ptr<platform::DiskFile> CBuildTarget::Begin(const QString& strPath, QString* pError)
{
    Abandon();
    QString strError;
    auto fail = [&]() -> std::unique_ptr<platform::DiskFile> {
        if (pError)
            *pError = strError;
        Abandon();
        return nullptr;
    };

    // The old file is opened as the build used to open it, for writing and
    // exclusively: a file in use, or one the user may not write, still refuses
    // the build, though it is now replaced rather than written.
    std::unique_ptr<platform::DiskFile> pLock;
    if (QFileInfo::exists(strPath)) {
        pLock = platform::DiskFile::Open(
            strPath, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive, &strError);
        if (!pLock)
            return fail();
    }
    // A build killed half way left its new file beside the target; this one takes
    // it away, and holds its own from the moment it is named, so that another
    // build of the same file never takes it for such a leftover.
    QString strTemp;
    std::unique_ptr<platform::DiskFile> pFile
        = platform::CreateFreshSiblingTemp(strPath, &strTemp, &strError);
    if (!pFile)
        return fail();
    m_strPath = strPath;
    m_strTemp = strTemp;
    m_pTargetLock = std::move(pLock);
    return pFile;
}

bool CBuildTarget::Commit(QString* pError)
{
    if (!IsActive())
        return false;
    QString strError;
    // CommitReplace removes the new file itself when it fails.
    const bool ok = platform::CommitReplace(m_strTemp, m_strPath, &strError);
    m_strTemp.clear();
    m_pTargetLock.reset();
    if (!ok && pError)
        *pError = strError;
    return ok;
}

void CBuildTarget::Abandon()
{
    if (!m_strTemp.isEmpty())
        QFile::remove(m_strTemp);
    m_strTemp.clear();
    m_pTargetLock.reset();
}

// Writing a product file in place.
#include "designer/products/ProductFile.h"

#include "platform/File.h"

#include <QFile>

#include <memory>

bool WriteProductFile(const QString& strPath, QString& strError,
    const std::function<bool(platform::File&)>& write, const QString& strCannotCreate)
{
    QString strTemp;
    std::unique_ptr<platform::DiskFile> pFile
        = platform::CreateFreshSiblingTemp(strPath, &strTemp, &strError);
    if (!pFile) {
        if (!strCannotCreate.isEmpty())
            strError = strCannotCreate;
        return false;
    }
    // The file is held until it has its name or is gone.
    bool bOk = write(*pFile) && pFile->Flush();
    if (bOk)
        bOk = platform::CommitReplace(strTemp, strPath, &strError);
    if (!bOk)
        QFile::remove(strTemp);
    return bOk;
}

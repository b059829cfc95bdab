// Writing a product file in place.
#include "designer/products/ProductFile.h"

#include "platform/File.h"

#include <QFile>

#include <memory>

bool WriteProductFile(const QString& strPath, QString& strError,
    const std::function<bool(platform::File&)>& write, const QString& strCannotCreate)
{
    const QString strTemp = platform::CreateSiblingTemp(strPath, &strError);
    if (strTemp.isEmpty()) {
        if (!strCannotCreate.isEmpty())
            strError = strCannotCreate;
        return false;
    }
    bool bOk = false;
    {
        std::unique_ptr<platform::File> pFile = platform::DiskFile::Open(
            strTemp, platform::DiskFile::Mode::Create, platform::DiskFile::Share::Exclusive, &strError);
        if (!pFile) {
            if (!strCannotCreate.isEmpty())
                strError = strCannotCreate;
        } else {
            bOk = write(*pFile) && pFile->Flush();
        }
    }
    if (bOk)
        bOk = platform::CommitReplace(strTemp, strPath, &strError);
    if (!bOk)
        QFile::remove(strTemp);
    return bOk;
}

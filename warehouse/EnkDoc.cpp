// CEnkDoc: decrypting an encrypted copy into a private plain file, and removing both at the right moments.
#include "warehouse/EnkDoc.h"

#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/EncFile.h"
#include "platform/File.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The private folders holding plain copies are named this and six more characters.
constexpr char kPlainDirPrefix[] = "enk-";
} // namespace

CEnkDoc::CEnkDoc() = default;

CEnkDoc::~CEnkDoc()
{
    // The base destructor's DeleteContents no longer reaches this class.
    CWhDoc::DeleteContents();
    RemovePlainCopy();
}

void CEnkDoc::RemovePlainCopy()
{
    if (!m_strPlainPath.isEmpty())
        QFile::remove(m_strPlainPath);
    if (m_pPlainDir)
        m_pPlainDir->Remove();
    m_pPlainDir.reset();
    m_strPlainPath.clear();
}

void CEnkDoc::DeleteContents()
{
    CWhDoc::DeleteContents();
    // The base open starts by clearing the document; the copy it is about to open stays.
    if (!m_bOpening)
        RemovePlainCopy();
}

bool CEnkDoc::OnOpenDocument(const QString& path)
{
    QString strError;
    auto pEnc = platform::DiskFile::Open(
        path, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite, &strError);
    return OpenOnEncFile(std::move(pEnc), path);
}

bool CEnkDoc::OpenOnEncFile(std::unique_ptr<platform::File> pEnc, const QString& path)
{
    DeleteContents();
    m_strEncPath = path;

    // A folder of its own inside the private temporary folder: the plain copy keeps
    // the copy's name for the user to recognise, and no other user can read it.
    m_pPlainDir = std::make_unique<platform::PrivateWorkDir>(QString::fromLatin1(kPlainDirPrefix));
    auto fail = [&](const QString& strError) {
        RemovePlainCopy();
        ErrorOut(strError.isEmpty() ? EncString(IDS_ENK_DECRYPT_SELECTED) : strError, platform::Icon::Stop);
        return false;
    };
    if (!m_pPlainDir->IsValid())
        return fail({});
    m_strPlainPath = m_pPlainDir->Path() + QLatin1Char('/') + QFileInfo(path).completeBaseName()
        + QStringLiteral(".ARN");

    CEncToDataFile reader(path, nullptr, m_strStoreFolder);
    reader.UseKeyPair(m_pKeyPair);
    {
        if (!pEnc)
            return fail(platform::FormatMessage(EncString(IDS_ENK_CANNOT_OPEN), { path }));
        QString strError;
        auto pOut = platform::DiskFile::Open(m_strPlainPath, platform::DiskFile::Mode::CreatePrivate,
            platform::DiskFile::Share::Exclusive, &strError);
        if (!pOut)
            return fail({});
        if (!reader.DecryptFile(pEnc.get(), pOut.get()))
            return fail(reader.GetErrorText());
        pEnc.reset();
    }

    m_bOpening = true;
    const bool ok = CWhDoc::OnOpenDocument(m_strPlainPath);
    m_bOpening = false;
    if (!ok) {
        CWhDoc::DeleteContents();
        RemovePlainCopy();
        return false;
    }
    // Only now that this copy decrypted and read whole: the plain copies a killed
    // program left are of no further use (their .ENK files were kept).
    platform::RemoveLeftoverWorkDirs(QString::fromLatin1(kPlainDirPrefix));
    return true;
}

void CEnkDoc::OnTransferCommitted()
{
    if (!m_strEncPath.isEmpty() && QFile::remove(m_strEncPath))
        m_strEncPath.clear();
}

// CXalDoc: opening a data file read-only, and its export to text with one header per version.
#include "xal/XalDoc.h"

#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/EncryptProcess.h"
#include "common/ExportItems.h"
#include "common/PasswordToBytes.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "common/TextPrep.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "xal/XalFiles.h"
#include "xal/XalStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Removes an unfinished text file however the export leaves.
class TempFileGuard
{
public:
    explicit TempFileGuard(QString path)
        : m_path(std::move(path))
    {
    }
    ~TempFileGuard()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    void Release() { m_path.clear(); }

private:
    QString m_path;
};

// The permissions a newly created file gets from this process's umask.
void ApplyCreationMode(const QString& path)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

} // namespace

CXalDoc::CXalDoc()
{
    XalRegisterStrings();
    // One interview record, and one value of it, at a time: a data file of any
    // size exports in the memory of one interview.
    SetAlwaysRelease(true);
    VekValueHooks& hooks = VekValueHooks::Instance();
    if (!hooks.plainText)
        hooks.plainText = [](const QString& strText, int nCharSet) {
            return PlainText(strText, static_cast<UINT>(nCharSet));
        };
}

bool CXalDoc::OnOpenDocument(const QString& path)
{
    DeleteContents();
    // Read-only, and refused when missing or empty: the base document would
    // create the file, or write a new header into an empty one, and a converter
    // must leave its source as it found it. Writers may not come in meanwhile.
    std::unique_ptr<CXalReadFile> file = CXalReadFile::Open(path);
    bool ok = file && file->Length() > 0;
    if (ok)
        ok = OpenOnFile(std::move(file)) && LoadVersions();
    if (!ok) {
        DeleteContents();
        ErrorOut(XalMessage(IDS_XAL_CANNOT_PROCESS, { path }), platform::Icon::Stop);
        return false;
    }
    return true;
}

QString CXalDoc::OutputPathFor(const QString& strDataPath)
{
    const QFileInfo info(strDataPath);
    const QString strBase = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return QDir(info.path()).filePath(strBase + QStringLiteral(".TXT"));
}

bool CXalDoc::IsSameFile(const QString& strA, const QString& strB)
{
    const QFileInfo a(strA);
    const QFileInfo b(strB);
    if (QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath()))
        return true;
    if (!a.exists() || !b.exists())
        return false;
    struct stat sa = {};
    struct stat sb = {};
    return ::stat(QFile::encodeName(a.absoluteFilePath()).constData(), &sa) == 0
        && ::stat(QFile::encodeName(b.absoluteFilePath()).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

bool CXalDoc::UnlockVersion(UINT nVersion, CVekVersDict& dict, IXalPasswordProvider& passwords)
{
    QString strPassword;
    bool ok = passwords.GetReadPassword(nVersion, dict, strPassword)
        && CXalPasswordCheck::Check(dict, strPassword) == 0;
    if (ok) {
        platform::crypto::SecretBytes bytes;
        const CPasswordToBytes password(strPassword);
        std::unique_ptr<CEncryptProcess> pKey;
        if (password.GetBytes(bytes) && !bytes.empty())
            pKey = DefineEncryption(bytes.data(), static_cast<DWORD>(bytes.size()));
        ok = pKey != nullptr;
        if (ok)
            ResetCryptData(nVersion, std::move(pKey));
    }
    strPassword.fill(QChar(0));
    if (!ok)
        ErrorOut(XalMessage(IDS_XAL_SKIP_VERSION, { nVersion + 1 }), platform::Icon::Warning);
    return ok;
}

bool CXalDoc::WriteVersion(UINT nVersion, CVekVersDict& dict, platform::File& file)
{
    CExportItems items;
    CExclusionList list;
    list.Initialize(&dict);
    list.IncludeAll();
    if (!dict.ASCIIHeader(&file, &items, &list))
        return false;
    for (UINT i = 0; i < GetIntCount(); ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        if (!pEntry || pEntry->m_nType != nVersion || (pEntry->m_dwAttributeB & INTSTATUS_DELETED) != 0)
            continue;
        CVekIntData* pData = nullptr;
        {
            // One box per damaged interview would bury the user; they are
            // counted and the count is shown with the result.
            platform::LogPrompt quiet;
            platform::ScopedPrompt scope(&quiet);
            pData = GetInterview(i);
        }
        if (!pData) {
            ++m_result.nNotRead;
            continue;
        }
        dict.SetValues(pData);
        const bool bWritten = dict.ASCIIValues(&file, &items, &list);
        dict.SetValues(nullptr);
        if (!bWritten)
            return false;
        ++m_result.nCopied;
    }
    return true;
}

UINT CXalDoc::CountInterviews(int iVersion) const
{
    UINT n = 0;
    for (UINT i = 0; i < GetIntCount(); ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        if (!pEntry || (pEntry->m_dwAttributeB & INTSTATUS_DELETED) != 0)
            continue;
        if (iVersion >= 0 ? pEntry->m_nType == static_cast<UINT>(iVersion)
                          : pEntry->m_nType >= GetVersCount())
            ++n;
    }
    return n;
}

bool CXalDoc::ExportToText(const QString& strOutPath, IXalPasswordProvider& passwords)
{
    m_result = XalExportResult();
    if (!GetFile())
        return false;
    if (IsSameFile(strOutPath, GetPathName())) {
        ErrorOut(XalMessage(IDS_XAL_SAME_FILE, { strOutPath }), platform::Icon::Stop);
        return false;
    }
    const QFileInfo outInfo(strOutPath);
    if ((outInfo.exists() || outInfo.isSymLink())
        && AskOut(
               XalMessage(IDS_XAL_REPLACE, { strOutPath }), platform::Buttons::YesNo, platform::Icon::Warning)
            != platform::Button::Yes)
        return false;

    // Written beside its name and renamed over it when complete: an earlier text
    // file survives a failed export. The temporary file starts as 0600: whether
    // it holds text of a read-protected version is known only at the end.
    const QString strTemp = platform::CreateSiblingTemp(strOutPath, nullptr, platform::Access::Private);
    std::unique_ptr<CXalWriteFile> file;
    if (!strTemp.isEmpty()) {
        auto disk = platform::DiskFile::Open(
            strTemp, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive);
        if (disk)
            file = std::make_unique<CXalWriteFile>(std::move(disk));
    }
    TempFileGuard guard(strTemp);
    if (!file) {
        ErrorOut(XalMessage(IDS_XAL_CANNOT_CREATE, { strOutPath }), platform::Icon::Warning);
        return false;
    }

    bool bProtected = false;
    bool ok = true;
    for (UINT v = 0; v < GetVersCount() && ok; ++v) {
        const CBlockEntry* pEntry = GetVersEntry(v);
        CVekVersDict* pDict = GetVersion(v);
        if (!pEntry || pEntry->m_dwOffset == 0 || !pDict) {
            // A version the file names but whose dictionary did not read takes its
            // interviews with it: they are counted, not passed over in silence.
            ++m_result.nVersionsNotRead;
            m_result.nNotRead += CountInterviews(static_cast<int>(v));
            continue;
        }
        if (pDict->IsEncUsingPassword()) {
            if (!UnlockVersion(v, *pDict, passwords)) {
                ++m_result.nVersionsSkipped;
                continue;
            }
            bProtected = true;
        }
        ok = WriteVersion(v, *pDict, *file);
    }
    if (ok)
        m_result.nNotRead += CountInterviews(-1);
    if (ok)
        ok = file->Flush();
    if (!ok) {
        const QString strWhy = file->ErrorString().isEmpty()
            ? platform::WriteErrorMessage(file->LastWriteError())
            : file->ErrorString();
        file.reset();
        ErrorOut(XalMessage(IDS_XAL_WRITE_FAILED, { strOutPath, strWhy }), platform::Icon::Stop);
        return false;
    }
    file.reset();
    // Text from a read-protected version stays readable by its owner only, whatever
    // the file it replaces allowed; other text gets a new file's mode, or the mode
    // of the file it replaces.
    if (!bProtected)
        ApplyCreationMode(strTemp);
    if (!platform::CommitReplace(strTemp, strOutPath, nullptr,
            bProtected ? platform::Access::Private : platform::Access::Shared)) {
        ErrorOut(XalMessage(IDS_XAL_CANNOT_CREATE, { strOutPath }), platform::Icon::Warning);
        return false;
    }
    guard.Release();
    m_result.bWritten = true;
    m_result.bOwnerOnly = bProtected;

    QString strText = XalMessage(IDS_XAL_COPIED, { m_result.nCopied, strOutPath });
    if (m_result.nVersionsNotRead > 0)
        strText
            += QStringLiteral("\n") + XalMessage(IDS_XAL_VERSIONS_NOT_READ, { m_result.nVersionsNotRead });
    if (m_result.nNotRead > 0)
        strText += QStringLiteral("\n") + XalMessage(IDS_XAL_NOT_READ, { m_result.nNotRead });
    const bool bLost = m_result.nNotRead > 0 || m_result.nVersionsNotRead > 0;
    ErrorOut(strText, bLost ? platform::Icon::Warning : platform::Icon::Information);
    return true;
}

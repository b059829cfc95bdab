// CXalDoc: opening a data file read-only, and its export to text with one header per version.
#include "xal/XalDoc.h"

#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/EncryptProcess.h"
#include "common/IntRecordCopy.h"
#include "common/ExportItems.h"
#include "common/OrderedChunks.h"
#include "common/PasswordToBytes.h"
#include "common/TextLine.h"
#include "common/TextPrep.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "xal/XalFiles.h"
#include "xal/XalStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <memory>
#include <utility>

#include <sys/stat.h>

namespace {

// Threads turning interviews into text, at most: past eight the writing thread
// and the reads of the file are what the export waits for, and each thread holds
// eight bytes per interview of its own.
constexpr UINT kMostThreads = 8;
// Threads by default: half the cores, at most four. Each opens a reader of its
// own, and on a machine shared with other work more of them cost more processor
// time than they saved (100,000 interviews of 50 variables, eight cores under
// load: two or four threads 0.8 to 1.1 s, six or eight 1.0 to 1.9 s).
constexpr UINT kDefaultThreads = 4;
// A chunk's text, in UTF-16 units, when the chunk size is the export's to choose,
// sized from the variables at about ten units a value; and its interviews, at most.
constexpr std::uint64_t kChunkUnits = 128 * 1024;
constexpr std::uint64_t kUnitsPerValue = 10;
constexpr UINT kMostChunk = 256;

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
    if (!hooks.plainText) {
        hooks.plainText = [](const QString& strText, int nCharSet) {
            return PlainText(strText, static_cast<UINT>(nCharSet));
        };
        hooks.bPlainTextKeepsPlain = true;
    }
}

CXalDoc::~CXalDoc() = default;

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

bool CXalDoc::UnlockVersion(
    UINT nVersion, CVekVersDict& dict, IXalPasswordProvider& passwords, platform::crypto::SecretBytes& key)
{
    QString strPassword;
    bool ok = passwords.GetReadPassword(nVersion, dict, strPassword)
        && CXalPasswordCheck::Check(dict, strPassword) == 0;
    if (ok) {
        const CPasswordToBytes password(strPassword);
        std::unique_ptr<CEncryptProcess> pKey;
        if (password.GetBytes(key) && !key.empty())
            pKey = DefineEncryption(key.data(), static_cast<DWORD>(key.size()));
        ok = pKey != nullptr;
        if (ok)
            ResetCryptData(nVersion, std::move(pKey));
    }
    strPassword.fill(QChar(0));
    if (!ok) {
        key.clear();
        ErrorOut(XalMessage(IDS_XAL_SKIP_VERSION, { nVersion + 1 }), platform::Icon::Warning);
    }
    return ok;
}

// The values of the interview a thread writes: each stored value decoded once
// from the interview's bytes, straight into storage kept from one interview to
// the next, instead of a record and a value made and let go for every one. A
// value that does not read leaves its slot empty, as it reads in the file.
class CXalDoc::Record
{
public:
    explicit Record(CVekVersDict& dict)
    {
        m_data.Create(nullptr, dict.GetSize(), BT_DATA_VALUES, false);
        m_data.SetDict(&dict);
    }

    // Takes interview source's properties and the values it stored; false, with
    // nothing taken, when it has not the dictionary's slots.
    bool Fill(CVekIntData& source)
    {
        const UINT nSlots = m_data.GetSize();
        if (source.GetSize() != nSlots)
            return false;
        for (UINT v = 0; v < nSlots; ++v) {
            auto* pCopy = static_cast<CVekValue*>(m_data.GetLoaded(v));
            if (source.GetOffset(v) == 0 && !source.GetLoaded(v)) {
                if (pCopy)
                    m_data.Release(static_cast<int>(v));
                continue;
            }
            if (!pCopy)
                pCopy = m_data.NewVarData(v);
            if (!source.ReadValue(v, *pCopy))
                m_data.Release(static_cast<int>(v));
        }
        CopyRecordHeader(source, m_data);
        return true;
    }

    CVekIntData& Data() { return m_data; }

private:
    CVekIntData m_data;
};

// The text of a run of interviews, made by one thread and written by another.
struct CXalDoc::Chunk
{
    CTextLine text;
    UINT nCopied = 0;
    UINT nNotRead = 0;
    void Reset()
    {
        text.Clear();
        nCopied = 0;
        nNotRead = 0;
    }
};

// A thread's own reader of the document's file, with the version to read and how.
struct CXalDoc::Reader
{
    CXalDoc doc;
    CVekVersDict* pDict = nullptr;
    CExportItems items;
    CExclusionList list;

    // The version's key as the source document holds it: whether it has one, and
    // its state. A reader that does not end up the same (an installed key it could
    // not reach) reads nothing, rather than count the interviews as unreadable.
    struct KeyState
    {
        bool bKey = false;
        int nState = 0;
        bool operator==(const KeyState&) const = default;
    };
    static KeyState KeyOf(const CIntDoc& doc, UINT nVersion)
    {
        return { doc.GetCryptData(nVersion) != nullptr, doc.GetCryptState(nVersion) };
    }

    bool Open(const CXalDoc& source, UINT nVersion, const platform::crypto::SecretBytes* pKey, KeyState key)
    {
        if (!doc.OpenReaderOf(source, CXalReadFile::Open(source.GetPathName())))
            return false;
        pDict = doc.GetVersion(nVersion);
        if (!pDict)
            return false;
        if (pKey) {
            std::unique_ptr<CEncryptProcess> pCrypt
                = doc.DefineEncryption(pKey->data(), static_cast<DWORD>(pKey->size()));
            if (!pCrypt)
                return false;
            doc.ResetCryptData(nVersion, std::move(pCrypt));
        }
        if (KeyOf(doc, nVersion) != key)
            return false;
        list.Initialize(pDict);
        list.IncludeAll();
        return true;
    }
};

void CXalDoc::MakeChunk(UINT nVersion, CVekVersDict& dict, const CExportItems& items, const CExclusionList& list,
    UINT nBegin, UINT nEnd, Chunk& chunk)
{
    for (UINT i = nBegin; i < nEnd; ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        if (!pEntry || pEntry->m_nType != nVersion || (pEntry->m_dwAttributeB & INTSTATUS_DELETED) != 0)
            continue;
        CVekIntData* pData = GetInterview(i);
        if (!pData) {
            ++chunk.nNotRead;
            continue;
        }
        if (!m_pRecord || m_pRecord->Data().GetDict() != &dict)
            m_pRecord = std::make_unique<Record>(dict);
        CVekIntData* pValues = m_pRecord->Fill(*pData) ? &m_pRecord->Data() : pData;
        dict.SetValues(pValues);
        dict.AppendValuesLine(chunk.text, &items, &list);
        dict.SetValues(nullptr);
        ++chunk.nCopied;
    }
}

bool CXalDoc::WriteVersion(
    UINT nVersion, CVekVersDict& dict, platform::File& file, const platform::crypto::SecretBytes* pKey)
{
    CExportItems items;
    CExclusionList list;
    list.Initialize(&dict);
    list.IncludeAll();
    if (!dict.ASCIIHeader(&file, &items, &list))
        return false;
    m_pRecord.reset();

    const UINT nCount = GetIntCount();
    const UINT nChunk = m_nChunk > 0
        ? m_nChunk
        : static_cast<UINT>(std::clamp<std::uint64_t>(
              kChunkUnits / (kUnitsPerValue * std::max<UINT>(dict.GetVarCount(), 1)), 1, kMostChunk));
    const UINT nChunks = static_cast<UINT>((std::uint64_t(nCount) + nChunk - 1) / nChunk);
    UINT nThreads = m_nThreads;
    if (nThreads == 0)
        nThreads = std::clamp<UINT>(static_cast<UINT>(QThread::idealThreadCount()) / 2, 1, kDefaultThreads);
    if (nChunks < 2)
        nThreads = 1;

    // One box per damaged interview would bury the user; they are counted and the
    // count is shown with the result.
    platform::LogPrompt quiet;
    platform::ScopedPrompt scope(&quiet);
    const auto range = [nChunk, nCount](UINT c) {
        const UINT nBegin = c * nChunk;
        return std::pair(nBegin, nBegin + std::min(nChunk, nCount - nBegin));
    };
    COrderedChunks<Chunk> chunks(nChunks, nThreads > 1 ? nThreads : 0);
    const Reader::KeyState key = Reader::KeyOf(*this, nVersion);
    for (UINT t = 0; nThreads > 1 && t < nThreads; ++t) {
        // Each thread reads through a handle and a document of its own, opened in
        // that thread, by this document's directory.
        auto pReader = std::make_shared<Reader>();
        chunks.Start([this, pReader, nVersion, pKey, key, range]() -> COrderedChunks<Chunk>::Maker {
            if (!pReader->Open(*this, nVersion, pKey, key))
                return nullptr;
            return [pReader, nVersion, range](UINT c, Chunk& chunk) {
                const auto [nBegin, nEnd] = range(c);
                pReader->doc.MakeChunk(
                    nVersion, *pReader->pDict, pReader->items, pReader->list, nBegin, nEnd, chunk);
            };
        });
    }
    const auto makeHere = [&](UINT c, Chunk& chunk) {
        const auto [nBegin, nEnd] = range(c);
        MakeChunk(nVersion, dict, items, list, nBegin, nEnd, chunk);
    };
    for (UINT c = 0; c < nChunks; ++c) {
        const Chunk& chunk = chunks.Take(c, makeHere);
        if (!CVekVersDict::WriteUtf16(&file, chunk.text.Data(), chunk.text.Size()))
            return false;
        m_result.nCopied += chunk.nCopied;
        m_result.nNotRead += chunk.nNotRead;
        chunks.Done(c);
    }
    m_result.nReaders = std::max(m_result.nReaders, chunks.Finish());
    m_pRecord.reset();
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
    // What a killed export left beside the name goes first.
    QString strTemp;
    std::unique_ptr<CXalWriteFile> file;
    if (auto disk
        = platform::CreateFreshSiblingTemp(strOutPath, &strTemp, nullptr, platform::Access::Private))
        file = std::make_unique<CXalWriteFile>(std::move(disk));
    TempFileGuard guard(strTemp);
    if (!file) {
        ErrorOut(XalMessage(IDS_XAL_CANNOT_CREATE, { strOutPath }), platform::Icon::Warning);
        return false;
    }

    bool bProtected = false;
    bool ok = true;
    for (UINT v = 0; v < GetVersCount() && ok; ++v) {
        platform::crypto::SecretBytes key;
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
            if (!UnlockVersion(v, *pDict, passwords, key)) {
                ++m_result.nVersionsSkipped;
                continue;
            }
            bProtected = true;
        }
        ok = WriteVersion(v, *pDict, *file, key.empty() ? nullptr : &key);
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

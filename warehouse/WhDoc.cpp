// CWhDoc: opening any data file as a warehouse source, its options, extra trailer, versions and names.
#include "warehouse/WhDoc.h"

#include "common/AuditTrail.h"
#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/CnvtToSecret.h"
#include "common/EncryptProcess.h"
#include "common/IntPassword.h"
#include "common/PasswordToBytes.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "platform/Crypto.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "warehouse/WhCompact.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

CNullWhFrame g_nullFrame;
std::atomic<IWhFrame*> g_pFrame { nullptr };

// A version whose key is held only on the machine that wrote it.
constexpr int kCryptStateLocal = 1;

const char kMsgNotWarehouse[] = "This file was not created as a Data Warehouse and cannot be opened as such.";
const char kMsgNotShipment[] = "This file was not created as a Shipment File and cannot be opened as such.";
const char kMsgCorrupted[] = "The warehouse file has been corrupted and cannot be read.";
const char kMsgDiskWrite[] = "An error occurred trying to write to the disk.";
const char kMsgNoRead[] = "Unable to read encrypted data in questionnaire version %1.";
const char kMsgVersionRead[] = "I/O error: unable to read version block.";
const char kMsgBusy[]
    = "The warehouse is being saved in the background.  Please wait until the save is complete.";

// A message the base open shows after a refused header; the refusal has been shown already.
const char kBaseReadFailed[] = "Unable to read interview file ";

// Drops the base open's generic read-failure message once the header check has
// shown why the file is refused; everything else goes to the prompt in force. It
// stands for the opening thread alone: a transfer opens its files on a worker while
// the windows go on using the program's prompt.
class RefusalFilter : public platform::Prompt
{
public:
    explicit RefusalFilter(const bool& bRefused)
        : m_bRefused(bRefused)
        , m_pNext(&platform::prompt())
    {
        m_pPrevious = platform::SetThreadPrompt(this);
    }
    ~RefusalFilter() override { platform::SetThreadPrompt(m_pPrevious); }
    RefusalFilter(const RefusalFilter&) = delete;
    RefusalFilter& operator=(const RefusalFilter&) = delete;

    void Show(const QString& text, platform::Icon icon) override
    {
        if (m_bRefused && text.startsWith(QLatin1String(kBaseReadFailed)))
            return;
        m_pNext->Show(text, icon);
    }
    platform::Button Ask(const QString& text, platform::Buttons buttons, platform::Icon icon) override
    {
        return m_pNext->Ask(text, buttons, icon);
    }

private:
    const bool& m_bRefused;
    platform::Prompt* m_pNext;
    platform::Prompt* m_pPrevious = nullptr;
};

bool EndsWith3(const QString& path, const char* ext)
{
    return path.size() >= 3 && path.right(3).compare(QLatin1String(ext), Qt::CaseInsensitive) == 0;
}

} // namespace

IWhFrame& WhFrame()
{
    IWhFrame* p = g_pFrame.load();
    return p ? *p : g_nullFrame;
}

IWhFrame* SetWhFrame(IWhFrame* pFrame)
{
    return g_pFrame.exchange(pFrame);
}

CWhDoc::CWhDoc()
{
    SetDataKind(DATAKIND_WAREHOUSE);
    // Every file a warehouse creates is written at the current format.
    SetFormat(INTDOC_FORMAT_CURRENT);
    SetDefaultOptions();
}

CWhDoc::~CWhDoc() = default;

void CWhDoc::SetDefaultOptions()
{
    m_iStdVersion = -1;
    m_nThreshold = WH_DEFAULT_THRESHOLD;
    m_bRemoveUnused = false;
    m_nDupOption = WH_DUPS_PROMPT;
    m_bUserNameReq = true;
    m_bReasonModReq = true;
    m_bReasonDelReq = true;
    m_bAllowDiscard = false;
    m_bAddCorrections = m_bIsShipping;
    m_nExportType = WH_DEFAULT_EXPORT_TYPE;
    m_strExportPath.clear();
    m_iExportSubset = WH_SUBSET_DESIGNER;
    m_ExportItems.InitData();
    m_strReserved.clear();
    m_nTrailerVersion = WH_TRAILER_VERSION;
    m_FontInfo = CRichFontInfo();
}

void CWhDoc::DeleteContents()
{
    CIntDoc::DeleteContents();
    m_bForeignSource = false;
    m_sourceTrailer.clear();
    m_pendingTransfers.clear();
    ForgetDupIndex();
    m_nDelCount = 0;
}

// ---- header and extra trailer ----

bool CWhDoc::ReadFileHeader(platform::File* pFile)
{
    // The base takes the file's kind when it expects none: that is how the stored
    // kind is learnt, and the expected one is put back as the base would keep it.
    SetDataKind(0);
    if (!CIntDoc::ReadFileHeader(pFile)) {
        SetDataKind(m_dwExpectedKind);
        return false;
    }
    const DWORD dwFileKind = GetDataKind();
    m_dwStoredKind = dwFileKind;
    MarkRoles(dwFileKind);
    m_bForeignSource = dwFileKind != DATAKIND_WAREHOUSE && dwFileKind != DATAKIND_LOCAL_WAREHOUSE
        && dwFileKind != DATAKIND_SHIPMENT && dwFileKind != DATAKIND_RECONCILIATION;

    const bool bAnyKind = m_dwExpectedKind == DATAKIND_WAREHOUSE;
    if (!bAnyKind && (dwFileKind & 0xF0000000u) != (m_dwExpectedKind & 0xF0000000u)) {
        SetDataKind(m_dwExpectedKind);
        m_bKindRefused = true;
        ErrorOut(
            QString::fromLatin1(m_bIsWarehouse ? kMsgNotWarehouse : kMsgNotShipment), platform::Icon::Stop);
        return false;
    }
    SetDataKind(bAnyKind && dwFileKind == DATAKIND_SHIPMENT ? dwFileKind : m_dwExpectedKind);
    return true;
}

void CWhDoc::MarkRoles(DWORD dwKind)
{
    const QString path = GetPathName();
    m_bIsReceipt = EndsWith3(path, "RCP");
    m_bIsRecon = EndsWith3(path, "LVN");
    m_bShipFile = (dwKind & DATAKIND_SHIPMENT) != 0;
}

bool CWhDoc::ReadExtraTrailer(CBlock* pBlock)
{
    SetDefaultOptions();
    if (!pBlock)
        return false;
    if (m_bForeignSource) {
        const DWORD dwPos = std::min(pBlock->GetPosition(), pBlock->GetDataLength());
        const auto* pBytes = reinterpret_cast<const char*>(std::as_const(*pBlock).GetBuffer());
        m_sourceTrailer = pBytes
            ? QByteArray(pBytes + dwPos, static_cast<qsizetype>(pBlock->GetDataLength() - dwPos))
            : QByteArray();
        pBlock->SetPosition(pBlock->GetDataLength());
        return true;
    }
    if (!ReadTrailerFields(pBlock)) {
        SetDefaultOptions();
        return false;
    }
    return true;
}

bool CWhDoc::ReadFileTrailer(platform::File* pFile)
{
    const std::int64_t pos = pFile ? pFile->Position() : -1;
    if (!CIntDoc::ReadFileTrailer(pFile))
        return false;
    if (!GetIdentity().isEmpty())
        return true;
    // A new file is written whole before its questionnaire is known: a shipment
    // learns it from the first version it stores, and from then on only the
    // trailer names it. Written under no key, as the header is.
    CBlockKeyScope keys(nullptr);
    CBlock block(GROW_HEADER);
    DWORD dwType = 0;
    QString strIdentity;
    if (pFile->Seek(pos) && block.ReadBlock(pFile, BT_FILE_TRAILER)) {
        block.SetStoring(false);
        if (block.GetDword(dwType) && block.Get(strIdentity))
            SetIdentity(strIdentity);
    }
    return true;
}

// Each "return true" is a point where a shorter trailer of an older writer ends;
// what was not read keeps its default.
bool CWhDoc::ReadTrailerFields(CBlock* pBlock)
{
    int iStd = 0;
    if (!pBlock->GetInt(iStd) || iStd == WH_NO_TRAILER)
        return true;
    if (iStd < -1)
        return false;
    m_iStdVersion = iStd;

    UINT nField3 = 0;
    if (!pBlock->GetUint(m_nThreshold) || !pBlock->GetUint(nField3))
        return false;
    m_bRemoveUnused = (nField3 & 0x00FFFFFFu) != 0;
    m_nTrailerVersion = (nField3 >> 24) + 1;

    // Fields 4 and 5 may be missing on their own: each keeps its default and the
    // reading goes on with the next field.
    if (!pBlock->GetUint(m_nDupOption))
        m_nDupOption = WH_DUPS_PROMPT;
    if (!pBlock->Get(m_strReserved))
        m_strReserved.clear();
    UINT nType = 0;
    QString strPath;
    if (!pBlock->GetUint(nType) || !pBlock->Get(strPath))
        return true;
    m_nExportType = nType;
    m_strExportPath = strPath;

    if (!m_ExportItems.MoveData(pBlock))
        return false;

    const DWORD dwFormat = GetFormat();
    if (dwFormat >= INTDOC_FORMAT_AUDIT) {
        UINT nUser = 0, nMod = 0, nDel = 0, nDiscard = 0, nAdd = 0;
        if (!pBlock->GetInt(m_iExportSubset) || !pBlock->GetUint(nUser) || !pBlock->GetUint(nMod)
            || !pBlock->GetUint(nDel) || !pBlock->GetUint(nDiscard) || !pBlock->GetUint(nAdd))
            return false;
        m_bUserNameReq = nUser != 0;
        m_bReasonModReq = nMod != 0;
        m_bReasonDelReq = nDel != 0;
        m_bAllowDiscard = nDiscard != 0;
        m_bAddCorrections = nAdd != 0;
    }
    if (m_nTrailerVersion > 1 && !m_FontInfo.ParseProps(pBlock))
        return false;
    if (dwFormat > INTDOC_FORMAT_AUDIT) {
        UINT nCase = 0;
        if (!pBlock->GetUint(nCase))
            return false;
        m_ExportItems.m_iLetterCase = static_cast<int>(nCase);
        for (QString& strCode : m_ExportItems.m_strStataCodes)
            if (!pBlock->Get(strCode))
                return false;
        if (dwFormat > 4 && !pBlock->Get(m_ExportItems.m_strDataSetName))
            return false;
    }
    return true;
}

bool CWhDoc::WriteExtraTrailer(CBlock* pBlock)
{
    if (!pBlock)
        return false;
    if (m_bForeignSource) {
        pBlock->PutBytes(m_sourceTrailer.constData(), static_cast<DWORD>(m_sourceTrailer.size()));
        return true;
    }
    if (IsModified() && m_nTrailerVersion < WH_TRAILER_VERSION)
        m_nTrailerVersion = WH_TRAILER_VERSION;
    const UINT nVersion = std::max<UINT>(m_nTrailerVersion, 1);
    pBlock->PutInt(m_iStdVersion);
    pBlock->PutUint(m_nThreshold);
    pBlock->PutUint((m_bRemoveUnused ? 1u : 0u) | ((nVersion - 1) << 24));
    pBlock->PutUint(m_nDupOption);
    if (!pBlock->Put(m_strReserved))
        return false;
    pBlock->PutUint(m_nExportType);
    if (!pBlock->Put(m_strExportPath))
        return false;
    if (!m_ExportItems.MoveData(pBlock))
        return false;
    const DWORD dwFormat = GetFormat();
    // The reader takes these only from format 3 on; a warehouse file is raised to 3
    // when it is saved, so this holds every time a warehouse is written.
    if (dwFormat >= INTDOC_FORMAT_AUDIT) {
        pBlock->PutInt(m_iExportSubset);
        pBlock->PutUint(m_bUserNameReq ? 1 : 0);
        pBlock->PutUint(m_bReasonModReq ? 1 : 0);
        pBlock->PutUint(m_bReasonDelReq ? 1 : 0);
        pBlock->PutUint(m_bAllowDiscard ? 1 : 0);
        pBlock->PutUint(m_bAddCorrections ? 1 : 0);
    }
    if (nVersion > 1 && !m_FontInfo.PackProps(pBlock))
        return false;
    if (dwFormat > INTDOC_FORMAT_AUDIT) {
        pBlock->PutUint(static_cast<UINT>(m_ExportItems.m_iLetterCase));
        for (const QString& strCode : m_ExportItems.m_strStataCodes)
            if (!pBlock->Put(strCode))
                return false;
        if (dwFormat > 4 && !pBlock->Put(m_ExportItems.m_strDataSetName))
            return false;
    }
    return true;
}

// ---- opening ----

bool CWhDoc::OnOpenDocument(const QString& path)
{
    return OpenThrough([&] { return CIntDoc::OnOpenDocument(path); });
}

bool CWhDoc::OpenDocumentOnFile(std::unique_ptr<platform::File> file)
{
    return OpenThrough([&] { return CIntDoc::OpenOnFile(std::move(file)); });
}

bool CWhDoc::OpenThrough(const std::function<bool()>& open)
{
    m_bKindRefused = false;
    bool ok = false;
    {
        RefusalFilter filter(m_bKindRefused);
        ok = open();
    }
    if (ok && IsNewFile())
        MarkRoles(GetDataKind()); // a new file has no header to read them from
    return ok && FinishOpen();
}

bool CWhDoc::FinishOpen()
{
    if (m_bIsRecon && !m_bWritingRecons) {
        // A reconciliation file is merged into the open warehouse, never kept open.
        CWhDoc* pWarehouse = WhFrame().OpenWarehouse();
        if (pWarehouse && pWarehouse != this)
            pWarehouse->StoreRecons(this);
        DeleteContents();
        return false;
    }
    // Every interview's trailer is read and checked, but a record is made only when
    // the interview is asked for: the open reads the trailers' bytes alone (an
    // export reads the values once, after it) and takes the memory of the
    // directory, whatever the number of interviews.
    if (!CheckInterviews()) {
        ErrorOut(QString::fromLatin1(kMsgCorrupted), platform::Icon::Warning);
        DeleteContents();
        return false;
    }
    // Every interview read, so a copy a killed save or compaction left beside it is worth nothing.
    platform::RemoveLeftoverTemps(GetPathName());
    if (m_bIsWarehouse && !IsNewFile() && GetFormat() < INTDOC_FORMAT_CURRENT) {
        bool bLocked = false;
        for (UINT i = 0; i < GetVersCount(); ++i) {
            const CVekVersDict* pDict = GetVersion(i);
            if (GetCryptState(i) == kCryptStateLocal || (pDict && pDict->NeedsModifyPassword()))
                bLocked = true;
        }
        switch (WhFrame().AskFormatUpgrade(GetPathName(), !bLocked)) {
        case IWhFrame::Upgrade::Update:
            // The header changes with the save that follows, right after the end
            // blocks of the new format are written: a header that already said 5
            // over a trailer of format 4 would not read.
            if (!bLocked) {
                SetFormat(INTDOC_FORMAT_CURRENT);
                SetModifiedFlag(true);
                WhFrame().PostCommand(WH_CMD_FILE_SAVE);
            }
            break;
        case IWhFrame::Upgrade::Continue:
            break;
        case IWhFrame::Upgrade::Cancel:
            WhFrame().PostCommand(WH_CMD_CLOSE_WAREHOUSE);
            break;
        }
    }
    ShowCounts();
    return true;
}

bool CWhDoc::CreateDocument(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return OnOpenDocument(path);
    SetFormat(INTDOC_FORMAT_CURRENT);
    // The new file appears under its name only once it is whole, so that a program
    // killed while making it leaves either no file or an empty one that opens.
    QString error;
    const bool bMade = WriteNewFile(path, error);
    if (!bMade && !QFileInfo::exists(path)) {
        QString text = QStringLiteral("Unable to open interview file %1").arg(path);
        if (!error.isEmpty())
            text += QLatin1Char('\n') + error;
        ErrorOut(text, platform::Icon::Stop);
        return false;
    }
    // A file that appeared meanwhile under the name is opened as it is.
    if (!OnOpenDocument(path))
        return false;
    if (bMade) {
        // Not kept when the user answers No to saving the new document.
        m_bRevertDelete = true;
    }
    return true;
}

bool CWhDoc::WriteNewFile(const QString& path, QString& strError)
{
    const QString temp = platform::CreateSiblingTemp(path, &strError, platform::Access::Restricted);
    if (temp.isEmpty())
        return false;
    std::unique_ptr<platform::File> pFile = WhOpenTemp(temp);
    // The header, then the end blocks with this document's options: an empty
    // document of its kind, as a save would leave it.
    bool ok = pFile && OpenOnFile(std::move(pFile));
    if (ok) {
        SetModifiedFlag(true);
        ok = CIntDoc::OnSaveDocument(QString());
    }
    if (!ok && GetFile())
        strError = GetFile()->ErrorString();
    DeleteContents();
    if (!ok) {
        QFile::remove(temp);
        return false;
    }
    return platform::CommitNew(temp, path, &strError);
}

bool CWhDoc::LoadVersions()
{
    return CIntDoc::LoadVersions() && LoadVersionExtras(false);
}

bool CWhDoc::RecoverFile(platform::File* pFile)
{
    if (!CIntDoc::RecoverFile(pFile))
        return false;
    // The base's recovery loads the dictionaries without their extra blocks. Without
    // this the recovered versions would show no subsets, and the next compaction would
    // write their extra blocks out empty.
    LoadVersionExtras(true);
    return true;
}

bool CWhDoc::LoadVersionExtras(bool bTolerant)
{
    for (UINT i = 0; i < GetVersCount(); ++i) {
        CVekVersDict* pDict = GetVersion(i);
        CBlockEntry* pEntry = GetVersEntry(i);
        if (!pDict || !pEntry)
            continue;
        if (pEntry->m_dwAttributeA == 0) {
            pDict->SetVersFont(nullptr);
            continue;
        }
        // Subset names are enciphered with the version's key: without the key they
        // are skipped, not misread. A version under a study password counts as ready
        // before its password is given, so what counts is whether the key is here.
        pDict->SetEncrypted(IsVersionLocked(i));
        if (!ReadVersionExtra(pDict, pEntry->m_dwAttributeA)) {
            // Recovery keeps the version and forgets the block that does not read, so
            // the saved directory says what the document holds.
            if (bTolerant) {
                pEntry->m_dwAttributeA = 0;
                pDict->SetVersFont(nullptr);
                continue;
            }
            pEntry->m_dwOffset = 0;
            return false;
        }
    }
    return true;
}

bool CWhDoc::ReadVersionExtra(CVekVersDict* pDict, DWORD dwOffset)
{
    if (!pDict)
        return false;
    CBlockKeyScope keys;
    SetVersEncryption(pDict->GetVersIndex());
    return pDict->ReadExtra(dwOffset);
}

DWORD CWhDoc::WriteVersionExtra(CVekVersDict* pDict, CVekVersDict* pNewDict, UINT nIndex)
{
    if (!pDict)
        return 0;
    // The subset texts go under the version's key, as every name of the version does.
    CBlockKeyScope keys;
    SetVersEncryption(pDict->GetVersIndex());
    return pDict->WriteExtra(pNewDict, nIndex);
}

void CWhDoc::RecoverVersionExtra(CBlock* pBlock, DWORD dwOffset)
{
    UINT nBlockVersion = 0;
    UINT nIndex = 0;
    tagQVERSION version;
    if (!CVekVersDict::ParseExtraHead(pBlock, nBlockVersion, nIndex, version) || nIndex >= GetVersCount())
        return;
    // The latest extra block after the version's own block is the one its entry
    // pointed at; the dictionary's reader checks the identity when it loads.
    CBlockEntry* pEntry = GetVersEntry(nIndex);
    if (pEntry && pEntry->m_dwOffset != 0 && pEntry->m_dwOffset < dwOffset)
        pEntry->m_dwAttributeA = dwOffset;
}

// ---- counts ----

UINT CWhDoc::GetCount(UINT nVersion)
{
    UINT n = 0;
    for (UINT i = 0; i < GetIntCount(); ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        if (pEntry && pEntry->m_nType == nVersion)
            ++n;
    }
    return n;
}

UINT CWhDoc::GetDelCount(int nVersion)
{
    UINT n = 0;
    for (UINT i = 0; i < GetIntCount(); ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        if (pEntry && (pEntry->m_dwAttributeB & INTSTATUS_DELETED) != 0
            && (nVersion < 0 || pEntry->m_nType == static_cast<UINT>(nVersion)))
            ++n;
    }
    return n;
}

UINT CWhDoc::GetCompCount()
{
    UINT n = 0;
    for (UINT i = 0; i < GetIntCount(); ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        if (pEntry && (pEntry->m_dwAttributeB & INTSTATUS_DELETED) == 0
            && (pEntry->m_dwAttributeB & WHSTATUS_COMPLETE_BITS) != 0)
            ++n;
    }
    return n;
}

void CWhDoc::ShowCounts()
{
    m_nDelCount = GetDelCount(-1);
    WhFrame().ShowCounts(GetIntCount(), GetIntCount() - m_nDelCount, GetCompCount());
}

void CWhDoc::UpdateAllImages(CWhDoc* pSender)
{
    (void)pSender;
    WhFrame().UpdateAllImages(this);
}

// ---- versions ----

void CWhDoc::SetStandard(int iVersion)
{
    if (iVersion < -1 || (iVersion >= 0 && static_cast<UINT>(iVersion) >= GetVersCount()))
        return;
    if (m_iStdVersion != iVersion) {
        m_iStdVersion = iVersion;
        SetModifiedFlag(true);
    }
}

CVekVersDict* CWhDoc::GetStdVersion()
{
    if (m_iStdVersion < 0 && GetVersCount() > 0 && GetVersion(0))
        m_iStdVersion = 0;
    return m_iStdVersion >= 0 ? GetVersion(static_cast<UINT>(m_iStdVersion)) : nullptr;
}

int CWhDoc::GetVersionState(UINT nVersion)
{
    if (m_iStdVersion >= 0 && nVersion == static_cast<UINT>(m_iStdVersion))
        return 3;
    const CVekVersDict* pDict = GetVersion(nVersion);
    if (pDict && m_iStdVersion >= 0 && pDict->m_iStdVersion == m_iStdVersion)
        return 2;
    return 1;
}

QString CWhDoc::GetVersionName(UINT nVersion)
{
    if (!m_bIsWarehouse) {
        CWhDoc* pWarehouse = WhFrame().OpenWarehouse();
        const CVekVersDict* pDict = GetVersion(nVersion);
        if (pWarehouse && pWarehouse != this && pDict) {
            const int iThere = pWarehouse->FindVersion(pDict->m_Version);
            if (iThere >= 0)
                return pWarehouse->GetVersionName(static_cast<UINT>(iThere));
        }
        return QStringLiteral("#%1").arg(nVersion + 1);
    }
    const CBlockEntry* pEntry = GetVersEntry(nVersion);
    const CVekVersDict* pDict = GetVersion(nVersion);
    if (pEntry && pDict && (pEntry->m_dwAttributeB & WHVERS_NAMED) != 0
        && GetCryptState(nVersion) == CRYPT_STATE_READY)
        return pDict->m_strTitle;
    return QStringLiteral("#%1").arg(nVersion + 1);
}

QString CWhDoc::GetVersionName(const tagQVERSION& version)
{
    const int i = FindVersion(version);
    if (i >= 0)
        return GetVersionName(static_cast<UINT>(i));
    CWhDoc* pWarehouse = WhFrame().OpenWarehouse();
    if (pWarehouse && pWarehouse != this) {
        const int iThere = pWarehouse->FindVersion(version);
        if (iThere >= 0)
            return pWarehouse->GetVersionName(static_cast<UINT>(iThere));
    }
    return {};
}

bool CWhDoc::CheckVersionName(UINT nVersion, const QString& strName)
{
    for (UINT i = 0; i < GetVersCount(); ++i) {
        const CBlockEntry* pEntry = GetVersEntry(i);
        if (i == nVersion || !pEntry || pEntry->m_dwOffset == 0)
            continue;
        if (GetVersionName(i) == strName)
            return false;
    }
    return true;
}

bool CWhDoc::SetVersionName(UINT nVersion, const QString& strName)
{
    if (!CheckNotBusy())
        return false;
    CVekVersDict* pDict = GetVersion(nVersion);
    CBlockEntry* pEntry = GetVersEntry(nVersion);
    if (!pDict || !pEntry || pEntry->m_dwOffset == 0)
        return false;
    if (GetCryptState(nVersion) != CRYPT_STATE_READY) {
        bool bChanged = false;
        if (!DecodeVersion(nVersion, bChanged))
            return false;
    }
    // The version block is written again with the new title; the dictionary in
    // memory keeps reading its variables from the blocks it has.
    const QString strOld = pDict->m_strTitle;
    pDict->m_strTitle = strName;
    CVekVersDict copy;
    copy.Create(GetFile(), 0, BT_AUX_BLOCK, false);
    copy.CopyAttributes(pDict);
    const DWORD dwOffset = pDict->WriteVers(&copy, nVersion);
    if (dwOffset == 0) {
        pDict->m_strTitle = strOld;
        ShowErrorMesg();
        return false;
    }
    pEntry->m_dwOffset = dwOffset;
    pEntry->m_strName = strName;
    pEntry->m_dwAttributeB |= WHVERS_NAMED;
    SetModifiedFlag(true);
    return true;
}

bool CWhDoc::DeleteVersion(UINT nVersion)
{
    if (!CheckNotBusy())
        return false;
    CBlockEntry* pEntry = GetVersEntry(nVersion);
    if (!pEntry || pEntry->m_dwOffset == 0)
        return false;
    // Interviews of a version without a block no longer read: a version that still
    // has interviews stays.
    if (GetCount(nVersion) > 0)
        return false;
    int iTarget = m_iStdVersion >= 0 && static_cast<UINT>(m_iStdVersion) != nVersion ? m_iStdVersion : -1;
    for (UINT i = 0; iTarget < 0 && i < GetVersCount(); ++i) {
        const CBlockEntry* p = GetVersEntry(i);
        if (i != nVersion && p && p->m_dwOffset != 0 && GetVersion(i))
            iTarget = static_cast<int>(i);
    }
    RecodeAllNotes(nVersion, iTarget);
    pEntry->m_dwOffset = 0;
    pEntry->m_dwAttributeA = 0;
    ResetCryptData(nVersion, nullptr);
    if (m_iStdVersion == static_cast<int>(nVersion))
        m_iStdVersion = -1;
    // The dictionary goes with a reload of the versions, which leaves out a slot
    // without a block.
    SetCurrent(nullptr, nullptr);
    UnloadVersions();
    const bool ok = LoadVersions();
    SetModifiedFlag(true);
    return ok;
}

// ---- passwords ----

bool CWhDoc::AskPasswordBytes(UINT nVersion, platform::crypto::SecretBytes& bytes)
{
    const CVekVersDict* pDict = GetVersion(nVersion);
    if (!pDict)
        return false;
    QString strPassword;
    bool ok = WhFrame().AskReadPassword(
        QFileInfo(GetPathName()).fileName(), GetVersionName(nVersion), pDict->m_Password, strPassword);
    if (ok) {
        // A wrong password would give a key that reads garbage: it is checked
        // against the version's stored hash first.
        BYTE word[CIntPassword::kMaxWord] = {};
        DWORD dwSize = 0;
        CCnvtToSecret secret(CCnvtToSecret::kMinSalt, platform::crypto::CALG_SHA1);
        ok = pDict->m_Password.IsReadProtected() && pDict->m_Password.GetReadWord(word, &dwSize, sizeof word)
            && secret.IsValid() && secret.VerifyHash(strPassword, word, dwSize);
        if (ok) {
            const CPasswordToBytes password(strPassword);
            ok = password.GetBytes(bytes) && !bytes.empty();
        }
    }
    strPassword.fill(QChar(0));
    return ok;
}

bool CWhDoc::AskForPassword(UINT nVersion, CWhDoc* pOwner, std::unique_ptr<CEncryptProcess>& pKey)
{
    if (!pOwner)
        pOwner = this;
    platform::crypto::SecretBytes bytes;
    if (!AskPasswordBytes(nVersion, bytes))
        return false;
    pKey = pOwner->DefineEncryption(bytes.data(), static_cast<DWORD>(bytes.size()));
    if (!pKey)
        return false;
    if (pOwner != this && GetCryptState(nVersion) == kCryptStateLocal) {
        auto pHere = DefineEncryption(bytes.data(), static_cast<DWORD>(bytes.size()));
        if (pHere)
            ResetCryptData(nVersion, std::move(pHere));
    }
    return true;
}

bool CWhDoc::DecodeVersion(UINT nVersion, bool& bViewsChanged)
{
    bViewsChanged = false;
    // A version whose study password guards its data but whose key is not yet
    // here counts as encrypted too, not only one whose key could not be had.
    if (!IsVersionLocked(nVersion))
        return true;
    std::unique_ptr<CEncryptProcess> pKey;
    if (!AskForPassword(nVersion, this, pKey)) {
        ErrorOut(QString::fromLatin1(kMsgNoRead).arg(nVersion + 1), platform::Icon::Stop);
        return false;
    }
    ResetCryptData(nVersion, std::move(pKey));
    // The subset names were left unread without the key: they are read now too.
    if (!ReloadDictionary(GetVersion(nVersion))) {
        ErrorOut(QString::fromLatin1(kMsgVersionRead), platform::Icon::Stop);
        return false;
    }
    bViewsChanged = true;
    return true;
}

bool CWhDoc::ReloadDictionary(CVekVersDict* pDict)
{
    if (!pDict || pDict->GetVersIndex() < 0)
        return false;
    const UINT n = static_cast<UINT>(pDict->GetVersIndex());
    const CBlockEntry* pEntry = GetVersEntry(n);
    if (!pEntry || pEntry->m_dwOffset == 0)
        return false;
    pDict->SetEncrypted(IsVersionLocked(n));
    if (pEntry->m_dwAttributeA != 0 && !ReadVersionExtra(pDict, pEntry->m_dwAttributeA))
        return false;
    return ReloadVars(n);
}

bool CWhDoc::ReloadVars(UINT nVersion)
{
    bool ok = true;
    for (UINT i = 0; i < GetIntCount(); ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        if (!pEntry || pEntry->m_nType != nVersion)
            continue;
        UnloadInterview(i);
        if (!GetInterview(i)) {
            ok = false;
            continue;
        }
        RefreshEntryName(i);
    }
    for (UINT i = 0; ok && i < GetIntCount(); ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        if (pEntry && pEntry->m_nType == nVersion)
            CheckDups(i, false, false);
    }
    return ok;
}

QString CWhDoc::IdentifierText(const CVekIntData& data)
{
    const QString strSubject = data.m_strSubjectID.isEmpty() ? QStringLiteral("???") : data.m_strSubjectID;
    QString str = data.m_strSiteID.isEmpty() ? strSubject : data.m_strSiteID + u' ' + strSubject;
    if (!data.m_strQualIDs.isEmpty())
        str += u' ' + data.m_strQualIDs;
    const CVekVersDict* pDict = data.GetDict();
    return VekValueHooks::Instance().PlainText(str, pDict ? pDict->GetVersCharSet() : 1);
}

QString CWhDoc::IdentifierText(UINT nEntry)
{
    const CBlockEntry* pEntry = GetIntEntry(nEntry);
    if (!pEntry)
        return {};
    // Identifiers under a key not given do not read.
    if (IsVersionLocked(pEntry->m_nType))
        return pEntry->m_strName;
    const CVekIntData* pData = GetInterview(nEntry);
    return pData ? IdentifierText(*pData) : pEntry->m_strName;
}

void CWhDoc::RefreshEntryName(UINT nEntry)
{
    CBlockEntry* pEntry = GetIntEntry(nEntry);
    // Identifiers under a key not given do not read.
    CVekIntData* pData = pEntry && !IsVersionLocked(pEntry->m_nType) ? GetInterview(nEntry) : nullptr;
    if (pData && pEntry->m_strName != EntryName(*pData)) {
        pEntry->m_strName = EntryName(*pData);
        ForgetDupIndex();
    }
}

void CWhDoc::RenameEntry(UINT nEntry)
{
    const CBlockEntry* pEntry = GetIntEntry(nEntry);
    if (!pEntry)
        return;
    const QString strOld = pEntry->m_strName;
    RefreshEntryName(nEntry);
    CheckDups(nEntry, false, false);
    // The interviews it duplicated under its old identifiers may have no twin left.
    if (pEntry->m_strName != strOld) {
        for (UINT n : EntriesNamed(strOld))
            CheckDups(n, false, false);
    }
}

// ---- messages and busy state ----

void CWhDoc::ShowErrorMesg()
{
    const int err = errno;
    QString text;
    if (err != 0)
        text = QString::fromLocal8Bit(std::strerror(err));
    if (text.isEmpty())
        text = QString::fromLatin1(kMsgDiskWrite);
    ErrorOut(text, platform::Icon::Stop);
}

bool CWhDoc::CheckNotBusy()
{
    if (!IsWorkerWriting())
        return true;
    ErrorOut(QString::fromLatin1(kMsgBusy), platform::Icon::Information);
    return false;
}

// ---- corrections log (the log's own part fills these in) ----

bool CWhDoc::GetAuditRecs(UINT nEntry, std::vector<std::unique_ptr<CAuditRecord>>& records)
{
    records.clear();
    GetAuditTrail().Collect(nEntry, false, records);
    return true;
}

bool CWhDoc::PutAuditRecs(UINT nEntry, const std::vector<std::unique_ptr<CAuditRecord>>& records)
{
    bool ok = true;
    for (const auto& pRecord : records) {
        if (pRecord && !GetAuditTrail().PasteRecord(pRecord.get(), nEntry))
            ok = false;
    }
    if (!records.empty())
        SetModifiedFlag(true);
    if (!ok) {
        const CBlockEntry* pEntry = GetIntEntry(nEntry);
        const QString strName
            = pEntry && !pEntry->m_strName.isEmpty() ? pEntry->m_strName : QStringLiteral("Empty");
        ErrorOut(QStringLiteral("Error occurred transferring data correction records for Subject %1.")
                     .arg(strName),
            platform::Icon::Stop); // 278
    }
    return ok;
}

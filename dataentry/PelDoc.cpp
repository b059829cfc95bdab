// CPelDoc: opening and creating the paper-interview file, keys, moving between interviews and writing them.
#include "dataentry/PelDoc.h"

#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/BlockFileKind.h"
#include "common/CnvtToSecret.h"
#include "common/EncryptProcess.h"
#include "common/IntPassword.h"
#include "common/PasswordKeys.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Profile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

// Messages shown through ErrorOut. Their %1 (and, in kMsgNotPaper, %2) are filled with
// QString::arg, mostly with the data file's path name.
const char kMsgWriteFailed[] = "An error occured while trying to write to the interview file %1";
const char kMsgNoneToVerify[] = "There are no interviews remaining to be verified in %1.";
const char kMsgNoPassword[] = "Please add appropriate password before running this control file.";
const char kMsgNoEncryption[] = "Unable to provide data encryption for this questionnaire.";
const char kMsgNotModifiable[] = "Unable to modify values.";
const char kMsgCloseFailed[] = "An error occurred trying to close the updated interview file.";
const char kMsgCorrupted[] = "The interview data file %1 is corrupted.";
const char kMsgNotPaper[] = "File %1 is %2, not a paper interview data file.";

// The status words of the interview and the texts that name them.
struct StatusName
{
    // Compared for exact equality with an interview's status word, so a word with any other bit
    // set, such as the deleted bit, finds no name.
    UINT nStatus;
    const char* pszText;
};
// Only these four status words have a name. A status of 0 (a new interview) and deleted statuses
// get nothing from this table.
constexpr StatusName kStatusNames[] = {
    { INTSTATUS_CODE2, "Partially entered" },
    { INTSTATUS_CODE3, "Fully entered" },
    { INTSTATUS_CODE4, "Partially verified" },
    { INTSTATUS_CODE5, "Fully verified" },
};

// A linear search for an exact match that gives nullptr when none is found. ListStatusText turns
// that into an empty string, and UpdateFrameTexts then assigns no status text.
const char* StatusName(UINT nStatus)
{
    for (const auto& name : kStatusNames) {
        if (name.nStatus == nStatus)
            return name.pszText;
    }
    return nullptr;
}

// A version's read password word as stored (empty without a password entry).
QByteArray ReadWord(const CVekVersDict* pDict)
{
    // A missing dictionary, a version without a password entry and a read word that cannot be had
    // all give an empty array, so IsEquivalentVersion compares them as equal to one another.
    if (!pDict || !pDict->m_Version.HasPassword())
        return {};
    // GetReadWord fills at most sizeof word bytes and reports the length used in dwSize, so only
    // those bytes are copied.
    BYTE word[CIntPassword::kMaxWord];
    DWORD dwSize = 0;
    if (!pDict->m_Password.GetReadWord(word, &dwSize, sizeof word))
        return {};
    return QByteArray(reinterpret_cast<const char*>(word), static_cast<qsizetype>(dwSize));
}

} // namespace

CPelDoc::CPelDoc()
{
    // The kind and format are set before any open, so header and trailer handling already apply
    // the paper-interview rules.
    SetDataKind(DATAKIND_PAPER);
    SetFormat(PEL_FORMAT);
}

CPelDoc::~CPelDoc()
{
    // Releases the current record and any key this document selected for CBlock, so the global
    // encryption is not left pointing at a freed key.
    DeleteContents();
}

// ---- extra trailer ----

bool CPelDoc::ReadFileHeader(platform::File* pFile)
{
    // Another kind of file would read as one without a control file (its trailer
    // is not ours), and the operator would be sent looking for one.
    const BlockFileKind kind = pFile ? ReadBlockFileKind(*pFile) : BlockFileKind::Unknown;
    // Unknown is let through to the base reader. Only a recognised kind other than paper or
    // interview data is refused here.
    if (kind != BlockFileKind::Unknown && kind != BlockFileKind::PaperData
        && kind != BlockFileKind::InterviewData) {
        ErrorOut(QString::fromLatin1(kMsgNotPaper).arg(GetPathName(), BlockFileKindPhrase(kind)),
            platform::Icon::Stop);
        // Marks the refusal so that OpenDataFile and OpenDataFileOn see IsFileRefused and do not
        // add their generic "Cannot open" message on top of this one.
        MarkFileRefused();
        return false;
    }
    return CIntDoc::ReadFileHeader(pFile);
}

bool CPelDoc::ReadExtraTrailer(CBlock* pBlock)
{
    // The mark is taken as it comes, and an older file without the path reads as
    // one without a control file.
    int nMark = 0;
    QString strPath;
    // The mark's value is neither checked nor used; reading it only moves the block past it to the
    // path.
    pBlock->GetInt(nMark);
    if (!pBlock->Get(strPath))
        strPath.clear();
    m_strControlPath = strPath;
    // Reading the trailer never fails the open, whatever the block held.
    return true;
}

bool CPelDoc::WriteExtraTrailer(CBlock* pBlock)
{
    // The mark and then the path, the same order ReadExtraTrailer reads them in. Only the path's
    // Put decides the result.
    pBlock->PutInt(PEL_TRAILER_MARK);
    return pBlock->Put(m_strControlPath);
}

void CPelDoc::SetControlPath(const QString& strPath)
{
    // The modified flag is raised only on a real change, so setting the same path again does not
    // force SaveOnClose to rewrite the end blocks.
    if (strPath != m_strControlPath) {
        m_strControlPath = strPath;
        SetModifiedFlag(true);
    }
}

// ---- open and close ----

void CPelDoc::DropRecord()
{
    // The dictionary is detached first so it keeps no pointer to a record that is about to be
    // freed or unloaded.
    if (m_pDict && m_pRecord && m_pDict->GetValues() == m_pRecord)
        m_pDict->SetValues(nullptr);
    if (m_pRecord) {
        // A new interview's record is owned by m_pNewRecord; any other record belongs to the
        // loaded interviews and is unloaded by its index.
        if (m_pNewRecord.get() == m_pRecord)
            m_pNewRecord.reset();
        else if (m_nCurrent >= 0)
            UnloadInterview(static_cast<UINT>(m_nCurrent));
    }
    m_pNewRecord.reset();
    m_pRecord = nullptr;
    // The dictionary stays current with no values bound. m_nCurrent is kept, which lets a later
    // reload find the same interview.
    SetCurrent(m_pDict, nullptr);
}

void CPelDoc::DeleteContents()
{
    // DropRecord runs first because it still needs m_pDict and m_nCurrent, which are cleared
    // below.
    DropRecord();
    // The global encryption is cleared only when it is this document's own key, so another
    // document's selection is left alone.
    if (m_pKey && CBlock::GetEncryption() == m_pKey.get())
        CBlock::SetEncryption(nullptr);
    m_pKey.reset();
    m_pDict = nullptr;
    m_nCurrent = -1;
    m_bCreated = false;
    m_bSaved = false;
    m_verifiedVersions.clear();
    m_strControlPath.clear();
    m_strPositionText.clear();
    m_strIdentifierText.clear();
    m_strStatusText.clear();
    SetCurrent(nullptr, nullptr);
    CIntDoc::DeleteContents();
}

bool CPelDoc::CreateDataFile(const QString& path)
{
    // Created without truncation: a file that appeared meanwhile is opened as it is,
    // mode and all; a new one is this user's only.
    std::unique_ptr<platform::DiskFile> file = platform::DiskFile::Open(
        path, platform::DiskFile::Mode::OpenOrCreateRestricted, platform::DiskFile::Share::Exclusive);
    if (!file)
        return false;
    // An existing non-empty file is taken as it is, and m_bCreated stays false.
    if (file->Length() != 0)
        return true;
    InitializeBlocks();
    SetFormat(PEL_FORMAT);
    // Header and end blocks are written and flushed as one step. Any failure of the three makes
    // the file count as unwritten.
    const bool ok = WriteFileHeader(file.get()) && WriteEndBlocks(file.get()) && file->Flush();
    // The file is closed before any remove so the removal is not blocked by the open handle.
    file.reset();
    if (!ok) {
        // Half a header is no data file: the next open would take it for a damaged one.
        QFile::remove(path);
        return false;
    }
    m_bCreated = true;
    return true;
}

bool CPelDoc::OpenDataFile(const QString& path, int nMode, CVekVersDict* pControlDict)
{
    DeleteContents();
    const QString strFailure = QStringLiteral("Cannot open the interview data file %1.").arg(path);
    bool bCreated = false;
    const QFileInfo info(path);
    // With a control dictionary an empty file is allowed, because FinishOpen then gives it the
    // control file's version.
    if (info.exists() && info.size() == 0 && !pControlDict) {
        // An empty file would become a data file without a version.
        ErrorOut(strFailure, platform::Icon::Stop);
        return false;
    }
    if (!info.exists()) {
        if (!pControlDict) {
            ErrorOut(strFailure, platform::Icon::Stop);
            return false;
        }
        if (!CreateDataFile(path))
            return false;
        // Held in a local and set back after OnOpenDocument, so the open cannot change what is
        // reported as created.
        bCreated = m_bCreated;
    }
    SetFormat(PEL_FORMAT);
    if (!OnOpenDocument(path)) {
        // A refused file has already shown its own message (see ReadFileHeader).
        if (!IsFileRefused())
            ErrorOut(strFailure, platform::Icon::Stop);
        return false;
    }
    m_bCreated = bCreated;
    m_nMode = nMode;
    // Kept for FinishOpen, which shows or keeps this text when the file turns out to be unusable.
    m_strOpenFailure = strFailure;
    return FinishOpen(pControlDict);
}

bool CPelDoc::OpenDataFileOn(std::unique_ptr<platform::File> file, int nMode, CVekVersDict* pControlDict)
{
    DeleteContents();
    // Without a file the message names an empty path.
    const QString strFailure
        = QStringLiteral("Cannot open the interview data file %1.").arg(file ? file->Path() : QString());
    // An empty in-memory file counts as newly created, just as a file made by CreateDataFile does.
    const bool bEmpty = file && file->Length() == 0;
    if (bEmpty && !pControlDict) {
        ErrorOut(strFailure, platform::Icon::Stop);
        return false;
    }
    SetFormat(PEL_FORMAT);
    if (!OpenOnFile(std::move(file))) {
        if (!IsFileRefused())
            ErrorOut(strFailure, platform::Icon::Stop);
        return false;
    }
    m_bCreated = bEmpty;
    m_nMode = nMode;
    m_strOpenFailure = strFailure;
    return FinishOpen(pControlDict);
}

bool CPelDoc::FinishOpen(CVekVersDict* pControlDict)
{
    // A file without a version (created, then cut short before its version was
    // written) takes the control file's version as a new file does.
    if (GetVersCount() == 0) {
        // Short-circuit order matters: the key must be set up before the version is added. Without
        // a control dictionary nothing can be added.
        if (!pControlDict || !SetUpEncryption(pControlDict) || AddVersion(pControlDict, -1) < 0) {
            // Only the case without a control dictionary needs the generic message here;
            // SetUpEncryption shows its own warning when it fails.
            if (!pControlDict)
                ErrorOut(m_strOpenFailure, platform::Icon::Stop);
            // The failure text is saved around DeleteContents so the caller can still read it
            // after everything else is reset.
            const QString strFailure = m_strOpenFailure;
            DeleteContents();
            m_strOpenFailure = strFailure;
            return false;
        }
    }
    // Version 0 is the dictionary in use for keying, and the one CurrentVersion gives a new
    // interview.
    m_pDict = GetVersion(0);
    // Interviews keyed over a dictionary that does not read would be written but
    // never read back: such a file is opened for nothing.
    const bool bWhole = m_pDict && m_pDict->ReadsWhole();
    if (!bWhole) {
        ErrorOut(m_pDict ? QString::fromLatin1(kMsgCorrupted).arg(GetPathName()) : m_strOpenFailure,
            platform::Icon::Stop);
        const QString strFailure = m_strOpenFailure;
        DeleteContents();
        m_strOpenFailure = strFailure;
        return false;
    }
    return true;
}

// ---- versions and keys ----

bool CPelDoc::IsEnciphered(const CVekVersDict* pDict)
{
    // A version counts as enciphered with either the default key or a password key.
    return pDict && (pDict->IsEncUsingDefault() || pDict->IsEncUsingPassword());
}

bool CPelDoc::IsSameVersion(const CVekVersDict* pControlDict) const
{
    return m_pDict && pControlDict && m_pDict->IsSameVersion(&pControlDict->m_Version);
}

bool CPelDoc::IsEquivalentVersion(const CVekVersDict* pControlDict) const
{
    // The versions are equivalent only when they have the same variable count, neither uses the
    // default key, at least one uses a password, and their stored read words are equal. For
    // example, two password versions with identical words are equivalent.
    if (!m_pDict || !pControlDict)
        return false;
    if (m_pDict->GetVarCount() != pControlDict->GetVarCount())
        return false;
    if (m_pDict->IsEncUsingDefault() || pControlDict->IsEncUsingDefault())
        return false;
    if (!m_pDict->IsEncUsingPassword() && !pControlDict->IsEncUsingPassword())
        return false;
    return ReadWord(m_pDict) == ReadWord(pControlDict);
}

QString CPelDoc::InstalledKeyName()
{
    // The key is named after the "KET Control File" setting in the "File Settings" section of the
    // profile.
    return PasswordKeys::KeyName(
        platform::Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("KET Control File")));
}

std::unique_ptr<CEncryptProcess> CPelDoc::ImportEncryption(const QString& strName, const tagQVERSION& version)
{
    (void)strName;
    // The name passed in is ignored in favour of the installed key. With no installed key the
    // result is nullptr, which SetUpEncryption reports as a missing password.
    const QString strKeyName = InstalledKeyName();
    if (strKeyName.isEmpty())
        return nullptr;
    return CIntDoc::ImportEncryption(strKeyName, version);
}

void CPelDoc::RefreshNames(int iVersion)
{
    for (UINT i = 0; i < GetIntCount(); ++i) {
        CBlockEntry* pEntry = GetIntEntry(i);
        // Skips entries of other versions, entries never written (offset 0) and the current
        // interview, whose record stays loaded.
        if (!pEntry || static_cast<int>(pEntry->m_nType) != iVersion || pEntry->m_dwOffset == 0
            || static_cast<int>(i) == m_nCurrent)
            continue;
        if (CVekIntData* pData = GetInterview(i)) {
            // The interview is loaded once so its identifier string is read with the new key, and
            // it is unloaded again at once.
            pEntry->m_strName = pData->IdString();
            UnloadInterview(i);
        }
    }
}

bool CPelDoc::SetUpEncryption(CVekVersDict* pDict)
{
    if (!pDict)
        return false;
    const int iVersion = FindVersion(pDict->GetVersion());
    // A version already in the file whose key is ready only needs that key selected.
    if (iVersion >= 0 && GetCryptState(static_cast<UINT>(iVersion)) == CRYPT_STATE_READY) {
        SetVersEncryption(iVersion);
        return true;
    }
    // A version without encryption selects no cipher, and the call succeeds.
    if (!pDict->IsEncUsingDefault() && !pDict->IsEncUsingPassword()) {
        CBlock::SetEncryption(nullptr);
        return true;
    }
    std::unique_ptr<CEncryptProcess> pKey;
    if (pDict->IsEncUsingPassword()) {
        pKey = ImportEncryption(QString(), pDict->GetVersion());
        if (!pKey) {
            ErrorOut(QString::fromLatin1(kMsgNoPassword), platform::Icon::Warning);
            return false;
        }
    } else {
        // The default key is derived from the version's own bytes.
        BYTE bytes[tagQVERSION::kSize];
        pDict->m_Version.ToBytes(bytes);
        pKey = DefineEncryption(bytes, tagQVERSION::kSize);
        if (!pKey) {
            ErrorOut(QString::fromLatin1(kMsgNoEncryption), platform::Icon::Warning);
            CBlock::SetEncryption(nullptr);
            return true;
        }
    }
    if (iVersion >= 0) {
        // The version had no key until now: its interviews' names were read masked.
        ResetCryptData(static_cast<UINT>(iVersion), std::move(pKey));
        RefreshNames(iVersion);
        SetVersEncryption(iVersion);
    } else {
        if (m_pKey && CBlock::GetEncryption() == m_pKey.get())
            CBlock::SetEncryption(nullptr);
        m_pKey = std::move(pKey);
        CBlock::SetEncryption(m_pKey.get());
    }
    return true;
}

// ---- update password ----

int CPelDoc::CurrentVersion()
{
    // A new interview is keyed over version 0; an existing one uses the version recorded in its
    // entry.
    if (!m_pRecord || m_nCurrent < 0)
        return -1;
    if (IsNewInterview())
        return 0;
    return GetVersionID(m_nCurrent);
}

bool CPelDoc::NeedsUpdatePassword() const
{
    if (!m_pRecord || IsNewInterview())
        return false;
    const CBlockEntry* pEntry = GetIntEntry(static_cast<UINT>(m_nCurrent));
    // The entry's type is its version index. Without an entry the dictionary in use decides.
    const CVekVersDict* pDict = pEntry ? GetVersion(pEntry->m_nType) : m_pDict;
    return pDict && pDict->NeedsModifyPassword();
}

bool CPelDoc::IsUpdateAllowed() const
{
    if (!NeedsUpdatePassword())
        return true;
    const CBlockEntry* pEntry = GetIntEntry(static_cast<UINT>(m_nCurrent));
    // m_verifiedVersions holds the versions whose update password was accepted since the file was
    // opened; DeleteContents clears it.
    return pEntry && m_verifiedVersions.count(static_cast<int>(pEntry->m_nType)) != 0;
}

void CPelDoc::DiscardChanges()
{
    if (m_pRecord && !IsNewInterview()) {
        // With the modified flag cleared, the next SaveInterview drops the record without writing
        // it. Telling Discarded lets the verification log drop the lines of these changes.
        m_pRecord->SetModified(false);
        Tell(PelStore::Discarded);
    }
}

bool CPelDoc::RefusesUpdate()
{
    return !IsUpdateAllowed();
}

bool CPelDoc::VerifyUpdatePassword(const QString& strPassword)
{
    const int iVersion = CurrentVersion();
    const CVekVersDict* pDict = iVersion >= 0 ? GetVersion(static_cast<UINT>(iVersion)) : nullptr;
    if (!pDict || !pDict->NeedsModifyPassword())
        return false;
    BYTE word[CIntPassword::kMaxWord];
    DWORD dwSize = 0;
    if (!pDict->m_Password.GetUpdateWord(word, &dwSize, sizeof word))
        return false;
    CCnvtToSecret secret;
    // The password is checked against the stored update hash; only a match unlocks the version for
    // this session.
    if (!secret.IsValid() || !secret.VerifyHash(strPassword, word, dwSize))
        return false;
    m_verifiedVersions.insert(iVersion);
    return true;
}

// ---- moving between interviews ----

bool CPelDoc::TargetOf(UINT nCommand, int& n)
{
    // The count is capped at INT_MAX-1 so that it, and the new-interview slot equal to it, both
    // fit in an int.
    const int nCount = static_cast<int>(std::min<UINT>(GetIntCount(), INT_MAX - 1));
    switch (nCommand) {
    case ID_INTERVIEW_START:
        // Enter mode starts on a new interview, browse mode on the first one. Verify mode takes
        // the first written entry with a nonzero status that shares no bit with INTSTATUS_CODE2 or
        // INTSTATUS_CODE5.
        if (m_nMode == PELMODE_ENTER) {
            n = nCount;
        } else if (m_nMode == PELMODE_BROWSE) {
            n = 0;
        } else {
            n = -1;
            for (int i = 0; i < nCount; ++i) {
                const CBlockEntry* pEntry = GetIntEntry(static_cast<UINT>(i));
                const DWORD dwStatus = pEntry ? pEntry->m_dwAttributeB : 0;
                if (pEntry && pEntry->m_dwOffset != 0 && dwStatus != 0
                    && (dwStatus & (INTSTATUS_CODE2 | INTSTATUS_CODE5)) == 0) {
                    n = i;
                    break;
                }
            }
            if (n < 0) {
                ErrorOut(QString::fromLatin1(kMsgNoneToVerify).arg(GetPathName()), platform::Icon::Stop);
                return false;
            }
        }
        return true;
    case ID_INTERVIEW_NEXT:
        // Past the last interview only enter mode moves on, and then to the new-interview slot.
        if (m_nCurrent >= nCount) {
            if (m_nMode != PELMODE_ENTER)
                return false;
            n = nCount;
        } else {
            n = m_nCurrent + 1;
        }
        return true;
    case ID_INTERVIEW_PREVIOUS:
        n = m_nCurrent - 1;
        return n >= 0;
    case ID_INTERVIEW_LAST:
        // With no interviews this is 0, which LoadCurrent treats as the new slot in enter mode and
        // refuses otherwise.
        n = std::max(nCount - 1, 0);
        return true;
    case ID_INTERVIEW_FIRST:
        n = 0;
        return true;
    case ID_INTERVIEW_SELECT:
        // The chooser's answer is already mapped to an interview index; a cancel is negative.
        n = SelectInterview();
        return n >= 0;
    default:
        // Any other command, ID_INTERVIEW_RELOAD among them, stays on the current index.
        n = m_nCurrent;
        return n >= 0;
    }
}

bool CPelDoc::LoadCurrent(int n)
{
    const int nCount = static_cast<int>(std::min<UINT>(GetIntCount(), INT_MAX - 1));
    if (!m_pDict || n < 0 || n > nCount)
        return false;
    // Index nCount is the new-interview slot and exists only in enter mode.
    if (n == nCount) {
        if (m_nMode != PELMODE_ENTER)
            return false;
        m_pNewRecord = std::make_unique<CVekIntData>();
        // The new record is begun with today's date and bound to this dictionary and file.
        m_pDict->BeginInterview(GetCurrentDate(), m_pNewRecord.get(), GetFile());
        m_pRecord = m_pNewRecord.get();
    } else {
        CVekIntData* pData = GetInterview(static_cast<UINT>(n));
        if (!pData)
            return false;
        pData->SetDict(m_pDict);
        // A stored interview is bound to the dictionary in use, in both directions.
        m_pDict->SetValues(pData);
        m_pRecord = pData;
    }
    m_nCurrent = n;
    // Loading alone does not count as a change, so leaving without edits writes nothing.
    m_pRecord->SetModified(false);
    SetCurrent(m_pDict, m_pRecord);
    UpdateFrameTexts();
    return true;
}

bool CPelDoc::GoToInterview(UINT nCommand)
{
    if (!GetFile() || !m_pDict)
        return false;
    // A failed write keeps the operator, and the keyed values, on this interview.
    if (!SaveInterview())
        return false;
    const int nWas = m_nCurrent;
    int n = -1;
    // SaveInterview has already dropped the record by now; when the move fails, the interview left
    // is loaded again so there is still a current one.
    if (!TargetOf(nCommand, n) || !LoadCurrent(n)) {
        // Still on the interview left: it is current again, as it was stored.
        if (!m_pRecord && nWas >= 0)
            LoadCurrent(nWas);
        return false;
    }
    // The key of the dictionary in use is selected again after the load.
    return SetUpEncryption(m_pDict);
}

UINT CPelDoc::GetResumeRecord() const
{
    if (!m_pRecord)
        return 0;
    switch (m_nMode) {
    case PELMODE_ENTER:
        // Enter mode resumes at the record last reached.
        return m_pRecord->m_nLastElem;
    case PELMODE_VERIFY:
        // Verify mode resumes only on a partially verified interview (ignoring the deleted bit);
        // otherwise verification starts from the first record.
        return (m_pRecord->m_nStatus & ~INTSTATUS_DELETED) == INTSTATUS_CODE4 ? m_pRecord->m_nLastElem : 0;
    default:
        return 0;
    }
}

UINT CPelDoc::GetStatus() const
{
    return m_pRecord ? m_pRecord->m_nStatus : 0;
}

bool CPelDoc::IsNewInterview() const
{
    // The current index is at or past the directory's count only for the new-interview slot.
    return m_pRecord && m_nCurrent >= 0 && static_cast<UINT>(m_nCurrent) >= GetIntCount();
}

bool CPelDoc::IsAtFirst() const
{
    // No current interview (-1) counts as being at the first.
    return m_nCurrent <= 0;
}

bool CPelDoc::IsAtLast() const
{
    return m_nCurrent < 0 || static_cast<UINT>(m_nCurrent) + 1 >= GetIntCount();
}

bool CPelDoc::IsDeleted() const
{
    return m_pRecord && m_pRecord->IsDeleted();
}

// ---- writing ----

bool CPelDoc::WriteEnd(bool bWholeFile)
{
    platform::File* pFile = GetFile();
    if (!pFile)
        return false;
    // Format 3 once an enciphered version wrote: the end blocks go in the new
    // format first, and only then the header says so, so a save cut short leaves
    // a file that reads in the old one.
    const DWORD dwOld = GetFormat();
    bool bRaise = false;
    // The format is only ever raised, never lowered. A whole-file write raises it if any version
    // is enciphered; a single save raises it only if the current interview's version is.
    if (dwOld < PEL_FORMAT_ENCIPHERED) {
        if (bWholeFile) {
            for (UINT i = 0; i < GetVersCount() && !bRaise; ++i)
                bRaise = IsEnciphered(GetVersion(i));
        } else {
            const int iVersion = CurrentVersion();
            bRaise = IsEnciphered(iVersion >= 0 ? GetVersion(static_cast<UINT>(iVersion)) : m_pDict);
        }
    }
    if (bRaise)
        SetFormat(PEL_FORMAT_ENCIPHERED);
    if (!WriteEndBlocks(pFile) || !pFile->Flush()) {
        // The old format is restored so the header and the in-memory format keep agreeing.
        SetFormat(dwOld);
        return false;
    }
    // The header is rewritten only after the end blocks are safely in the file.
    if (bRaise && !UpdateFileHeader())
        return false;
    SetModifiedFlag(false);
    // m_bSaved makes SaveOnClose rewrite the end blocks at close even when the directory is no
    // longer marked modified.
    m_bSaved = true;
    // Complete releases the verification log lines of changes whose interview was written earlier.
    Tell(PelStore::Complete);
    return true;
}

bool CPelDoc::SaveInterview()
{
    if (!m_pRecord)
        return true;
    // An unchanged record is released without a write.
    if (!m_pRecord->IsModified()) {
        DropRecord();
        return true;
    }
    if (RefusesUpdate()) {
        ErrorOut(QString::fromLatin1(kMsgNotModifiable), platform::Icon::Stop);
        return false;
    }
    platform::File* pFile = GetFile();
    const bool bNew = IsNewInterview();
    // A new interview is written under the version of the dictionary in use; an existing one keeps
    // its recorded version.
    const int iVersion = bNew ? FindVersion(m_pDict->GetVersion()) : GetVersionID(m_nCurrent);
    if (!pFile || iVersion < 0)
        return false;
    // Without its key an enciphered version's values would go out in the clear.
    if (GetCryptState(static_cast<UINT>(iVersion)) != CRYPT_STATE_READY) {
        ErrorOut(
            QStringLiteral("Unable to read encrypted data in questionnaire version %1.").arg(iVersion + 1),
            platform::Icon::Stop);
        return false;
    }
    const UINT n = static_cast<UINT>(m_nCurrent);
    SetVersEncryption(iVersion);
    // WriteInterview gives the offset of the new trailer, with 0 meaning failure.
    const DWORD dwTrailer = m_pRecord->WriteInterview(pFile, n, static_cast<UINT>(iVersion));
    if (dwTrailer == 0) {
        // The entry keeps the trailer it had: the copy last written stays the one read.
        ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(GetPathName()), platform::Icon::Stop);
        return false;
    }
    if (bNew) {
        SetCurrent(m_pDict, m_pRecord);
        AddInterview(static_cast<UINT>(iVersion), dwTrailer);
    } else if (CBlockEntry* pEntry = GetIntEntry(n)) {
        pEntry->m_dwOffset = dwTrailer;
        pEntry->m_dwAttributeB = m_pRecord->m_nStatus;
        pEntry->m_strName = m_pRecord->IdString();
        SetModifiedFlag(true);
    }
    m_pRecord->SetModified(false);
    // Written is told before the end blocks are written, so the log holds its lines until Complete
    // follows from WriteEnd.
    Tell(PelStore::Written);
    if (!WriteEnd(false)) {
        // The interview is in the file, where recovery finds it; the directory
        // follows with the next save. The record stays current meanwhile.
        ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(GetPathName()), platform::Icon::Stop);
        return false;
    }
    // After a successful save there is no current record; GoToInterview loads the next one.
    DropRecord();
    return true;
}

bool CPelDoc::SaveOnClose()
{
    if (!GetFile())
        return false;
    bool ok = SaveInterview();
    // A file only looked at, or left on an interview nobody changed, stays byte
    // for byte as it was: its end blocks already say all there is.
    if (ok && !IsModified() && !m_bSaved)
        return true;
    if (!WriteEnd(true)) {
        ErrorOut(QString::fromLatin1(kMsgCloseFailed), platform::Icon::Stop);
        ok = false;
    }
    return ok;
}

bool CPelDoc::SetDeleted(bool bDelete)
{
    if (!m_pRecord || IsNewInterview())
        return false;
    if (RefusesUpdate()) {
        ErrorOut(QString::fromLatin1(kMsgNotModifiable), platform::Icon::Stop);
        return false;
    }
    // The entry takes the status when the interview is written, so a failed write
    // leaves the directory as the file has it.
    if (bDelete)
        m_pRecord->m_nStatus |= INTSTATUS_DELETED;
    else
        m_pRecord->m_nStatus &= ~INTSTATUS_DELETED;
    m_pRecord->SetModified(true);
    // The reload saves the record, which writes the new status, and loads the same interview
    // again.
    return GoToInterview(ID_INTERVIEW_RELOAD);
}

// ---- lists and texts ----

std::vector<PelInterviewRow> CPelDoc::GetInterviewRows()
{
    std::vector<PelInterviewRow> rows;
    platform::File* pFile = GetFile();
    if (!pFile)
        return rows;
    // The loop selects each entry's version key in turn, so the caller's selection is saved and
    // restored afterwards.
    CEncryptProcess* pSelected = CBlock::GetEncryption();
    for (UINT i = 0; i < GetIntCount(); ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        // Unwritten entries and trailers that cannot be reached or read are left out of the list.
        if (!pEntry || pEntry->m_dwOffset == 0 || !pFile->Seek(pEntry->m_dwOffset))
            continue;
        CBlock block(GROW_RECORD);
        if (!block.ReadBlock(pFile, BT_INTERVIEW_TRAILER))
            continue;
        block.SetStoring(false);
        UINT nIndex = 0;
        // A trailer must carry its own directory index; any other is skipped.
        if (!block.GetUint(nIndex) || nIndex != i)
            continue;
        CVekIntData props;
        // Versions without a key are parsed masked rather than decrypted.
        props.SetMasked(GetCryptData(pEntry->m_nType) == nullptr);
        SetVersEncryption(static_cast<int>(pEntry->m_nType));
        const bool ok = props.ParseProps(&block);
        if (ok)
            rows.push_back({ props.m_nStatus, props.m_strSubjectID, i });
    }
    CBlock::SetEncryption(pSelected);
    return rows;
}

int CPelDoc::SelectInterview()
{
    const std::vector<PelInterviewRow> rows = GetInterviewRows();
    if (!m_chooser)
        return -1;
    const int k = m_chooser(rows);
    // The chooser answers with a position in rows, which can skip entries. For example, with entry
    // 1 unreadable, position 1 is interview 2.
    if (k < 0 || static_cast<std::size_t>(k) >= rows.size())
        return -1;
    return static_cast<int>(rows[static_cast<std::size_t>(k)].nIndex);
}

QString CPelDoc::ListStatusText(UINT nStatus)
{
    const char* pszText = StatusName(nStatus);
    return pszText ? QString::fromLatin1(pszText) : QString();
}

QString CPelDoc::GetInterviewTitle(UINT n)
{
    // The line starts with the 1-based number right-aligned in four columns: n=0 gives "   1" and
    // a tab.
    QString strLine = QString::asprintf("%4u\t", n + 1);
    const CBlockEntry* pEntry = GetIntEntry(n);
    if (!pEntry)
        return strLine + QLatin1Char('\t');
    // Printing the list must not leave every interview loaded.
    const UINT nLoaded = GetLoadedInterviewCount();
    CEncryptProcess* pSelected = CBlock::GetEncryption();
    CVekIntData* pData = GetInterview(n);
    // The directory's status and name stand in when the interview cannot be loaded.
    UINT nStatus = pEntry->m_dwAttributeB;
    QString strIds = pEntry->m_strName;
    int nCharSet = m_pDict ? m_pDict->GetVersCharSet() : 1;
    if (pData) {
        nStatus = pData->m_nStatus;
        strIds = pData->IdString();
        if (pData->GetDict())
            nCharSet = pData->GetDict()->GetVersCharSet();
        // The current record is never unloaded here.
        if (pData != m_pRecord && GetLoadedInterviewCount() > nLoaded)
            UnloadInterview(n);
    }
    CBlock::SetEncryption(pSelected);
    strLine += ListStatusText(nStatus);
    strLine += QLatin1Char('\t');
    strLine += VekValueHooks::Instance().PlainText(strIds, nCharSet);
    return strLine;
}

void CPelDoc::UpdateFrameTexts()
{
    if (!m_pRecord) {
        m_strPositionText.clear();
        m_strIdentifierText.clear();
        m_strStatusText.clear();
        return;
    }
    const UINT nCount = GetIntCount();
    const UINT nStatus = m_pRecord->m_nStatus;
    if (IsNewInterview()) {
        // A new interview is shown as one past the end: with 3 stored, "Interview 4 of 4".
        m_strPositionText = QStringLiteral("Interview %1 of %2").arg(nCount + 1).arg(nCount + 1);
        if (nStatus == 0) {
            m_strIdentifierText = QStringLiteral("New Interview");
            // The status of the interview shown before does not belong to this one.
            m_strStatusText.clear();
            return;
        }
    } else {
        m_strPositionText = QStringLiteral("Interview %1 of %2").arg(m_nCurrent + 1).arg(nCount);
    }

    // The parts are joined with '/' and empty ones are skipped: site "A" with subject "7" gives
    // "A/7", and no site, subject "7" and qualifiers "x" give "7/x".
    QString strIds = m_pRecord->m_strSiteID;
    if (!strIds.isEmpty())
        strIds += QLatin1Char('/');
    strIds += m_pRecord->m_strSubjectID;
    if (!m_pRecord->m_strQualIDs.isEmpty()) {
        if (!strIds.isEmpty())
            strIds += QLatin1Char('/');
        strIds += m_pRecord->m_strQualIDs;
    }
    const CVekVersDict* pDict = m_pRecord->GetDict() ? m_pRecord->GetDict() : m_pDict;
    m_strIdentifierText = VekValueHooks::Instance().PlainText(strIds, pDict ? pDict->GetVersCharSet() : 1);

    // The deleted bit takes precedence over any status name.
    if (nStatus & INTSTATUS_DELETED)
        m_strStatusText = QStringLiteral("Deleted");
    else if (nStatus == 0)
        m_strStatusText.clear();
    else if (const char* pszText = StatusName(nStatus))
        m_strStatusText = QString::fromLatin1(pszText);
}

// CWhDoc's save side: save, Save Copy As, the receipt copy, revert, compaction and its progress display.
#include "warehouse/WhDoc.h"

#include "common/BlockArray.h"
#include "common/IntPassword.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "warehouse/WhCompact.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Invariants of saving and compaction:
//  1. The file a document holds is never deleted or cut before its replacement is
//     complete: compaction and every copy write a unique temporary file beside the
//     target, flush it to disk and rename it over the target.
//  2. A compaction that is cancelled or fails leaves the original byte for byte as it
//     was and the document re-reads it.
//  3. The receipt of a shipment and a Save Copy As target are copies of the file as
//     just saved, taken before deleted interviews are removed from it.
//  4. No file written here is readable by anyone its target does not let read it,
//     at any moment: every temporary file has the target's mode and group before
//     its first byte, and a new copy is this user's only.

namespace {

constexpr qint64 kCopyChunk = 1 << 20;

const char kMsgDecryptFirst[]
    = "All version information must be decrypted with the proper read password before file can be saved.";
const char kMsgDiscardFailed[] = "An error occurred attempting to discard Undo information from file %1.";
const char kMsgWriteDisk[] = "An error occurred trying to write to the disk.";
const char kMsgCorrupted[] = "The warehouse file has been corrupted and cannot be read.";

bool SamePath(const QString& a, const QString& b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// The receipt beside a shipment: the last three characters become "RCP".
QString ReceiptPath(const QString& path)
{
    if (path.size() < 3)
        return {};
    return path.left(path.size() - 3) + QStringLiteral("RCP");
}

void RemoveFile(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace

// ---- open-time length, for RevertFile ----

bool CWhDoc::ReadEndBlocks(platform::File* pFile)
{
    // The open reads the end blocks before anything is appended; so does a reload
    // of a file just saved or compacted. Either way the length now is the clean one.
    if (pFile) {
        m_nRevertLength = pFile->Length();
        m_bRevertDelete = false;
    }
    return CIntDoc::ReadEndBlocks(pFile);
}

void CWhDoc::InitializeBlocks()
{
    CIntDoc::InitializeBlocks();
    m_nRevertLength = 0;
    m_bRevertDelete = true;
}

// ---- saving ----

bool CWhDoc::OnSaveDocument(const QString& path)
{
    if (!CheckNotBusy() || !GetFile())
        return false;
    if (!CIntDoc::OnSaveDocument(path))
        return false;
    m_nRevertLength = GetFile()->Length();
    m_bRevertDelete = false;
    const QString own = GetPathName();

    if (!path.isEmpty() && !SamePath(path, own)) {
        QString error;
        if (!CopyOwnFileTo(path, error)) {
            ErrorOut(error.isEmpty() ? QString::fromLatin1(kMsgWriteDisk) : error, platform::Icon::Stop);
            return false;
        }
    }
    // A shipment written for the first time has no header read yet: its kind word says it.
    if ((IsShipFile() || IsShipping() || (GetDataKind() & DATAKIND_SHIPMENT)) && !IsReceipt()) {
        const QString receipt = ReceiptPath(own);
        QString error;
        if (!receipt.isEmpty() && !SamePath(receipt, own) && !CopyOwnFileTo(receipt, error)) {
            ErrorOut(error.isEmpty() ? QString::fromLatin1(kMsgWriteDisk) : error, platform::Icon::Stop);
            return false;
        }
    }
    // Deleted interviews leave only after the copies are made: a copy and a receipt
    // keep every interview as saved, deleted ones included, so that what was deleted
    // can still be found in them. The directory belongs to the data file, so when
    // RemoveDeletedInts cannot take the entries out in place they leave through a
    // compaction that copies everything else.
    const UINT nTotal = GetIntCount();
    const UINT nDeleted = GetDelCount(-1);
    if (nDeleted > 0
        && static_cast<unsigned long long>(nDeleted) * 100
            > static_cast<unsigned long long>(m_nThreshold) * nTotal) {
        if (RemoveDeletedInts() && IsModified() && !CIntDoc::OnSaveDocument(path))
            return false;
        if (GetDelCount(-1) > 0) {
            const bool bDiscard = m_bDiscardLog;
            m_bDiscardLog = false;
            m_bCompactDropDeleted = true;
            const int nResult = CopyCleanFile(own, own);
            m_bCompactDropDeleted = false;
            m_bDiscardLog = bDiscard;
            if (nResult < 0)
                return false;
        }
    }

    if (m_bDiscardLog) {
        const int nResult = CopyCleanFile(own, own);
        m_bDiscardLog = false;
        if (nResult < 0)
            return false;
    }
    return true;
}

bool CWhDoc::CopyOwnFileTo(const QString& strTarget, QString& strError)
{
    platform::File* pSource = GetFile();
    if (!pSource || !pSource->Flush()) {
        strError = pSource ? pSource->ErrorString() : QString();
        return false;
    }
    const QString temp = platform::CreateSiblingTemp(strTarget, &strError, platform::Access::Restricted);
    if (temp.isEmpty())
        return false;
    bool ok = false;
    {
        std::unique_ptr<platform::File> pCopy = WhOpenTemp(temp);
        if (pCopy && pSource->Seek(0)) {
            QByteArray chunk;
            ok = true;
            for (std::int64_t done = 0, length = pSource->Length(); ok && done < length;) {
                chunk.resize(static_cast<qsizetype>(std::min<std::int64_t>(kCopyChunk, length - done)));
                ok = pSource->ReadExact(chunk.data(), chunk.size())
                    && pCopy->Write(chunk.constData(), chunk.size());
                done += chunk.size();
            }
            ok = ok && pCopy->Flush();
            if (!ok)
                strError = pCopy->ErrorString();
        }
    }
    if (!ok || !platform::CommitReplace(temp, strTarget, &strError, platform::Access::Restricted)) {
        RemoveFile(temp);
        return false;
    }
    return true;
}

bool CWhDoc::DoSave(const QString& path, bool bReplace)
{
    if (bReplace)
        return OnSaveDocument(path.isEmpty() ? GetPathName() : path);
    const QFileInfo info(GetPathName());
    const QString strDefault = info.absolutePath() + QStringLiteral("/Copy of ") + info.fileName();
    QString strTarget;
    bool bDiscard = false;
    if (!WhFrame().AskSaveCopyAs(strDefault, m_bAllowDiscard, strTarget, bDiscard) || strTarget.isEmpty())
        return false;
    m_bDiscardLog = bDiscard && m_bAllowDiscard;
    const bool ok = OnSaveDocument(strTarget);
    m_bDiscardLog = false;
    return ok;
}

bool CWhDoc::SaveModified()
{
    if (!IsModified())
        return true;
    switch (AskOut(QStringLiteral("Save changes to %1?").arg(GetPathName()), platform::Buttons::YesNoCancel,
        platform::Icon::Question)) {
    case platform::Button::Yes:
        return DoSave(GetPathName(), true);
    case platform::Button::No:
        RevertFile();
        return true;
    default:
        return false;
    }
}

void CWhDoc::RevertFile()
{
    platform::File* pFile = GetFile();
    if (!pFile)
        return;
    if (m_bRevertDelete) {
        const QString path = GetPathName();
        DeleteContents();
        RemoveFile(path);
        return;
    }
    // What was appended since the open (or the last save) goes; what was saved stays.
    if (m_nRevertLength >= 0 && pFile->Length() > m_nRevertLength) {
        if (!pFile->SetLength(m_nRevertLength) || !pFile->Flush())
            ShowErrorMesg();
    }
    ReloadAfterCopy(false);
}

// ---- compaction ----

bool CWhDoc::IsVersionLocked(UINT nVersion) const
{
    if (GetCryptState(nVersion) != CRYPT_STATE_READY)
        return true;
    const CVekVersDict* pDict = GetVersion(nVersion);
    if (!pDict || !pDict->m_Version.HasPassword() || GetCryptData(nVersion))
        return false;
    return pDict->IsEncUsingDefault() || pDict->IsEncUsingPassword()
        || (pDict->m_Password.GetFlags() & PWF_ENCRYPT_INSTALLED) != 0;
}

bool CWhDoc::ReloadAfterCopy(bool bReopen)
{
    bool ok = false;
    if (bReopen) {
        // The file at the path is the new one: open it in place of the old.
        ok = CIntDoc::OnOpenDocument(GetPathName());
    } else {
        ok = Reload();
    }
    m_nDelCount = 0;
    for (UINT i = 0; ok && i < GetIntCount(); ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        if (pEntry && (pEntry->m_dwAttributeB & INTSTATUS_DELETED))
            ++m_nDelCount;
    }
    if (!ok)
        ErrorOut(QString::fromLatin1(kMsgCorrupted), platform::Icon::Warning);
    return ok;
}

int CWhDoc::CopyCleanFile(const QString& strFrom, const QString& strTo)
{
    if (!GetFile())
        return -1;
    const QString own = GetPathName();
    const QString target = strTo.isEmpty() ? own : strTo;

    bool bAsked = false;
    for (UINT i = 0; i < GetVersCount(); ++i) {
        const CBlockEntry* pEntry = GetVersEntry(i);
        if (!pEntry || pEntry->m_dwOffset == 0 || !IsVersionLocked(i))
            continue;
        if (!bAsked) {
            ErrorOut(QString::fromLatin1(kMsgDecryptFirst), platform::Icon::Information);
            bAsked = true;
        }
        bool bViewsChanged = false;
        if (!DecodeVersion(i, bViewsChanged) || IsVersionLocked(i)) {
            ErrorOut(QString::fromLatin1(kMsgDiscardFailed).arg(own), platform::Icon::Stop);
            return -1;
        }
    }

    QString error;
    const QString temp = platform::CreateSiblingTemp(target, &error, platform::Access::Restricted);
    std::unique_ptr<platform::File> pTemp = temp.isEmpty() ? nullptr : WhOpenTemp(temp);
    if (!pTemp) {
        RemoveFile(temp);
        ErrorOut(QStringLiteral("Unable to save %1.").arg(target)
                + (error.isEmpty() ? QString() : QLatin1Char('\n') + error),
            platform::Icon::Stop);
        return -1;
    }

    CWhCompactor compactor(*this);
    InitProgress(QStringLiteral("Cleaning ") + QFileInfo(strFrom.isEmpty() ? own : strFrom).fileName(),
        QStringLiteral("Cleaning "), compactor.StepCount(false), nullptr);
    CWhCompactor::Options options;
    options.bDiscardLog = m_bDiscardLog;
    options.bDropDeleted = m_bCompactDropDeleted;
    options.step = [this] { return StepProgress(); };
    int nResult = compactor.Copy(std::move(pTemp), options);
    DoneProgress();

    if (nResult == 1 && !platform::CommitReplace(temp, target, &error, platform::Access::Restricted))
        nResult = -1;
    if (nResult != 1)
        RemoveFile(temp);
    if (!ReloadAfterCopy(nResult == 1 && SamePath(target, own)) && nResult == 1)
        nResult = -1;
    if (nResult < 0)
        ErrorOut(QString::fromLatin1(kMsgDiscardFailed).arg(own), platform::Icon::Stop);
    return nResult;
}

void CWhDoc::BackgroundCopy(QObject* pWindow)
{
    auto* pSignals = qobject_cast<CWhCopySignals*>(pWindow);
    const auto post = [pSignals](int nMessage) {
        if (pSignals)
            pSignals->Post(nMessage);
    };
    // Commands that touch the warehouse are refused until the copy is done (the
    // window may have set this already, before starting the worker).
    SetWorkerWriting(true);
    m_nSaveResult.store(WH_SAVE_DONE);
    const QString own = GetPathName();
    int nResult = -1;
    QString temp;
    if (CIntDoc::OnSaveDocument(own)) {
        m_nRevertLength = GetFile()->Length();
        bool bLocked = false;
        for (UINT i = 0; i < GetVersCount(); ++i)
            bLocked = bLocked || IsVersionLocked(i);
        if (!bLocked)
            temp = platform::CreateSiblingTemp(own, nullptr, platform::Access::Restricted);
        std::unique_ptr<platform::File> pTemp = temp.isEmpty() ? nullptr : WhOpenTemp(temp);
        if (pTemp) {
            CWhCompactor compactor(*this);
            CWhCompactor::Options options;
            options.bStepLog = true;
            // The state is read before the step is posted, so a cancel sent in
            // answer to this step is always seen at the next one.
            options.step = [this, &post] {
                const bool bGoOn = m_nSaveResult.load() == WH_SAVE_DONE;
                post(WH_MSG_COPY_STEP);
                return bGoOn;
            };
            nResult = compactor.Copy(std::move(pTemp), options);
            if (nResult == 1 && !platform::CommitReplace(temp, own, nullptr, platform::Access::Restricted))
                nResult = -1;
        }
    }
    if (nResult != 1)
        RemoveFile(temp);
    if (!ReloadAfterCopy(nResult == 1) && nResult == 1)
        nResult = -1;
    if (nResult == 1)
        m_nSaveResult.store(WH_SAVE_DONE);
    else if (nResult == 0)
        m_nSaveResult.store(WH_SAVE_CANCELLED);
    else
        m_nSaveResult.store(WH_SAVE_IOERROR);
    SetWorkerWriting(false);
    post(WH_MSG_COPY_DONE);
}

// ---- progress ----

void CWhDoc::InitProgress(const QString& strTitle, const QString& strMessage, UINT nCount, QObject* pOwner)
{
    DoneProgress();
    m_strProgressTitle = strTitle;
    m_strProgressMessage = strMessage;
    m_nProgressCount = nCount;
    m_pProgressOwner = pOwner;
    m_nProgressState = 0;
    m_nProgressStart = 0;
}

bool CWhDoc::StepProgress()
{
    switch (m_nProgressState) {
    case 0:
        // The first step only starts the clock: how long one item takes decides
        // whether the whole run is worth a dialog.
        m_nProgressStart = WhProgressNow();
        m_nProgressState = 1;
        return true;
    case 1: {
        const std::int64_t elapsed = WhProgressNow() - m_nProgressStart;
        m_nProgressState = 2;
        if ((static_cast<std::int64_t>(m_nProgressCount) - 2) * elapsed > 2000) {
            WhFrame().ProgressShow(m_strProgressTitle, m_strProgressMessage, m_nProgressCount);
            m_bProgressShown = true;
        }
        return true;
    }
    default:
        return m_bProgressShown ? WhFrame().ProgressStep() : true;
    }
}

void CWhDoc::DoneProgress()
{
    if (m_bProgressShown)
        WhFrame().ProgressClose();
    m_bProgressShown = false;
    m_nProgressState = 0;
}

// CWhDoc's interview operations: adding from a source file, multi-file transfer, duplicates and deletion.
#include "warehouse/WhDoc.h"

#include "common/AuditTrail.h"
#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/EncryptProcess.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "platform/Crypto.h"
#include "platform/Prompt.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace {

const char kMsgNoRead[] = "Unable to read encrypted data in questionnaire version %1.";
const char kMsgSourceBlock[] = "I/O error:  unable to read source version block.";
const char kMsgTargetBlock[] = "I/O error: unable to read destination version block.";
const char kMsgCopyRecon[]
    = "Do you want to copy the reconciliation information for version %1 to the warehouse?";
const char kMsgReconUpToDate[] = "Reconciliation information was already up to date.";
const char kMsgSameQuestionnaire[] = "Is \"%1\" the same questionnaire as \"%2\"?";
const char kMsgNoStandard[] = "The corresponding standard version does not exist in this warehouse.  No "
                              "reconciliation information has been updated.  Press F1 for more information.";
const char kMsgReconUpdated[] = "Reconciliation information has been updated for %1 version(s).";
const char kMsgSubsetsToo[] = "Export subsets have also been updated for standard version.";
const char kMsgSubsetsOnly[] = "Export subsets have been updated.";
const char kMsgNoImport[] = "Unable to import reconciliations.";
const char kMsgSourceUnreadable[] = "Unable to read interview file %1";

// "%x %I:%M%p" of a stored time.
QString StartText(DWORD dwTime)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(dwTime).toLocalTime();
    return QLocale::system().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + QLocale::c().toString(when.time(), QStringLiteral("hh:mmAP"));
}

// The identity of the version pDict is reconciled to in pDoc, or none.
bool ReconIdentity(CIntDoc& doc, const CVekVersDict* pDict, tagQVERSION& identity)
{
    if (!pDict || pDict->m_iStdVersion < 0)
        return false;
    const CVekVersDict* pTarget = doc.GetVersion(static_cast<UINT>(pDict->m_iStdVersion));
    if (!pTarget)
        return false;
    identity = pTarget->m_Version;
    return true;
}

} // namespace

// ---- adding ----

int CWhDoc::AddInt(CWhDoc* pSource, UINT nSourceEntry)
{
    if (!pSource || !CheckNotBusy())
        return -1;
    const CBlockEntry* pSrcEntry = pSource->GetIntEntry(nSourceEntry);
    if (!pSrcEntry)
        return -1;
    const UINT nSrcVersion = pSrcEntry->m_nType;
    CVekVersDict* pSrcDict = pSource->GetVersion(nSrcVersion);
    if (!pSrcDict)
        return -1;

    // 1. Reconciled to the version that is this warehouse's standard?
    bool bRecon = false;
    CVekVersDict* pStd = m_iStdVersion >= 0 ? GetVersion(static_cast<UINT>(m_iStdVersion)) : nullptr;
    tagQVERSION srcRecon;
    const bool bSrcRecon = ReconIdentity(*pSource, pSrcDict, srcRecon);
    if (pStd && bSrcRecon && srcRecon == pStd->m_Version)
        bRecon = true;

    // 2. The warehouse's version of the same identity.
    int iVersion = FindVersion(pSrcDict->m_Version);

    // 3. A study password: both sides need the key. A version under a study password
    //    reports itself ready before its key is given, so what counts is whether the key
    //    is there; and a version this warehouse does not hold yet takes its key from
    //    the password as well, or its values would be written in the clear.
    platform::crypto::SecretBytes bytes;
    bool bHaveBytes = false;
    const bool bSourceLocked = pSource->IsVersionLocked(nSrcVersion);
    const bool bHereLocked = iVersion >= 0 && IsVersionLocked(static_cast<UINT>(iVersion));
    if (pSrcDict->IsEncUsingPassword() && (bSourceLocked || bHereLocked || iVersion < 0)) {
        // A password given earlier in the run for this version serves again.
        const auto given = std::find_if(m_runPasswords.begin(), m_runPasswords.end(),
            [&](const auto& entry) { return entry.first == pSrcDict->m_Version; });
        if (given != m_runPasswords.end()) {
            bytes = platform::crypto::SecretBytes(given->second->data(), given->second->size());
        } else if (pSource->AskPasswordBytes(nSrcVersion, bytes)) {
            m_runPasswords.emplace_back(pSrcDict->m_Version,
                std::make_unique<platform::crypto::SecretBytes>(bytes.data(), bytes.size()));
        } else {
            ErrorOut(QString::fromLatin1(kMsgNoRead).arg(nSrcVersion + 1), platform::Icon::Stop);
            return -1;
        }
        bHaveBytes = true;
        if (bSourceLocked) {
            auto pKey = pSource->DefineEncryption(bytes.data(), static_cast<DWORD>(bytes.size()));
            if (!pKey) {
                ErrorOut(QString::fromLatin1(kMsgSourceBlock), platform::Icon::Stop);
                return -1;
            }
            pSource->ResetCryptData(nSrcVersion, std::move(pKey));
            if (!pSource->ReloadDictionary(pSrcDict)) {
                ErrorOut(QString::fromLatin1(kMsgSourceBlock), platform::Icon::Stop);
                return -1;
            }
        }
        if (bHereLocked) {
            auto pKey = DefineEncryption(bytes.data(), static_cast<DWORD>(bytes.size()));
            if (!pKey) {
                ErrorOut(QString::fromLatin1(kMsgTargetBlock), platform::Icon::Stop);
                return -1;
            }
            ResetCryptData(static_cast<UINT>(iVersion), std::move(pKey));
            if (!ReloadDictionary(GetVersion(static_cast<UINT>(iVersion)))) {
                ErrorOut(QString::fromLatin1(kMsgTargetBlock), platform::Icon::Stop);
                return -1;
            }
        }
    }

    // 4. The version.
    if (iVersion < 0) {
        if (!pSource->VersionReads(nSrcVersion)) {
            ErrorOut(
                QString::fromLatin1(kMsgSourceUnreadable).arg(pSource->GetPathName()), platform::Icon::Stop);
            return -1;
        }
        iVersion = AddVersion(pSrcDict, bRecon ? m_iStdVersion : -1);
        if (iVersion < 0)
            return -1;
        if (m_iStdVersion < 0)
            m_iStdVersion = iVersion;
        if (CVekVersDict* pNew = GetVersion(static_cast<UINT>(iVersion)))
            pNew->SetVersFont(nullptr);
        if (bHaveBytes) {
            auto pKey = DefineEncryption(bytes.data(), static_cast<DWORD>(bytes.size()));
            if (pKey)
                ResetCryptData(static_cast<UINT>(iVersion), std::move(pKey));
        }
    } else {
        CVekVersDict* pDict = GetVersion(static_cast<UINT>(iVersion));
        tagQVERSION whRecon;
        const bool bWhRecon = ReconIdentity(*this, pDict, whRecon);
        if (pDict && (bSrcRecon != bWhRecon || (bSrcRecon && !(srcRecon == whRecon)))) {
            const QString text
                = QString::fromLatin1(kMsgCopyRecon).arg(GetVersionName(static_cast<UINT>(iVersion)));
            if (AskOut(text, platform::Buttons::YesNo) == platform::Button::Yes) {
                int iTarget = -1;
                if (bSrcRecon)
                    iTarget = FindVersion(srcRecon);
                const DWORD dwOffset = iTarget >= 0 || !bSrcRecon ? pDict->CopyRecon(pSrcDict, iTarget) : 0;
                if (dwOffset == 0) {
                    ErrorOut(QString::fromLatin1(kMsgReconUpToDate), platform::Icon::Information);
                } else {
                    if (CBlockEntry* pVers = GetVersEntry(static_cast<UINT>(iVersion)))
                        pVers->m_dwOffset = dwOffset;
                    SetModifiedFlag(true);
                }
            }
        }
    }

    // 5. The questionnaire.
    if (GetIdentity().isEmpty()) {
        SetIdentity(pSource->GetIdentity());
    } else if (GetIdentity().compare(pSource->GetIdentity(), Qt::CaseInsensitive) != 0) {
        const QString text
            = QString::fromLatin1(kMsgSameQuestionnaire).arg(pSource->GetIdentity(), GetIdentity());
        if (AskOut(text, platform::Buttons::YesNo) != platform::Button::Yes)
            return -1;
    }
    if (GetCryptState(static_cast<UINT>(iVersion)) != CRYPT_STATE_READY
        || IsVersionLocked(static_cast<UINT>(iVersion))) {
        // Without its key the values would be stored in the clear.
        ErrorOut(QString::fromLatin1(kMsgNoRead).arg(iVersion + 1), platform::Icon::Stop);
        return -1;
    }

    // 6. The record, at the end of this file.
    CVekIntData* pData = pSource->GetInterview(nSourceEntry);
    if (!pData)
        return -1;
    const UINT nStatus = pData->m_nStatus;
    // Identifiers under a key not given do not read.
    const bool bMasked = pSource->IsVersionLocked(pSrcEntry->m_nType);
    const DWORD dwAdded = pData->m_dwExtra[WHEXTRA_ADDED];
    const DWORD dwShipped = pData->m_dwExtra[WHEXTRA_SHIPPED];
    pData->m_nStatus = pSrcEntry->m_dwAttributeB;
    pData->m_dwExtra[WHEXTRA_ADDED] = GetCurrentDate();
    pData->m_dwExtra[WHEXTRA_SHIPPED] = 0;
    const UINT nNew = GetIntCount();
    SetVersEncryption(iVersion);
    const DWORD dwTrailer = pData->WriteInterview(GetFile(), nNew, static_cast<UINT>(iVersion));
    if (dwTrailer == 0) {
        pData->m_nStatus = nStatus;
        pData->m_dwExtra[WHEXTRA_ADDED] = dwAdded;
        pData->m_dwExtra[WHEXTRA_SHIPPED] = dwShipped;
        ShowErrorMesg();
        return -1;
    }
    SetCurrent(GetVersion(static_cast<UINT>(iVersion)), pData);
    const UINT n = AddInterview(static_cast<UINT>(iVersion), dwTrailer);
    SetCurrent(nullptr, nullptr);
    // The record now belongs to this file: the source reads its own again when asked.
    pSource->UnloadInterview(nSourceEntry);
    if (CBlockEntry* pEntry = GetIntEntry(n)) {
        // The entry is named from the record's identifiers as this file names its
        // entries; the source's name stands only where the identifiers do not read.
        if (bMasked)
            pEntry->m_strName = pSrcEntry->m_strName;
        pEntry->m_dwAttributeA = pSrcEntry->m_dwAttributeA;
        pEntry->m_dwAttributeB = pSrcEntry->m_dwAttributeB;
    }
    SetModifiedFlag(true);
    CheckDups(n, false, true);
    WhFrame().InterviewAdded(this, n);
    return static_cast<int>(n);
}

void CWhDoc::EndAddRun()
{
    m_nDupOverride = -1;
    m_runPasswords.clear();
}

bool CWhDoc::VersionReads(UINT nVersion)
{
    CVekVersDict* pDict = GetVersion(nVersion);
    // Read as AddVersion copies it: with no key selected.
    CBlockKeyScope keys(nullptr);
    return pDict && pDict->ReadsWhole();
}

bool CWhDoc::VersionsRead()
{
    // A transfer that met such a version halfway would have added the interviews
    // before it, or a version cut short, to the warehouse: it is refused whole.
    std::vector<bool> checked(GetVersCount(), false);
    for (UINT i = 0; i < GetIntCount(); ++i) {
        const CBlockEntry* pEntry = GetIntEntry(i);
        if (!pEntry)
            continue;
        const UINT n = pEntry->m_nType;
        if (n < checked.size() && checked[n])
            continue;
        if (!VersionReads(n))
            return false;
        if (n < checked.size())
            checked[n] = true;
    }
    return true;
}

bool CWhDoc::AutoCopy(const QString& path, CWhDoc* pWarehouse, UINT& nCount)
{
    nCount = 0;
    if (!pWarehouse || !pWarehouse->CheckNotBusy())
        return false;
    if (!OnOpenDocument(path))
        return false;
    if (!VersionsRead()) {
        ErrorOut(QString::fromLatin1(kMsgSourceUnreadable).arg(GetPathName()), platform::Icon::Stop);
        return false;
    }
    // A "Yes to All" given for an earlier file of the same transfer still holds: the
    // transfer ends the run (EndAddRun).
    m_pendingTransfers.clear();
    bool ok = true;
    for (UINT i = 0; i < GetIntCount(); ++i) {
        const int n = pWarehouse->AddInt(this, i);
        if (n < 0) {
            ok = false;
            break;
        }
        ++nCount;
        m_pendingTransfers.push_back(i);
        // The warehouse's copy is neither transferred nor shipped from there.
        CBlockEntry* pEntry = pWarehouse->GetIntEntry(static_cast<UINT>(n));
        CVekIntData* pData = pWarehouse->GetInterview(static_cast<UINT>(n));
        if (pEntry && pData && (pEntry->m_dwAttributeB & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED)) != 0) {
            pData->m_nStatus &= ~(WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED);
            const DWORD dwTrailer = pData->UpdateTrailer(static_cast<UINT>(n), pEntry->m_nType);
            if (dwTrailer == 0) {
                ok = false;
                break;
            }
            pEntry->m_dwOffset = dwTrailer;
            pEntry->m_dwAttributeB &= ~(WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED);
        }
        if (pWarehouse->m_bAddCorrections) {
            std::vector<std::unique_ptr<CAuditRecord>> records;
            if (GetAuditRecs(i, records) && !records.empty())
                pWarehouse->PutAuditRecs(static_cast<UINT>(n), records);
        }
        pWarehouse->UpdateAllImages(this);
    }
    if (nCount == 0) {
        m_pendingTransfers.clear();
        if (ok)
            OnTransferCommitted();
        return ok;
    }

    // The warehouse is saved first: until it holds the interviews for good, the
    // source must not say they have moved.
    if (!pWarehouse->OnSaveDocument(pWarehouse->GetPathName())) {
        m_pendingTransfers.clear();
        return false;
    }
    bool bMarked = true;
    const DWORD dwNow = GetCurrentDate();
    for (UINT i : m_pendingTransfers) {
        CBlockEntry* pEntry = GetIntEntry(i);
        CVekIntData* pData = GetInterview(i);
        if (!pEntry || !pData) {
            bMarked = false;
            continue;
        }
        const UINT nOldStatus = pData->m_nStatus;
        const DWORD dwOldShipped = pData->m_dwExtra[WHEXTRA_SHIPPED];
        pData->m_nStatus |= WHSTATUS_TRANSFERRED;
        pData->m_dwExtra[WHEXTRA_SHIPPED] = dwNow;
        const DWORD dwTrailer = pData->UpdateTrailer(i, pEntry->m_nType);
        if (dwTrailer == 0) {
            pData->m_nStatus = nOldStatus;
            pData->m_dwExtra[WHEXTRA_SHIPPED] = dwOldShipped;
            bMarked = false;
            continue;
        }
        pEntry->m_dwOffset = dwTrailer;
        pEntry->m_dwAttributeB |= WHSTATUS_TRANSFERRED;
        SetModifiedFlag(true);
    }
    m_pendingTransfers.clear();
    // Only the transfer marks change in the source: its own options (threshold,
    // compaction) do not apply to a file that is merely read from.
    const bool bSaved = CIntDoc::OnSaveDocument(GetPathName());
    if (!bSaved)
        ShowErrorMesg();
    if (ok && bMarked && bSaved)
        OnTransferCommitted();
    return ok && bMarked && bSaved;
}

// ---- duplicates and deletion ----

bool CWhDoc::DeleteOlder(UINT nOlder)
{
    return DeleteInterview(nOlder, true);
}

std::vector<UINT> CWhDoc::EntriesNamed(const QString& strName)
{
    const UINT nCount = GetIntCount();
    if (m_nDupIndexed > nCount)
        ForgetDupIndex();
    for (; m_nDupIndexed < nCount; ++m_nDupIndexed) {
        if (const CBlockEntry* p = GetIntEntry(m_nDupIndexed))
            m_dupIndex[p->m_strName].push_back(m_nDupIndexed);
    }
    std::vector<UINT> found;
    const auto it = m_dupIndex.find(strName);
    if (it == m_dupIndex.end())
        return found;
    for (UINT i : it->second) {
        // An entry renamed since it was indexed no longer belongs here.
        const CBlockEntry* p = GetIntEntry(i);
        if (p && p->m_strName == strName)
            found.push_back(i);
    }
    return found;
}

std::vector<UINT> CWhDoc::EntriesLike(UINT nEntry)
{
    const CBlockEntry* pEntry = GetIntEntry(nEntry);
    if (!pEntry)
        return {};
    QStringList names { pEntry->m_strName };
    // Where the record reads, both forms of its identifiers: the entries an earlier
    // version wrote hold the data file's form, and an entry of such a file, checked
    // now, finds those written since by the identifier text.
    if (!IsVersionLocked(pEntry->m_nType)) {
        if (const CVekIntData* pData = GetInterview(nEntry))
            names << IdentifierText(*pData) << pData->IdString();
    }
    names.removeDuplicates();
    std::vector<UINT> group;
    for (const QString& strName : names) {
        for (UINT i : EntriesNamed(strName)) {
            if (std::find(group.begin(), group.end(), i) == group.end())
                group.push_back(i);
        }
    }
    return group;
}

void CWhDoc::ForgetDupIndex()
{
    m_dupIndex.clear();
    m_nDupIndexed = 0;
}

bool CWhDoc::CheckDups(UINT nEntry, bool bDeleting, bool bReplacing)
{
    CBlockEntry* pEntry = GetIntEntry(nEntry);
    if (!pEntry)
        return false;
    auto isLive = [](const CBlockEntry* p) { return p && (p->m_dwAttributeB & INTSTATUS_DELETED) == 0; };
    const QString strName = pEntry->m_strName;
    // Only entries with the same identifiers can be or stop being its duplicates.
    const std::vector<UINT> group = EntriesLike(nEntry);
    auto liveOthers = [&](UINT n) {
        std::vector<UINT> found;
        for (UINT i : group) {
            if (i != n && isLive(GetIntEntry(i)))
                found.push_back(i);
        }
        return found;
    };
    auto setDup = [&](UINT n, bool bDup) {
        CBlockEntry* p = GetIntEntry(n);
        if (!p)
            return;
        const DWORD dwOld = p->m_dwAttributeB;
        p->m_dwAttributeB = bDup ? (dwOld | WHSTATUS_DUPLICATE) : (dwOld & ~WHSTATUS_DUPLICATE);
        if (p->m_dwAttributeB != dwOld)
            SetModifiedFlag(true);
    };

    bool ok = true;
    if (bDeleting || !isLive(pEntry)) {
        setDup(nEntry, false);
    } else {
        std::vector<UINT> dups = liveOthers(nEntry);
        if (bReplacing && !dups.empty()) {
            std::vector<UINT> kept;
            for (UINT i : dups) {
                const UINT nOption = m_nDupOverride >= 0 ? static_cast<UINT>(m_nDupOverride)
                    : m_nTransferDupOption >= 0          ? static_cast<UINT>(m_nTransferDupOption)
                                                         : m_nDupOption;
                bool bReplace = false;
                if (nOption == WH_DUPS_REPLACE) {
                    bReplace = true;
                } else if (nOption == WH_DUPS_PROMPT) {
                    // Two copies of one interview may differ only in how far it had got.
                    const auto side = [this](UINT n) {
                        IWhFrame::Duplicate dup;
                        const CVekIntData* pData = GetInterview(n);
                        dup.strStart = StartText(pData ? pData->m_dwStartTime : 0);
                        if (const CBlockEntry* p = GetIntEntry(n)) {
                            dup.nStatus = p->m_dwAttributeB;
                            if (const CVekVersDict* pDict = GetVersion(p->m_nType))
                                dup.wMode = pDict->GetVersion().wMode;
                        }
                        return dup;
                    };
                    switch (WhFrame().AskReplace(strName, side(i), side(nEntry))) {
                    case IWhFrame::Replace::Yes:
                        bReplace = true;
                        break;
                    case IWhFrame::Replace::YesToAll:
                        bReplace = true;
                        m_nDupOverride = static_cast<int>(WH_DUPS_REPLACE);
                        break;
                    case IWhFrame::Replace::No:
                        break;
                    }
                }
                const bool bGone = bReplace && DeleteOlder(i);
                if (bReplace && !bGone)
                    ok = false;
                if (!bGone)
                    kept.push_back(i);
            }
            dups = kept;
        }
        for (UINT i : dups)
            setDup(i, true);
        setDup(nEntry, !dups.empty());
    }
    // An entry marked as a duplicate whose twins are gone loses the mark.
    for (UINT i : group) {
        const CBlockEntry* p = GetIntEntry(i);
        if (p && (p->m_dwAttributeB & WHSTATUS_DUPLICATE) != 0 && (!isLive(p) || liveOthers(i).empty()))
            setDup(i, false);
    }
    return ok;
}

bool CWhDoc::DeleteInterview(UINT nEntry, bool bDelete)
{
    if (!CheckNotBusy())
        return false;
    CBlockEntry* pEntry = GetIntEntry(nEntry);
    if (!pEntry)
        return false;
    if (((pEntry->m_dwAttributeB & INTSTATUS_DELETED) != 0) == bDelete)
        return true;
    CVekIntData* pData = GetInterview(nEntry);
    if (!pData)
        return false;
    const UINT nOldStatus = pData->m_nStatus;
    const DWORD dwOldChanged = pData->m_dwExtra[WHEXTRA_CHANGED];
    pData->m_nStatus = bDelete ? (nOldStatus | INTSTATUS_DELETED) : (nOldStatus & ~INTSTATUS_DELETED);
    pData->m_dwExtra[WHEXTRA_CHANGED] = GetCurrentDate();
    const DWORD dwTrailer = pData->UpdateTrailer(nEntry, pEntry->m_nType);
    if (dwTrailer == 0) {
        pData->m_nStatus = nOldStatus;
        pData->m_dwExtra[WHEXTRA_CHANGED] = dwOldChanged;
        ShowErrorMesg();
        return false;
    }
    pEntry->m_dwOffset = dwTrailer;
    if (bDelete)
        pEntry->m_dwAttributeB |= INTSTATUS_DELETED;
    else
        pEntry->m_dwAttributeB &= ~INTSTATUS_DELETED;
    if (bDelete)
        ++m_nDelCount;
    else if (m_nDelCount > 0)
        --m_nDelCount;
    SetModifiedFlag(true);
    CheckDups(nEntry, bDelete, false);
    return true;
}

bool CWhDoc::RemoveDeletedInts()
{
    // The directory itself belongs to the data file: the entries leave it through
    // the data file's own removal, which renumbers records and correction records.
    return GetDelCount(-1) == 0;
}

// ---- reconciliation merge ----

bool CWhDoc::StoreRecons(CWhDoc* pRecon)
{
    if (!pRecon || !CheckNotBusy())
        return false;
    const CVekVersDict* pFileStd
        = pRecon->m_iStdVersion >= 0 ? pRecon->GetVersion(static_cast<UINT>(pRecon->m_iStdVersion)) : nullptr;
    CVekVersDict* pStd = nullptr;
    int iStd = -1;
    if (pFileStd) {
        CVekVersDict* pOwn = GetStdVersion();
        if (pOwn && pOwn->m_Version == pFileStd->m_Version) {
            pStd = pOwn;
            iStd = m_iStdVersion;
        } else {
            iStd = FindVersion(pFileStd->m_Version);
            pStd = iStd >= 0 ? GetVersion(static_cast<UINT>(iStd)) : nullptr;
        }
    }
    if (!pStd) {
        ErrorOut(QString::fromLatin1(kMsgNoStandard), platform::Icon::Information);
        return false;
    }
    // Versions the file holds enciphered must be readable, there and here, first: the
    // subset names of both sides are stored under the version's key.
    for (UINT i = 0; i < pRecon->GetVersCount(); ++i) {
        const CVekVersDict* pThere = pRecon->GetVersion(i);
        const int iHere = pThere ? FindVersion(pThere->m_Version) : -1;
        if (iHere < 0 || !pRecon->IsVersionLocked(i))
            continue;
        bool bChanged = false;
        if ((IsVersionLocked(static_cast<UINT>(iHere)) && !DecodeVersion(static_cast<UINT>(iHere), bChanged))
            || !pRecon->DecodeVersion(i, bChanged)) {
            ErrorOut(QString::fromLatin1(kMsgNoImport), platform::Icon::Stop);
            return false;
        }
    }
    UINT nUpdated = 0;
    // The version the standard is reconciled to is an index in the file's own numbering:
    // the standard keeps the one it has here.
    const DWORD dwStdOffset = pStd->CopyRecon(const_cast<CVekVersDict*>(pFileStd), pStd->m_iStdVersion);
    const bool bSubsets = pStd->CopyExLists(pFileStd, false);
    CBlockEntry* pStdEntry = GetVersEntry(static_cast<UINT>(iStd));
    if (dwStdOffset != 0 && pStdEntry)
        pStdEntry->m_dwOffset = dwStdOffset;
    if (bSubsets && pStdEntry) {
        // The merged subsets are kept in the version's extra block, written anew.
        const DWORD dwExtra = WriteVersionExtra(pStd, pStd, static_cast<UINT>(iStd));
        if (dwExtra == 0) {
            ShowErrorMesg();
            return false;
        }
        pStdEntry->m_dwAttributeA = dwExtra;
    }
    for (UINT i = 0; i < GetVersCount(); ++i) {
        CVekVersDict* pDict = GetVersion(i);
        if (!pDict || static_cast<int>(i) == iStd)
            continue;
        const int iThere = pRecon->FindVersion(pDict->m_Version);
        if (iThere < 0)
            continue;
        CVekVersDict* pThere = pRecon->GetVersion(static_cast<UINT>(iThere));
        tagQVERSION target;
        int iTarget = -1;
        if (ReconIdentity(*pRecon, pThere, target))
            iTarget = FindVersion(target);
        const DWORD dwOffset = pDict->CopyRecon(pThere, iTarget);
        if (dwOffset == 0)
            continue;
        if (CBlockEntry* pEntry = GetVersEntry(i))
            pEntry->m_dwOffset = dwOffset;
        ++nUpdated;
    }
    if (dwStdOffset != 0 || nUpdated > 0 || bSubsets)
        SetModifiedFlag(true);
    if (nUpdated > 0) {
        QString text = QString::fromLatin1(kMsgReconUpdated).arg(nUpdated);
        if (bSubsets)
            text += QStringLiteral("  ") + QString::fromLatin1(kMsgSubsetsToo);
        ErrorOut(text, platform::Icon::Information);
    } else if (bSubsets) {
        ErrorOut(QString::fromLatin1(kMsgSubsetsOnly), platform::Icon::Information);
    } else {
        ErrorOut(QString::fromLatin1(kMsgReconUpToDate), platform::Icon::Information);
    }
    UpdateAllImages(pRecon);
    return true;
}

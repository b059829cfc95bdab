// The interview list's commands: enabling rules, marks with their log records, transfer, receipts,
// conversion, the log user and comments.
#include "warehouse/IntCommands.h"

#include "common/AuditTrail.h"
#include "common/BlockArray.h"
#include "common/CnvtToSecret.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhDoc.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Title and message of the progress window that Convert shows; both are plain Latin-1 text turned
// into a QString where they are used.
constexpr char kConvertTitle[] = "Converting";
constexpr char kConvertMessage[] = "Converting selected interviews to standard version";

// Shows a message with the stop icon through the platform prompt; the text is read as Latin-1, so
// callers pass plain ASCII message constants.
void Say(const char* pszText)
{
    platform::prompt().Show(QString::fromLatin1(pszText), platform::Icon::Stop);
}

// What the list shows for the entry, so that a command is offered for a row exactly when its status
// text calls for it.
UINT StatusOf(CWhDoc* pDoc, UINT nEntry)
{
    // A missing document or entry gives status 0, which lacks every bit: for such a row Any(...,
    // false) is true and Any(..., true) is false.
    const CBlockEntry* p = pDoc ? pDoc->GetIntEntry(nEntry) : nullptr;
    if (!p)
        return 0;
    const CVekVersDict* pDict = pDoc->GetVersion(p->m_nType);
    // A version that cannot be found passes mode 0 to ListedStatus instead of its own mode.
    return ListedStatus(p->m_dwAttributeB, pDict ? pDict->GetVersion().wMode : WORD(0));
}

// True when at least one selected row has (bHas) or lacks (!bHas) any of nBits in its listed
// status; an empty selection always gives false.
bool Any(CWhDoc* pDoc, const std::vector<UINT>& sel, UINT nBits, bool bHas)
{
    return std::any_of(
        sel.begin(), sel.end(), [&](UINT n) { return ((StatusOf(pDoc, n) & nBits) != 0) == bHas; });
}

} // namespace

// Outside data-entry mode the stored bits are shown as they are. In data entry a verified row is
// also shown complete, and any other row is shown unverified and not complete, whatever its stored
// complete bit says.
UINT ListedStatus(UINT nStatus, WORD wMode)
{
    if (wMode != WHMODE_DATA_ENTRY)
        return nStatus;
    if ((nStatus & WHST_VERIFIED) != 0)
        return nStatus | WHST_COMPLETE;
    return (nStatus | WHST_UNVERIFIED) & ~WHST_COMPLETE;
}

QString IntStatusMarks(UINT nStatus)
{
    // Each set bit adds its name, in the order of this table, so a status holding the deleted and
    // shipped bits reads "Deleted, Shipped".
    static const std::pair<UINT, const char*> kMarks[] = {
        { INTSTATUS_DELETED, "Deleted" },
        { WHSTATUS_DUPLICATE, "Duplicate" },
        { WHST_CHANGED, "Changed" },
        { WHSTATUS_TRANSFERRED, "Transferred" },
        { WHSTATUS_SHIPPED, "Shipped" },
        { WHST_VERIFIED, "Verified" },
        { WHST_UNVERIFIED, "Unverified" },
        { WHST_COMPLETE, "Complete" },
        { 0x0004, "Partially verified" },
        { 0x0001, "Incomplete" },
    };
    QStringList parts;
    for (const auto& [bit, text] : kMarks) {
        if ((nStatus & bit) != 0)
            parts.append(QString::fromLatin1(text));
    }
    // A status with none of these bits reads "Empty"; these texts are what ChangeStatus logs as
    // the old and new status.
    return parts.isEmpty() ? QStringLiteral("Empty") : parts.join(QStringLiteral(", "));
}

CIntCommands::CIntCommands(IIntCmdHost& host)
    : m_host(host)
{
}

DWORD CIntCommands::Now() const
{
    // A clock set on the object replaces the system time, so the dates put into records and log
    // entries can be fixed; otherwise the seconds since the epoch are cut to 32 bits.
    return m_clock ? m_clock() : static_cast<DWORD>(QDateTime::currentSecsSinceEpoch());
}

bool CIntCommands::IsEnabled(
    UINT nID, CWhDoc* pDoc, const std::vector<UINT>& sel, UINT nRows, const IntCmdContext& ctx)
{
    if (!pDoc)
        return false;
    const bool bSome = !sel.empty();
    const bool bReceiptOrRecon = pDoc->IsReceipt() || pDoc->IsRecon();
    // The mark commands test the listed status through Any, so they are offered when at least one
    // selected row would change, not only when all of them would.
    switch (nID) {
    case INTCMD_COPY_TO_WAREHOUSE:
        return !ctx.bWarehouseList && !bReceiptOrRecon && ctx.bWarehouseOpen && bSome;
    case INTCMD_SHIP:
        // Ship needs the warehouse list, an open shipment and at least one selected row not yet
        // shipped.
        return ctx.bWarehouseList && ctx.bShipmentOpen && Any(pDoc, sel, WHSTATUS_SHIPPED, false);
    case INTCMD_POST_RECEIPTS:
        return pDoc->IsReceipt() && ctx.bWarehouseOpen && bSome;
    case INTCMD_CONVERT:
        // Offered only when a standard version exists (iStandard >= 0) and at least one selected
        // row belongs to another version.
        return ctx.bWarehouseList && ctx.iStandard >= 0 && std::any_of(sel.begin(), sel.end(), [&](UINT n) {
            const CBlockEntry* p = pDoc->GetIntEntry(n);
            return p && static_cast<int>(p->m_nType) != ctx.iStandard;
        });
    case INTCMD_DELETE:
        return !bReceiptOrRecon && Any(pDoc, sel, INTSTATUS_DELETED, false);
    case INTCMD_UNDELETE:
        return Any(pDoc, sel, INTSTATUS_DELETED, true);
    case INTCMD_MARK_SHIPPED:
        return Any(pDoc, sel, WHSTATUS_SHIPPED, false);
    case INTCMD_MARK_UNSHIPPED:
        return !bReceiptOrRecon && Any(pDoc, sel, WHSTATUS_SHIPPED, true);
    case INTCMD_MARK_COMPLETE:
        return Any(pDoc, sel, WHST_COMPLETE, false);
    case INTCMD_MARK_VERIFIED:
        // The two tests can be met by different rows: one row shown unverified is enough as long
        // as some row is not shown verified.
        return Any(pDoc, sel, WHST_UNVERIFIED, true) && Any(pDoc, sel, WHST_VERIFIED, false);
    case INTCMD_DETAILS:
    case INTCMD_EDIT_DETAILS:
    case INTCMD_SAVE_INTERVIEW:
        // Details, editing and saving work on exactly one interview, so any other selection size
        // disables them.
        return sel.size() == 1;
    case INTCMD_VERSIONS:
        return nRows > 0 && !pDoc->IsReceipt();
    case INTCMD_COMPACT:
    case INTCMD_OPTIONS:
        return ctx.bWarehouseList;
    case INTCMD_ENTER_NAME:
    case INTCMD_COMMENTS:
    case INTCMD_BUILD_REPORT:
        return true;
    default:
        return false;
    }
}

UINT CIntCommands::DeleteKeyCommand(CWhDoc* pDoc, const std::vector<UINT>& selected)
{
    // Delete wins whenever it is allowed and some row is not deleted, so a mixed selection in a
    // warehouse is deleted; receipts and reconciliation lists never delete by key but can still
    // undelete.
    if (pDoc && !pDoc->IsReceipt() && !pDoc->IsRecon() && Any(pDoc, selected, INTSTATUS_DELETED, false))
        return INTCMD_DELETE;
    if (Any(pDoc, selected, INTSTATUS_DELETED, true))
        return INTCMD_UNDELETE;
    return 0;
}

// ---- the gate ----

bool CIntCommands::CheckUpdatePassword(const CVekVersDict& dict, const QString& strPassword)
{
    // The stored word is read into a zeroed buffer of the password's maximum size; a version
    // without update protection, or whose word cannot be read, accepts no password.
    BYTE word[CIntPassword::kMaxWord] = {};
    DWORD dwSize = 0;
    if (!dict.m_Password.IsUpdateProtected() || !dict.m_Password.GetUpdateWord(word, &dwSize, sizeof word))
        return false;
    // The typed password is hashed with SHA-1 and the minimum salt and compared with the stored
    // word; a hasher that is not valid refuses.
    CCnvtToSecret secret(CCnvtToSecret::kMinSalt, platform::crypto::CALG_SHA1);
    return secret.IsValid() && secret.VerifyHash(strPassword, word, dwSize);
}

bool CIntCommands::NeedUserName(CWhDoc* pDoc, const char* pszMessage)
{
    // Nothing is asked when the document does not require a name or a non-blank log user is
    // already set.
    if (!pDoc->m_bUserNameReq || !m_strUser.trimmed().isEmpty())
        return true;
    QString strUser = m_strUser;
    // A cancelled dialog leaves the user blank here, so the run ends in the message and false.
    if (m_host.AskUserName(true, strUser))
        m_strUser = strUser.trimmed();
    if (m_strUser.isEmpty()) {
        Say(pszMessage);
        return false;
    }
    return true;
}

bool CIntCommands::ReadyToModify(CWhDoc* pDoc, UINT nEntry)
{
    const CBlockEntry* pEntry = pDoc ? pDoc->GetIntEntry(nEntry) : nullptr;
    CVekVersDict* pDict = pEntry ? pDoc->GetVersion(pEntry->m_nType) : nullptr;
    if (!pDict)
        return false;
    // Permission is remembered per document path and version, so the password is asked once for
    // each version of each file for as long as this object lives.
    const auto key = std::make_pair(pDoc->GetPathName(), pEntry->m_nType);
    if (pDict->NeedsModifyPassword() && m_modifyGiven.count(key) == 0) {
        QString strPassword;
        QString strUser = m_strUser;
        bool ok = m_host.AskModifyPassword(pDoc->GetVersionName(pEntry->m_nType), pDict->m_Password,
            pDoc->m_bUserNameReq, strPassword, strUser);
        ok = ok && CheckUpdatePassword(*pDict, strPassword);
        // The typed password is overwritten with zero characters as soon as it has been checked,
        // whether it passed or not.
        strPassword.fill(QChar(0));
        if (!ok) {
            Say(MSG_CANNOT_MODIFY);
            return false;
        }
        m_modifyGiven.insert(key);
        // A name typed in the password dialog becomes the log user; a blank one keeps the current
        // user.
        if (!strUser.trimmed().isEmpty())
            m_strUser = strUser.trimmed();
    }
    // After the password, a required user name must still be present before anything is changed.
    return NeedUserName(pDoc, MSG_NAME_REQUIRED);
}

// ---- marks ----

UINT CIntCommands::RunCommand(UINT nID, CWhDoc* pDoc, const std::vector<UINT>& entries)
{
    switch (nID) {
    case INTCMD_DELETE:
        // Each case passes the bits to add and the bits to remove, and returns the number of
        // entries changed.
        return ChangeStatus(pDoc, entries, INTSTATUS_DELETED, 0);
    case INTCMD_UNDELETE:
        return ChangeStatus(pDoc, entries, 0, INTSTATUS_DELETED);
    case INTCMD_MARK_SHIPPED:
        return ChangeStatus(pDoc, entries, WHSTATUS_SHIPPED, 0);
    case INTCMD_MARK_UNSHIPPED:
        // Taking the shipped mark away takes the transferred mark with it.
        return ChangeStatus(pDoc, entries, 0, WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED);
    case INTCMD_MARK_COMPLETE:
        return ChangeStatus(pDoc, entries, WHST_COMPLETE, 0);
    case INTCMD_MARK_VERIFIED:
        return ChangeStatus(pDoc, entries, WHST_VERIFIED, 0);
    default:
        return 0;
    }
}

bool CIntCommands::WriteStatus(CWhDoc* pDoc, UINT nEntry, UINT nStatus, CAuditRecord* pRecord, int nDateOut)
{
    CBlockEntry* pEntry = pDoc->GetIntEntry(nEntry);
    CVekIntData* pData = pDoc->GetInterview(nEntry);
    if (!pEntry || !pData)
        return false;
    // The record's status and its three extra words are kept so that every failure below can put
    // them back.
    const UINT nOldStatus = pData->m_nStatus;
    DWORD oldExtra[3];
    std::copy(std::begin(pData->m_dwExtra), std::end(pData->m_dwExtra), oldExtra);
    // What a refused change appended is cut off again: left at the end of the
    // file, a later open that has to recover the file would take it for the latest.
    platform::File* pFile = pDoc->GetFile();
    // -1 when there is no file, so restore never cuts a file whose length was not known.
    const std::int64_t nLength = pFile ? pFile->Length() : -1;
    const auto restore = [&] {
        pData->m_nStatus = nOldStatus;
        std::copy(std::begin(oldExtra), std::end(oldExtra), pData->m_dwExtra);
        if (pFile && nLength >= 0 && pFile->Length() > nLength)
            pFile->SetLength(nLength);
    };
    pData->m_nStatus = nStatus;
    // nDateOut above zero stamps the changed date now, below zero clears the shipped date; at zero
    // only a flip of the deleted bit stamps the changed date.
    if (nDateOut > 0)
        pData->m_dwExtra[WHEXTRA_CHANGED] = Now();
    else if (nDateOut < 0)
        pData->m_dwExtra[WHEXTRA_SHIPPED] = 0;
    if ((nStatus & INTSTATUS_DELETED) != (nOldStatus & INTSTATUS_DELETED) && nDateOut == 0)
        pData->m_dwExtra[WHEXTRA_CHANGED] = Now();
    // The new trailer is only referred to once the log holds the record: until
    // then the entry points at the old one, so a refused change leaves nothing.
    const DWORD dwTrailer = pData->UpdateTrailer(nEntry, pEntry->m_nType);
    // A zero trailer means the write failed: the record is restored and the document shows its own
    // error.
    if (dwTrailer == 0) {
        restore();
        pDoc->ShowErrorMesg();
        return false;
    }
    // Without a log record nothing is logged; with one, a refused store undoes the appended
    // trailer so the entry keeps the old one.
    if (pRecord && !pDoc->StoreChange(pRecord)) {
        restore();
        Say(MSG_CHANGE_REFUSED);
        return false;
    }
    // Compared with the entry's old attributes before they are overwritten, so the deleted counter
    // and the duplicate check run only when the deleted bit really flips.
    const bool bDelChanged = ((pEntry->m_dwAttributeB ^ nStatus) & INTSTATUS_DELETED) != 0;
    pEntry->m_dwOffset = dwTrailer;
    pEntry->m_dwAttributeB = nStatus;
    if (bDelChanged) {
        const bool bDeleted = (nStatus & INTSTATUS_DELETED) != 0;
        // The counter never goes below zero on undelete.
        if (bDeleted)
            ++pDoc->m_nDelCount;
        else if (pDoc->m_nDelCount > 0)
            --pDoc->m_nDelCount;
        pDoc->CheckDups(nEntry, bDeleted, false);
    }
    // The document is marked modified only after the trailer and the log both succeeded.
    pDoc->SetModifiedFlag(true);
    return true;
}

UINT CIntCommands::ChangeStatus(CWhDoc* pDoc, const std::vector<UINT>& entries, UINT nAdd, UINT nRemove)
{
    // Nothing is changed while the document is busy.
    if (!pDoc || !pDoc->CheckNotBusy())
        return 0;
    // One command deletes or undeletes, never both: a run must not undo itself.
    if ((nAdd & INTSTATUS_DELETED) != 0)
        nRemove &= ~INTSTATUS_DELETED;
    const bool bDeleting = (nAdd & INTSTATUS_DELETED) != 0;
    const bool bUndeleting = (nRemove & INTSTATUS_DELETED) != 0;
    QString strReason;
    bool bFirst = true;
    UINT nChanged = 0;
    for (UINT nEntry : entries) {
        const CBlockEntry* pEntry = pDoc->GetIntEntry(nEntry);
        if (!pEntry)
            continue;
        const UINT nOld = pEntry->m_dwAttributeB;
        const bool bWasDeleted = (nOld & INTSTATUS_DELETED) != 0;
        // A row is a delete change only when the command flips its deleted bit; undeleting a row
        // that is not deleted changes nothing.
        const bool bDelChange = (bDeleting && !bWasDeleted) || (bUndeleting && bWasDeleted);
        // The side rules, then the bits themselves.
        UINT nNew = nOld;
        // Shipping or transferring clears the changed mark, and verifying clears the unverified
        // mark. Example: old CHANGED|UNVERIFIED with Mark Verified gives CHANGED|VERIFIED.
        if ((nAdd & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED)) != 0)
            nNew &= ~WHST_CHANGED;
        if ((nAdd & WHST_VERIFIED) != 0)
            nNew &= ~WHST_UNVERIFIED;
        nNew = (nNew & ~nRemove) | nAdd;
        // Rows the command would not change are skipped before any password, reason or decoding is
        // asked for.
        if (nNew == nOld)
            continue;
        // A locked version must be decoded first; a failure stops the whole run and keeps the rows
        // already changed.
        if (pDoc->IsVersionLocked(pEntry->m_nType)) {
            bool bViews = false;
            if (!pDoc->DecodeVersion(pEntry->m_nType, bViews))
                break;
        }
        if (!ReadyToModify(pDoc, nEntry))
            break;
        // The reason is asked at the first row that flips deleted and reused for the rest of the
        // run; a blank answer asks again, and a cancelled one ends the run with the count so far.
        if (bDelChange && bFirst && pDoc->m_bReasonDelReq) {
            for (;;) {
                if (!m_host.AskReason(strReason))
                    return nChanged;
                strReason = strReason.trimmed();
                if (!strReason.isEmpty())
                    break;
                Say(MSG_REASON_DEL_REQUIRED);
            }
        }
        if (bDelChange)
            bFirst = false;
        CAuditRecord record;
        const WORD wFlags = bDelChange ? (bDeleting ? AUDIT_DELETED : AUDIT_UNDELETED) : WORD(0);
        record.SetBasicProps(wFlags, nEntry, pEntry->m_nType, Now(), m_strUser, pDoc->IdentifierText(nEntry));
        // Plain status changes log the old and new mark texts under the name "Status"; delete
        // changes log the reason instead, when one is required.
        if (!bDelChange)
            record.SetVariableProps(
                QString(), QStringLiteral("Status"), IntStatusMarks(nOld), IntStatusMarks(nNew), QString());
        else if (pDoc->m_bReasonDelReq)
            record.SetReason(strReason);
        // Delete dates the row out today; taking the shipped mark away clears that date.
        int nDateOut = 0;
        if (bDelChange && bDeleting)
            nDateOut = 1;
        else if ((nRemove & WHSTATUS_SHIPPED) != 0 && (nOld & WHSTATUS_SHIPPED) != 0)
            nDateOut = -1;
        // A failed write stops the run; earlier rows stay changed and counted.
        if (!WriteStatus(pDoc, nEntry, nNew, &record, nDateOut))
            break;
        ++nChanged;
    }
    if (nChanged > 0)
        pDoc->UpdateAllImages();
    return nChanged;
}

// ---- moving interviews ----

UINT CIntCommands::Transfer(CWhDoc* pSource, CWhDoc* pTarget, const std::vector<UINT>& entries)
{
    // A copy needs two distinct documents; otherwise nothing is copied.
    if (!pSource || !pTarget || pTarget == pSource)
        return 0;
    // The source's records are read and its shipped marks written: not while a worker
    // (Save and Compact) writes its file.
    if (!pSource->CheckNotBusy())
        return 0;
    // Only a copy into a local warehouse marks the source transferred as well as shipped.
    const bool bToWarehouse = pTarget->IsLocalWarehouse();
    UINT nCopied = 0;
    // Every source row of this run gets the same shipped date.
    const DWORD dwNow = Now();
    for (UINT nEntry : entries) {
        // A negative index from AddInt ends the run; rows copied before it stay copied and
        // counted.
        const int n = pTarget->AddInt(pSource, nEntry);
        if (n < 0)
            break;
        ++nCopied;
        // The copy is neither shipped nor transferred from where it now is.
        CBlockEntry* pNew = pTarget->GetIntEntry(static_cast<UINT>(n));
        CVekIntData* pNewData = pTarget->GetInterview(static_cast<UINT>(n));
        if (pNew && pNewData && (pNew->m_dwAttributeB & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED)) != 0) {
            pNewData->m_nStatus &= ~(WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED);
            const DWORD dwTrailer = pNewData->UpdateTrailer(static_cast<UINT>(n), pNew->m_nType);
            // The entry keeps the marks the record does not carry (the duplicate
            // mark its check just gave it).
            if (dwTrailer != 0) {
                pNew->m_dwOffset = dwTrailer;
                pNew->m_dwAttributeB &= ~(WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED);
            }
        }
        CBlockEntry* pEntry = pSource->GetIntEntry(nEntry);
        CVekIntData* pData = pSource->GetInterview(nEntry);
        // If the source trailer cannot be written, its record is put back and the entry keeps its
        // old marks, but the copy still counts.
        if (pEntry && pData) {
            const UINT nOld = pData->m_nStatus;
            const DWORD dwOldShipped = pData->m_dwExtra[WHEXTRA_SHIPPED];
            pData->m_nStatus = (pData->m_nStatus & ~WHST_CHANGED) | WHSTATUS_SHIPPED
                | (bToWarehouse ? WHSTATUS_TRANSFERRED : 0u);
            pData->m_dwExtra[WHEXTRA_SHIPPED] = dwNow;
            const DWORD dwTrailer = pData->UpdateTrailer(nEntry, pEntry->m_nType);
            if (dwTrailer == 0) {
                pData->m_nStatus = nOld;
                pData->m_dwExtra[WHEXTRA_SHIPPED] = dwOldShipped;
            } else {
                pEntry->m_dwOffset = dwTrailer;
                pEntry->m_dwAttributeB = (pEntry->m_dwAttributeB & ~WHST_CHANGED) | WHSTATUS_SHIPPED
                    | (bToWarehouse ? WHSTATUS_TRANSFERRED : 0u);
            }
        }
        // The source's log records go along only when the target adds corrections and the source
        // has some for this row.
        if (pTarget->m_bAddCorrections) {
            std::vector<std::unique_ptr<CAuditRecord>> records;
            if (pSource->GetAuditRecs(nEntry, records) && !records.empty())
                pTarget->PutAuditRecs(static_cast<UINT>(n), records);
        }
    }
    // A "Yes to All" answer lasts for this run only.
    pTarget->EndAddRun();
    if (nCopied > 0) {
        pTarget->SetModifiedFlag(true);
        pSource->SetModifiedFlag(true);
    }
    return nCopied;
}

UINT CIntCommands::Receive(CWhDoc* pReceipt, CLocalWhDoc* pWarehouse, const std::vector<UINT>& entries)
{
    // Posting needs both documents and a warehouse that is not busy.
    if (!pReceipt || !pWarehouse || !pWarehouse->CheckNotBusy())
        return 0;
    UINT nPosted = 0;
    for (UINT nEntry : entries) {
        CBlockEntry* pEntry = pReceipt->GetIntEntry(nEntry);
        CVekVersDict* pDict = pEntry ? pReceipt->GetVersion(pEntry->m_nType) : nullptr;
        // Deleted receipt rows are skipped.
        if (!pDict || (pEntry->m_dwAttributeB & INTSTATUS_DELETED) != 0)
            continue;
        // Rows whose version, or whose interview, the warehouse does not have are skipped and stay
        // in the receipt.
        const int iWhVersion = pWarehouse->FindVersion(pDict->m_Version);
        if (iWhVersion < 0)
            continue;
        bool bViews = false;
        if (pReceipt->IsVersionLocked(pEntry->m_nType) && !pReceipt->DecodeVersion(pEntry->m_nType, bViews))
            break;
        if (pWarehouse->IsVersionLocked(static_cast<UINT>(iWhVersion))
            && !pWarehouse->DecodeVersion(static_cast<UINT>(iWhVersion), bViews))
            break;
        CVekIntData* pData = pReceipt->GetInterview(nEntry);
        if (!pData)
            continue;
        const int iFound = pWarehouse->FindInterview(pData);
        if (iFound < 0)
            continue;
        const UINT nFound = static_cast<UINT>(iFound);
        CBlockEntry* pWhEntry = pWarehouse->GetIntEntry(nFound);
        CVekIntData* pWhData = pWarehouse->GetInterview(nFound);
        if (!pWhEntry || !pWhData)
            continue;
        // The warehouse copy is marked transferred once; a copy already so marked is not
        // rewritten.
        if ((pWhEntry->m_dwAttributeB & WHSTATUS_TRANSFERRED) == 0) {
            const UINT nOld = pWhData->m_nStatus;
            pWhData->m_nStatus |= WHSTATUS_TRANSFERRED;
            const DWORD dwTrailer = pWhData->UpdateTrailer(nFound, pWhEntry->m_nType);
            if (dwTrailer == 0) {
                pWhData->m_nStatus = nOld;
                pWarehouse->ShowErrorMesg();
                break;
            }
            pWhEntry->m_dwOffset = dwTrailer;
            pWhEntry->m_dwAttributeB |= WHSTATUS_TRANSFERRED;
            pWarehouse->SetModifiedFlag(true);
        }
        // Posting ends by deleting the receipt row, which raises its deleted counter.
        const UINT nOld = pData->m_nStatus;
        pData->m_nStatus |= INTSTATUS_DELETED;
        const DWORD dwTrailer = pData->UpdateTrailer(nEntry, pEntry->m_nType);
        // A failed write stops the run; the warehouse mark set just before stays.
        if (dwTrailer == 0) {
            pData->m_nStatus = nOld;
            pReceipt->ShowErrorMesg();
            break;
        }
        pEntry->m_dwOffset = dwTrailer;
        pEntry->m_dwAttributeB |= INTSTATUS_DELETED;
        ++pReceipt->m_nDelCount;
        pReceipt->SetModifiedFlag(true);
        ++nPosted;
    }
    // Both lists are refreshed even when nothing was posted.
    pReceipt->UpdateAllImages();
    pWarehouse->UpdateAllImages();
    return nPosted;
}

UINT CIntCommands::Convert(CLocalWhDoc* pWarehouse, const std::vector<UINT>& entries)
{
    if (!pWarehouse || !pWarehouse->CheckNotBusy())
        return 0;
    // The progress total counts every entry given, including rows skipped because they are already
    // in the standard version.
    pWarehouse->InitProgress(QString::fromLatin1(kConvertTitle), QString::fromLatin1(kConvertMessage),
        static_cast<UINT>(entries.size()), nullptr);
    UINT nDone = 0;
    for (UINT nEntry : entries) {
        const CBlockEntry* pEntry = pWarehouse->GetIntEntry(nEntry);
        // Rows already in the standard version are not converted and do not step the progress.
        if (!pEntry || static_cast<int>(pEntry->m_nType) == pWarehouse->GetStandard())
            continue;
        if (!pWarehouse->Convert(nEntry))
            break;
        // A converted row is renamed before it is counted.
        pWarehouse->RenameEntry(nEntry);
        ++nDone;
        // A false step ends the run after the current row.
        if (!pWarehouse->StepProgress())
            break;
    }
    pWarehouse->DoneProgress();
    if (nDone > 0)
        pWarehouse->SetModifiedFlag(true);
    return nDone;
}

// ---- the log user and comments ----

bool CIntCommands::EnterName(CWhDoc* pDoc)
{
    QString strUser = m_strUser;
    // The dialog is told whether the document requires a name; cancelling keeps the old user.
    if (!m_host.AskUserName(pDoc && pDoc->m_bUserNameReq, strUser))
        return false;
    m_strUser = strUser.trimmed();
    return true;
}

bool CIntCommands::InsertComments(CWhDoc* pDoc)
{
    // Comments need a document that is not busy and, where required, a log user.
    if (!pDoc || !pDoc->CheckNotBusy() || !NeedUserName(pDoc, MSG_NAME_REQUIRED_LOG))
        return false;
    QString strComments;
    if (!m_host.AskComments(strComments) || strComments.trimmed().isEmpty())
        return false;
    const int iStd = pDoc->GetStandard();
    CAuditRecord record;
    // A comment goes to the log as a version record for entry 0 under the standard version, or
    // version 0 when there is none, with the trimmed text as its comment field.
    record.SetBasicProps(
        AUDIT_VERSION, 0, iStd >= 0 ? static_cast<UINT>(iStd) : 0u, Now(), m_strUser, QString());
    record.SetVariableProps(QString(), QString(), QString(), QString(), strComments.trimmed());
    return pDoc->StoreChange(&record);
}

// CAuditRecord and CAuditTrail: audit records, their index and the trail's edits.
#include "common/AuditTrail.h"

#include "common/Block.h"
#include "platform/File.h"

#include <algorithm>
#include <cstdint>

namespace {

// Smallest stored index entry: three 4-byte fields and two DWORDs with their
// leads, and a WORD with its lead.
constexpr DWORD kMinEntryBytes = 4 * (VALUE_LEAD_SIZE + 4) + VALUE_LEAD_SIZE + 2;

// Converts a stored version index to the int that SetVersEncryption takes. A value above INT32_MAX
// becomes -1, which selects no key rather than wrapping negative; for example, 7 stays 7 and
// 0x80000000 gives -1.
int VersionArg(UINT nVersion)
{
    return nVersion > static_cast<UINT>(INT32_MAX) ? -1 : static_cast<int>(nVersion);
}

// The key comes from GetKey, so a record with either version bit is indexed by its version and any
// other record by its interview. dwOffset must be where the record's block starts.
CAuditArrayElem EntryFor(const CAuditRecord& record, DWORD dwOffset)
{
    CAuditArrayElem elem;
    elem.m_nRecord = record.m_nRecord;
    elem.m_wFlags = record.m_wFlags;
    elem.m_nKey = record.GetKey();
    elem.m_dwTime = record.m_dwTime;
    elem.m_dwOffset = dwOffset;
    return elem;
}

} // namespace

// ---- CAuditRecord ----

bool CAuditRecord::ParseProps(CBlock* pBlock, bool bRecoveryMode)
{
    if (!pBlock)
        return false;
    // The fields go into a temporary and the position is saved, so that a read failing partway
    // rewinds the block and leaves this record untouched.
    const DWORD dwStart = pBlock->GetPosition();
    CAuditRecord read;
    // The order must match PackProps: WORD, three UINTs and a DWORD, then the seven strings.
    bool ok = pBlock->GetWord(read.m_wFlags) && pBlock->GetUint(read.m_nRecord)
        && pBlock->GetUint(read.m_nInterview) && pBlock->GetUint(read.m_nVersion)
        && pBlock->GetDword(read.m_dwTime);
    // In recovery mode the block is left just after the fixed fields. CopyRecord uses this to
    // learn the version before any key is selected.
    if (ok && !bRecoveryMode) {
        ok = pBlock->Get(read.m_strOperator) && pBlock->Get(read.m_strIdentifiers)
            && pBlock->Get(read.m_strQuestion) && pBlock->Get(read.m_strVariable)
            && pBlock->Get(read.m_strOldValue) && pBlock->Get(read.m_strNewValue)
            && pBlock->Get(read.m_strReason);
    }
    if (!ok) {
        pBlock->SetPosition(dwStart);
        return false;
    }
    if (bRecoveryMode) {
        // The strings were not read: keep whatever this record held.
        m_wFlags = read.m_wFlags;
        m_nRecord = read.m_nRecord;
        m_nInterview = read.m_nInterview;
        m_nVersion = read.m_nVersion;
        m_dwTime = read.m_dwTime;
    } else {
        *this = read;
    }
    return true;
}

bool CAuditRecord::PackProps(CBlock* pBlock) const
{
    if (!pBlock)
        return false;
    // The fixed fields grow the buffer or throw std::bad_alloc; only a string Put can return
    // false, when its cipher fails.
    pBlock->PutWord(m_wFlags);
    pBlock->PutUint(m_nRecord);
    pBlock->PutUint(m_nInterview);
    pBlock->PutUint(m_nVersion);
    pBlock->PutDword(m_dwTime);
    // The chain stops at the first failed string, leaving a partial block. WriteRecord then
    // returns before appending it.
    return pBlock->Put(m_strOperator) && pBlock->Put(m_strIdentifiers) && pBlock->Put(m_strQuestion)
        && pBlock->Put(m_strVariable) && pBlock->Put(m_strOldValue) && pBlock->Put(m_strNewValue)
        && pBlock->Put(m_strReason);
}

// The record number is not set here; AddRecord and PasteRecord assign it.
void CAuditRecord::SetBasicProps(WORD wFlags, UINT nInterview, UINT nVersion, DWORD dwTime,
    const QString& strOperator, const QString& strIdentifiers)
{
    m_wFlags = wFlags;
    m_nInterview = nInterview;
    m_nVersion = nVersion;
    m_dwTime = dwTime;
    m_strOperator = strOperator;
    m_strIdentifiers = strIdentifiers;
}

void CAuditRecord::SetVariableProps(const QString& strQuestion, const QString& strVariable,
    const QString& strOldValue, const QString& strNewValue, const QString& strReason)
{
    m_strQuestion = strQuestion;
    m_strVariable = strVariable;
    m_strOldValue = strOldValue;
    m_strNewValue = strNewValue;
    m_strReason = strReason;
}

// ---- CAuditTrail: the index ----

const CAuditArrayElem* CAuditTrail::GetAt(int n) const
{
    return n >= 0 && n < GetCount() ? &m_entries[static_cast<std::size_t>(n)] : nullptr;
}

void CAuditTrail::Delete()
{
    // Only the in-memory index is cleared; no block in the file is touched.
    m_entries.clear();
    m_nHighest = 0;
}

bool CAuditTrail::Read(DWORD dwOffset)
{
    if (dwOffset == 0) {
        Delete();
        return true;
    }
    if (!m_pFile || !m_pFile->Seek(dwOffset))
        return false;
    CBlock block(GROW_RECORD);
    if (!block.ReadBlock(m_pFile, BT_AUDIT_INDEX))
        return false;
    block.SetStoring(false);
    UINT nCount = 0;
    if (!block.GetUint(nCount))
        return false;
    // The count comes from the file: refuse one the block cannot hold before
    // making room for it.
    const DWORD dwLeft = block.GetDataLength() - block.GetPosition();
    // Dividing, rather than multiplying nCount, cannot overflow. With VALUE_LEAD_SIZE 4 the
    // minimum is 4*8+6 = 38 bytes, so 380 bytes left allow at most 10 entries.
    if (nCount > dwLeft / kMinEntryBytes)
        return false;

    // The index is built in a local vector, so a field missing partway returns with m_entries and
    // m_nHighest as they were.
    std::vector<CAuditArrayElem> entries;
    entries.reserve(nCount);
    UINT nHighest = 0;
    for (UINT i = 0; i < nCount; ++i) {
        CAuditArrayElem elem;
        if (!(block.GetUint(elem.m_nRecord) && block.GetWord(elem.m_wFlags) && block.GetUint(elem.m_nKey)
                && block.GetDword(elem.m_dwTime) && block.GetDword(elem.m_dwOffset)))
            return false;
        // The largest number is taken, not the last one, because pasted and recovered entries are
        // inserted by time, not by number.
        nHighest = std::max(nHighest, elem.m_nRecord);
        entries.push_back(elem);
    }
    m_entries = std::move(entries);
    m_nHighest = nHighest;
    return true;
}

DWORD CAuditTrail::Write()
{
    if (!m_pFile || m_entries.empty())
        return 0;
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    // The count comes first, then each entry's fields in the order Read takes them back.
    block.PutUint(static_cast<UINT>(m_entries.size()));
    for (const CAuditArrayElem& elem : m_entries) {
        block.PutUint(elem.m_nRecord);
        block.PutWord(elem.m_wFlags);
        block.PutUint(elem.m_nKey);
        block.PutDword(elem.m_dwTime);
        block.PutDword(elem.m_dwOffset);
    }
    return block.AppendTo(m_pFile, BT_AUDIT_INDEX);
}

// ---- CAuditTrail: records ----

bool CAuditTrail::WriteRecord(CAuditRecord* pRecord, DWORD& dwOffset) const
{
    // The scope puts back the thread's CBlock cipher on every return, so the key selected next
    // lasts only for this write.
    CBlockKeyScope restore;
    m_pDoc->SetVersEncryption(VersionArg(pRecord->m_nVersion));
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    if (!pRecord->PackProps(&block))
        return false;
    const DWORD dwWritten = block.AppendTo(m_pFile, BT_AUDIT_RECORD);
    if (dwWritten == 0)
        return false;
    // dwOffset is set only on success, so callers never index a block that was not written.
    dwOffset = dwWritten;
    return true;
}

bool CAuditTrail::AddRecord(CAuditRecord* pRecord)
{
    // Refusing at UINT32_MAX keeps m_nHighest + 1 from wrapping to 0 and reusing a number.
    if (!m_pFile || !m_pDoc || !pRecord || m_nHighest == UINT32_MAX)
        return false;
    // The caller's number is restored on failure, so a failed add leaves both the record and the
    // trail as they were.
    const UINT nSaved = pRecord->m_nRecord;
    pRecord->m_nRecord = m_nHighest + 1;
    DWORD dwOffset = 0;
    if (!WriteRecord(pRecord, dwOffset)) {
        pRecord->m_nRecord = nSaved;
        return false;
    }
    // The highest number advances only after the block is in the file.
    m_nHighest = pRecord->m_nRecord;
    m_entries.push_back(EntryFor(*pRecord, dwOffset));
    return true;
}

bool CAuditTrail::PasteRecord(CAuditRecord* pRecord, UINT nInterview)
{
    if (!m_pFile || !m_pDoc || !pRecord || m_nHighest == UINT32_MAX
        || nInterview > static_cast<UINT>(INT32_MAX))
        return false;
    const int nVersion = m_pDoc->GetVersionID(static_cast<int>(nInterview));
    if (nVersion < 0)
        return false;
    // A whole copy is kept because interview, version, number and flags all change before the
    // write.
    const CAuditRecord saved = *pRecord;
    pRecord->m_nInterview = nInterview;
    pRecord->m_nVersion = static_cast<UINT>(nVersion);
    pRecord->m_nRecord = m_nHighest + 1;
    pRecord->m_wFlags |= AUDIT_PASTED;
    DWORD dwOffset = 0;
    if (!WriteRecord(pRecord, dwOffset)) {
        *pRecord = saved;
        return false;
    }
    m_nHighest = pRecord->m_nRecord;
    const DWORD dwTime = pRecord->m_dwTime;
    // The entry goes before the first entry of equal or later time. With times 10, 20, 20, 30, a
    // record pasted at 20 lands at index 1, ahead of both 20s.
    const auto at = std::find_if(m_entries.begin(), m_entries.end(),
        [dwTime](const CAuditArrayElem& e) { return e.m_dwTime >= dwTime; });
    m_entries.insert(at, EntryFor(*pRecord, dwOffset));
    return true;
}

std::unique_ptr<CAuditRecord> CAuditTrail::CopyRecord(int n) const
{
    const CAuditArrayElem* pElem = GetAt(n);
    if (!pElem || pElem->m_dwOffset == 0 || !m_pFile || !m_pDoc || !m_pFile->Seek(pElem->m_dwOffset))
        return nullptr;
    CBlock block(GROW_RECORD);
    if (!block.ReadBlock(m_pFile, BT_AUDIT_RECORD))
        return nullptr;
    block.SetStoring(false);
    // The fixed fields are never enciphered: the record's own version says which
    // key its strings were written under.
    auto pRecord = std::make_unique<CAuditRecord>();
    // The first pass reads only the fixed fields, with no key selected, to learn the version whose
    // key the strings need.
    if (!pRecord->ParseProps(&block, true))
        return nullptr;
    // The block is read again from its start, this time with the record's own key selected.
    block.SetPosition(0);
    CBlockKeyScope restore;
    m_pDoc->SetVersEncryption(VersionArg(pRecord->m_nVersion));
    if (!pRecord->ParseProps(&block))
        return nullptr;
    return pRecord;
}

bool CAuditTrail::Matches(const CAuditArrayElem& elem, UINT nKey, bool bVersionLevel) const
{
    // Either version bit makes a version-level entry, so an interview and a version with the same
    // number never match each other.
    const bool bVersionEntry = (elem.m_wFlags & AUDIT_VERSION_LEVEL) != 0;
    return bVersionEntry == bVersionLevel && elem.m_nKey == nKey;
}

int CAuditTrail::Collect(
    UINT nKey, bool bVersionLevel, std::vector<std::unique_ptr<CAuditRecord>>& records) const
{
    int nAdded = 0;
    for (int i = 0; i < GetCount(); ++i) {
        if (!Matches(m_entries[static_cast<std::size_t>(i)], nKey, bVersionLevel))
            continue;
        // Records that cannot be read are skipped, so the result may be smaller than the number of
        // matching entries.
        if (auto pRecord = CopyRecord(i)) {
            records.push_back(std::move(pRecord));
            ++nAdded;
        }
    }
    return nAdded;
}

bool CAuditTrail::ConvertRecs(UINT nKey, bool bVersionLevel, UINT nNewVersion, WORD wAddFlags)
{
    if (!m_pFile || !m_pDoc)
        return false;
    bool bAllDone = true;
    for (int i = 0; i < GetCount(); ++i) {
        CAuditArrayElem& elem = m_entries[static_cast<std::size_t>(i)];
        if (!Matches(elem, nKey, bVersionLevel))
            continue;
        // The record is read under its old version's key and written by WriteRecord under
        // nNewVersion's. The old block stays in the file.
        std::unique_ptr<CAuditRecord> pRecord = CopyRecord(i);
        DWORD dwOffset = 0;
        if (pRecord) {
            pRecord->m_wFlags |= wAddFlags;
            pRecord->m_nVersion = nNewVersion;
        }
        // A record that cannot be rewritten keeps its old block: losing the
        // entry's offset would lose a correction that is still in the file.
        if (!pRecord || !WriteRecord(pRecord.get(), dwOffset)) {
            bAllDone = false;
            continue;
        }
        // The new entry keeps the record's number and time but takes the new offset and flags. A
        // version-level record's key becomes nNewVersion, so later calls with the old key no
        // longer find it.
        elem = EntryFor(*pRecord, dwOffset);
    }
    return bAllDone;
}

void CAuditTrail::RecoverRecord(const CAuditRecord* pRecord, DWORD dwOffset)
{
    if (!pRecord)
        return;
    // A converted record was written again under the same number and time; the
    // later block is the one that counts.
    for (CAuditArrayElem& elem : m_entries) {
        // A record's number and time together identify it; an entry matching both is repointed to
        // the block met later.
        if (elem.m_dwTime == pRecord->m_dwTime && elem.m_nRecord == pRecord->m_nRecord) {
            elem = EntryFor(*pRecord, dwOffset);
            m_nHighest = std::max(m_nHighest, pRecord->m_nRecord);
            return;
        }
    }
    const DWORD dwTime = pRecord->m_dwTime;
    // Using > places the entry after others of equal time, unlike PasteRecord's >=. With times 10,
    // 20, 30, a recovered 20 goes to index 2.
    const auto at = std::find_if(m_entries.begin(), m_entries.end(),
        [dwTime](const CAuditArrayElem& e) { return e.m_dwTime > dwTime; });
    m_entries.insert(at, EntryFor(*pRecord, dwOffset));
    // The highest number is raised here too, so numbers given out after recovery stay above every
    // recovered record.
    m_nHighest = std::max(m_nHighest, pRecord->m_nRecord);
}

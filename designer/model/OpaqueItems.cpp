// COpaqueItems and COpaqueDict: keeping stored records and dictionary entries as their bytes.
#include "designer/model/OpaqueItems.h"

#include "common/Block.h"
#include "platform/Prompt.h"

#include <QString>

namespace {

constexpr char kMsgDictionary[] = "An error occurred while reading the variable dictionary.";

bool IsStringTag(WORD wTag)
{
    return wTag == VT_STRING || wTag == VT_STRING_UTF8 || wTag == VT_SECURE_STRING
        || wTag == VT_SECURE_STRING_UTF8;
}

// The tag of the value field at the block's position, 0 when no lead fits.
WORD PeekTag(const CBlock* pBlock)
{
    const DWORD dwPos = pBlock->GetPosition();
    if (dwPos > pBlock->GetDataLength() || pBlock->GetDataLength() - dwPos < VALUE_LEAD_SIZE)
        return 0;
    return platform::le::Get16(pBlock->GetBuffer() + dwPos, 0);
}

bool SkipString(CBlock* pBlock)
{
    return IsStringTag(PeekTag(pBlock)) && pBlock->SkipOverValue();
}

// One dictionary entry after its index, checked field by field for its shape.
bool SkipEntryFields(CBlock* pBlock, UINT nVersion)
{
    UINT nUint = 0;
    int nInt = 0;
    if (!SkipString(pBlock) || !SkipString(pBlock))
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!pBlock->GetUint(nUint))
            return false;
    }
    if (!pBlock->GetInt(nInt) || !pBlock->GetInt(nInt))
        return false;
    if (IsStringTag(PeekTag(pBlock)) && !pBlock->SkipOverValue())
        return false;
    UINT nSubs = 0;
    if (!pBlock->GetUint(nSubs))
        return false;
    // Each sub-variable index is a full value field: lead and four bytes.
    const DWORD dwLeft = pBlock->GetDataLength() - pBlock->GetPosition();
    if (nSubs > dwLeft / (VALUE_LEAD_SIZE + 4))
        return false;
    for (UINT i = 0; i < nSubs; ++i) {
        if (!pBlock->GetUint(nUint))
            return false;
    }
    return nVersion <= 1 || pBlock->GetUint(nUint);
}

} // namespace

COpaqueItems::COpaqueItems()
{
    // Every stored version is carried as it is; none is "later" than this build.
    SetVersion(0xFFFF);
}

bool COpaqueItems::ParseData(CBlock* pBlock, bool bReportError)
{
    pBlock->SetStoring(false);
    DWORD dwLead = 0;
    if (!pBlock->GetDword(dwLead)) {
        if (bReportError)
            platform::prompt().Show(QString::fromLatin1(MSG_ITEM_PROCESS_ERROR), platform::Icon::Warning);
        return false;
    }
    const DWORD dwEnd = pBlock->GetDataLength();
    const DWORD dwPos = pBlock->GetPosition();
    m_body = QByteArray(
        reinterpret_cast<const char*>(pBlock->GetBuffer()) + dwPos, static_cast<qsizetype>(dwEnd - dwPos));
    pBlock->SetPosition(dwEnd);
    m_dwLead = dwLead;
    m_wKind = static_cast<WORD>(dwLead >> 16);
    m_wRecordVersion = static_cast<WORD>(dwLead & 0xFFFF);
    m_bLoaded = true;
    return true;
}

bool COpaqueItems::PackData(CBlock* pBlock)
{
    pBlock->SetStoring(true);
    m_dwLead = (static_cast<DWORD>(m_wKind) << 16) | m_wRecordVersion;
    pBlock->PutDword(m_dwLead);
    if (!m_body.isEmpty())
        pBlock->PutBytes(m_body.constData(), static_cast<DWORD>(m_body.size()));
    return true;
}

void COpaqueItems::SetRecord(WORD wKind, WORD wVersion, const QByteArray& body)
{
    m_wKind = wKind;
    m_wRecordVersion = wVersion;
    m_body = body;
    m_bLoaded = true;
}

bool COpaqueDict::ParseDict(CBlock* pBlock)
{
    pBlock->SetStoring(false);
    const DWORD dwStart = pBlock->GetPosition();
    std::map<UINT, Entry> entries;
    UINT nCount = 0;
    bool bOk = pBlock->GetUint(nCount);
    if (bOk && nCount > 0) {
        bool bFirst = true;
        UINT nPrevious = 0;
        for (;;) {
            UINT nIndex = 0;
            if (!pBlock->GetUint(nIndex) || nIndex >= nCount || (!bFirst && nIndex <= nPrevious)) {
                bOk = false;
                break;
            }
            const DWORD dwFields = pBlock->GetPosition();
            if (!SkipEntryFields(pBlock, m_nVersion)) {
                bOk = false;
                break;
            }
            Entry entry;
            entry.nVersion = m_nVersion;
            entry.fields = QByteArray(reinterpret_cast<const char*>(pBlock->GetBuffer()) + dwFields,
                static_cast<qsizetype>(pBlock->GetPosition() - dwFields));
            entries.emplace(nIndex, std::move(entry));
            if (nIndex == nCount - 1)
                break;
            bFirst = false;
            nPrevious = nIndex;
        }
    }
    if (!bOk) {
        m_entries.clear();
        pBlock->SetPosition(dwStart);
        platform::prompt().Show(QString::fromLatin1(kMsgDictionary), platform::Icon::Warning);
        return false;
    }
    m_entries = std::move(entries);
    return true;
}

void COpaqueDict::PackDict(CBlock* pBlock) const
{
    pBlock->SetStoring(true);
    pBlock->PutUint(GetSize());
    for (const auto& [nIndex, entry] : m_entries) {
        pBlock->PutUint(nIndex);
        if (!entry.fields.isEmpty())
            pBlock->PutBytes(entry.fields.constData(), static_cast<DWORD>(entry.fields.size()));
        if (entry.nVersion <= 1 && m_nVersion > 1)
            pBlock->PutUint(0);
    }
}

void COpaqueDict::SetEntry(UINT nIndex, const QByteArray& fields, UINT nVersion)
{
    m_entries[nIndex] = Entry { fields, nVersion };
}

QByteArray COpaqueDict::GetEntry(UINT nIndex) const
{
    const auto it = m_entries.find(nIndex);
    return it == m_entries.end() ? QByteArray() : it->second.fields;
}

// COpaqueItems: keeping stored records as their bytes.
#include "designer/model/OpaqueItems.h"

#include "common/Block.h"
#include "platform/Prompt.h"

#include <QString>

COpaqueItems::COpaqueItems()
{
    // Every stored version is carried as it is; none is "later" than this build.
    SetVersion(0xFFFF);
}

bool COpaqueItems::ParseData(CBlock* pBlock, bool bReportError)
{
    // Reading mode is forced whatever the caller set.
    pBlock->SetStoring(false);
    DWORD dwLead = 0;
    if (!pBlock->GetDword(dwLead)) {
        if (bReportError)
            platform::prompt().Show(QString::fromLatin1(MSG_ITEM_PROCESS_ERROR), platform::Icon::Warning);
        return false;
    }
    const DWORD dwEnd = pBlock->GetDataLength();
    const DWORD dwPos = pBlock->GetPosition();
    // Every byte from the position after the lead word to the data length is kept, and the
    // position is moved to the end so the block reads as consumed.
    m_body = QByteArray(
        reinterpret_cast<const char*>(pBlock->GetBuffer()) + dwPos, static_cast<qsizetype>(dwEnd - dwPos));
    pBlock->SetPosition(dwEnd);
    m_dwLead = dwLead;
    // Kind is the high 16 bits and version the low 16: a lead of 0x0002000A gives kind 2 and
    // version 10.
    m_wKind = static_cast<WORD>(dwLead >> 16);
    m_wRecordVersion = static_cast<WORD>(dwLead & 0xFFFF);
    m_bLoaded = true;
    return true;
}

bool COpaqueItems::PackData(CBlock* pBlock)
{
    pBlock->SetStoring(true);
    // The lead is rebuilt from kind and version, so a SetRecord change is written; an empty body
    // writes only the 4-byte lead.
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

// CBlockItems: the lead word, the version test and the one MoveData of every record.
#include "common/BlockItems.h"

#include "common/Block.h"
#include "platform/Prompt.h"

#include <QString>

namespace {

// Shows the text as a warning through the platform prompt, converting it from Latin-1.
void Report(const char* text)
{
    platform::prompt().Show(QString::fromLatin1(text), platform::Icon::Warning);
}

} // namespace

// The low half of the lead word is the format version and the high half is the kind; for example
// 0x00030002 gives kind 3 and version 2, and it is refused when GetVersion() is 1. On any failure
// the stored fields keep their old values.
bool CBlockItems::ReadLead(CBlock* pBlock, bool bReportMissing, bool bReportLater)
{
    DWORD dwLead = 0;
    if (!pBlock->GetDword(dwLead)) {
        if (bReportMissing)
            Report(MSG_ITEM_PROCESS_ERROR);
        return false;
    }
    const WORD wStored = static_cast<WORD>(dwLead & 0xFFFF);
    // An equal or older version is accepted, and MoveData then tests the stored version to see
    // which optional fields are present.
    if (wStored > GetVersion()) {
        if (bReportLater)
            Report(MSG_ITEM_LATER_VERSION);
        return false;
    }
    m_dwLead = dwLead;
    m_wKind = static_cast<WORD>(dwLead >> 16);
    m_wStoredVersion = wStored;
    return true;
}

bool CBlockItems::ParseData(CBlock* pBlock, bool bReportError)
{
    pBlock->SetStoring(false);
    // The lead word is read only at position 0; a nested record keeps whatever stored version its
    // owner or SetStoredVersion gave it.
    if (pBlock->GetPosition() == 0 && !ReadLead(pBlock, bReportError, bReportError))
        return false;
    if (!MoveData(pBlock)) {
        if (bReportError)
            Report(MSG_ITEM_PROCESS_ERROR);
        return false;
    }
    return true;
}

bool CBlockItems::ParseVersion(CBlock* pBlock, bool bReportError)
{
    pBlock->SetStoring(false);
    pBlock->SetPosition(0);
    return ReadLead(pBlock, bReportError, true);
}

bool CBlockItems::PackData(CBlock* pBlock)
{
    pBlock->SetStoring(true);
    // What is written is always the current format, so MoveData must see that version.
    m_wStoredVersion = GetVersion();
    if (pBlock->GetPosition() == 0) {
        // The lead word is rebuilt on each write from the current kind and the current version.
        m_dwLead = (static_cast<DWORD>(m_wKind) << 16) | GetVersion();
        pBlock->PutDword(m_dwLead);
    }
    return MoveData(pBlock);
}

bool CBlockItems::CountFits(const CBlock* pBlock, std::uint64_t nCount, DWORD dwMinBytes)
{
    const DWORD dwEnd = pBlock->GetDataLength();
    const DWORD dwPos = pBlock->GetPosition();
    const std::uint64_t nLeft = dwPos < dwEnd ? dwEnd - dwPos : 0;
    // Dividing instead of multiplying keeps nCount times dwMinBytes from overflowing, and a
    // position past the end counts as 0 bytes left. For example, with 10 bytes left and dwMinBytes
    // 4, a count of 2 fits and a count of 3 does not.
    return dwMinBytes == 0 || nCount <= nLeft / dwMinBytes;
}

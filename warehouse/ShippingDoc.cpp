// CShippingDoc: writing versions and interviews into an outgoing shipment.
#include "warehouse/ShippingDoc.h"

#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/EncryptProcess.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "warehouse/TagRemover.h"

#include <optional>
#include <vector>

namespace {

constexpr DWORD kFamilyMask = 0xF0000000;
constexpr DWORD kAutomaticText = 0xA0000000; // automatic variable of the text family
constexpr UINT kAutoCharString = 6;

const char kMsgWriteFailed[] = "An error occured while trying to write to the interview file %1";
const char kMsgEncrypted[] = "Unable to read encrypted data in questionnaire version %1.";

// The end of the header block when it is all the file holds, else -1.
std::int64_t HeaderOnlyEnd(platform::File* pFile)
{
    BYTE lead[BLOCK_LEAD_SIZE];
    if (!pFile || !pFile->Seek(0) || !pFile->ReadExact(lead, sizeof lead)
        || platform::le::Get16(lead, 0) != BLOCK_LEAD_MAGIC || platform::le::Get16(lead, 2) != BT_FILE_HEADER)
        return -1;
    const std::int64_t end = BLOCK_LEAD_SIZE + static_cast<std::int64_t>(platform::le::Get32(lead, 4));
    return end == pFile->Length() ? end : -1;
}

} // namespace

CShippingDoc::CShippingDoc()
{
    m_dwExpectedKind = DATAKIND_SHIPMENT;
    m_bIsShipping = true;
    m_bShipFile = true;
    m_bAddCorrections = true;
    SetDataKind(DATAKIND_SHIPMENT);
}

CShippingDoc::~CShippingDoc()
{
    WhFrame().ShipmentClosed(this);
}

bool CShippingDoc::IsMarkedUpString(DWORD dwFlags, UINT nAutoKind)
{
    return (dwFlags & kFamilyMask) == kAutomaticText && nAutoKind == kAutoCharString;
}

bool CShippingDoc::StoreDictionary(CVekVersDict* pDict)
{
    if (!pDict || !GetFile())
        return false;
    if (FindVersion(pDict->GetVersion()) >= 0)
        return true;
    if (GetIdentity().isEmpty() && !pDict->m_strTitle.isEmpty()) {
        // The identity lives in the header too, which can only be rewritten while
        // nothing follows it; later it is carried by the trailer alone.
        SetIdentity(pDict->m_strTitle);
        if (HeaderOnlyEnd(GetFile()) >= 0 && !WriteFileHeader(GetFile())) {
            ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(GetPathName()), platform::Icon::Stop);
            return false;
        }
    }
    // The header goes out as the dictionary has it, its standard-version index included.
    const int n = AddVersion(pDict, pDict->m_iStdVersion);
    if (n < 0)
        return false;
    if (CBlockEntry* pEntry = GetVersEntry(static_cast<UINT>(n)))
        pEntry->m_strName.clear();
    if (CVekVersDict* pNew = GetVersion(static_cast<UINT>(n)))
        pNew->GetFontInfo() = CRichFontInfo();
    SetModifiedFlag();
    return true;
}

bool CShippingDoc::StoreInterview(CVekIntData* pData)
{
    platform::File* pFile = GetFile();
    if (!pData || !pFile)
        return false;
    CVekVersDict* pSourceDict = pData->GetDict();
    const tagQVERSION version = pSourceDict ? pSourceDict->GetVersion() : pData->m_Version;
    int iVersion = FindVersion(version);
    if (iVersion < 0 && pSourceDict) {
        if (!StoreDictionary(pSourceDict))
            return false;
        iVersion = FindVersion(version);
    }
    if (iVersion < 0)
        return false;
    const auto nVersion = static_cast<UINT>(iVersion);
    CVekVersDict* pDict = GetVersion(nVersion);
    // A version that enciphers its data must not reach the shipment in the clear.
    const bool bNeedsKey = pDict && pDict->m_Version.HasPassword()
        && (pDict->IsEncUsingDefault() || pDict->IsEncUsingPassword());
    // A record of such a version read without its key holds dots for identifiers.
    if ((bNeedsKey && pData->IsMasked()) || GetCryptState(nVersion) != CRYPT_STATE_READY
        || (bNeedsKey && !GetCryptData(nVersion))) {
        ErrorOut(QString::fromLatin1(kMsgEncrypted).arg(nVersion + 1), platform::Icon::Stop);
        return false;
    }

    // The caller's key selection comes back however the write ends.
    CBlockKeyScope keys;
    // Every value is read (under the source's key) before anything is written, so a
    // value that does not read stops the copy before it begins.
    const UINT nSize = pData->GetSize();
    std::vector<std::optional<CVekValue>> values(nSize);
    for (UINT i = 0; i < nSize; ++i) {
        CVekValue* pValue = pData->GetVarData(i);
        if (!pValue) {
            if (pData->GetOffset(i) != 0) {
                ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(GetPathName()), platform::Icon::Stop);
                return false;
            }
            continue;
        }
        values[i] = *pValue;
        CVekVar* pVar = pSourceDict ? pSourceDict->GetVarInfo(i) : nullptr;
        if (pVar && IsMarkedUpString(pVar->m_dwFlags, pVar->m_nAutoKind))
            values[i]->m_strDisp = CTagRemover::HTMLToPlain(values[i]->m_strDisp);
    }
    std::vector<UINT> order;
    order.reserve(nSize);
    std::vector<bool> placed(nSize, false);
    for (UINT i = 0; i < nSize; ++i) {
        if (placed[i])
            continue;
        placed[i] = true;
        order.push_back(i);
        CVekVar* pVar = pSourceDict ? pSourceDict->GetVarInfo(i) : nullptr;
        if (!pVar)
            continue;
        for (UINT nPart : pVar->m_Parts) {
            if (nPart < nSize && !placed[nPart]) {
                placed[nPart] = true;
                order.push_back(nPart);
            }
        }
    }

    SetVersEncryption(iVersion);
    const UINT nIndex = GetIntCount();
    auto fail = [this] {
        ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(GetPathName()), platform::Icon::Stop);
        return false;
    };
    CBlock start(GROW_HEADER);
    start.SetStoring(true);
    CVekIntData::PackStart(&start, nIndex, pData->m_dwStartTime, version);
    if (start.AppendTo(pFile, BT_DATA_HEADER) == 0)
        return fail();
    std::vector<DWORD> offsets(nSize, 0);
    for (UINT i : order) {
        if (!values[i])
            continue;
        CBlockSecure block(GROW_RECORD);
        block.SetStoring(true);
        block.PutUint(i);
        if (!values[i]->MoveData(&block))
            return fail();
        offsets[i] = block.AppendTo(pFile, BT_DATA_VALUES);
        if (offsets[i] == 0)
            return fail();
    }
    CBlock trailer(GROW_RECORD);
    trailer.SetStoring(true);
    trailer.PutUint(nIndex);
    if (!pData->PackProps(&trailer))
        return fail();
    trailer.PutUint(nVersion);
    trailer.PutUint(nSize);
    for (DWORD dwOffset : offsets)
        trailer.PutDword(dwOffset);
    const DWORD dwTrailer = trailer.AppendTo(pFile, BT_INTERVIEW_TRAILER);
    if (dwTrailer == 0)
        return fail();

    const UINT nEntry = AddInterview(nVersion, dwTrailer);
    if (CBlockEntry* pEntry = GetIntEntry(nEntry)) {
        pEntry->m_strName = EntryName(*pData);
        pEntry->m_dwAttributeB = pData->m_nStatus;
    }
    WhFrame().InterviewAdded(this, nEntry);
    return true;
}

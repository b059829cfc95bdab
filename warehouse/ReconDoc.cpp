// CReconDoc: writing a reconciliation file from a warehouse.
#include "warehouse/ReconDoc.h"

#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/EncryptProcess.h"
#include "common/VekVersDict.h"
#include "platform/File.h"

#include <vector>

namespace {

// Shown by the failure path of SaveRecons before the file is cut back.
const char kMsgExportFailed[] = "Unable to export reconcilations.";

// Whether the version's values or texts still wait for its key.
bool NeedsDecoding(CWhDoc* pDoc, UINT n)
{
    // A version with no dictionary counts as needing nothing, so Decode passes it.
    const CVekVersDict* pDict = pDoc->GetVersion(n);
    if (!pDict)
        return false;
    return pDoc->GetCryptState(n) != CRYPT_STATE_READY || pDict->IsEncrypted()
        || (pDict->IsEncUsingPassword() && !pDoc->GetCryptData(n));
}

bool Decode(CWhDoc* pDoc, UINT n)
{
    if (!NeedsDecoding(pDoc, n))
        return true;
    bool bViewsChanged = false;
    // Decodes once and checks again, so both a refused key and a decode that still leaves texts
    // encrypted count as failure.
    return pDoc->DecodeVersion(n, bViewsChanged) && !NeedsDecoding(pDoc, n);
}

} // namespace

CReconDoc::CReconDoc()
{
    m_dwExpectedKind = DATAKIND_RECONCILIATION;
    m_bIsRecon = true;
    SetDataKind(DATAKIND_RECONCILIATION);
}

CReconDoc::~CReconDoc() = default;

bool CReconDoc::SaveRecons(CWhDoc* pWarehouse)
{
    platform::File* pFile = GetFile();
    if (!pWarehouse || !pFile)
        return false;
    // Marks the file as one being written by the export, as opposed to one opened to be merged.
    m_bWritingRecons = true;
    // The length before anything is appended is the point the failure path cuts back to.
    const std::int64_t startLength = pFile->Length();
    auto fail = [&] {
        ErrorOut(QString::fromLatin1(kMsgExportFailed), platform::Icon::Warning);
        // What was appended is cut off again, so the file never holds half an export.
        if (platform::File* pOpen = GetFile()) {
            pOpen->SetLength(startLength);
            pOpen->Flush();
        }
        DeleteContents();
        return false;
    };

    const UINT nCount = pWarehouse->GetVersCount();
    std::vector<int> newIndex(nCount, -1);
    int nNext = 0;
    // Before any version is written, this first pass decodes every one and gives each written
    // version its position in the new file; skipped ones stay -1. Example: versions 0, 1 and 2
    // with 1 unwritten give newIndex {0, -1, 1}.
    for (UINT i = 0; i < nCount; ++i) {
        const CBlockEntry* pEntry = pWarehouse->GetVersEntry(i);
        if (!pEntry || pEntry->m_dwOffset == 0 || !pWarehouse->GetVersion(i))
            continue;
        if (!Decode(pWarehouse, i))
            return fail();
        newIndex[i] = nNext++;
    }
    if (GetIdentity().isEmpty())
        SetIdentity(pWarehouse->GetIdentity());

    // SetVersEncryption switches the shared block key; the caller's key is saved here and restored
    // right after each WriteExtra.
    CEncryptProcess* pCallerKey = CBlock::GetEncryption();
    for (UINT i = 0; i < nCount; ++i) {
        if (newIndex[i] < 0)
            continue;
        CVekVersDict* pDict = pWarehouse->GetVersion(i);
        const int iStd = pDict->m_iStdVersion;
        // A standard version that was skipped or lies out of range maps to -1.
        const int iMapped
            = iStd >= 0 && static_cast<UINT>(iStd) < nCount ? newIndex[static_cast<UINT>(iStd)] : -1;
        const int n = AddVersion(pDict, iMapped);
        // Every mapped standard index assumes AddVersion places versions in the first pass's
        // order; any other position would make them name the wrong version.
        if (n != newIndex[i])
            return fail();
        CVekVersDict* pNew = GetVersion(static_cast<UINT>(n));
        if (!pNew)
            return fail();
        pNew->SetVersFont(&pDict->GetVersFont());
        // The subsets' texts are stored under the version's key, as in the warehouse.
        pWarehouse->SetVersEncryption(static_cast<int>(i));
        // The extra block's offset, or 0 when writing it failed; kept in attribute A of the new
        // entry.
        const DWORD dwExtra = pDict->WriteExtra(pNew, static_cast<UINT>(n));
        CBlock::SetEncryption(pCallerKey);
        if (dwExtra == 0)
            return fail();
        CBlockEntry* pNewEntry = GetVersEntry(static_cast<UINT>(n));
        const CBlockEntry* pOldEntry = pWarehouse->GetVersEntry(i);
        if (pNewEntry) {
            pNewEntry->m_dwAttributeA = dwExtra;
            pNewEntry->m_dwAttributeB = pOldEntry ? pOldEntry->m_dwAttributeB : 0;
        }
    }
    const int iStd = pWarehouse->GetStandard();
    m_iStdVersion = iStd >= 0 && static_cast<UINT>(iStd) < nCount ? newIndex[static_cast<UINT>(iStd)] : -1;
    // Marked modified so OnSaveDocument writes the trailer with the mapped standard index.
    SetModifiedFlag();
    if (!OnSaveDocument(GetPathName()))
        return fail();
    // After a successful save the contents are dropped, so the file is not kept open.
    DeleteContents();
    WhFrame().UpdateAllImages(pWarehouse);
    return true;
}

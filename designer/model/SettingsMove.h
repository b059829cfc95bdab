// Field helpers shared by the settings records: optional fields, font tables, colour lists and raw words.
#pragma once

#include "common/Block.h"
#include "common/BlockItems.h"
#include "common/ColorRefItem.h"
#include "common/RichFontInfo.h"

#include <QByteArray>

#include <vector>

namespace settingsmove {

// An optional field: written always; when reading, a field that is not there
// (another tag follows, or the block ends) takes the default and leaves the
// position where it was.
inline bool MoveOptInt(CBlock* pBlock, int& v, int nDefault)
{
    if (pBlock->IsStoring())
        pBlock->PutInt(v);
    else if (!pBlock->GetInt(v))
        v = nDefault;
    return true;
}

inline bool MoveOptUint(CBlock* pBlock, UINT& v, UINT nDefault)
{
    if (pBlock->IsStoring())
        pBlock->PutUint(v);
    else if (!pBlock->GetUint(v))
        v = nDefault;
    return true;
}

inline bool MoveOptString(CBlock* pBlock, QString& v)
{
    if (pBlock->IsStoring())
        return pBlock->Put(v);
    if (!pBlock->Get(v))
        v.clear();
    return true;
}

inline bool MoveFontTable(CBlock* pBlock, CRichFontTable& table)
{
    return pBlock->IsStoring() ? table.PackProps(pBlock) : table.ParseProps(pBlock);
}

// UINT count, then that many colour entries. A count the block cannot hold fails.
inline bool MoveColors(CBlock* pBlock, std::vector<CColorRefItem>& colors)
{
    if (pBlock->IsStoring()) {
        pBlock->PutUint(static_cast<UINT>(colors.size()));
        for (const CColorRefItem& item : colors)
            item.PackProps(pBlock);
        return true;
    }
    UINT nCount = 0;
    // An entry is three value fields of four bytes each.
    if (!pBlock->GetUint(nCount) || !CBlockItems::CountFits(pBlock, nCount, 3 * (VALUE_LEAD_SIZE + 4)))
        return false;
    std::vector<CColorRefItem> read(nCount);
    for (CColorRefItem& item : read) {
        if (!item.ParseProps(pBlock))
            return false;
    }
    colors = std::move(read);
    return true;
}

// A word of raw bytes under a string lead: the bytes go to and from the block
// untouched, never through text decoding (which would turn 0x80 into U+20AC).
// Longer than dwMax bytes fails, reading and writing.
inline bool MoveRawWord(CBlock* pBlock, QByteArray& word, DWORD dwMax)
{
    if (pBlock->IsStoring()) {
        if (static_cast<DWORD>(word.size()) > dwMax)
            return false;
        pBlock->PutValueLead(VT_STRING, static_cast<WORD>(word.size()));
        if (!word.isEmpty())
            pBlock->PutBytes(word.constData(), static_cast<DWORD>(word.size()));
        return true;
    }
    const DWORD dwStart = pBlock->GetPosition();
    const WORD wLen = pBlock->GetValueLead(VT_STRING);
    if (wLen == 0xFFFF || wLen > dwMax) {
        pBlock->SetPosition(dwStart);
        return false;
    }
    QByteArray read(wLen, '\0');
    if (wLen > 0 && pBlock->GetBytes(read.data(), wLen) != wLen) {
        pBlock->SetPosition(dwStart);
        return false;
    }
    word = std::move(read);
    return true;
}

} // namespace settingsmove

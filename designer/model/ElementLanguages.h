// Per-language fields of the element records: arrays sized to the language list before they are read.
#pragma once

#include "common/Block.h"
#include "common/BlockItems.h"
#include "platform/Types.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace elementlang {

// Reading: sizes arr to nLangs fresh entries once the block can still hold
// nLangs x nFields fields of at least dwMinBytes each; a count it cannot hold
// fails before anything is sized by it. Writing refuses an array that does not
// hold one entry per language, which would not read back.
template <class T>
bool SizeForLanguages(
    CBlock* pBlock, int nLangs, std::uint64_t nFields, DWORD dwMinBytes, std::vector<T>& arr)
{
    if (pBlock->IsStoring())
        return arr.size() == static_cast<size_t>(nLangs);
    if (nLangs < 0
        || !CBlockItems::CountFits(pBlock, static_cast<std::uint64_t>(nLangs) * nFields, dwMinBytes))
        return false;
    arr.assign(static_cast<size_t>(nLangs), T());
    return true;
}

// One text per language, each required.
inline bool MoveTexts(CBlock* pBlock, int nLangs, std::vector<QString>& arr)
{
    if (!SizeForLanguages(pBlock, nLangs, 1, VALUE_LEAD_SIZE, arr))
        return false;
    for (QString& str : arr) {
        if (!pBlock->MoveString(str))
            return false;
    }
    return true;
}

} // namespace elementlang

// CElementSkipSource, the skip-name pass's view of the table, skip and edit-check records.
#pragma once

#include "designer/model/VekDoc.h"

class CBlockItems;

// Reads what the skip-name pass needs from the element records themselves: a
// table's categories (one table row each, labelled by its suffix character), a
// skip's item ID and per-row-name flag, an edit check's item ID.
class CElementSkipSource : public CSkipNameSource
{
public:
    // pDefaults: the default record of the table and edit-check records (the
    // document options); a skip gets its own with each read.
    explicit CElementSkipSource(CBlockItems* pDefaults = nullptr)
        : m_pDefaults(pDefaults)
    {
    }

    bool ReadTable(CBlock* pData, UINT& nTableRows, QString& strLabels) override;
    bool ReadSkip(CBlock* pData, CBlockItems* pDefaults, QString& strId, bool& bPerRowName) override;
    bool ReadEdit(CBlock* pData, QString& strId) override;

private:
    CBlockItems* m_pDefaults;
};

// CPropItems, the questionnaire properties record (title, version, author, copyright).
#pragma once

#include "common/BlockItems.h"

#include <QString>

// Auxiliary index 0. Stored form: four strings, title, version, author and
// copyright information.
class CPropItems : public CBlockItems
{
public:
    static constexpr WORD CURRENT_VERSION = 1;

    CPropItems();
    void Initialize() override { InitData(); }
    bool MoveData(CBlock* pBlock) override;
    void InitData();

    QString m_strTitle;
    QString m_strVersion;
    QString m_strAuthor;
    QString m_strCopyright;
};

// CTransItems, the standard texts of every interview language (buttons, units, conditions, messages).
#pragma once

#include "common/BlockItems.h"
#include "designer/model/ArrLCIDs.h"

#include <QString>

#include <array>
#include <vector>

// Auxiliary index 11, version 10.
//
// Stored form: languages; then per language (MoveLang): UINT status, then the
// texts in the stored order 1-22, 24, 23, 26-47, 50, 25, 48, 49, 51-56;
// v > 1: 57; v > 2: 58; v > 3: 59-61; v > 4: 62; v > 5: 63; v > 6: 64;
// v > 7: 65-73; v > 8: 74-76; v > 9: 77, 78. A text an older record lacks
// takes its built-in default.
class CTransItems : public CBlockItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;
    static constexpr UINT TEXT_COUNT = 78;

    struct Lang
    {
        // 1: the language was the user's default when it was added, so its
        // built-in texts are already in that language; 0: they need translating.
        UINT nStatus = 0;
        std::array<QString, TEXT_COUNT + 1> arrTexts; // by id; entry 0 unused
    };

    CTransItems();
    void Initialize() override { InitData(); }
    bool MoveData(CBlock* pBlock) override;
    bool MoveLang(CBlock* pBlock, int nIndex);
    void InitData();
    // Selects the language, adding it with the built-in texts.
    void Process(DWORD dwLCID) override;

    // Text nTransID of the current language; empty for an unknown id.
    QString Text(UINT nTransID) const;
    // The status of the current language; 0 when there is none.
    UINT GetStatus() const;
    static QString DefaultText(UINT nTransID);

    CArrLCIDs m_arrLCIDs;
    std::vector<Lang> m_arrLang;

private:
    static Lang NewLang(DWORD dwLCID);
};

// CEditItems, the record of an edit-check element.
#pragma once

#include "common/Expr.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/ElementItems.h"

#include <QString>

#include <array>
#include <vector>

// Edit check, version 5. Fields in stored order:
//   int branch mode, UINT branch count, string marker
//   string audio file, UINT audio version, int audio interruptible (the three
//     are absent in old records and then read "", 0 and 1)
//   int perform on "maybe", expression condition, languages
//   per language: message text
//   per language: UINT text version (one that does not read is 0)
//   v > 1: int perform without message, string shared variables of earlier
//     files, int save before launching; per language: CAPI, ACASI and third
//     launch texts
//   v > 2: per language: external file name or URL
//   notes
//   v > 3: int reserved, string item ID
//   v > 4: UINT count, then the shared variable names
// The number of elements the check covers is the row's range length, kept in
// the row directory, not here.
class CEditItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 5;
    static constexpr int LAUNCH_TEXTS = 3;

    CEditItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // Selects the language; one not in the list is added with empty texts and
    // text version 0.
    void Process(DWORD dwLCID) override;
    // "Condition", "Branching", "Language(s)", "Message", "Control File",
    // "External file", "Shared variables", "Option(s)", "Notes", "Item ID".
    QString Changes(const CElementItems* pBefore) const override;
    // Some language (dwLCID 0) or the given one has a text version of at least nValCount.
    bool NewText(UINT nValCount, DWORD dwLCID) const
    {
        for (int i = 0; i < m_arrLCIDs.GetSize() && static_cast<size_t>(i) < m_arrTextVersions.size(); ++i) {
            if ((dwLCID == 0 || m_arrLCIDs.GetAt(i) == dwLCID)
                && m_arrTextVersions[static_cast<size_t>(i)] >= nValCount)
                return true;
        }
        return false;
    }
    bool NewAudio(UINT nValCount) const { return m_nAudioVersion >= nValCount; }

    int m_iBranchMode = BRANCH_SKIP;
    UINT m_nBranchCount = 1;
    QString m_strMarker;
    QString m_strAudio;
    UINT m_nAudioVersion = 0;
    int m_iAudioInterrupt = 0;
    int m_iPerformOnMaybe = 0;
    CExpr m_exprCondition;
    CArrLCIDs m_arrLCIDs;
    std::vector<QString> m_arrMessages; // per language
    std::vector<UINT> m_arrTextVersions; // per language
    int m_iNoMessage = 0;
    QString m_strOldShared;
    int m_iSaveBeforeLaunch = 0;
    std::vector<std::array<QString, LAUNCH_TEXTS>> m_arrLaunch; // per language
    std::vector<QString> m_arrExternal; // per language
    CMemoItems m_memo;
    int m_iReserved = 0;
    QString m_strItemID;
    std::vector<QString> m_arrShared;
};

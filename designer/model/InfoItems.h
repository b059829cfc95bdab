// CInfoItems, the record of an information element.
#pragma once

#include "designer/model/ElementItems.h"

#include <QString>

#include <vector>

// Information screen:
//   int addressed to (0 interviewer, 1 respondent)
//   string audio file, UINT audio version, int audio interruptible
//   languages; per language: information text, UINT text version
//   applicability, notes
//   v > 6: image
//   v > 9: int reserved, string item ID
class CInfoItems : public CElementItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;

    CInfoItems();
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    // Selects the language; one not in the list gets an empty text of version 0.
    void Process(DWORD dwLCID) override;
    // "To whom", "Audio", "Language(s)", "Information text", "Applicability",
    // "Notes", "Image", "Item ID".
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

    int m_iToWhom = 0;
    QString m_strAudio;
    UINT m_nAudioVersion = 0;
    int m_iAudioInterrupt = 0;
    CArrLCIDs m_arrLCIDs;
    std::vector<QString> m_arrTexts; // per language, rich text
    std::vector<UINT> m_arrTextVersions; // per language
    CApplItems m_appl;
    CMemoItems m_memo;
    CImageItems m_image;
    int m_iReserved = 0;
    QString m_strItemID;
};

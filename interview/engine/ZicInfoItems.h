// CZicInfoItems, the information-screen record (item kind 2) of an interview control file.
#pragma once

#include "interview/engine/ZicItems.h"

#include <QString>

// Information record, version 3. Fields in stored order:
//   CString text (RTF)   CString second text   INT (0 or 1, the respondent switch)
//   CString audio file   DWORD flags (as a question's: gender bits, 0x1 audio)
//   INT variable index (optional, -1: the variable the screen stands for)
//   v>=2: CString picture file, DWORD picture flags
//   v>=3: UINT item number
class CZicInfoItems : public CZicItems
{
public:
    static constexpr WORD VERSION = 3;

    CZicInfoItems();
    bool MoveData(CBlock* pBlock) override;
    bool operator==(const CZicInfoItems&) const = default;

    QString m_strText;
    QString m_strText2;
    int m_nRespondent = 0;
    QString m_strAudio;
    DWORD m_dwFlags = 0;
    int m_nVarIndex = -1;
    QString m_strPicture;
    DWORD m_dwPictureFlags = 0;
    UINT m_nItemNumber = 0;

    // Not stored: the text as the voice reads it, with its fills escaped as
    // markup text, when a fill holds "&", "<" or ">" (empty: the shown text is read).
    QString m_strSpokenText;
};

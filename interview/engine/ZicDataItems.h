// CZicDataItems, the question record (item kind 1) of an interview control file, with its response record.
#pragma once

#include "interview/engine/ZicItems.h"
#include "interview/engine/ZicResponseItems.h"

#include <QString>

#include <memory>

// Question flags.
inline constexpr DWORD ZIC_FLAG_NOT_WOMEN = 0x10000000; // passed over when the gender state is 2
inline constexpr DWORD ZIC_FLAG_NOT_MEN = 0x20000000; // passed over when the gender state is 1
inline constexpr DWORD ZIC_FLAG_READ_CHOICES = 0x01000000;
inline constexpr DWORD ZIC_FLAG_AUDIO = 0x00000001; // from the element's audio option
inline constexpr DWORD ZIC_FLAG_RUN_0080 = 0x00000080; // set by the engine at run time
inline constexpr DWORD ZIC_FLAG_RUN_0100 = 0x00000100; // set by the engine at run time

// Question record, version 5. Fields in stored order:
//   CString question text (RTF)    CString probe text        INT variable index
//   UINT response kind             CString audio file        UINT next (distance in items)
//   DWORD flags                    the response record (no lead word)
//   v>=3: CString picture file, DWORD picture flags (1, 2 or 4, + 16)
//   v>=5: UINT question number
class CZicDataItems : public CZicItems
{
public:
    static constexpr WORD VERSION = 5;

    CZicDataItems();
    ~CZicDataItems() override;

    // Makes the response record of `nKind` (replacing any other) and sets the
    // response kind; null for an unknown kind.
    CZicResponseItems* SetResponseItems(UINT nKind);
    CZicResponseItems* GetResponseItems() const { return m_pResponse.get(); }

    // Writing needs a response record of the record's response kind; reading
    // makes it from the stored kind, and an unknown kind fails.
    bool MoveData(CBlock* pBlock) override;

    // Every field and the response record equal.
    bool operator==(const CZicDataItems& other) const;

    QString m_strQuestion;
    QString m_strProbe;
    int m_nVarIndex = 0;
    UINT m_nResponseKind = 0;
    QString m_strAudio;
    UINT m_nNext = 0;
    DWORD m_dwFlags = 0;
    QString m_strPicture;
    DWORD m_dwPictureFlags = 0;
    UINT m_nQuestionNumber = 0;

    // Not stored: the text as the voice reads it, with its fills escaped as
    // markup text, when a fill holds "&", "<" or ">" (empty: the shown text is read).
    QString m_strSpokenText;

private:
    std::unique_ptr<CZicResponseItems> m_pResponse;
};

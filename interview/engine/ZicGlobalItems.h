// CZicGlobalItems, the questionnaire-wide settings record of an interview control file, and tagINTERVIEW.
#pragma once

#include "common/BlockItems.h"
#include "common/ColorRefItem.h"
#include "common/RichFontInfo.h"
#include "platform/Types.h"

#include <QString>

#include <vector>

// The settings the question screen receives as a whole. Numbers in the comments
// are the record's field numbers (stored order; see CZicGlobalItems).
struct tagINTERVIEW
{
    int iMode = 0; // 1  3 personal interview, 4 self-interview
    int iPlatform = 0; // 2
    UINT nPause = 0; // 3  milliseconds between screens
    // 4: stored and compared in the clear, as existing control files hold it.
    QString strExitPassword;
    UINT nQuestionSpace = 0; // 5
    UINT nButtonShape = 0; // 6
    UINT nQuestionFontSize = 0; // 7
    UINT nResponseFontSize = 0; // 8
    UINT nFocusDisplacement = 0; // 9
    int bKeyboardInput = 0; // 10
    QString strKeySeparator; // 11  ") " when an old record lacks it
    QString strReserved; // 12
    UINT nDontKnowKey = 0; // 13  0 none, else function key n
    UINT nRefuseKey = 0; // 14
    UINT nNotApplicableKey = 0; // 15
    int bSpeechFallback = 0; // 16
    int bNoResumeCompleted = 0; // 17
    int bRestrictRefuse = 0; // 18
    int bHideDisallowed = 0; // 19
    int bReadChoices = 0; // 20
    int bReplaceWithSkipCode = 0; // 21
    QString strDontKnow; // 22
    QString strRefuse; // 23
    QString strNotApplicable; // 24
    QString strPrevious; // 25
    QString strNext; // 26
    QString strRepeat; // 27
    QString strClear; // 28
    QString strBack; // 29
    QString strAlt; // 30
    QString strResponseRequired; // 31  RTF
    QString strTooBig; // 32  RTF
    QString strTooSmall; // 33  RTF
    QString strTryAgain; // 34
    QString strUseAnyway; // 35
    QString strKeyboardLetters; // 36
    QString strKeyboardSigns; // 37
    QString strAudioFolder; // 38
    int bSummaryReports = 0; // 39
    int bPromptViewReport = 0; // 40
    QString strReportPrefix; // 41
    int bNoComments = 0; // 42
    int bIncludeComments = 0; // 43
    int bProbeFirstVisit = 0; // 44
    QString strProbe; // 45
    QString strImageFolder; // 46
    QString strViewPicture; // 47
    QString strDocFolder; // 48
    DWORD dwLanguageWord = 0; // 49
    int bLanguageFormats = 0; // 51
    int bLoadKeyboard = 0; // 52
    int bInsertLetterCodes = 0; // 53
    int bSaveNoPrompt = 0; // 54
    QString strDateInvalid; // 60  RTF
    QString strRankMinimum; // 61  RTF
    QString strOpenKeyboard; // 67
    QString strRangeMessage; // 68

    bool operator==(const tagINTERVIEW&) const = default;
};

// Auxiliary entry 0 of a control file. Current version 12; a record whose mode is
// 8 is written as version 10.
//
// Stored order (v>=n: present from version n; a reader of an older record keeps
// the constructed value unless noted):
//   1-10   mode INT, platform INT, pause UINT, exit password, question space,
//          button shape, question and response font sizes, focus displacement
//          (UINT each), keyboard input INT                         required
//   11     key-letter separator                                     optional ") "
//   12     reserved text                                            required
//   13-15  special-answer function keys UINT                        required
//   16     speech fallback INT                                      required
//   17-18  INT pair                     optional; a missing one sets both to 0
//   19-21  INT each                                                 optional, 0
//   22-38  17 texts                                                 required
//   39-41  INT, INT, text               optional; a missing one sets 39 to 0
//   42     INT                                                      optional, 0
//   43-45  INT, INT, text               optional; a missing one sets 43, 44 to 0
//   46-48  texts                                                    v>=5 required
//   49     DWORD                                                    v>=5 optional
//   50     CRichFontTable                                           v>=6 required
//   51-54  INT each                                                 v>=6 required;
//          v<=5 takes 53 from 10
//   55-56  voice vendor, voice name     v>=7, only when the mode is 4
//   57-58  UINT count, count CColorRefItem   v>=8, only when the mode is 3 or 4;
//          v<=7 gets 11 default colours numbered 0 to 10
//   59     INT                                                      v>=9 required
//   60-61  texts                        v>=9 required; v<=8 copies 32 into 60
//   62     INT                                                      v>=10 required
//   63-66  INT, UINT, INT, INT                                      v>=12 required
//   67-68  texts                                                    v>=12 required
// Texts 31-33, 60 and 61 are RTF from version 11 on; an older record's plain
// texts are turned into RTF when read.
class CZicGlobalItems : public CBlockItems
{
public:
    static constexpr WORD kVersion = 12;
    static constexpr WORD kVersionMode8 = 10;
    static constexpr UINT kDefaultColorCount = 11;

    CZicGlobalItems();

    // The version a write uses: 10 for mode 8, else 12. GetVersion stays 12, the
    // highest version a reader accepts, whatever mode the record holds.
    WORD GetWriteVersion() const;
    bool PackData(CBlock* pBlock) override;
    // A failed read leaves the record as it was.
    bool MoveData(CBlock* pBlock) override;

    tagINTERVIEW m_Interview;
    CRichFontTable m_FontTable; // 50
    QString m_strVoiceVendor; // 55
    QString m_strVoiceName; // 56
    std::vector<CColorRefItem> m_Colors; // 57-58
    int m_bUniqueDataFile = 0; // 59
    int m_bAutoWhenSkipped = 0; // 62
    int m_bProgressBar = 0; // 63
    UINT m_nProgressValue = 0; // 64
    int m_iProgressPlacement = 0; // 65  0 bottom left, 1 bottom centre
    int m_iTextInputMethod = 0; // 66

private:
    bool MoveFields(CBlock* pBlock, WORD wVersion);
    bool MoveColors(CBlock* pBlock, WORD wVersion);
    void ConvertOldTexts(WORD wVersion);
    void TakeFields(CZicGlobalItems& other);
};

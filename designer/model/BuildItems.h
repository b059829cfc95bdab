// CBuildItems and its family: the build options of each product (CAPI/ACASI, paper, data entry, web,
// codebook).
#pragma once

#include "common/BlockItems.h"
#include "common/ColorRefItem.h"
#include "common/RichFontInfo.h"
#include "designer/model/ArrLCIDs.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

class COptsItems;
class CVekDoc;

// A product's build options. Every record starts with int mode (the build mode;
// 0 = never initialised); its lead word's kind is its auxiliary index.
class CBuildItems : public CBlockItems
{
public:
    CBuildItems() = default;

    // Resets the record, stores the mode and its auxiliary index as kind, then
    // copies the matching options fields.
    virtual void InitUsingDefaults(COptsItems* pOpts, UINT nMode) = 0;
    // True when the record differs from what was read or initialised last.
    virtual bool AnyChanges();
    virtual void InitData() = 0;
    void Initialize() override { InitData(); }
    // Selects the language, adding it (with default per-language entries) when absent.
    void Process(DWORD dwLCID) override;
    // Keeps the packed form as the state AnyChanges compares with.
    void TakeSnapshot();
    virtual void SetDocument(CVekDoc* pDoc) { m_pDoc = pDoc; }
    virtual void InitFonts() { }

    int m_nMode = 0;
    CArrLCIDs m_arrLCIDs;

protected:
    // Sizes the per-language arrays after the languages were read.
    virtual void ResizeLanguages(size_t n) = 0;
    bool MoveLanguages(CBlock* pBlock);
    void CopyLanguages(COptsItems* pOpts);
    static CRichFontTable DefaultFonts(CVekDoc* pDoc, DWORD dwLCID);
    // What a reset keeps: kind, document, defaults and the compared state.
    void CarryFrom(const CBuildItems& other);

    CVekDoc* m_pDoc = nullptr;
    QByteArray m_snapshot;
};

// CAPI and ACASI build options (auxiliary 5 and 6; version 13).
class CBuildAIItems : public CBuildItems
{
public:
    static constexpr WORD CURRENT_VERSION = 13;
    struct Lang
    {
        std::array<QString, 4> arrTexts;
        QString strText;
        std::array<QString, 2> arrAudioTexts;
        DWORD dwAudioWord = 0;
        CRichFontTable fonts;
        // [0] dates, times and numbers formatted by the language; [1] its
        // keyboard layout loaded automatically (the interview control file
        // takes them in this order after the fonts).
        std::array<UINT, 2> arrFontWords {};
        QString strFontText;
        QString strVoiceVendor;
        QString strVoiceName;
        // The order of keypad date parts: 0 year-month-day, 1 month-day-year,
        // 2 day-month-year.
        UINT nDateOrder = 0;
        // The keyboard of text responses: 0 the buttons of the translations'
        // keyboard tabs, 1 the physical keyboard, 2 the system touch keyboard.
        UINT nTextKeyboard = 0;
    };

    CBuildAIItems();
    bool MoveData(CBlock* pBlock) override;
    void InitData() override;
    void InitUsingDefaults(COptsItems* pOpts, UINT nMode) override;
    // Refreshes the current language's interview font from the document and
    // gives every language its four interview fonts.
    void InitFonts() override;

    // The interview fonts of a language's table: question, response,
    // information and probe text (the interview's fonts 1, 3, 2 and 4).
    enum InterviewFont
    {
        FONT_QUESTION = 0,
        FONT_RESPONSE = 1,
        FONT_INFORMATION = 2,
        FONT_PROBE = 3,
        INTERVIEW_FONTS = 4
    };
    // Lengthens a table to the four interview fonts, each missing one a copy of
    // the first: the interview would put its own fallback font in their place.
    static void CompleteInterviewFonts(CRichFontTable& fonts);

    // 1
    int m_nPlatform = 0;
    int m_nSize1 = 3;
    UINT m_nSize2 = 14;
    int m_nSize3 = 3;
    UINT m_nSize4 = 14;
    UINT m_nFocus = 5;
    int m_bShowNumbers = 0;
    int m_bKeyboard = 0;
    QString m_strKeySeparator;
    int m_bSpeech = 1;
    int m_nWord1 = 0;
    // Read by control files and interview programs as a plain string; never logged.
    QString m_strExitPassword;
    std::array<int, 3> m_arrSpecialKeys = { 6, 7, 8 };
    int m_nWord2 = 0;
    UINT m_nPause = 500;
    UINT m_nQuestionSize = 600;
    int m_bRestrictRefuse = 0;
    int m_bHideDisallowed = 0;
    int m_bReadChoices = 0;
    std::array<int, 3> m_arrSpin {};
    int m_bReplaceWithSkip = 1;
    QString m_strWord3;
    UINT m_nButtonSize = 120;
    // 2
    std::vector<Lang> m_arrLang;
    // 3-7
    int m_bDisallowResume = 0;
    int m_bSummaryReports = 0;
    int m_bPromptReport = 0;
    // The summary reports' file name prefix.
    QString m_strReportSetting;
    int m_bDisallowComments = 0;
    std::array<DWORD, 6> m_arrHandheld = { 2, 10, 1, 50, 100, 240 }; // int, UINT, int, UINT, UINT, UINT
    int m_bLetterCodes = 1;
    int m_bIncludeComments = 0;
    int m_bProbeFirst = 0;
    // 8
    int m_bPromptAudio = 1;
    int m_bPromptImages = 0;
    int m_bPromptDocs = 0;
    int m_bAudioResponses = 1;
    // 9
    int m_bTranslatedFormat = 0;
    int m_bSaveWithoutPrompt = 0;
    // 10
    std::vector<CColorRefItem> m_arrColors;
    int m_bTextureOn = 0;
    // 11-13
    std::array<int, 4> m_arrUniqueAndPhrases {};
    int m_bCalcWhenSkipped = 0;
    int m_bProgressBar = 0;
    int m_bProgressBottomLeft = 0;

    // Not stored: the texture bytes the record's texture choice uses.
    const QByteArray& GetFillPattern() const { return m_fillPattern; }
    void SetFillPattern(const QByteArray& pattern) { m_fillPattern = pattern; }

protected:
    QByteArray m_fillPattern;

    void ResizeLanguages(size_t n) override { m_arrLang.resize(n); }
};

// Paper questionnaire build options (auxiliary 3 and 4; version 2).
class CBuildQxItems : public CBuildItems
{
public:
    static constexpr WORD CURRENT_VERSION = 2;
    struct Lang
    {
        QString strText;
        CRichFontTable fonts;
    };

    CBuildQxItems();
    bool MoveData(CBlock* pBlock) override;
    void InitData() override;
    void InitUsingDefaults(COptsItems* pOpts, UINT nMode) override;
    // Gives every language its four paper fonts.
    void InitFonts() override;

    // The paper fonts of a language's table: the styles of the questionnaire
    // take their fonts in this order.
    enum PaperFont {
        FONT_QUESTION = 0,
        FONT_INFORMATION = 1,
        FONT_RESPONSE = 2,
        FONT_INSTRUCTION = 3,
        PAPER_FONTS = 4
    };
    // Lengthens a table to the four paper fonts, each missing one a copy of the
    // first, so that every style prints in the language's script.
    static void CompletePaperFonts(CRichFontTable& fonts);

    // The margins are quarter inches, 0 to 1 1/2 inches.
    static constexpr int MAX_MARGIN = 6;
    // A margin index out of the list's range as the nearest one in it.
    static int NearestMargin(int nMargin);

    int m_nWord1 = 0;
    int m_nOrientation = 0;
    int m_nWord2 = 0;
    std::array<int, 4> m_arrMargins = { 3, 3, 2, 2 }; // left, right, top, bottom
    std::array<int, 2> m_arrSpacing = { 5, 2 };
    int m_bHideCodes = 0;
    QString m_strWord3;
    std::array<int, 2> m_arrPair = { 1, 1 };
    std::vector<Lang> m_arrLang;

protected:
    void ResizeLanguages(size_t n) override { m_arrLang.resize(n); }
};

// Data-entry build options (auxiliary 9; version 5).
class CBuildDEItems : public CBuildItems
{
public:
    static constexpr WORD CURRENT_VERSION = 5;

    CBuildDEItems();
    bool MoveData(CBlock* pBlock) override;
    void InitData() override;
    void InitUsingDefaults(COptsItems* pOpts, UINT nMode) override;
    // Selects a stored language only: the texts a new language would need are
    // carried as stored bytes, so a language is never added here.
    void Process(DWORD dwLCID) override { m_arrLCIDs.Find(dwLCID); }

    std::array<int, 3> m_arrWords = { 0, 1, 1 };
    QString m_strWord;
    int m_bAllCodes = 0;
    int m_bAutoTab = 1;
    int m_bPromptSave = 0;
    int m_bVerifyMessage = 0;
    std::array<int, 2> m_arrWords2 = { 1, 1 };
    int m_bAllowMissing = 0;
    int m_bReplaceWithSkip = 1;
    std::array<int, 5> m_arrKeys = { 7, 8, 9, 6, 5 }; // Don't know, Refused, Not applicable, code list, check
    std::array<QString, 3> m_arrStrings;
    // The per-language texts after the languages, kept as stored.
    QByteArray m_langTexts;

protected:
    void ResizeLanguages(size_t) override { }
};

// Web build options (auxiliary 7; version 3).
class CBuildWebItems : public CBuildItems
{
public:
    static constexpr WORD CURRENT_VERSION = 3;
    struct Lang
    {
        QString strText;
        QString strSurveyName;
        // 0 year-month-day, 1 month-day-year, 2 day-month-year.
        UINT nDateOrder = 0;
    };

    CBuildWebItems();
    bool MoveData(CBlock* pBlock) override;
    void InitData() override;
    void InitUsingDefaults(COptsItems* pOpts, UINT nMode) override;

    int m_bShowNumbers = 0;
    int m_bReplaceWithSkip = 1;
    QString m_strWord;
    int m_bTranslatedFormat = 0;
    int m_bProgressBar = 0;
    int m_bAutoSubmit = 0;
    std::array<int, 3> m_arrPhrases {};
    std::vector<Lang> m_arrLang;

protected:
    void ResizeLanguages(size_t n) override { m_arrLang.resize(n); }
};

// Codebook and skip-edit check report build options, shared (auxiliary 2; version 3).
class CBuildCodebookItems : public CBuildItems
{
public:
    static constexpr WORD CURRENT_VERSION = 3;
    struct Lang
    {
        QString strText;
        QString strText2;
    };

    CBuildCodebookItems();
    bool MoveData(CBlock* pBlock) override;
    void InitData() override;
    void InitUsingDefaults(COptsItems* pOpts, UINT nMode) override;

    std::array<int, 8> m_arrIncludes {};
    UINT m_nWord1 = 0;
    QString m_strWord1;
    UINT m_nWord2 = 1;
    int m_nTestDateChoice = 0;
    DWORD m_dwTestDate = 0;
    QString m_strItemId;
    QString m_strWord2;
    UINT m_nWord3 = 0;
    int m_bItemIdInReport = 0;
    int m_bIgnoreLeading = 0;
    int m_bResponseCards = 0;
    std::vector<Lang> m_arrLang;

protected:
    void ResizeLanguages(size_t n) override { m_arrLang.resize(n); }
};

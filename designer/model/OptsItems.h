// COptsItems, the options record of a specification, and NumericCode, the code a special-code pattern gives.
#pragma once

#include "common/BlockItems.h"
#include "common/ColorRefItem.h"
#include "common/RichFontInfo.h"
#include "designer/model/ArrLCIDs.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CVekDoc;
class CBuildItems;

// The code of nDigits characters a pattern such as "9..7" gives: built from the
// right, copying the pattern from its end until a "." is met, then repeating
// the character before the ".."; "0" fills once the pattern is used up.
QString NumericCode(const QString& strPattern, int nDigits);

// Item numbers of the options' fixed fields (1-135) that code refers to by name.
enum OptsField : UINT {
    OPT_SITES = 1,
    OPT_SUBJECT_VAR = 4,
    OPT_PAPER_ORIENTATION = 20,
    OPT_PAPER_LAYOUT = 21,
    OPT_MARGIN_LEFT = 22,
    OPT_MARGIN_RIGHT = 23,
    OPT_MARGIN_TOP = 24,
    OPT_MARGIN_BOTTOM = 25,
    OPT_SPACE_QUESTIONS = 26,
    OPT_SPACE_RESPONSES = 27,
    OPT_HIDE_CODES = 28,
    OPT_SIZE_1 = 30,
    OPT_SIZE_2 = 31,
    OPT_SIZE_3 = 32,
    OPT_SIZE_4 = 33,
    OPT_FOCUS_DISPLACEMENT = 34,
    OPT_PAUSE = 36,
    OPT_QUESTION_SIZE = 37,
    OPT_BUTTON_SIZE = 38,
    OPT_STYLE = 39,
    OPT_QNUM_PREFIX = 40,
    OPT_LOCK_QNUM = 41,
    OPT_VARNAME_PATTERN = 42,
    OPT_AUDIO_INTERRUPT = 44,
    OPT_SPAN_MISSING_MONTHS = 81,
    OPT_DK_PATTERN = 106,
    OPT_DK_YEAR = 107,
    OPT_RF_PATTERN = 111,
    OPT_NA_PATTERN = 116,
    OPT_SKIP_PATTERN = 120,
    OPT_ALTSKIP_PATTERN = 124,
    OPT_CALC1_MODE = 127,
    OPT_CALC1_FROM = 128,
    OPT_CALC1_TO = 129,
    OPT_FIELD_COUNT = 135,
};

// Data-encryption flags of the Security page.
inline constexpr DWORD ENCRYPT_DEFAULT = 0x0001;
inline constexpr DWORD ENCRYPT_READ_PASSWORD = 0x0008;
inline constexpr DWORD ENCRYPT_KEY_EXCHANGE = 0x0010 | 0x0008;
inline constexpr DWORD ENCRYPT_ALLOW_RESUMPTION = 0x1000;
// The longest stored password word.
inline constexpr DWORD MAX_PASSWORD_WORD = 32;
// The key letters of the standard yes, no, male and female answers in a new
// language: the letters their standard button pictures underline, so the key a
// button shows answers it.
inline constexpr std::array<char16_t, 4> STANDARD_BUTTON_KEYS = { u'Y', u'N', u'M', u'F' };

// Gives the language at nIndex of a key string (one character per language)
// its key, padding the languages before it with blanks; a string that already
// holds a character there keeps it, and a blank key adds nothing.
void AppendLanguageKey(QString& strKeys, int nIndex, QChar chKey);

// The options record (auxiliary index 1, version 8): the defaults for new
// elements and the study, interview, data and product options.
//
// Stored form:
//   fields 1-27 (see the field table in OptsItems.cpp)
//   version < 3: the old paper-font block
//   fields 28-135
//   136 languages
//   137 UINT pick-one minimum                       optional, 0
//   138-140 int, int, UINT span weeks group         optional, 0 / field 81 / 2
//   141 int replace with skip code                  optional, 1
//   142-145 four key strings, character i for language i
//   146 per language: four button-file texts
//   147 v > 1: int, int, UINT x4, int (handheld words)
//   148 v > 1: read and update password words (string lead, raw bytes, at
//       most 32), DWORD encryption flags
//   149 per language: paper font table (version < 3: from the old block)
//   150 v > 3: int web applicability
//   151 v > 4: colours; int x5 sizes and texture choice
//   152 v > 5: 13 UINT test types; long test value; per language: a text;
//       int, int, UINT, DWORD
//   153 v > 6: int, int, UINT c, string; per language: two texts; c strings
//   154 v > 7: int, int
class COptsItems : public CBlockItems
{
public:
    static constexpr WORD CURRENT_VERSION = 8;
    static constexpr int TEST_TYPE_COUNT = 13;
    static constexpr int HANDHELD_WORD_COUNT = 7;
    static constexpr UINT SCREEN_COLOR_COUNT = 11;

    struct Lang
    {
        std::array<QString, 4> arrButtonFiles;
        CRichFontTable paperFonts;
        QString strTestText = QStringLiteral("testing");
        std::array<QString, 2> arrTestTexts = { QStringLiteral("test"), QStringLiteral("test") };
    };

    COptsItems();

    void Initialize() override { InitData(); }
    bool MoveData(CBlock* pBlock) override;
    // Selects the language in the per-language arrays, adding it with defaults
    // (the standard answers' keys included).
    void Process(DWORD dwLCID) override;

    virtual std::int64_t NumericCodeValue(UINT nFormID, int nDigits) const;
    virtual void InitData();
    virtual void SetDocument(CVekDoc* pDoc) { m_pDoc = pDoc; }
    // Gives every language without a paper font table the document's font for it.
    virtual void InitFonts();
    // Copies a product's build settings into the options, so new products start from them.
    virtual void SetBuildOptions(CBuildItems* pBuildItems);

    // The fixed fields 1-135 by item number; each keeps its stored type.
    int GetInt(UINT nField) const { return static_cast<int>(Word(nField)); }
    UINT GetUint(UINT nField) const { return Word(nField); }
    DWORD GetDword(UINT nField) const { return Word(nField); }
    LONG GetLong(UINT nField) const { return static_cast<LONG>(Word(nField)); }
    QString GetString(UINT nField) const;
    void SetWord(UINT nField, DWORD dwValue);
    void SetString(UINT nField, const QString& strValue);
    // The key of standard answer nAnswer (0 yes, 1 no, 2 male, 3 female) in the
    // language: its character of the keys, a blank when the keys stop short of
    // it; the standard letter for a language these options do not have yet.
    QChar ButtonKey(size_t nAnswer, DWORD dwLCID) const;

    CArrLCIDs m_arrLCIDs;
    std::vector<Lang> m_arrLang; // parallel to m_arrLCIDs
    UINT m_nPickOneMin = 0;
    int m_nSpanWeeks = 0;
    int m_nSpanMissingWeeks = 0;
    UINT m_nSpanMissingWeeksCode = 2;
    int m_nReplaceWithSkip = 1;
    std::array<QString, 4> m_arrKeys; // yes, no, male, female
    std::array<DWORD, HANDHELD_WORD_COUNT> m_arrHandheld = { 2, 1, 10, 50, 100, 240, 0 };
    // Password words as the password hashing makes them; never logged.
    QByteArray m_readPassword;
    QByteArray m_updatePassword;
    DWORD m_dwEncryption = 0;
    int m_nWebApplicable = 1;
    std::vector<CColorRefItem> m_arrColors;
    int m_nQuestionSize = 600;
    int m_nButtonSize = 120;
    int m_nQuestionSize2 = 600;
    int m_nButtonSize2 = 120;
    int m_nTextureChoice = 0;
    std::array<UINT, TEST_TYPE_COUNT> m_arrTestTypes {};
    LONG m_lTestValue = 20910;
    std::array<DWORD, 4> m_arrTestWords {}; // int, int, UINT, DWORD
    std::array<int, 2> m_arrTestWords2 {};
    QString m_strTestOption;
    std::vector<QString> m_arrTestStrings;
    std::array<int, 2> m_arrOptionWords {};
    // Not stored: the background texture the texture choice selects (bytes of
    // the textures record; the window side makes the brush).
    QByteArray m_texturePattern;

private:
    DWORD Word(UINT nField) const { return nField <= OPT_FIELD_COUNT ? m_arrWords[nField] : 0; }
    bool MoveFields(CBlock* pBlock, UINT nFirst, UINT nLast);
    bool MoveLanguageArrays(CBlock* pBlock, const class CBuildOldPaperFonts* pOldFonts);
    Lang NewLang(DWORD dwLCID) const;

    std::array<DWORD, OPT_FIELD_COUNT + 1> m_arrWords {};
    std::array<QString, OPT_FIELD_COUNT + 1> m_arrStrings;
    CVekDoc* m_pDoc = nullptr;
};

// Response records of data elements (the answer settings of each response type), their code and check list
// items, and how a response record fills a built variable.
#pragma once

#include "common/BlockItems.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/TextLocation.h"
#include "platform/Types.h"

#include <QChar>
#include <QString>

#include <array>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class CBlock;
class COptsItems;
class CTransItems;
class CVekVar;

// The data element's response type word and the index of the "Response Type" list.
enum ResponseType : int {
    RT_YESNO = 0,
    RT_GENDER = 1,
    RT_CARD = 2,
    RT_PICKONE = 3,
    RT_CHECK = 4,
    RT_DATE = 5,
    RT_TIME = 6,
    RT_SPAN = 7,
    RT_MONEY = 8,
    RT_NUMBER = 9,
    RT_SCALE = 10,
    RT_TEXT = 11,
    RT_PATTERN = 12,
    RT_RANK = 13,
    RT_COUNT = 14,
};

// The kind of a response card; any other value is a pick-one card.
enum CardKind : int {
    CARD_PICKONE = 0,
    CARD_CHECK = 1,
    CARD_SCALE = 2,
    CARD_RANK = 3,
};

// The data element's current version: a response record is always written at it.
inline constexpr WORD RESP_WRITE_VERSION = 12;

// Special responses, in their stored order.
enum SpecialIndex : int { SPECIAL_DK = 0, SPECIAL_RF = 1, SPECIAL_NA = 2, SPECIAL_COUNT = 3 };

// "Branch same as:" choices of a special code.
enum SpecialBranch : int { SPECIAL_BRANCH_DEFAULT = 0, SPECIAL_BRANCH_NO = 1, SPECIAL_BRANCH_YES = 2 };

// Limit values of dates, times and spans that are not a value.
inline constexpr LONG RESP_LIMIT_NONE = 2147483646;
inline constexpr LONG RESP_LIMIT_NOW = 2147483645;
inline constexpr LONG RESP_LIMIT_TODAY = 2147483644;
inline constexpr LONG RESP_LIMIT_TOP = 2147483640;

// A type code outside 0-13 is taken as yes/no.
int NormalizeResponseType(int iType);
// The response code a built variable of a data element carries: the type, or
// for a card the type its kind stands for (4, 10, 13, else 3).
int ResponseCodeFor(int iType, int iCardKind);
// The class a response type reads into: for a card, the class of its kind.
int ResponseClassFor(int iType, int iCardKind);

// One element calculation group (mode, from, to) as calculation setting nGroup
// (0-2) of a built variable (code, lowest, highest): the code is the special
// answer's own code from the code list (-1 when not allowed); mode 0 gives 0 and 0; mode
// 1 the variable's own range; mode 2 from and to, where a `to` of
// RESP_CALC_TO_TOP stands for the variable's maximum when `from` lies inside
// its range and for `from` itself otherwise. Step 3 of SetVarMgmt (the
// response record) must have set the variable's range first.
inline constexpr LONG RESP_CALC_TO_TOP = 0x7FFFFFF8;
void ApplyCalcGroup(CVekVar* pVar, int nGroup, int iMode, LONG lFrom, LONG lTo);

// A special code: allowed, its code value, the branch it takes.
struct CSpecialCode
{
    int iAllowed = 0;
    LONG lCode = 0;
    int iBranch = SPECIAL_BRANCH_DEFAULT;
    bool operator==(const CSpecialCode&) const = default;
};

// The branch of one response (yes, no, zero, blank, none checked): the
// branching triple of the elements.
struct CResponseBranch
{
    int iMode = 0;
    UINT nCount = 1;
    QString strMarker;
    bool Move(CBlock* pBlock);
    bool operator==(const CResponseBranch&) const = default;
};

// A code of a pick-one list, a card or a scale's source, moved by its owner
// with the owner's language count:
//   int code; string keys (character i for language i);
//   per language: button text, description (rich text, also the value label),
//     button file, the item's audio file name (one copy per language; on
//     reading the last copy wins);
//   UINT audio version (optional); per language: UINT text version (optional).
class CCodeItem
{
public:
    struct Lang
    {
        QString strButton;
        QString strDescription;
        QString strButtonFile;
        UINT nTextVersion = 0;
        bool operator==(const Lang&) const = default;
    };

    // The audio version, or the text version of the language at nLang, is
    // at least nValCount (the validation count since which it changed).
    bool NewAudio(UINT nValCount) const { return m_nAudioVersion >= nValCount; }
    bool NewText(UINT nValCount, int nLang) const
    {
        return nLang >= 0 && static_cast<size_t>(nLang) < m_arrLang.size()
            && m_arrLang[static_cast<size_t>(nLang)].nTextVersion >= nValCount;
    }
    bool Move(CBlock* pBlock, int nLanguages);
    void SetLanguageCount(int nLanguages) { m_arrLang.resize(static_cast<size_t>(nLanguages)); }
    bool operator==(const CCodeItem&) const = default;

    int m_iCode = 0;
    QString m_strKeys;
    std::vector<Lang> m_arrLang;
    QString m_strAudio;
    UINT m_nAudioVersion = 0;
};

// An item of a check-all list, a ranking or a card:
//   int code (its low 16 bits are the variable-name suffix character);
//   per language: description (rich text, also the variable label), button
//     text, the item's audio file name (one copy per language, the last wins);
//   UINT audio version (optional); per language: UINT text version (optional).
class CCheckItem
{
public:
    struct Lang
    {
        QString strDescription;
        QString strButton;
        UINT nTextVersion = 0;
        bool operator==(const Lang&) const = default;
    };

    // The audio version, or the text version of the language at nLang, is
    // at least nValCount (the validation count since which it changed).
    bool NewAudio(UINT nValCount) const { return m_nAudioVersion >= nValCount; }
    bool NewText(UINT nValCount, int nLang) const
    {
        return nLang >= 0 && static_cast<size_t>(nLang) < m_arrLang.size()
            && m_arrLang[static_cast<size_t>(nLang)].nTextVersion >= nValCount;
    }
    bool Move(CBlock* pBlock, int nLanguages);
    void SetLanguageCount(int nLanguages) { m_arrLang.resize(static_cast<size_t>(nLanguages)); }
    QChar GetSuffix() const { return QChar(static_cast<char16_t>(m_iCode & 0xFFFF)); }
    bool operator==(const CCheckItem&) const = default;

    int m_iCode = 0;
    std::vector<Lang> m_arrLang;
    QString m_strAudio;
    UINT m_nAudioVersion = 0;
};

// The base of the response records. A response record has no lead word: it
// lies inside the data element's block and is read with the element's stored
// version (every "v > n" below compares that version), and written at the
// element's current version. It is made with the document options as its
// default record, from which Initialize takes the defaults.
//
// Test settings: test types 0 .. GetMaxTestTypes() - 1; the last three are
// Don't know, Refused and Not applicable, each valid only while that code is
// allowed; the type "Specify" (where the record has one) takes the specified
// value(s).
class CRespItems : public CBlockItems, public CTextFieldHost
{
public:
    // The texts of the response set and its labels; none for most types.
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override
    {
        (void)dwLCID;
        (void)out;
    }
    static constexpr UINT NO_TEST_TYPE = 0xFFFFFFFF;

    explicit CRespItems(CBlockItems* pDefaults);

    // The class's own response type (a card's record gives its class's type).
    virtual int GetResponseType() const = 0;

    // Reads the record from the block's position with the data element's
    // stored version, starting from the defaults. False when a required field
    // is missing.
    bool Read(CBlock& block, WORD wElementVersion);
    // Writes the record at the block's position.
    bool Write(CBlock& block, WORD wElementVersion = RESP_WRITE_VERSION);

    // The stored-version word MoveData compares; the element's version.
    WORD GetElementVersion() const { return GetStoredVersion(); }
    // Brings what is derived from the list (suffixes, special entries, digit
    // counts) up to date after its items were replaced, as a read does.
    void ListReplaced() { AfterRead(); }

    // Fills a built variable's codes, labels, range and special codes. Labels
    // are plain text in the current language of the record, without speech
    // commands, made with nCharSet.
    virtual void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const;

    // ---- test settings ----
    UINT GetMaxTestTypes() const { return GetFirstSpecialTestType() + SPECIAL_COUNT; }
    // False for a type beyond the list.
    bool GetTestLabel(UINT nType, QString& strLabel) const;
    // A special-code type only while that code is allowed, unless
    // bDefaultValues (the options' defaults, which apply to any record).
    bool IsTypeValid(UINT nType, bool bDefaultValues) const;
    // True when the stored test type is valid and the specified value fits
    // the response's settings.
    bool ValidateTest() const;
    // Stores the test type and, for "Specify", the specified value (records
    // whose specified value is one number; the others take theirs in their
    // members). Another type keeps the specified value for a later "Specify".
    void SaveTest(UINT nType, LONG lSpecified);
    // Brings stored test settings that no longer fit back to a valid state: a
    // specified value that does not fit becomes the first other type's value,
    // and a type still invalid becomes the first type. True when something
    // changed.
    bool CorrectTest();
    // The value a test type stands for (a special type: its code).
    virtual LONG CalcTestValue(UINT nType) const;
    // The "Specify" type; NO_TEST_TYPE for records without one.
    virtual UINT GetSpecifyTestType() const = 0;

    // ---- comparisons ----
    // The response set's settings differ (the test settings left out).
    bool AnyChange(const CRespItems* pBefore) const;
    // The test settings differ.
    bool AnyChangeToTest(const CRespItems* pBefore) const;
    // The same class with the same response set.
    bool SameValues(const CRespItems* pOther) const;

    std::array<CSpecialCode, SPECIAL_COUNT> m_arrSpecial {};
    UINT m_nTestType = 0;

protected:
    // The first of the three special-code test types.
    virtual UINT GetFirstSpecialTestType() const = 0;
    // The label of a test type below the special ones.
    virtual const char* TestLabel(UINT nType) const = 0;
    // The test fields of the record, in their stored order.
    virtual bool MoveTest(CBlock* pBlock) = 0;
    // True when the specified test value fits the response's settings.
    virtual bool SpecifiedFits() const { return true; }
    // Stores a specified value of one number; nothing for other records.
    virtual void SetSpecified(LONG lValue) { (void)lValue; }
    // Work after a read: derived settings, suffixes, digit counts.
    virtual void AfterRead() { }

    // MoveData calls this where the test fields lie; comparisons leave them out.
    bool MoveTestPart(CBlock* pBlock) { return m_eMove == MoveWhat::NoTest ? true : MoveTest(pBlock); }
    // Options given as default record; null when none.
    const COptsItems* Options() const;
    // The options or, without them, built-in defaults.
    const COptsItems& OptionsOrDefaults() const;
    // The options' default test type for a response type (0 beyond the list).
    UINT DefaultTestType(int iType) const;
    // The three special codes from the options at nDigits digits.
    void InitSpecials(int nDigits);
    // Before a language is added to lcids: gives each key string (with its
    // standard answer, 0 yes to 3 female) the options' key for the language.
    void AddLanguageKeys(
        const CArrLCIDs& lcids, DWORD dwLCID, std::initializer_list<std::pair<QString*, size_t>> keys) const;

    enum class MoveWhat { All, NoTest };
    MoveWhat m_eMove = MoveWhat::All;

private:
    QByteArray Packed(MoveWhat eWhat) const;
    QByteArray PackedTest() const;
};

// The record of a response type: nothing read yet when the type's class is
// unknown. Type 2 follows the card kind; a type outside 0-13 reads as yes/no.
std::unique_ptr<CRespItems> MakeResponseItems(int iType, int iCardKind, CBlockItems* pDefaults);

// ---- the thirteen records ----

// Yes/no (version 10): yes {UINT value; branch}; no {UINT value; branch};
// specials (int, UINT, int) x3; languages; string yes key; string no key;
// per language: yes text, no text; v > 4: yes audio, no audio; v > 9: UINT
// test type.
class CRespYesNoItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;
    explicit CRespYesNoItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_YESNO; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    void Process(DWORD dwLCID) override;
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return NO_TEST_TYPE; }

    UINT m_nYes = 1;
    CResponseBranch m_branchYes;
    UINT m_nNo = 0;
    CResponseBranch m_branchNo;
    CArrLCIDs m_arrLCIDs;
    QString m_strYesKey;
    QString m_strNoKey;
    std::vector<std::array<QString, 2>> m_arrTexts; // per language: yes, no
    QString m_strYesAudio;
    QString m_strNoAudio;

protected:
    UINT GetFirstSpecialTestType() const override { return 2; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
};

// Gender (version 10): UINT male; UINT female; specials (int, UINT) x3;
// languages; int "Determines Gender Applicability" (optional); string male
// key; string female key; per language: male text, female text; v > 4: male
// audio, female audio; v > 9: UINT test type.
class CRespGenderItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;
    explicit CRespGenderItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_GENDER; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    void Process(DWORD dwLCID) override;
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return NO_TEST_TYPE; }

    // The optional word is written back only when it was read or set, so an
    // old record without it stays as it was.
    void SetDeterminesGender(int iValue)
    {
        m_iDeterminesGender = iValue;
        m_bHasDeterminesGender = true;
    }
    bool HasDeterminesGender() const { return m_bHasDeterminesGender; }

    UINT m_nMale = 1;
    UINT m_nFemale = 2;
    CArrLCIDs m_arrLCIDs;
    int m_iDeterminesGender = 0;
    QString m_strMaleKey;
    QString m_strFemaleKey;
    std::vector<std::array<QString, 2>> m_arrTexts; // per language: male, female
    QString m_strMaleAudio;
    QString m_strFemaleAudio;

protected:
    UINT GetFirstSpecialTestType() const override { return 2; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;

private:
    bool m_bHasDeterminesGender = false;
};

// Pick-one (version 11): specials (int, UINT, int) x3; zero-code branch; UINT
// item count n; UINT display flag; languages; n x CCodeItem; int reverse order
// (optional); v > 9: UINT test type, long specified code; v > 10: int
// drop-down list.
class CRespPickOneItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 11;
    explicit CRespPickOneItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_PICKONE; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    void Process(DWORD dwLCID) override;
    void ClearList() { m_arrCodes.clear(); }
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return 3; }

    CResponseBranch m_branchZero;
    UINT m_nDisplay = 1;
    CArrLCIDs m_arrLCIDs;
    std::vector<CCodeItem> m_arrCodes;
    int m_iReverse = 0;
    LONG m_lTestValue = 0;
    int m_iDropDown = 0;

protected:
    UINT GetFirstSpecialTestType() const override { return 4; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
    void SetSpecified(LONG lValue) override { m_lTestValue = lValue; }
    bool SpecifiedFits() const override;
};

// Check each (version 10): UINT checked value; UINT not-checked value; int
// none-checked refused; none-checked branch; specials (int, UINT, int) x3; UINT
// item count n; languages; n x CCheckItem; v > 9: UINT test type, DWORD
// specified items (bit i = item i checked).
class CRespCheckItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;
    explicit CRespCheckItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_CHECK; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    void Process(DWORD dwLCID) override;
    void ClearList() { m_arrItems.clear(); }
    // Brings the special entries (value and standard text of each allowed
    // special code, in stored order) up to date with the special codes.
    void UpdateSpecial();
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return 2; }

    struct SpecialEntry
    {
        LONG lCode = 0;
        UINT nTransID = 0;
        bool operator==(const SpecialEntry&) const = default;
    };

    UINT m_nChecked = 1;
    UINT m_nNotChecked = 0;
    int m_iNoneRefused = 0;
    CResponseBranch m_branchNone;
    CArrLCIDs m_arrLCIDs;
    std::vector<CCheckItem> m_arrItems;
    DWORD m_dwTestValue = 0;
    // Not stored: the suffix character of each item, from its code.
    std::vector<QChar> m_arrSuffixes;
    // Not stored: the allowed special codes.
    std::vector<SpecialEntry> m_arrSpecialEntries;

protected:
    UINT GetFirstSpecialTestType() const override { return 3; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
    void SetSpecified(LONG lValue) override { m_dwTestValue = static_cast<DWORD>(lValue); }
    bool SpecifiedFits() const override;
    void AfterRead() override;
};

// Date (version 10): int components; int year format; UINT fixed year;
// (int allowed, UINT year) x3; int missing day, UINT day code; int missing
// month, UINT month code; long earliest; long latest; int keypad; int enforce
// range; v > 9: UINT test type; UINT year, month, day.
class CRespDateItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;
    explicit CRespDateItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_DATE; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    // Day numbers; "Specify" gives year * 10000 + month * 100 + day.
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return 3; }

    int m_iComponents = 0;
    int m_iYearFormat = 0;
    UINT m_nFixedYear = 2000;
    int m_iMissingDay = 0;
    UINT m_nDayCode = 15;
    int m_iMissingMonth = 0;
    UINT m_nMonthCode = 6;
    LONG m_lEarliest = RESP_LIMIT_NONE;
    LONG m_lLatest = RESP_LIMIT_NONE;
    int m_iKeypad = 0;
    int m_iEnforce = 1;
    std::array<UINT, 3> m_arrTest {}; // year, month, day

protected:
    UINT GetFirstSpecialTestType() const override { return 4; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
};

// Time of day (version 10): as a date with hours, minutes and seconds:
// int components; int hour format; UINT fixed hour; (int allowed, UINT hour)
// x3; int missing minutes, UINT code; int missing seconds, UINT code; long
// earliest; long latest (seconds of the day); int keypad; int enforce range;
// v > 9: UINT test type; int hour, minute, second.
class CRespTimeItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;
    explicit CRespTimeItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_TIME; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    // Seconds of the day.
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return 3; }

    int m_iComponents = 0;
    int m_iHourFormat = 0;
    UINT m_nFixedHour = 0;
    int m_iMissingMinutes = 0;
    UINT m_nMinutesCode = 30;
    int m_iMissingSeconds = 0;
    UINT m_nSecondsCode = 30;
    LONG m_lEarliest = RESP_LIMIT_NONE;
    LONG m_lLatest = RESP_LIMIT_NONE;
    int m_iKeypad = 0;
    int m_iEnforce = 1;
    std::array<int, 3> m_arrTest {}; // hour, minute, second

protected:
    UINT GetFirstSpecialTestType() const override { return 4; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
};

// Result units of a time span; Weeks lies between Months and Days.
enum SpanUnit : int {
    SPAN_YEARS = 0,
    SPAN_MONTHS = 1,
    SPAN_WEEKS = 2,
    SPAN_DAYS = 3,
    SPAN_HOURS = 4,
    SPAN_MINUTES = 5,
    SPAN_SECONDS = 6,
};

// Time span (version 10): UINT digits; int Years, Months, Days, Hours,
// Minutes, Seconds; (int missing, UINT code) for Months, Days, Hours, Minutes,
// Seconds; specials (int, long) x3; long minimum; long maximum; int result
// unit; UINT flags; int Weeks, int missing Weeks, UINT weeks code (element
// versions 1-3: two dropped ints); int keypad; int truncate; int enforce range;
// v > 9: UINT test type; long total; int x3 component values.
class CRespSpanItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;
    // The missing-part codes of Months, Days, Hours, Minutes, Seconds.
    static constexpr int MISSING_PARTS = 5;
    explicit CRespSpanItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_SPAN; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return 2; }
    // The digits the range and the allowed special codes need, a minus sign counted.
    UINT NeededDigits() const;

    UINT m_nDigits = 2;
    std::array<int, 6> m_arrComponents {}; // years ... seconds
    std::array<int, MISSING_PARTS> m_arrMissing {};
    std::array<UINT, MISSING_PARTS> m_arrMissingCodes {};
    LONG m_lMin = 0;
    LONG m_lMax = 90;
    int m_iUnit = SPAN_YEARS;
    UINT m_nFlags = 1;
    int m_iWeeks = 0;
    int m_iMissingWeeks = 0;
    UINT m_nWeeksCode = 2;
    int m_iKeypad = 0;
    int m_iTruncate = 0;
    int m_iEnforce = 1;
    LONG m_lTestValue = 0;
    std::array<int, 3> m_arrTest {};

protected:
    UINT GetFirstSpecialTestType() const override { return 3; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
    void SetSpecified(LONG lValue) override { m_lTestValue = lValue; }
    bool SpecifiedFits() const override;
};

// Number and money (version 10), one layout: UINT digits; UINT decimals
// (money: int 0); long minimum; long maximum; zero branch; specials (int
// allowed, int value, int branch) x3; int enforce-range word; int range flag;
// languages; per language: tag text; v > 9: UINT test type, long specified.
//
// The enforce-range word: 1 on, 2 off. 0, as older writers left it whatever
// the setting, reads as on, and so does any word of an element before version
// 10, which had no such setting. A word that still says what the setting is
// goes back as it was read.
class CRespNumberItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;
    static constexpr int ENFORCE_ON = 1;
    static constexpr int ENFORCE_OFF = 2;
    // The decimal places of a currency answered in cents.
    static constexpr UINT CENT_DECIMALS = 2;
    explicit CRespNumberItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_NUMBER; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    void Process(DWORD dwLCID) override;
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return 3; }

    bool IsEnforceRange() const { return m_bEnforceRange; }
    void SetEnforceRange(bool bEnforce) { m_bEnforceRange = bEnforce; }
    // The digits an answer takes before any decimals: those of the range and of
    // each allowed special code, a minus sign counted, at least one. Records
    // saved before the page kept the digit count hold a stale one, so the
    // variable's width is taken from this, not from the stored count.
    UINT NeededDigits() const;
    // The range as an answer holds it, at the decimal places: the minimum and
    // maximum are whole units (30 with two places is 30.00, as the interview
    // enforces it), while answers and test values keep their decimals. A bound
    // too large to be held that way is the largest answer that can be.
    LONG ScaledMin() const;
    LONG ScaledMax() const;

    UINT m_nDigits = 2;
    UINT m_nDecimals = 0;
    LONG m_lMin = 0;
    LONG m_lMax = 96;
    CResponseBranch m_branchZero;
    int m_iRangeFlag = 0;
    CArrLCIDs m_arrLCIDs;
    std::vector<QString> m_arrTags; // per language
    LONG m_lTestValue = 0;

protected:
    virtual bool IsMoney() const { return false; }
    UINT GetFirstSpecialTestType() const override { return 4; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
    void SetSpecified(LONG lValue) override { m_lTestValue = lValue; }
    bool SpecifiedFits() const override;

private:
    bool m_bEnforceRange = true;
    int m_iEnforceWord = ENFORCE_ON; // as read
};

class CRespMoneyItems : public CRespNumberItems
{
public:
    explicit CRespMoneyItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_MONEY; }

protected:
    bool IsMoney() const override { return true; }
};

// Numeric rating scale (version 10): UINT points; int numeric-value placement;
// int vertical; int tick-mark placement; int require OK; int style; UINT
// digits; UINT item count n; specials (int, UINT) x3; languages; n x {int
// value; per language: label}; v > 9: UINT test type, long specified.
class CRespScaleItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 10;
    // The style of a scale made from a missing card.
    static constexpr int STYLE_FROM_CARD = 2;
    struct Point
    {
        int iValue = 0;
        std::vector<QString> arrLabels; // per language
        bool operator==(const Point&) const = default;
    };

    explicit CRespScaleItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_SCALE; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    void Process(DWORD dwLCID) override;
    void ClearList() { m_arrPoints.clear(); }
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return 3; }
    // The digits an answer takes: those of the points and of each allowed special code, at least one.
    UINT NeededDigits() const;

    UINT m_nPoints = 5;
    int m_iNumbers = 0;
    int m_iVertical = 0;
    int m_iTicks = 0;
    int m_iRequireOK = 0;
    int m_iStyle = 1;
    UINT m_nDigits = 1;
    CArrLCIDs m_arrLCIDs;
    std::vector<Point> m_arrPoints;
    LONG m_lTestValue = 0;

protected:
    UINT GetFirstSpecialTestType() const override { return 4; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
    void SetSpecified(LONG lValue) override { m_lTestValue = lValue; }
    bool SpecifiedFits() const override;
};

// Text (version 12): UINT display width; UINT maximum length; int allow blank;
// int upper case; int remove leading spaces; element version 1 only: int
// bypass key verification, int keyboard for ACASI (later derived from the
// maximum length); element versions 1-2 only: int hide response; blank branch;
// (int allowed, int branch) x3; v > 9: languages, UINT test type, per
// language: specified text; v > 11: int disallow special characters.
class CRespTextItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 12;
    explicit CRespTextItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_TEXT; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void Process(DWORD dwLCID) override;
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    UINT GetSpecifyTestType() const override { return 0; }
    // Bypass verification above 5 characters, the keyboard above 9.
    void DeriveSwitches();

    UINT m_nWidth = 20;
    UINT m_nMaxLength = 20;
    int m_iAllowBlank = 0;
    int m_iUpper = 0;
    int m_iLeading = 1;
    int m_iBypass = 1;
    int m_iKeyboard = 1;
    int m_iHide = 0;
    CResponseBranch m_branchBlank;
    CArrLCIDs m_arrLCIDs;
    std::vector<QString> m_arrTestTexts; // per language
    int m_iNoSpecialChars = 0;

protected:
    UINT GetFirstSpecialTestType() const override { return 1; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
    void AfterRead() override;
};

// Pattern (version 12): int pattern kind; string custom pattern; v > 9: UINT
// test type, long specified; v > 11: languages, per language: specified text;
// (int allowed, UINT code) x3; int upper case.
//
// The page offers a five-digit ZIP code and a custom pattern. Earlier writers
// stored a custom pattern as kind 0: any kind but the ZIP code is taken as the
// custom pattern, as the builders always showed it, and kept as it was read.
class CRespPatternItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 12;
    static constexpr int CODE_DIGITS = 6;
    static constexpr int KIND_ZIP = 5;
    static constexpr int KIND_CUSTOM = 6;
    // A ZIP code is kept as a number of five digits, 00100 to 99999.
    static constexpr LONG ZIP_MIN = 100;
    static constexpr LONG ZIP_MAX = 99999;
    static constexpr UINT ZIP_WIDTH = 5;
    explicit CRespPatternItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_PATTERN; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void Process(DWORD dwLCID) override;
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return 0; }

    bool IsZip() const { return m_iKind == KIND_ZIP; }

    int m_iKind = KIND_ZIP;
    QString m_strCustom;
    LONG m_lTestValue = 0;
    CArrLCIDs m_arrLCIDs;
    std::vector<QString> m_arrTestTexts; // per language
    int m_iUpper = 0;

protected:
    UINT GetFirstSpecialTestType() const override { return 1; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
    void SetSpecified(LONG lValue) override { m_lTestValue = lValue; }
};

// Ranking (version 1): specials (int, UINT) x3; UINT item count n; int enforce
// requirement; int maximum choice; int all-items choice; int column-first;
// UINT maximum to rank; UINT minimum to rank; languages; n x CCheckItem; UINT
// test type; long specified; string specified ranking. Not tied to the
// element's version.
class CRespRankItems : public CRespItems
{
public:
    static constexpr WORD CURRENT_VERSION = 1;
    explicit CRespRankItems(CBlockItems* pDefaults = nullptr);
    int GetResponseType() const override { return RT_RANK; }
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    void TextFields(DWORD dwLCID, std::vector<CTextField>& out) override;
    void Process(DWORD dwLCID) override;
    void ClearList() { m_arrItems.clear(); }
    // The digit count of the largest item code (at least 1).
    void SetNumberDigits();
    void SetVarMgmt(
        CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const override;
    LONG CalcTestValue(UINT nType) const override;
    UINT GetSpecifyTestType() const override { return 2; }
    // The most items a respondent may rank and the fewest the page requires (0 when none is set).
    UINT MostRanked() const;
    UINT LeastRanked() const;

    int m_iEnforce = 1;
    // "Minimum required: Maximum": as many ranks as the maximum allows.
    int m_iMaximum = 0;
    // "Maximum number of rankings: All items".
    int m_iAllItems = 0;
    int m_iColumnFirst = 0;
    UINT m_nMaxRank = 0;
    UINT m_nMinRank = 0;
    CArrLCIDs m_arrLCIDs;
    std::vector<CCheckItem> m_arrItems;
    LONG m_lTestValue = 0;
    QString m_strTestRanking;
    // Not stored: from the item codes.
    int m_nDigits = 1;
    std::vector<QChar> m_arrSuffixes;

protected:
    UINT GetFirstSpecialTestType() const override { return 3; }
    const char* TestLabel(UINT nType) const override;
    bool MoveTest(CBlock* pBlock) override;
    void SetSpecified(LONG lValue) override { m_lTestValue = lValue; }
    void AfterRead() override;
};

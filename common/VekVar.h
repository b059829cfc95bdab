// CVekVar, one variable of a version dictionary: its definition and the way to its value in the bound
// interview.
#pragma once

#include "common/BlockItems.h"
#include "common/Expr.h"
#include "common/VekNumValue.h"
#include "platform/Types.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <vector>

class CBlock;
class CExportItems;
class CTextLine;
class CVekVersDict;
class CVekIntData;
class CVekValue;

// Type bits (m_iType).
inline constexpr int VARTYPE_NUMERIC = 0x0001;
inline constexpr int VARTYPE_DATE = 0x0002;
inline constexpr int VARTYPE_TIME = 0x0004;
inline constexpr int VARTYPE_COUNTED = 0x0008; // counted with the numerics
inline constexpr int VARTYPE_CHECKALL = 0x0020; // exactly this value: check-all group
inline constexpr int VARTYPE_RANKING = 0x0080;
inline constexpr int VARTYPE_AUTOMATIC = 0x1000; // kind in m_nAutoKind
inline constexpr int VARTYPE_NUMERICS = VARTYPE_NUMERIC | VARTYPE_DATE | VARTYPE_TIME | VARTYPE_COUNTED;

// Automatic-value kinds (m_nAutoKind).
inline constexpr UINT AUTOKIND_FILEPATH = 5;

// Flag word (m_dwFlags).
inline constexpr DWORD VARFLAG_NUMERIC = 0x40000000; // value starts as the allowed range
inline constexpr DWORD VARFLAG_TEXT = 0x20000000;
inline constexpr DWORD VARFLAG_FIRST_PART_LIMIT
    = 0x04000000; // combined: only the first part has an upper limit
// Skip-value choices; with VARFLAG_SKIP_CONDITIONAL each is taken when its
// expression (m_SkipExpr, same order) holds.
inline constexpr DWORD VARFLAG_SKIP_MIN = 0x0100;
inline constexpr DWORD VARFLAG_SKIP_MAX = 0x0200;
inline constexpr DWORD VARFLAG_SKIP_DK = 0x0400;
inline constexpr DWORD VARFLAG_SKIP_REF = 0x0800;
inline constexpr DWORD VARFLAG_SKIP_NA = 0x1000;
inline constexpr DWORD VARFLAG_SKIP_RANGE = 0x2000;
inline constexpr DWORD VARFLAG_SKIP_MASK = 0x3F00;
inline constexpr DWORD VARFLAG_SKIP_CONDITIONAL = 0x8000;

// Special codes in the allowed range (m_lMin, m_lMax).
inline constexpr LONG VARLIMIT_YEAR = 0x7FFFFFFA; // lowest: this year - 1; highest: this year
inline constexpr LONG VARLIMIT_HOURS = 0x7FFFFFFB; // lowest 0, highest 24
inline constexpr LONG VARLIMIT_ZERO = 0x7FFFFFFE; // lowest 0
inline constexpr LONG VARLIMIT_NONE = 0x7FFFFFFF; // no upper limit (later parts of a combined variable)

// A variable index travels in the high half of the record's lead word.
inline constexpr UINT MAX_VERSION_VARS = 0xFFFF;

inline constexpr int VAR_SKIP_EXPRS = 6;

// Editing members (VekVarEdit.cpp): results of CVekVar::Validate and
// ValidateForDE; the data-entry program shows each with its own message.
enum : int {
    VALSTATUS_OK = 0,
    VALSTATUS_NOT_NUMERIC = 1, // "You must enter a numeric value for this item."
    VALSTATUS_NOT_INTEGER = 2, // "You must enter an integer value for this item."
    VALSTATUS_NOT_POSITIVE = 3, // "You must enter a positive integer value for this item."
    VALSTATUS_DECIMALS = 4, // "You have entered too many digits after the decimal point."
    VALSTATUS_FORMAT = 5, // "You entered a value that is not a proper numeric format."
    VALSTATUS_RANGE = 6, // "You must enter a value within the range %d - %d for this item."
    VALSTATUS_NOT_CODE = 7, // "The value you have entered is not an allowed code for this item."
    VALSTATUS_DATE_RANGE = 8, // "... will not form a proper date/time in the acceptable range."
    VALSTATUS_CHECKS = 9, // "The values you have entered do not form a valid check-each response."
    VALSTATUS_RANKS = 10, // "The values you have entered do not form a valid rank list."
    VALSTATUS_RANK_DUPLICATE = 11, // warning: duplicate ranks
    VALSTATUS_RANK_COUNT = 12, // warning: too few or too many items ranked
    VALSTATUS_NO_COMBINE = 13, // the parts do not combine into a value
    VALSTATUS_ALPHANUMERIC = 14, // "You may only enter letters and/or numbers in this field."
    VALSTATUS_PATTERN = 15, // "You must enter a value that matches the following pattern:\n\n%s"
};
// End of editing members

// One variable record. Stored form, version 1 (lead word: variable index << 16 | 1):
//  1 CString name            2 CString second text       3 UINT element number
//  4 UINT setting            5 UINT setting              6 int type bits
//  7 int combined variable   8 UINT count + count UINTs (part variables)
//  9 CString pattern (optional)                          10 DWORD flag word
// 11 CString text setting   12 UINT decimals            13 LONG lowest   14 LONG highest
// 15 UINT number of codes   16 UINT setting             17 int zero-code, int male-code index
// 18 int DK, REF, NA code index                         19 per code UINT value, CString label
// 20 DWORD, DWORD element identity                      21 CString text setting
// 22 UINT automatic kind    23 int, int settings
// 24-26 int code, LONG lowest, LONG highest: don't know, refused, not applicable
// 27 LONG, LONG skip values (.SK1, .SK2)                28 int, int default month and day
// 29 six CExpr skip-value conditions
// Every record this system reads has all fields up to 8; the rest were added over
// time and read as their defaults when absent.
class CVekVar : public CBlockItems
{
public:
    CVekVar();
    ~CVekVar() override;
    // Copies the definition (CopyVar); the copy is bound to nothing.
    CVekVar(const CVekVar& other);
    CVekVar& operator=(const CVekVar&) = delete;

    // Definition operations (VekVar.cpp)

    // New variable: every index, code and setting of the code-index, setting,
    // special and skip rows -1; counts, ranges and flags 0.
    void Initialize() override;
    bool MoveData(CBlock* pBlock) override;
    // Copies the definition (not the bindings); the index comes along.
    void CopyDefinition(const CVekVar& from);

    // The index in the dictionary (the lead word's high half). SetIndex refuses
    // an index that does not fit below MAX_VERSION_VARS.
    UINT GetIndex() const { return GetKind(); }
    bool SetIndex(UINT nIndex);

    void SetArray(CVekVersDict* pDict) { m_pDict = pDict; }
    CVekVersDict* GetDict() const { return m_pDict; }
    void SetValues(CVekIntData* pValues) { m_pValues = pValues; }
    CVekIntData* GetValues() const { return m_pValues; }

    int GetPartCount() const { return static_cast<int>(m_Parts.size()); }
    // The n-th part variable, bound to the same dictionary and values; null when
    // there is no such part or it cannot be loaded.
    CVekVar* GetPart(int nPart) const;
    // The combined variable this one is a part of; null when none.
    CVekVar* GetCombo() const;
    // The element identity and number, passed on to every part.
    void SetElem(DWORD dwLo, DWORD dwHi, UINT nElem);

    bool IsID() const;
    bool IsNumeric() const { return (m_iType & VARTYPE_NUMERICS) != 0; }
    bool IsDate() const { return (m_iType & VARTYPE_DATE) != 0; }
    bool IsTime() const { return (m_iType & VARTYPE_TIME) != 0; }
    bool IsRanking() const { return (m_iType & VARTYPE_RANKING) != 0; }
    bool IsCheckAll() const { return m_iType == VARTYPE_CHECKALL; }
    bool IsFilePath() const { return (m_iType & VARTYPE_AUTOMATIC) != 0 && m_nAutoKind == AUTOKIND_FILEPATH; }
    // The label the exports and the warehouse show. An automatic variable's
    // first text names its kind ("Calculated Variable") and its own label is
    // its last text; every other variable's label is its first text.
    const QString& VariableLabel() const
    {
        return (m_iType & VARTYPE_AUTOMATIC) != 0 && !m_strText21.isEmpty() ? m_strText21 : m_strText11;
    }
    void SetVariableLabel(const QString& strLabel)
    {
        ((m_iType & VARTYPE_AUTOMATIC) != 0 && !m_strText21.isEmpty() ? m_strText21 : m_strText11) = strLabel;
    }

    // The allowed range with the special codes resolved.
    LONG GetMinValue() const;
    // Unless bUseToCalc, a later part of a combined variable whose combined
    // variable has VARFLAG_FIRST_PART_LIMIT reports VARLIMIT_NONE.
    LONG GetMaxValue(bool bUseToCalc = false) const;
    // The values meaning checked (code 0) and not checked (code 1); of the first
    // part for a combined variable. 0 when the variable lacks that code.
    LONG GetCheckVal() const;
    LONG GetNotCheckVal() const;

    // The text a mode of administration is shown with ("CAPI", ..., "Undefined").
    static QString GetModeText(WORD wMode);
    // Stores the dictionary's mode as this variable's value.
    void SetMode();

    // The clock the variables read the current date and time from. A valid
    // fixed time replaces the system clock (tests); an invalid one restores it.
    static QDateTime Now();
    static void SetFixedNow(const QDateTime& dtNow);

    // Editing members (VekVarEdit.cpp)
    // Used by the programs that edit data: data entry, the warehouse and the designer.

    // Copies every definition field (the index comes along); the bindings stay.
    void CopyVar(const CVekVar* pFromVar);
    // The value as the data-entry program shows it: empty when unset; ".D", ".R",
    // ".N", "." (missing) or ".S" (skipped) for the specials; a number or code as
    // digits with "." before its decimals; any other value its display text.
    QString GetDeString() const;
    // The data-entry text, with " (label)" after a code whose label begins with a
    // letter; "[BLANK]" when that is empty.
    QString GetLogValue() const;
    // Check typed text against the variable and store it when acceptable; the
    // result is a VALSTATUS_ number. An empty text is 0 and stores nothing. A
    // status other than 0 stores nothing, unless bForce is set and the text
    // still gives a value (every status but 1, 3 and 5): then the value is stored
    // and the status still returned. Validate reads numbers in the version's
    // locale and dates, times and spans from their display text; ValidateForDE
    // takes what the data-entry program types ("0123456789+-." for numbers) and
    // checks a combined variable only on its last sub-field (bLastField).
    int Validate(const QString& strVal, bool bForce);
    int ValidateForDE(const QString& strVal, bool bForce, bool bLastField);
    // End of editing members

    // Value operations (VekVarValue.cpp)
    // They act on this variable's value in the bound interview record; a variable
    // without a record has nothing to set, and reads give empty values. A changed
    // value is put back into the record (waiting to be written) and the record
    // marked modified.
    void SetValue(
        LONG lMin, LONG lMax, LONG lVal, const QString& strDisp, WORD wFlags, bool bDoSubs, LONG lDiv = 1);
    void SetValue(LONG lVal, const QString& strDisp, LONG lDiv = 1);
    void SetCode(int nIndex);
    // 1 don't know, 2 refused, 3 not applicable, 4 and 5 the two kinds of skip.
    void SetSpec(int nType);
    void SetDK();
    void SetRef();
    void SetNA();
    void SetMissing();
    void SkipVar(bool bAltCode = false);
    // The range a skipped variable takes, by the skip choices of the flag word.
    tagRANGE SkipVal();
    void SetString(const QString& strDisp);
    void SetDate();
    bool SetDate(const QString& strDate);
    void SetTime();
    bool SetTime(const QString& strTime);
    void SetElapsed(DWORD dwElapsed, const QString& strUnits);
    // The current interview language (VekValueHooks), or the name given.
    void SetLang();
    void SetLang(const QString& strLang);
    void SetNotes(const QString& strNotes);
    void SetAltered(bool bAltered);
    void SetAutoChange();
    // Counts a showing; dwStartTime is the tick (VekValueHooks) it began at.
    void Hit(DWORD dwStartTime);
    void SetPrev(int nPrev);
    int GetPrev() const;
    void SetNext(int nNext);
    int GetNext() const;
    void SetPart(int nPart, LONG lVal, const QString& strDisp, bool bCombine);

    LONG GetValue() const;
    double GetBottom() const;
    double GetTop() const;
    QString GetDisp() const;
    QString GetNumString() const;
    QString GetRangeMin() const;
    QString GetRangeMax() const;
    WORD GetFlags() const;
    QString GetNotes() const;
    DWORD GetElapsedTime() const;
    bool HasValues() const;
    bool IsValueSet() const;
    bool IsSpecial() const;
    bool IsMissing() const;
    bool IsEmpty() const;
    bool IsNumber() const;
    bool IsSkipped() const;
    bool IsPartialSkips() const;
    int GetCodeIndex() const;

    void CheckCombo();
    bool IsComboComplete() const;
    void CombineChecks();
    void CombineRanks();
    // False when the parts do not make a valid date, time or span.
    bool CombineParts(bool bFixDate);
    bool CombineDate(bool bFixDate);
    bool CombineTime();
    bool CombineSpan();

    // Copies an identifier's value into the interview identifiers.
    void CheckIDs(int iIndex, const QString& strVal);
    // False when the answer does not fit this variable.
    bool TransferResponse(const class IVekSavedResponse* pFromResponse, DWORD dwLCID);

    // The value record of this variable in the bound interview; null when unbound.
    CVekValue* GetVarData() const;
    // End of value operations

    // Text export lines (VekVarAscii.cpp / VekVersDictAscii.cpp)
    // Appends the variable's name, the header field of its column.
    void ASCIIHeader(QString& strLine) const;
    // Appends this variable's value in the bound interview as one field of an
    // export line; an unset value appends nothing (an empty field). A null
    // pItems writes with the default settings. nCharSet is the version's
    // character set (CVekVersDict::GetVersCharSet) for plain text.
    void ASCIIValue(QString& strLine, const CExportItems* pItems, int nCharSet) const;
    // The same field appended to a line an export builds interview after interview.
    void ASCIIValue(CTextLine& line, const CExportItems* pItems, int nCharSet) const;
    // The text with every CR LF pair removed; a lone CR or LF stays.
    static QString RemoveBreaks(const QString& strText);
    // End of text export lines

    // The width an export gives the variable's text (VekVarExport.cpp): the
    // declared width; a text variable at least 9 and at least as long as the
    // labels of its don't-know, refused and not-applicable codes.
    UINT GetExportLength() const;

    // Fields, in stored order.
    QString m_strName;
    QString m_strText2;
    UINT m_nElem = 0;
    UINT m_nParseSetting = 0;
    UINT m_nCombineSetting = 0;
    int m_iType = 0;
    int m_iCombo = -1;
    std::vector<UINT> m_Parts;
    QString m_strPattern;
    DWORD m_dwFlags = 0;
    QString m_strText11;
    UINT m_nDecimals = 0;
    LONG m_lMin = 0;
    LONG m_lMax = 0;
    UINT m_nParseSetting2 = 0;
    int m_indexZero = -1;
    int m_indexMale = -1;
    int m_indexDK = -1;
    int m_indexRef = -1;
    int m_indexNA = -1;
    std::vector<UINT> m_Codes; // code values; m_Labels has the same count
    std::vector<QString> m_Labels;
    DWORD m_dwElemLo = 0;
    DWORD m_dwElemHi = 0;
    QString m_strText21;
    UINT m_nAutoKind = 0;
    int m_iSetting23a = -1;
    int m_iSetting23b = -1;
    int m_iCodeDK = -1;
    LONG m_lMinDK = -1;
    LONG m_lMaxDK = -1;
    int m_iCodeRef = -1;
    LONG m_lMinRef = -1;
    LONG m_lMaxRef = -1;
    int m_iCodeNA = -1;
    LONG m_lMinNA = -1;
    LONG m_lMaxNA = -1;
    LONG m_lSkip1 = -1;
    LONG m_lSkip2 = -1;
    int m_iDefMonth = -1;
    int m_iDefDay = -1;
    std::array<CExpr, VAR_SKIP_EXPRS> m_SkipExpr;

private:
    CVekVersDict* m_pDict = nullptr;
    CVekIntData* m_pValues = nullptr;
};

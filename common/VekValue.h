// CVekValue, one variable's answer in an interview, with its flags and stored form.
#pragma once

#include "common/VekNumValue.h"
#include "platform/Types.h"

#include <QString>

class CBlock;

// Value flag word.
inline constexpr WORD VAL_DK = 0x0001; // don't know (.DK)
inline constexpr WORD VAL_REF = 0x0002; // refused (.REF)
inline constexpr WORD VAL_NA = 0x0004; // not applicable (.NA)
inline constexpr WORD VAL_MISSING = 0x0008; // missing (empty)
inline constexpr WORD VAL_SKIP1 = 0x0010; // skipped, first kind (.SK1)
inline constexpr WORD VAL_SKIP2 = 0x0020; // skipped, second kind (.SK2)
inline constexpr WORD VAL_ALTERED = 0x0100; // changed after it was first given
inline constexpr WORD VAL_SET = 0x0800; // set by every store
inline constexpr WORD VAL_KEPT = 0x8000; // survives every store
inline constexpr WORD VAL_SPECIALS = 0x003F; // any of the special answers
inline constexpr WORD VAL_SKIPPED = 0x0030; // either kind of skip

// One variable's value. A plain record: the interview record owns one per
// variable slot and the variable's value operations change it in place.
//
// Stored form (MoveData), each field with its value lead:
//   WORD flags (VT_WORD); LONG min, LONG max, LONG divisor, LONG data (VT_LONG);
//   CString display text; DWORD elapsed ms (VT_DWORD); UINT hits (VT_UINT);
//   int previous element, int next element (VT_INT); CString notes (optional).
class CVekValue
{
public:
    CVekValue() { Initialize(); }

    // Everything 0 or empty, divisor 1, both elements -1.
    void Initialize();
    // Reads or writes the stored form at the block position. Notes came later:
    // a value without them reads with empty notes. False when a required field
    // is missing or a text cannot be stored.
    bool MoveData(CBlock* pBlock);
    // Reads the stored form from [p, pEnd) when it is the one every writer makes
    // with unenciphered texts, notes included or not; false otherwise (the value
    // is then left partly read: read it again through MoveData).
    bool ReadPlain(const BYTE* p, const BYTE* pEnd);
    // The whole value block of slot nIndex (block lead of type wBlockType, the slot
    // index, the stored form with notes) laid out in out, as MoveData into a block
    // without a key and writing it make it; its size, or 0 when it needs more than
    // nRoom bytes or a text is not ASCII within one field (those go through MoveData).
    std::size_t PackPlainBlock(UINT nIndex, WORD wBlockType, BYTE* out, std::size_t nRoom) const;

    CVekNumValue GetRange() const { return CVekNumValue(m_range); }
    // The bounds of the range as numbers; 0 for a range without a divisor.
    double Bottom() const { return m_range.lDiv != 0 ? GetRange().Bottom() : 0.0; }
    double Top() const { return m_range.lDiv != 0 ? GetRange().Top() : 0.0; }
    void SetRange(LONG lMin, LONG lMax, LONG lDiv)
    {
        m_range.lMin = lMin;
        m_range.lMax = lMax;
        m_range.lDiv = lDiv;
    }

    bool IsValueSet() const { return (m_wFlags & VAL_SET) != 0; }
    bool IsSpecial() const { return (m_wFlags & VAL_SPECIALS) != 0; }
    bool IsMissing() const { return (m_wFlags & VAL_MISSING) != 0; }
    bool IsSkipped() const { return (m_wFlags & VAL_SKIPPED) != 0; }
    bool IsEmpty() const { return m_wFlags == 0; }
    // Set, not special, and a single point.
    bool IsNumber() const { return IsValueSet() && !IsSpecial() && m_range.lMin == m_range.lMax; }

    bool operator==(const CVekValue& other) const;

private:
    // Reads the fields before the notes when they have the form every writer
    // gives them; false (nothing changed, position kept) otherwise.
    bool ReadCommon(CBlock* pBlock);

public:
    bool operator!=(const CVekValue& other) const { return !(*this == other); }

    DWORD m_dwElapsed; // milliseconds spent on the question
    UINT m_nHits; // times the question was shown
    int m_nNext; // next element, -1 none
    int m_nPrev; // previous element, -1 none
    WORD m_wFlags;
    tagRANGE m_range;
    QString m_strDisp; // display text
    LONG m_lData; // the integer value or code
    QString m_strNotes; // interviewer notes
};

// An answer carried over from another questionnaire when one questionnaire
// launches the next. The chaining layer of the interview engine implements it;
// the variable only reads it (CVekVar::TransferResponse).
class IVekSavedResponse
{
public:
    virtual ~IVekSavedResponse() = default;
    virtual WORD GetFlags() const = 0;
    // The value's display text, or for a plain number its number text.
    virtual QString GetDisp() const = 0;
    virtual LONG GetMin() const = 0;
    virtual LONG GetMax() const = 0;
    // 0 for a simple variable; at most three parts are carried.
    virtual int GetPartCount() const = 0;
    virtual LONG GetPartValue(int nPart) const = 0;
    virtual QString GetPartDisp(int nPart) const = 0;
};

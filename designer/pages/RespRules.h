// The rules of the response pages and the card dialogs without windows: special codes that clash with a
// response set, the digit count of a code list, and the conversion of card items between kinds.
#pragma once

#include "designer/model/RespItems.h"
#include "platform/Types.h"

#include <QString>

#include <array>
#include <vector>

class COptsItems;

inline constexpr UINT IDS_SPECIAL_CLASH = 385;
inline constexpr UINT IDS_SKIP_CLASH = 386;
inline constexpr UINT IDS_TOO_MANY_TO_CONVERT = 0x7E01;

// True when a special code falls within the answers a response set gives.
bool YesNoClash(LONG lYes, LONG lNo, LONG lCode);
// Between the smallest and the largest code; an empty list never clashes.
bool PickOneClash(const std::vector<CCodeItem>& codes, LONG lCode);
// Equal to either value or not above the larger of them.
bool CheckClash(UINT nChecked, UINT nNotChecked, LONG lCode);
// The skip code a check-each page compares its special codes with: the
// options' skip code text at the page's digit count.
LONG CheckSkipCode(UINT nChecked, UINT nNotChecked, const std::array<CSpecialCode, SPECIAL_COUNT>& specials,
    const COptsItems& opts);
// A don't-know or refused code equal to the skip code, which would make a
// skipped item read as that answer. The not-applicable code is the one a
// skipped item is meant to share.
bool SkipClash(int iSpecial, LONG lSkip, LONG lCode);
// Within lLow..lHigh (numbers, money, spans, scales).
bool RangeClash(LONG lLow, LONG lHigh, LONG lCode);
// Within the years of the earliest and latest dates (day numbers), taken as
// two-digit years under the 19-- and 20-- forms; no clash when either limit is
// not a date.
bool DateClash(LONG lEarliest, LONG lLatest, int iYearForm, LONG lYear);
// Within the hours of the earliest and latest times (seconds of the day).
bool TimeClash(LONG lEarliest, LONG lLatest, LONG lHour);

// The digit count of a code list: the bound starts at the smaller of the
// largest code + 1 and the standard codes of the allowed specials at the
// list's digit count (at least 1); each digit added multiplies it by 10 while
// it does not exceed the largest code.
int ListDigits(int nLargest, int nListDigits, const std::array<CSpecialCode, SPECIAL_COUNT>& specials,
    const COptsItems& opts);
// The standard code of special i at nDigits digits.
LONG StandardCode(const COptsItems& opts, int iSpecial, int nDigits);

// A card's items converted between the single-choice kinds (codes) and the
// multiple ones (checks). Codes become checks with the suffixes A, B, C ...
// by position, so more than 26 items cannot be converted (false, nothing
// changed). Checks become codes: a suffix A-W gives its distance from A, X or
// later the previous code + 1. Texts, versions and audio go along.
bool CodesToChecks(const std::vector<CCodeItem>& codes, std::vector<CCheckItem>& checks);
void ChecksToCodes(const std::vector<CCheckItem>& checks, std::vector<CCodeItem>& codes);

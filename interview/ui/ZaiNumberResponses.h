// AddNumberResponses and AddPatternResponses, which build the answer controls of number (kind 3) and pattern
// (kind 9) questions, and the read-and-check functions the question screen calls for them on Next and Back.
#pragma once

#include "interview/engine/ZicGlobalItems.h"
#include "interview/ui/ZaiNumLogic.h"
#include "interview/ui/ZaiRangeMessage.h"
#include "interview/ui/ZaiResponseBuilders.h"
#include "platform/Types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class CVekValue;
class CVekVar;
class CZaiNumEdit;
class CZaiPatternGroup;
class CZicDataItems;
class CZicKeypadItems;

// A question flag of number questions: outside the range the person may keep
// the value ("Try Again" / "Use Anyway").
inline constexpr DWORD ZAI_NUM_SOFT_RANGE = 0x4;
// A question flag of pattern questions: the answer is stored in upper case.
inline constexpr DWORD ZAI_PATTERN_UPPER = 0x2000;

// The range message box of the screen (CZaiElemDialog::FormatRangeMessage):
// part variable or null, 1 or 2 buttons, the message (empty: the default for
// the picture), picture 23061 / 23062 / 23063, whether to insert the range.
// Returns 2 for "Try Again".
using ZaiRangeBox = std::function<int(const CVekVar* pPartVar, int nButtons, const QString& strMessage,
    UINT nPicture, bool bInsert, const ZaiRange& range)>;

// The variable's allowed range as a number question checks it: the lowest and
// highest values with the year and hour codes resolved (CVekVar); 0x7FFFFFFE
// and 0x7FFFFFFF as the highest mean no upper bound.
struct ZaiNumberLimits
{
    std::int64_t llMin = 0;
    std::optional<std::int64_t> llMax;
    UINT nDecimals = 0;
};
ZaiNumberLimits ZaiNumberLimitsOf(const CVekVar& var);
// The range as the message shows it: bounds scaled by 10^decimals (a bound
// that does not fit shows as none).
ZaiRange ZaiNumberRange(const ZaiNumberLimits& limits);
// What the entry is set up with: the question's flags, the range, the
// variable's decimals and the answer locale.
ZaiNumSetup ZaiNumberSetup(const ZaiNumberLimits& limits, DWORD dwItemFlags, const ZaiNumLocale& locale);

// How a read value stands against the range.
enum class ZaiNumberVerdict { Ok, Empty, TooSmall, TooBig };
struct ZaiNumberJudged
{
    ZaiNumberVerdict verdict = ZaiNumberVerdict::Empty;
    ZaiNumValue value;
};
// Reads a value text (separator removed, scaled by 10^decimals) and compares
// it with the scaled bounds. Text that is not a number reads as empty.
ZaiNumberJudged ZaiJudgeNumber(
    const QString& strValueText, const ZaiNumberLimits& limits, const QString& strDecimal);

// ---- kind 3: number entry with its keypad ----

// Builds the keypad ("1"-"9", "-", "0", "." sending 0x7C03 to the entry), the
// Clear key (0x7C04 to the entry), the prompt (the record's text and ":") when
// there is one, and the entry (CZaiNumEdit, 0x7C22 to ctx.pTarget), and shows
// the recorded value. Elements in that order; pFocus is the entry.
ZaiResponseControls AddNumberResponses(
    const ZaiResponseContext& ctx, const CZicKeypadItems& items, CVekVar* pVar, CVekValue* pValue);
// The entry among a number question's controls; null when there is none.
CZaiNumEdit* ZaiNumberEntry(const ZaiResponseControls& controls);
// Shows the variable's recorded value in the entry (not a special answer).
void ShowNumberValue(CZaiNumEdit* pEntry, const CVekVar* pVar);

// CheckResponse for kind 3. On Next: an empty entry gives picture 23063 with
// the control file's response-required text (unless flag 0x400 allows it:
// the value is then stored as missing); a value below or above the range
// gives picture 23062 or 23061 with the range message, two buttons for a soft
// range (flag 0x4; anything but "Try Again" keeps the value) or one for a hard
// range. A kept value is stored and the result is the question's next target
// when the value is complete (a part of a combined variable: when every part
// holds a value), else the next item (1). 0 keeps the item. On Back a value
// inside the range is stored without messages; the result is then 0.
int CheckNumberResponse(CZaiNumEdit* pEntry, const CZicDataItems& item, CVekVar* pVar,
    const tagINTERVIEW& settings, bool bBack, const ZaiRangeBox& rangeBox);

// ---- kind 9: pattern ----

// Builds the pattern group (field and keys) over the response area; the
// record's text is the pattern; keys labelled with the control file's Clear,
// Back and Alt texts and its keyboard letters. Shows the recorded value.
ZaiResponseControls AddPatternResponses(
    const ZaiResponseContext& ctx, const CZicKeypadItems& items, CVekVar* pVar, CVekValue* pValue);
CZaiPatternGroup* ZaiPatternGroupOf(const ZaiResponseControls& controls);
void ShowPatternValue(CZaiPatternGroup* pGroup, const CVekVar* pVar);

// CheckResponse for kind 9: the field's text with its literals, upper-cased in
// the answer locale with flag 0x2000, stored as text; result the question's
// next target. A slot still empty keeps the item (picture 23063). On Back a
// complete answer is stored without messages and the result is 0.
int CheckPatternResponse(CZaiPatternGroup* pGroup, const CZicDataItems& item, CVekVar* pVar,
    const tagINTERVIEW& settings, bool bBack, const ZaiRangeBox& rangeBox);

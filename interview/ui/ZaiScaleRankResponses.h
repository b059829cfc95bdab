// AddScaleResponse and AddRankResponse, which build the scale and ranking answers of the question screen,
// and the reads and checks the screen's CheckResponse makes of them on Next and Back.
#pragma once

#include "interview/ui/ZaiRangeMessage.h"
#include "interview/ui/ZaiResponseBuilders.h"
#include "platform/Types.h"

#include <QFont>

#include <functional>
#include <vector>

class CVekValue;
class CVekVar;
class CZaiRankGroup;
class CZaiScaleGroup;
class CZicOrderItems;
class CZicSlideItems;
class QLineEdit;

// Question flag of a ranking whose minimum is not enforced ("Enforce
// requirement" off): the first rank shows Next; without it Next waits until
// the minimum is ranked.
inline constexpr DWORD ZAI_ITEM_RANK_NOT_ENFORCED = 0x4;

// The scale's controls, for the screen's element table.
struct ZaiScaleControls
{
    CZaiScaleGroup* pGroup = nullptr; // element kind ScaleGroup
    QLineEdit* pEntry = nullptr; // element kind NumberEntry; only with slide flag 0x2000
    QWidget* pFocus = nullptr; // what gets the focus once a recorded value is shown
};

// Kind 5: the scale group placed by CZaiScaleLayout in ctx.rcResponse with the
// keypad font height, and with slide flag 0x2000 the typed entry (accepting a
// sign only when the minimum is negative). The group sends 0x7C22, 0x7C21 and
// (a click without flag 0x4000) 0x7C0E to ctx.pTarget. A record whose cells
// make no scale (cell width 0) gets no controls.
ZaiScaleControls AddScaleResponse(
    const ZaiResponseContext& ctx, const CZicSlideItems& items, const QFont& keypadFont);

// Puts a recorded value (not a special answer) on the scale and into the typed
// entry; false when there is none to show.
bool ShowScaleValue(const ZaiScaleControls& controls, const CVekValue* pValue);

// The ranking's controls.
struct ZaiRankControls
{
    CZaiRankGroup* pGroup = nullptr; // element kind RankGroup
    std::vector<ZaiAudioPart> audioParts; // the topics' recordings or texts to speak
    QWidget* pFocus = nullptr;
};

// Kind 8: the rank group over ctx.rcResponse, topic labels "&%c%s%s" (the
// topic's own key or the next of "A".., the key separator, the topic text).
// bMinRequired: Next waits for the record's minimum (a question without the
// flag ZAI_ITEM_RANK_NOT_ENFORCED).
ZaiRankControls AddRankResponse(
    const ZaiResponseContext& ctx, const CZicOrderItems& items, bool bMinRequired);

// Shows a recorded ranking (the variable's value text, "0,1,0,2,0"); false
// when there is none or it does not fit the topics.
bool ShowRankValue(const ZaiRankControls& controls, const CVekValue* pValue);

// What the checks need from the screen.
struct ZaiCheckContext
{
    UINT nNext = 1; // the question's next distance
    bool bBack = false; // Back: store what can be stored, ask nothing, keep nothing
    // The range message: FormatRangeMessage(nullptr, nButtons, QString(), nPicture,
    // true, range); returns 2 for "Try Again".
    std::function<int(UINT nPicture, const ZaiRange& range, int nButtons)> rangeMessage;
};

// Kind 5 on Next: with typed entry a typed number is compared with the scale's
// ends (below: picture 23062, above: 23061, one button; the item stays) and
// then moves the marker; otherwise the marker's value is taken. No value keeps
// the item. The value goes into pVar ("%ld"); the result is the question's
// next distance, 0 to keep the item.
int CheckScaleResponse(const ZaiScaleControls& controls, CVekVar* pVar, const ZaiCheckContext& check);

// Kind 8 on Next: fewer ranks than the record's minimum ask the soft message
// (picture 23062, two buttons; "Try Again" keeps the item). Each topic's rank
// goes into its part variable, the value text and the count into pVar.
int CheckRankResponse(const ZaiRankControls& controls, CVekVar* pVar, const ZaiCheckContext& check);

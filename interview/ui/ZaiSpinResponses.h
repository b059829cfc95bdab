// AddSpinResponses, which builds the spin rows of date, time and span questions (response kinds 4 and 7),
// and CheckSpinResponse, which reads, checks and stores their answer on Next.
#pragma once

#include "interview/engine/ZicGlobalItems.h"
#include "interview/ui/ZaiResponseBuilders.h"
#include "interview/ui/ZaiSpinRow.h"
#include "platform/Locale.h"

#include <QDateTime>
#include <QFont>

#include <functional>
#include <vector>

class CVekValue;
class CVekVar;
class CZicSpinItems;

// What the spin builder needs besides the common context.
struct ZaiSpinSetup
{
    QFont fieldFont; // the prompt font at 10 times its stored size
    QFont labelFont; // the prompt font at 15 times
    int nKeypadFontHeight = 0; // row height h0; 0 takes the answer font's height
    DWORD lcid = platform::locale::kLocaleUserDefault; // answer locale: month names, AM/PM
    QDateTime now; // the clock when the item is shown (ZaiSpinNow()); invalid: unreadable
    bool bTextured = false; // labels drawn over the screen's texture
};

// One part as built: its variable, field format and what an empty field stores.
struct ZaiSpinPartInfo
{
    CVekVar* pVar = nullptr; // null when the dictionary has none for it
    ZaiSpinFormat fmt;
    bool bMayBeEmpty = false; // part flag 0x400
    LONG lDefault = 0; // stored for an empty part that may be empty
    QString strDefaultText; // shown without a recorded value
};

struct ZaiSpinControls
{
    // The step buttons as TextButton elements (their message goes to their
    // row's field, not to the screen); pFocus is the first field.
    ZaiResponseControls controls;
    std::vector<CZaiSpinRow> rows; // one per part: the fields are rows[i].pField
    std::vector<ZaiSpinPartInfo> parts;
    ZaiSpinLayout layout;
};

// Kinds 4 and 7: one row per part of the record (1 to 3; others are refused:
// no controls). Kind 4 parts are the question variable's parts in order;
// kind 7 parts name their own variables (the record's extra value). A bound
// 0x7FFFFFFA or 0x7FFFFFFB of a part takes setup.now. The fields show the
// recorded answer (pValue), else each part's default text.
ZaiSpinControls AddSpinResponses(const ZaiResponseContext& ctx, const CZicSpinItems& items, CVekVar* pVar,
    const CVekValue* pValue, const ZaiSpinSetup& setup);

// Puts the recorded answer (or the default texts) into the fields again
// (ShowCurrentValue, Replay).
void ShowSpinValue(const ZaiSpinControls& spin, const CVekValue* pValue);

// The range message box of the screen (CZaiElemDialog::FormatRangeMessage):
// part variable or question variable, 1 or 2 buttons, message text, picture,
// insert the range; returns 2 for "Try Again".
using ZaiRangeMessageFn
    = std::function<int(const CVekVar*, int, const QString&, UINT, bool, const ZaiRange&)>;

struct ZaiSpinCheck
{
    const CZicSpinItems* pItems = nullptr;
    CVekVar* pVar = nullptr; // the question's variable
    tagINTERVIEW settings; // incomplete, range and invalid-date texts
    DWORD dwItemFlags = 0; // 0x4: soft range
    UINT nNext = 0; // the question's next
    QDateTime now; // as for the builder
    ZaiRangeMessageFn rangeMessage;
};

// On Next (bBack false): each part read and held against its variable's
// limits (23062 / 23061), an empty part refused with 23063 unless it may be
// empty (its default stored then), the parts stored and combined, and the
// whole held against the question variable's range, soft or hard. A refusal
// selects the offending field, puts every value back and returns 0. Success
// returns pair 4's distance when a part was left empty, else pair 5's (0 there
// takes the question's next). With bBack nothing is asked: an answer that
// passes every check without a question is stored, anything else is left; 0.
int CheckSpinResponse(const ZaiSpinCheck& check, const ZaiSpinControls& spin, bool bBack);

// AddNumberResponses, AddPatternResponses and their checks: the number keypad and the pattern group in the
// question screen's response area, and reading, checking and storing their answers.
#include "interview/ui/ZaiNumberResponses.h"

#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicResponseItems.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiKeypad.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiPattern.h"
#include "interview/ui/ZaiStatic.h"
#include "interview/ui/ZaiTextButton.h"
#include "platform/Locale.h"

#include <QFontMetrics>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The LONG bounds in 64 bits, so scaled values can be compared against them without wrapping.
constexpr std::int64_t kLongMax = std::numeric_limits<LONG>::max();
constexpr std::int64_t kLongMin = std::numeric_limits<LONG>::min();

std::int64_t Pow10(UINT n)
{
    // Capped at nine decimals, which keeps the power inside a LONG.
    std::int64_t ll = 1;
    for (UINT i = 0; i < std::min<UINT>(n, 9); ++i)
        ll *= 10;
    return ll;
}

DWORD LcidOf(const CVekVar* pVar)
{
    // The answer locale is the dictionary version's; without a variable or dictionary the user
    // default is used.
    if (pVar && pVar->GetDict())
        return pVar->GetDict()->GetVersion().dwLCID;
    return platform::locale::UserDefaultLcid();
}

// Whether the answer is whole: a part of a combined variable only when every
// part holds a value.
bool IsComplete(const CVekVar* pVar)
{
    const CVekVar* pCombo = pVar->GetCombo();
    if (!pCombo || pCombo == pVar)
        return true;
    return pCombo->IsComboComplete();
}

// The code an empty part of a date or time stores when its keypad may be left empty: its special slots
// carry it.
std::optional<LONG> KeypadPartCode(const CZicDataItems& item, const CVekVar* pVar)
{
    const CVekVar* pCombo = pVar->GetCombo();
    const auto* pKeypad = dynamic_cast<const CZicKeypadItems*>(item.GetResponseItems());
    if (!pCombo || pCombo == pVar || !pKeypad || pKeypad->GetResponseKind() != ZIC_RESP_KEYPAD)
        return std::nullopt;
    // Only a part of a combined variable answered on a plain keypad gets a code, that of its first
    // special slot; anything else gives nothing.
    return static_cast<LONG>(pKeypad->m_Specials[0].nCode);
}

int NextTarget(const CZicDataItems& item)
{
    // The value a check returns when it moves on: the distance CZaiElemRules gives from 0 to the
    // item's m_nNext.
    return CZaiElemRules::Distance(0, item.m_nNext);
}

void StoreNumber(CVekVar* pVar, const ZaiNumberJudged& judged, const QString& strDisp)
{
    // 3.50 with two decimals is stored as 350 with divisor 100 and the value text for display; the
    // combined variable then re-checks its parts.
    const auto lValue = static_cast<LONG>(judged.value.llScaled);
    pVar->SetValue(lValue, strDisp, static_cast<LONG>(judged.value.llDiv));
    pVar->CheckCombo();
}

template <class T> T* FindControl(const ZaiResponseControls& controls)
{
    // The first element whose control casts to T; null when none does.
    for (const ZaiResponseElement& e : controls.elements) {
        if (auto* p = qobject_cast<T*>(e.pControl))
            return p;
    }
    return nullptr;
}

} // namespace

ZaiNumberLimits ZaiNumberLimitsOf(const CVekVar& var)
{
    ZaiNumberLimits out;
    // The minimum is always taken; a maximum of ZAI_NO_BOUND or VARLIMIT_NONE leaves llMax unset.
    out.nDecimals = std::min<UINT>(var.m_nDecimals, 9);
    out.llMin = var.GetMinValue();
    const LONG lMax = var.GetMaxValue();
    if (lMax != ZAI_NO_BOUND && lMax != VARLIMIT_NONE)
        out.llMax = lMax;
    return out;
}

ZaiRange ZaiNumberRange(const ZaiNumberLimits& limits)
{
    ZaiRange range;
    range.kind = ZaiRangeKind::Number;
    range.nDecimals = limits.nDecimals;
    const std::int64_t llDiv = Pow10(limits.nDecimals);
    // Bounds are scaled to the stored form: min 5 with 2 decimals gives 500; a product outside
    // LONG, or equal to ZAI_NO_BOUND, becomes ZAI_NO_BOUND.
    auto scaled = [llDiv](std::int64_t ll) -> LONG {
        const std::int64_t s = ll * llDiv;
        return s >= kLongMin && s <= kLongMax && s != ZAI_NO_BOUND ? static_cast<LONG>(s) : ZAI_NO_BOUND;
    };
    range.lMin = scaled(limits.llMin);
    range.lMax = limits.llMax ? scaled(*limits.llMax) : ZAI_NO_BOUND;
    return range;
}

ZaiNumSetup ZaiNumberSetup(const ZaiNumberLimits& limits, DWORD dwItemFlags, const ZaiNumLocale& locale)
{
    ZaiNumSetup setup;
    setup.dwFlags = dwItemFlags & ZAI_NUM_FLAG_MASK;
    setup.llMin = limits.llMin;
    // With no maximum the entry is bounded by the LONG maximum, which gives ten digits in
    // TextLimit.
    setup.llMax = limits.llMax ? *limits.llMax : kLongMax;
    setup.nDecimals = limits.nDecimals;
    setup.locale = locale;
    return setup;
}

ZaiNumberJudged ZaiJudgeNumber(
    const QString& strValueText, const ZaiNumberLimits& limits, const QString& strDecimal)
{
    ZaiNumberJudged out;
    out.value = ZaiReadNumber(strValueText, limits.nDecimals, strDecimal);
    if (out.value.bEmpty) {
        out.verdict = ZaiNumberVerdict::Empty;
        return out;
    }
    const std::int64_t llDiv = out.value.llDiv;
    // Both sides are compared scaled: with range 1 to 10 and 2 decimals, "10.50" reads 1050, above
    // 1000, and is TooBig.
    if (out.value.llScaled < limits.llMin * llDiv)
        out.verdict = ZaiNumberVerdict::TooSmall;
    else if (limits.llMax && out.value.llScaled > *limits.llMax * llDiv)
        out.verdict = ZaiNumberVerdict::TooBig;
    else
        out.verdict = ZaiNumberVerdict::Ok;
    return out;
}

// ---- kind 3 ----

ZaiResponseControls AddNumberResponses(
    const ZaiResponseContext& ctx, const CZicKeypadItems& items, CVekVar* pVar, CVekValue* pValue)
{
    Q_UNUSED(pValue); // the variable reads its own value record
    ZaiResponseControls out;
    // Without a variable the entry gets default limits and the user's locale.
    const ZaiNumberLimits limits = pVar ? ZaiNumberLimitsOf(*pVar) : ZaiNumberLimits {};
    const ZaiNumLocale locale = ZaiNumLocale::FromLcid(LcidOf(pVar));
    const ZaiNumSetup setup = ZaiNumberSetup(limits, ctx.dwItemFlags, locale);
    // A non-empty mask is shown as a prompt, and the layout makes room for it.
    const bool bPrompt = !items.m_strMask.isEmpty();
    const ZaiKeypadLayout layout
        = CZaiKeypad::Layout(ctx.rcResponse, bPrompt, QFontMetrics(ctx.answerFont).height());

    auto* pEntry = new CZaiNumEdit(ctx.pParent);

    std::vector<CZaiTextButton*> keys;
    for (int i = 0; i < CZaiKeypad::kKeyCount; ++i) {
        const QChar key = QLatin1Char(CZaiKeypad::kKeys[i]);
        // The decimal key's character follows the answer locale's separator.
        const QChar ch = CZaiKeypad::KeyChar(key, locale.strDecimal);
        auto* pKey = new CZaiTextButton(ctx.pParent);
        pKey->setGeometry(layout.keys[static_cast<std::size_t>(i)]);
        pKey->SetUp(ctx.answerFont, nullptr, ctx.colors);
        // Each key posts its character to the entry as ZAI_MSG_KEYPAD_CHAR, the same path as a
        // typed key.
        pKey->SetMessage(pEntry, ZAI_MSG_KEYPAD_CHAR, ch.unicode());
        pKey->FitText(CZaiKeypad::Label(key, locale.strDecimal, ctx.bKeyboardLocked));
        // The keys type into the entry, which keeps the focus. A key that took
        // no focus at all would let a click hand it to the screen behind it.
        KeepFocusIn(pKey, pEntry);
        if (!CZaiKeypad::KeyEnabled(key, setup.dwFlags, setup.llMin))
            pKey->setEnabled(false);
        keys.push_back(pKey);
        ZaiResponseElement e;
        e.nKind = ZaiResponseElement::TextButton;
        e.pControl = pKey;
        e.nMessage = ZAI_MSG_KEYPAD_CHAR;
        e.wParam = ch.unicode();
        out.elements.push_back(e);
    }
    // Each key fitted its own label; all are brought to the smallest height so they match, and
    // that height is returned as the area's font height.
    int nSmallest = keys.front()->GetFontHeight();
    for (CZaiTextButton* pKey : keys)
        nSmallest = std::min(nSmallest, pKey->GetFontHeight());
    for (CZaiTextButton* pKey : keys)
        pKey->SetFontHeight(nSmallest);

    auto* pClear = new CZaiTextButton(ctx.pParent);
    pClear->setGeometry(layout.clear);
    pClear->SetUp(ctx.answerFont, nullptr, ctx.colors);
    // Clear posts ZAI_MSG_KEYPAD_CLEAR, which empties the entry and reports to the screen.
    pClear->SetMessage(pEntry, ZAI_MSG_KEYPAD_CLEAR);
    pClear->FitText(ctx.settings.strClear);
    KeepFocusIn(pClear, pEntry);
    out.elements.push_back({ ZaiResponseElement::TextButton, pClear, false, ZAI_MSG_KEYPAD_CLEAR, 0, 0 });

    if (bPrompt) {
        auto* pPrompt = new CZaiStatic(ctx.pParent);
        // The prompt takes the table's first colour item.
        if (!ctx.colors.empty())
            pPrompt->SetColorItem(ctx.colors.front());
        pPrompt->SetTextFont(ctx.answerFont);
        pPrompt->SetText(items.m_strMask + QLatin1Char(':'));
        pPrompt->setGeometry(layout.prompt);
        out.elements.push_back({ ZaiResponseElement::TextButton, pPrompt, false, 0, 0, 0 });
    }

    QFont entryFont = ctx.answerFont;
    if (CZaiKeypad::IsSmallKey(layout.keys.front())) {
        // Seven digits must fit the entry however small the keys are.
        const QString strSample = QStringLiteral("9999999");
        int nPixels = QFontMetrics(entryFont).height();
        // Shrinks one pixel at a time until seven nines fit the entry with 6 pixels to spare,
        // stopping at 6 pixels.
        while (
            nPixels > 6 && QFontMetrics(entryFont).horizontalAdvance(strSample) > layout.entry.width() - 6) {
            nPixels -= 1;
            entryFont.setPixelSize(nPixels);
        }
    }
    pEntry->setFont(entryFont);
    pEntry->setGeometry(layout.entry);
    // The setup comes after the font and geometry; ctx.pTarget is the object told of each change.
    pEntry->SetUp(setup, ctx.pTarget, ctx.colors);
    out.elements.push_back({ ZaiResponseElement::TextButton, pEntry, false, 0, 0, 0 });
    out.pFocus = pEntry;
    out.nFontHeight = nSmallest;
    // The stored value is shown last, once the entry's decimals and separator are set.
    ShowNumberValue(pEntry, pVar);
    return out;
}

CZaiNumEdit* ZaiNumberEntry(const ZaiResponseControls& controls)
{
    return FindControl<CZaiNumEdit>(controls);
}

void ShowNumberValue(CZaiNumEdit* pEntry, const CVekVar* pVar)
{
    if (!pEntry || !pVar)
        return;
    const CVekValue* pValue = pVar->GetVarData();
    // An unset, special or missing value leaves the entry empty.
    if (!pValue || !pValue->IsValueSet() || pValue->IsSpecial() || pValue->IsMissing())
        return;
    const UINT nDecimals = pEntry->Logic().Setup().nDecimals;
    const std::int64_t llDiv = Pow10(nDecimals);
    // Whole values go through DisplayText, so month names, 12-hour times and two-digit padding
    // apply.
    if (nDecimals == 0 || pValue->m_range.lDiv <= 1) {
        pEntry->ShowValue(pValue->m_lData);
        return;
    }
    // A value with decimals is kept scaled; show it with the entry's separator.
    const std::int64_t ll = pValue->m_lData;
    // With 2 decimals, -1234 gives whole 12 and fraction 34, shown "-12.34"; -5 pads to "-0.05".
    const std::int64_t llAbs = ll < 0 ? -ll : ll;
    const QString strFrac
        = QString::number(llAbs % llDiv).rightJustified(static_cast<qsizetype>(nDecimals), QLatin1Char('0'));
    const QString strText = (ll < 0 ? QStringLiteral("-") : QString()) + QString::number(llAbs / llDiv)
        + pEntry->Logic().Setup().locale.strDecimal + strFrac;
    // Set directly, so the screen is not sent a message.
    pEntry->setText(strText);
    pEntry->setCursorPosition(static_cast<int>(strText.size()));
}

int CheckNumberResponse(CZaiNumEdit* pEntry, const CZicDataItems& item, CVekVar* pVar,
    const tagINTERVIEW& settings, bool bBack, const ZaiRangeBox& rangeBox)
{
    // 0 keeps the interview on this item.
    if (!pEntry || !pVar)
        return 0;
    const ZaiNumberLimits limits = ZaiNumberLimitsOf(*pVar);
    const ZaiRange range = ZaiNumberRange(limits);
    const QString strValue = pEntry->ValueText();
    const ZaiNumberJudged judged
        = ZaiJudgeNumber(strValue, limits, pEntry->Logic().Setup().locale.strDecimal);
    // Keeping the item puts the focus back in the entry.
    auto keep = [pEntry]() {
        pEntry->setFocus();
        return 0;
    };
    // Going back stores only an answer that is in range, never shows a message and stays put.
    if (bBack) {
        if (judged.verdict == ZaiNumberVerdict::Ok)
            StoreNumber(pVar, judged, strValue);
        return 0;
    }
    switch (judged.verdict) {
    case ZaiNumberVerdict::Empty:
        if (item.m_dwFlags & ZAI_NUM_EMPTY_ALLOWED) {
            // A date or time part asked on its own keypad stores its missing code: a missing part
            // would make the whole answer missing.
            if (const auto lCode = KeypadPartCode(item, pVar)) {
                pVar->SetValue(*lCode, QString::number(*lCode));
                pVar->CheckCombo();
            } else {
                pVar->SetMissing();
            }
            // A combined answer still missing parts returns 1 instead of moving on.
            return IsComplete(pVar) ? NextTarget(item) : 1;
        }
        if (rangeBox)
            rangeBox(nullptr, 1, settings.strResponseRequired, ZAI_RANGE_EMPTY, false, range);
        return keep();
    case ZaiNumberVerdict::TooSmall:
    case ZaiNumberVerdict::TooBig: {
        const UINT nPicture
            = judged.verdict == ZaiNumberVerdict::TooBig ? ZAI_RANGE_TOO_BIG : ZAI_RANGE_TOO_SMALL;
        // A value the record cannot hold is never kept, soft range or not.
        const bool bStorable = judged.value.llScaled >= kLongMin && judged.value.llScaled <= kLongMax;
        // A soft range lets the interviewer keep an out-of-range value after the box, but only one
        // that fits a LONG.
        const bool bSoft = (item.m_dwFlags & ZAI_NUM_SOFT_RANGE) != 0 && bStorable;
        // Without a box the answer counts as 2, so an out-of-range value is then never stored.
        const int nAnswer = rangeBox
            ? rangeBox(nullptr, bSoft ? 2 : 1, settings.strRangeMessage, nPicture, true, range)
            : 2;
        // A hard range always keeps the item; a soft one does when the box answers 2.
        if (!bSoft || nAnswer == 2)
            return keep();
        break;
    }
    case ZaiNumberVerdict::Ok:
        break;
    }
    // Reached for a valid value or a confirmed soft-range one.
    StoreNumber(pVar, judged, strValue);
    return IsComplete(pVar) ? NextTarget(item) : 1;
}

// ---- kind 9 ----

ZaiResponseControls AddPatternResponses(
    const ZaiResponseContext& ctx, const CZicKeypadItems& items, CVekVar* pVar, CVekValue* pValue)
{
    Q_UNUSED(pValue);
    ZaiResponseControls out;
    // The group takes the whole response area and is the only element.
    auto* pGroup = new CZaiPatternGroup(ctx.pParent);
    pGroup->setGeometry(ctx.rcResponse);
    const tagINTERVIEW& s = ctx.settings;
    pGroup->SetUp(items.m_strMask, ctx.answerFont, s.strKeyboardLetters, { s.strClear, s.strBack, s.strAlt },
        ctx.pTarget, ctx.colors);
    out.elements.push_back({ ZaiResponseElement::TextButton, pGroup, false, 0, 0, 0 });
    out.pFocus = pGroup->Field();
    // With no Clear key the font height is 0.
    out.nFontHeight = pGroup->ClearKey() ? pGroup->ClearKey()->GetFontHeight() : 0;
    ShowPatternValue(pGroup, pVar);
    return out;
}

CZaiPatternGroup* ZaiPatternGroupOf(const ZaiResponseControls& controls)
{
    return FindControl<CZaiPatternGroup>(controls);
}

void ShowPatternValue(CZaiPatternGroup* pGroup, const CVekVar* pVar)
{
    if (!pGroup || !pGroup->Field() || !pVar)
        return;
    const CVekValue* pValue = pVar->GetVarData();
    if (!pValue || !pValue->IsValueSet() || pValue->IsSpecial() || pValue->IsMissing())
        return;
    // The stored display text goes back into the field as it was typed.
    pGroup->Field()->ShowText(pValue->m_strDisp);
}

int CheckPatternResponse(CZaiPatternGroup* pGroup, const CZicDataItems& item, CVekVar* pVar,
    const tagINTERVIEW& settings, bool bBack, const ZaiRangeBox& rangeBox)
{
    if (!pGroup || !pGroup->Field() || !pVar)
        return 0;
    CZaiPatternEdit* pField = pGroup->Field();
    // An incomplete pattern is never stored; going back stays silently, going on shows the
    // required-answer box.
    if (!pField->Logic().IsComplete()) {
        if (!bBack) {
            if (rangeBox)
                rangeBox(nullptr, 1, settings.strResponseRequired, ZAI_RANGE_EMPTY, false, ZaiRange {});
            pField->setFocus();
        }
        return 0;
    }
    QString strText = pField->PatternText();
    // Upper-casing follows the answer locale.
    if (item.m_dwFlags & ZAI_PATTERN_UPPER)
        strText = platform::locale::ToQLocale(LcidOf(pVar)).toUpper(strText);
    // A complete pattern is stored even when going back, which then stays on the item.
    pVar->SetString(strText);
    return bBack ? 0 : NextTarget(item);
}

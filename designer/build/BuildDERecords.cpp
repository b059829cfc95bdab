// The records of the data-entry build, made from the specification's elements and build options.

#include "designer/build/BuildDERecords.h"

#include "common/RichFontInfo.h"
#include "common/TextPrep.h"
#include "designer/build/SpanUnits.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/TransItems.h"

#include <array>

namespace {

// Standard texts of the translations.
constexpr UINT TEXT_YES = 1;
// Each id is a text number in the translations. Text() asks the translations for it, or falls back
// to CTransItems' default text when the context has none.
constexpr UINT TEXT_NO = 2;
constexpr UINT TEXT_MALE = 3;
constexpr UINT TEXT_FEMALE = 4;
constexpr UINT TEXT_YEAR = 5;
constexpr UINT TEXT_MONTH = 6;
constexpr UINT TEXT_DAY = 7;
constexpr UINT TEXT_HOUR = 11;
constexpr UINT TEXT_MINUTES = 15;
constexpr UINT TEXT_SECONDS = 16;
constexpr UINT TEXT_DONT_KNOW = 17;
// The labels of the span units years ... seconds (SpanUnit order).
constexpr std::array<UINT, 7> kSpanTexts = { 8, 9, 57, 10, 14, 15, 16 };

// Edit-check actions.
enum EditAction : int {
    // The values of CEditItems::m_iBranchMode, which MakeDEEditItem turns into a record target.
    EDIT_NEXT = 0,
    EDIT_COUNT = 1,
    EDIT_MARKER = 2,
    EDIT_LOOP_COUNT = 3,
    EDIT_LOOP_MARKER = 4,
    EDIT_LAUNCH = 5,
    EDIT_OPEN = 6,
};

// Positions of the parts of a date and of a time in the value.
constexpr UINT POS_YEAR = 0;
// The date and time positions share the numbers 0 to 2. The part's position is what AddPart
// stores, so the response type decides which meaning applies.
constexpr UINT POS_MONTH = 1;
constexpr UINT POS_DAY = 2;
constexpr UINT POS_HOURS = 0;
constexpr UINT POS_MINUTES = 1;
constexpr UINT POS_SECONDS = 2;

QString Text(const DEResponseContext& ctx, UINT nId)
{
    // A context without translations, such as one built outside BuildDE2, still gets a label from
    // the default texts.
    return ctx.pTrans != nullptr ? ctx.pTrans->Text(nId) : CTransItems::DefaultText(nId);
}

QString Plain(const QString& strRich, UINT nCharSet)
{
    // The rich text is made plain first, then speech markup is stripped, then the ends are
    // trimmed. An answer label of only markup or blanks therefore comes out empty.
    return StripSpeechMarkup(PlainText(strRich, nCharSet)).trimmed();
}

int Resolve(const DEBranchFn& branch, int iMode, int nCount, const QString& strMarker)
{
    // A distance of 1 is the next record. Every other mode asks the branch function, which in
    // BuildDE2 counts steps or looks a marker up among the rows. Without a function, every branch
    // falls through to the next record.
    if (iMode == BRANCH_NEXT || !branch)
        return 1;
    return branch(iMode, nCount, strMarker);
}

int Resolve(const DEResponseContext& ctx, const CResponseBranch& b)
{
    return Resolve(ctx.branch, b.iMode, static_cast<int>(b.nCount), b.strMarker);
}

UINT Dist(int n)
{
    // The distance is cast to the record's unsigned field as it is, without a range check.
    return static_cast<UINT>(n);
}

void AllNext(CZecDataItems& item, int nNext)
{
    // Gives every continuation slot the same distance. Callers that want special or code slots to
    // differ call it first and overwrite those slots after, as BuildNumber does.
    item.m_nNext.fill(Dist(nNext));
}

// The allowed special codes with their labels; the special's next by its
// branch choice: 0 the element's next, 1 choice1, 2 choice2. bValueZero gives
// each the value 0 (text and pattern responses, whose specials carry no code).
void AddSpecials(const CRespItems& resp, const DEResponseContext& ctx, CZecDataItems& item, int nElementNext,
    int nChoice1, int nChoice2, bool bValueZero = false)
{
    // Every special's slot is set before the loop, so the specials skipped below also continue at
    // the element's next.
    for (int i = 0; i < SPECIAL_COUNT; ++i)
        item.m_nNext[static_cast<size_t>(i)] = Dist(nElementNext);
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        const CSpecialCode& sc = resp.m_arrSpecial[static_cast<size_t>(i)];
        // A special that cannot be keyed keeps the element's next.
        if (sc.iAllowed == 0)
            continue;
        int nNext = nElementNext;
        // Choice 1 serves specials that branch as No, and choice 2 those that branch as Yes. For a
        // yes/no, BuildYesNo passes No's branch as choice 1 and Yes's as choice 2, so such a
        // special follows that answer.
        if (sc.iBranch == SPECIAL_BRANCH_NO)
            nNext = nChoice1;
        else if (sc.iBranch == SPECIAL_BRANCH_YES)
            nNext = nChoice2;
        item.m_nNext[static_cast<size_t>(i)] = Dist(nNext);
        // The label is TEXT_DONT_KNOW plus the special's index: special 0 gets text 17, 1 gets 18,
        // 2 gets 19. These are the same ids MakeDEGlobal uses for the don't-know, refused and
        // not-applicable texts.
        AddDECode(item, bValueZero ? 0 : static_cast<int>(sc.lCode),
            Text(ctx, TEXT_DONT_KNOW + static_cast<UINT>(i)), static_cast<UINT>(i));
    }
}

// The special codes whose branch is always the element's next.
void AddPlainSpecials(const CRespItems& resp, const DEResponseContext& ctx, CZecDataItems& item, int nNext,
    bool bValueZero = false)
{
    // Only the codes and labels are added here; no continuation is set. Every caller runs AllNext
    // afterwards, which gives these specials the element's next.
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        const CSpecialCode& sc = resp.m_arrSpecial[static_cast<size_t>(i)];
        if (sc.iAllowed != 0)
            AddDECode(item, bValueZero ? 0 : static_cast<int>(sc.lCode),
                Text(ctx, TEXT_DONT_KNOW + static_cast<UINT>(i)), static_cast<UINT>(i));
    }
    (void)nNext;
}

QString CodeText(const CCodeItem& code, const DEResponseContext& ctx)
{
    if (code.m_arrLang.empty())
        return {};
    // The record's current language is the one the build selected.
    const CCodeItem::Lang& lang = code.m_arrLang.front();
    // When the description is empty once plain, the button's text labels the code instead.
    QString s = Plain(lang.strDescription, ctx.nCharSet);
    return s.isEmpty() ? Plain(lang.strButton, ctx.nCharSet) : s;
}

QString CheckText(const CCheckItem& check, const DEResponseContext& ctx)
{
    if (check.m_arrLang.empty())
        return {};
    const CCheckItem::Lang& lang = check.m_arrLang.front();
    QString s = Plain(lang.strDescription, ctx.nCharSet);
    return s.isEmpty() ? Plain(lang.strButton, ctx.nCharSet) : s;
}

// Index of the current language of a record's language list (0 when none is selected).
template <class Langs> size_t CurrentLang(const CArrLCIDs& lcids, const Langs& langs)
{
    const int n = lcids.GetCurrentIndex();
    // An index past the end also falls back to 0. For example, a current index of 2 with two
    // entries gives entry 0.
    return n >= 0 && static_cast<size_t>(n) < langs.size() ? static_cast<size_t>(n) : 0;
}

void AddPart(CZecDataItems& item, UINT nPart, const QString& strLabel, DWORD dwMissing)
{
    // A subfield is the part's position, its label and the code stored when the part is left
    // empty. Callers pass DE_NO_MISSING where the part may not be left empty.
    item.m_SubFields.push_back({ nPart, strLabel, dwMissing });
}

void SetParts(CZecDataItems& item)
{
    // When no parts were added, the answer is keyed as one number. An example is a date whose
    // components give no parts.
    item.m_nFieldKind = item.m_SubFields.empty() ? DE_ENTRY_KEYPAD : DE_ENTRY_PARTS;
}

void BuildYesNo(const CRespYesNoItems& r, int nNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    item.m_nFieldKind = DE_ENTRY_CODES;
    item.m_wFlags |= ZEC_FLAG_CODE_LIST;
    // Both branches are resolved before the codes are added, so the specials and the two
    // continuation slots share the same distances.
    const int nYes = Resolve(ctx, r.m_branchYes);
    const int nNo = Resolve(ctx, r.m_branchNo);
    // Yes goes in at position 0 and No at position 1. No is marked as the zero code, so
    // DE_POS_ZERO becomes 1, and BuildDE2 matches the variable's zero code to it.
    AddDECode(item, static_cast<int>(r.m_nYes), Text(ctx, TEXT_YES), DE_CODE_OTHER);
    AddDECode(item, static_cast<int>(r.m_nNo), Text(ctx, TEXT_NO), DE_CODE_ZERO);
    AddSpecials(r, ctx, item, nNext, nNo, nYes);
    // The zero-code slot follows No's branch and the other-code slot Yes's. The special slots were
    // already set by AddSpecials.
    item.m_nNext[ZEC_NEXT_CODE] = Dist(nNo);
    item.m_nNext[ZEC_NEXT_OTHER] = Dist(nYes);
}

void BuildGender(const CRespGenderItems& r, int nNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    item.m_nFieldKind = DE_ENTRY_CODES;
    item.m_wFlags |= ZEC_FLAG_CODE_LIST;
    // Male is marked as the zero code. Both answers and all specials continue at the element's
    // next, because AllNext runs last.
    AddDECode(item, static_cast<int>(r.m_nMale), Text(ctx, TEXT_MALE), DE_CODE_ZERO);
    AddDECode(item, static_cast<int>(r.m_nFemale), Text(ctx, TEXT_FEMALE), DE_CODE_OTHER);
    AddPlainSpecials(r, ctx, item, nNext);
    AllNext(item, nNext);
}

void BuildDate(const CRespDateItems& r, int nNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    if (r.m_iEnforce == 0)
        item.m_wFlags |= DE_FLAG_NO_RANGE;
    // A year format of 3 or more means the year is not keyed. The date then has at most a month
    // part and a day part, and no specials.
    const bool bNoYear = r.m_iYearFormat >= 3;
    // A month or day gets a missing code only when the response allows that part to be missing.
    const DWORD dwMonth = r.m_iMissingMonth != 0 ? r.m_nMonthCode : DE_NO_MISSING;
    const DWORD dwDay = r.m_iMissingDay != 0 ? r.m_nDayCode : DE_NO_MISSING;
    // Parts in the order of the language's short date.
    std::array<UINT, 3> order = { POS_MONTH, POS_DAY, POS_YEAR };
    // A date order of 1 gives day, month, year; 2 gives year, month, day; any other value gives
    // month, day, year.
    if (ctx.nDateOrder == 1)
        order = { POS_DAY, POS_MONTH, POS_YEAR };
    else if (ctx.nDateOrder == 2)
        order = { POS_YEAR, POS_MONTH, POS_DAY };
    const bool bFull = r.m_iComponents == 0;
    const bool bYearMonth = r.m_iComponents == 1;
    // With a keyed year, full or year-month components get parts. Without a year, only full
    // components do. For example, year-month with a keyed year and date order 0 gives month then
    // year, and the day is skipped because bFull is false.
    const bool bParts = bNoYear ? bFull : (bFull || bYearMonth);
    if (bParts) {
        for (UINT nPos : order) {
            // A month with no keyed year gets no missing code, since the month is then the first
            // part keyed.
            if (nPos == POS_YEAR && !bNoYear)
                AddPart(item, POS_YEAR, Text(ctx, TEXT_YEAR), 0);
            else if (nPos == POS_MONTH)
                AddPart(item, POS_MONTH, Text(ctx, TEXT_MONTH), bNoYear ? 0 : dwMonth);
            else if (nPos == POS_DAY && bFull)
                AddPart(item, POS_DAY, Text(ctx, TEXT_DAY), dwDay);
        }
    }
    SetParts(item);
    if (!bNoYear)
        AddPlainSpecials(r, ctx, item, nNext);
    AllNext(item, nNext);
}

void BuildTime(const CRespTimeItems& r, int nNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    if (r.m_iEnforce == 0)
        item.m_wFlags |= DE_FLAG_NO_RANGE;
    // An hour format of 2 is a fixed hour. With full components only minutes and seconds are
    // parts; hour-minutes components with a fixed hour add no parts, so the time is keyed on the
    // keypad.
    const bool bFixedHour = r.m_iHourFormat == 2;
    const DWORD dwMinutes = r.m_iMissingMinutes != 0 ? r.m_nMinutesCode : DE_NO_MISSING;
    const DWORD dwSeconds = r.m_iMissingSeconds != 0 ? r.m_nSecondsCode : DE_NO_MISSING;
    const bool bFull = r.m_iComponents == 0;
    const bool bHourMinutes = r.m_iComponents == 1;
    if (bFixedHour) {
        if (bFull) {
            AddPart(item, POS_MINUTES, Text(ctx, TEXT_MINUTES), 0);
            AddPart(item, POS_SECONDS, Text(ctx, TEXT_SECONDS), dwSeconds);
        }
    } else if (bFull || bHourMinutes) {
        // The hour part never gets a missing code. Minutes and seconds may be left empty when
        // their missing setting allows it.
        AddPart(item, POS_HOURS, Text(ctx, TEXT_HOUR), 0);
        AddPart(item, POS_MINUTES, Text(ctx, TEXT_MINUTES), dwMinutes);
        if (bFull)
            AddPart(item, POS_SECONDS, Text(ctx, TEXT_SECONDS), dwSeconds);
    }
    SetParts(item);
    if (!bFixedHour)
        AddPlainSpecials(r, ctx, item, nNext);
    AllNext(item, nNext);
}

void BuildSpan(const CRespSpanItems& r, int nNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    if (r.m_iEnforce == 0)
        item.m_wFlags |= DE_FLAG_NO_RANGE;
    // Each unit is its part of the variable, in order; the longest is always
    // keyed, a shorter one may be left empty when its missing code allows it.
    const std::vector<CSpanUnitInUse> units = SpanUnitsInUse(r);
    // Parts are numbered by their place in the list of units in use, not by the unit. The label is
    // taken by the unit's own number.
    for (size_t i = 0; i < units.size(); ++i) {
        const CSpanUnitInUse& unit = units[i];
        AddPart(item, static_cast<UINT>(i), Text(ctx, kSpanTexts[static_cast<size_t>(unit.iUnit)]),
            unit.bMissing && i > 0 ? unit.nMissingCode : DE_NO_MISSING);
    }
    // A single unit is keyed as one number.
    if (item.m_SubFields.size() == 1)
        item.m_SubFields.clear();
    // Once a single unit's part is cleared, SetParts makes the field a keypad entry.
    SetParts(item);
    AddPlainSpecials(r, ctx, item, nNext);
    AllNext(item, nNext);
}

void BuildNumber(const CRespNumberItems& r, int nNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    // The flags follow the response. A negative minimum allows a sign, decimals allow a point, and
    // an unenforced range drops the range check.
    item.m_nFieldKind = DE_ENTRY_KEYPAD;
    if (r.m_lMin < 0)
        item.m_wFlags |= DE_FLAG_NEGATIVE;
    if (r.m_nDecimals > 0)
        item.m_wFlags |= DE_FLAG_DECIMALS;
    if (!r.IsEnforceRange())
        item.m_wFlags |= DE_FLAG_NO_RANGE;
    // The zero branch serves both choices of the specials and the zero-code slot. AllNext runs
    // first so those later writes are not overwritten.
    const int nOwn = Resolve(ctx, r.m_branchZero);
    AllNext(item, nNext);
    AddSpecials(r, ctx, item, nNext, nOwn, nOwn);
    item.m_nNext[ZEC_NEXT_CODE] = Dist(nOwn);
}

void BuildText(const CRespTextItems& r, int nNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    item.m_nFieldKind = DE_ENTRY_KEYPAD;
    // This replaces the width MakeDEDataItem took from the variable with the response's own width.
    item.m_nMaxChars = r.m_nWidth;
    if (r.m_iAllowBlank != 0)
        item.m_wFlags |= ZEC_FLAG_MAY_BE_EMPTY;
    if (r.m_iUpper != 0)
        item.m_wFlags |= ZEC_FLAG_UPPER_CASE;
    // The leading-blanks flag is set when m_iLeading is 0.
    if (r.m_iLeading == 0)
        item.m_wFlags |= ZEC_FLAG_LEADING_BLANKS;
    // Long texts are not keyed twice.
    if (r.m_nMaxLength > 5)
        item.m_wFlags |= ZEC_FLAG_NO_VERIFY;
    // A text's specials get value 0 because they carry no code. They branch with the blank branch,
    // as does the zero-code slot.
    const int nOwn = Resolve(ctx, r.m_branchBlank);
    AllNext(item, nNext);
    AddSpecials(r, ctx, item, nNext, nOwn, nOwn, true);
    item.m_nNext[ZEC_NEXT_CODE] = Dist(nOwn);
}

void BuildPattern(const CRespPatternItems& r, int nNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    // A pattern kind of 5 is keyed on the keypad; any other kind uses the pattern field.
    item.m_nFieldKind = r.m_iKind == 5 ? DE_ENTRY_KEYPAD : DE_ENTRY_PATTERN;
    if (r.m_iUpper != 0)
        item.m_wFlags |= ZEC_FLAG_UPPER_CASE;
    AddPlainSpecials(r, ctx, item, nNext, true);
    AllNext(item, nNext);
}

} // namespace

void ResetCodes(CZecDataItems& item)
{
    // Every position setting starts at -1, so a kind with no code stays -1. BuildDE2 checks for a
    // non-negative DE_POS_ZERO before using it.
    item.ClearList();
    item.m_iSettings.fill(-1);
}

void AddDECode(CZecDataItems& item, int nValue, const QString& strLabel, UINT nKind)
{
    // The code's position is its index once appended. In a yes/no, Yes lands at 0 and No at 1. A
    // later code of the same kind overwrites the earlier position, and DE_CODE_OTHER records none.
    const int nPos = static_cast<int>(item.m_Codes.size());
    switch (nKind) {
    case DE_CODE_ZERO:
        item.m_iSettings[DE_POS_ZERO] = nPos;
        break;
    case DE_CODE_DONT_KNOW:
        item.m_iSettings[DE_POS_DONT_KNOW] = nPos;
        break;
    case DE_CODE_REFUSED:
        item.m_iSettings[DE_POS_REFUSED] = nPos;
        break;
    case DE_CODE_NOT_APPLICABLE:
        item.m_iSettings[DE_POS_NOT_APPLICABLE] = nPos;
        break;
    default:
        break;
    }
    item.AddCode(nValue, strLabel, nKind);
}

void BuildDE2PickOne(
    const CRespItems& resp, int nElementNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    // A response of another class leaves the item as MakeDEDataItem reset it, with no codes and no
    // continuations set.
    const auto* r = dynamic_cast<const CRespPickOneItems*>(&resp);
    if (r == nullptr)
        return;
    item.m_nFieldKind = DE_ENTRY_CODES;
    item.m_wFlags |= ZEC_FLAG_CODE_LIST;
    for (const CCodeItem& code : r->m_arrCodes) {
        // The code is copied so its language list can be cut to the current language without
        // changing the specification. CodeText then reads the one entry left.
        CCodeItem one = code;
        if (!one.m_arrLang.empty()) {
            const size_t n = CurrentLang(r->m_arrLCIDs, one.m_arrLang);
            one.m_arrLang = { one.m_arrLang[n] };
        }
        // Code 0 is marked as the zero code. If several codes are 0, the last one's position is
        // kept.
        AddDECode(item, code.m_iCode, CodeText(one, ctx), code.m_iCode == 0 ? DE_CODE_ZERO : DE_CODE_OTHER);
    }
    const int nZero = Resolve(ctx, r->m_branchZero);
    AllNext(item, nElementNext);
    AddSpecials(*r, ctx, item, nElementNext, nZero, nZero);
    item.m_nNext[ZEC_NEXT_CODE] = Dist(nZero);
}

void BuildDE2CheckAll(
    const CRespItems& resp, int nElementNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    const auto* r = dynamic_cast<const CRespCheckItems*>(&resp);
    if (r == nullptr)
        return;
    // Each check item becomes a part, and its missing code is the not-checked code. The list may
    // be left empty only when m_iNoneRefused is 0.
    item.m_nFieldKind = DE_ENTRY_CHECK_PARTS;
    item.m_wFlags |= ZEC_FLAG_CHECK_MARK;
    if (r->m_iNoneRefused == 0)
        item.m_wFlags |= ZEC_FLAG_MAY_BE_EMPTY;
    UINT nPos = 0;
    for (const CCheckItem& check : r->m_arrItems) {
        CCheckItem one = check;
        if (!one.m_arrLang.empty()) {
            const size_t n = CurrentLang(r->m_arrLCIDs, one.m_arrLang);
            one.m_arrLang = { one.m_arrLang[n] };
        }
        AddPart(item, nPos++, CheckText(one, ctx), r->m_nNotChecked);
    }
    // The none branch serves the specials and the zero-code slot, as the zero branch does for a
    // pick-one.
    const int nNone = Resolve(ctx, r->m_branchNone);
    AllNext(item, nElementNext);
    AddSpecials(*r, ctx, item, nElementNext, nNone, nNone);
    item.m_nNext[ZEC_NEXT_CODE] = Dist(nNone);
}

void BuildDE2Scale(
    const CRespItems& resp, int nElementNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    const auto* r = dynamic_cast<const CRespScaleItems*>(&resp);
    if (r == nullptr)
        return;
    item.m_nFieldKind = DE_ENTRY_KEYPAD;
    // A negative current index counts as 0. A point with fewer labels than that index gets an
    // empty label; unlike CurrentLang, there is no fallback to the first label.
    const size_t nLang = static_cast<size_t>(std::max(0, r->m_arrLCIDs.GetCurrentIndex()));
    for (const CRespScaleItems::Point& pt : r->m_arrPoints) {
        const QString label
            = nLang < pt.arrLabels.size() ? Plain(pt.arrLabels[nLang], ctx.nCharSet) : QString();
        // Scale points become codes of a keypad field; a point of value 0 is the zero code.
        AddDECode(item, pt.iValue, label, pt.iValue == 0 ? DE_CODE_ZERO : DE_CODE_OTHER);
    }
    AddPlainSpecials(*r, ctx, item, nElementNext);
    AllNext(item, nElementNext);
}

void BuildDE2Rank(const CRespItems& resp, int nElementNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    const auto* r = dynamic_cast<const CRespRankItems*>(&resp);
    if (r == nullptr)
        return;
    item.m_nFieldKind = DE_ENTRY_RANKING;
    // Ranking items are parts with no missing code. Because the flags let a part be empty and
    // count as zero, an unranked item stores 0.
    item.m_wFlags |= ZEC_FLAG_EMPTY_IS_ZERO | ZEC_FLAG_MAY_BE_EMPTY;
    UINT nPos = 0;
    for (const CCheckItem& check : r->m_arrItems) {
        CCheckItem one = check;
        if (!one.m_arrLang.empty()) {
            const size_t n = CurrentLang(r->m_arrLCIDs, one.m_arrLang);
            one.m_arrLang = { one.m_arrLang[n] };
        }
        AddPart(item, nPos++, CheckText(one, ctx), 0);
    }
    AddPlainSpecials(*r, ctx, item, nElementNext);
    AllNext(item, nElementNext);
}

void BuildDE2Response(
    const CRespItems& resp, int nElementNext, const DEResponseContext& ctx, CZecDataItems& item)
{
    // Money is built as a number. An unknown type gets no field kind or codes, only the element's
    // next in every slot.
    switch (resp.GetResponseType()) {
    case RT_YESNO:
        BuildYesNo(static_cast<const CRespYesNoItems&>(resp), nElementNext, ctx, item);
        break;
    case RT_GENDER:
        BuildGender(static_cast<const CRespGenderItems&>(resp), nElementNext, ctx, item);
        break;
    case RT_PICKONE:
        BuildDE2PickOne(resp, nElementNext, ctx, item);
        break;
    case RT_CHECK:
        BuildDE2CheckAll(resp, nElementNext, ctx, item);
        break;
    case RT_SCALE:
        BuildDE2Scale(resp, nElementNext, ctx, item);
        break;
    case RT_RANK:
        BuildDE2Rank(resp, nElementNext, ctx, item);
        break;
    case RT_DATE:
        BuildDate(static_cast<const CRespDateItems&>(resp), nElementNext, ctx, item);
        break;
    case RT_TIME:
        BuildTime(static_cast<const CRespTimeItems&>(resp), nElementNext, ctx, item);
        break;
    case RT_SPAN:
        BuildSpan(static_cast<const CRespSpanItems&>(resp), nElementNext, ctx, item);
        break;
    case RT_MONEY:
    case RT_NUMBER:
        BuildNumber(static_cast<const CRespNumberItems&>(resp), nElementNext, ctx, item);
        break;
    case RT_TEXT:
        BuildText(static_cast<const CRespTextItems&>(resp), nElementNext, ctx, item);
        break;
    case RT_PATTERN:
        BuildPattern(static_cast<const CRespPatternItems&>(resp), nElementNext, ctx, item);
        break;
    default:
        AllNext(item, nElementNext);
        break;
    }
}

CZecDataItems MakeDEDataItem(
    const CDataItems& elem, const CRespItems& resp, const DEFieldSource& src, const DEResponseContext& ctx)
{
    CZecDataItems item;
    // Codes and position settings are reset before the response adds its codes, so every DE_POS_*
    // setting starts at -1.
    ResetCodes(item);
    item.m_strQuestion = src.strQuestion;
    item.m_nVarIndex = src.nVarIndex;
    item.m_dwSetting = elem.m_dwStyle;
    item.m_wFlags = DE_FLAGS_START;
    if (src.bIdVariable)
        item.m_wFlags |= DE_FLAG_ID;
    item.m_nMaxChars = src.nWidth;
    // Nothing in the specification feeds these two; the entry program does not read them.
    item.m_nSettings = { 0, 0 };
    // The element's own branch is the next record for every answer. The response builder overrides
    // only the slots for its own branches and specials.
    const int nNext
        = Resolve(ctx.branch, elem.m_iBranchMode, static_cast<int>(elem.m_nBranchCount), elem.m_strMarker);
    BuildDE2Response(resp, nNext, ctx, item);
    return item;
}

QString DEQuestionText(const QString& strNumber, const QString& strRichText, QChar cCategory, UINT nCharSet)
{
    QString text = Plain(strRichText, nCharSet);
    if (strNumber.isEmpty())
        return text;
    QString number = strNumber;
    // "&C" in the number becomes the category letter. For example, "Q5&C" with category B and text
    // "Age" gives "Q5B.  Age". An empty number gives the text alone.
    if (!cCategory.isNull())
        number.replace(QStringLiteral("&C"), QString(cCategory));
    return number + QStringLiteral(".  ") + text;
}

CZecSkipItems MakeDESkipItem(const CSkipItems& skip, const CExpr& cond, const DEBranchFn& branch)
{
    CZecSkipItems item;
    item.m_nTarget
        = Resolve(branch, skip.m_iBranchMode, static_cast<int>(skip.m_nBranchCount), skip.m_strMarker);
    // Any non-zero fill-with setting stores skip kind 1.
    item.m_nSkipKind = skip.m_iFillWith != 0 ? 1 : 0;
    item.m_nJumpUnknown = skip.m_iBranchOnMaybe;
    item.m_Expr = cond;
    item.m_nOverwrite = skip.m_iReplaceWithSkip;
    return item;
}

CZecEditItems MakeDEEditItem(const CEditItems& edit, UINT nCount, const CExpr& cond,
    const QString& strMessage, const DEBranchFn& branch)
{
    CZecEditItems item;
    const int n = static_cast<int>(nCount);
    switch (edit.m_iBranchMode) {
    case EDIT_COUNT:
        // A count of n steps forward is resolved from the edit check's own step.
        item.m_nTarget = Resolve(branch, BRANCH_SKIP, n, {});
        break;
    case EDIT_MARKER:
        item.m_nTarget = Resolve(branch, BRANCH_MARKER, 0, edit.m_strMarker);
        break;
    case EDIT_LOOP_COUNT:
        // A loop count is passed as a negative count: a count of 2 gives -3 to the branch
        // function.
        item.m_nTarget = Resolve(branch, BRANCH_SKIP, -(n + 1), {});
        break;
    case EDIT_LOOP_MARKER:
        // Back to the last question: the correction starts at the field the operator stands on.
        if (edit.m_strMarker.compare(QStringLiteral("LASTQUES"), Qt::CaseInsensitive) == 0) {
            item.m_nTarget = 1;
            item.m_bCorrectToCurrent = 1;
        } else {
            item.m_nTarget = Resolve(branch, BRANCH_MARKER, 0, edit.m_strMarker);
        }
        break;
    case EDIT_LAUNCH:
        // Another questionnaire cannot be started from data entry: the form ends instead.
        item.m_nTarget = 1;
        item.m_bCorrectToEnd = 1;
        break;
    case EDIT_NEXT:
    case EDIT_OPEN:
    default:
        // Next, opening something else, and any unknown mode continue at the next record.
        item.m_nTarget = 1;
        break;
    }
    item.m_nFireUnknown = edit.m_iPerformOnMaybe;
    // The message is left out when the edit check is set to show none.
    if (edit.m_iNoMessage == 0)
        item.m_strMessage = strMessage;
    item.m_Expr = cond;
    return item;
}

CZecAutoItems MakeDEAutoItem(
    const CAutoItems& autoItem, int nVarIndex, const QString& strText, const CExpr& expr)
{
    CZecAutoItems item;
    item.m_nVarIndex = nVarIndex;
    item.m_nKind = autoItem.m_iAutoKind;
    if (CZecAutoItems::HasText(item.m_nKind)) {
        // One pair of enclosing double quotes is removed, so "\"abc\"" becomes abc and "\"\""
        // becomes empty. A lone quote character is kept.
        QString s = strText;
        if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
            s = s.mid(1, s.size() - 2);
        item.m_strText = s;
    }
    if (CZecAutoItems::HasExpr(item.m_nKind))
        item.m_Expr = expr;
    return item;
}

int DETargetPlatform(const CBuildDEItems& opts)
{
    // The target platform is the first word of the build options; it also decides the file name's
    // form.
    return opts.m_arrWords[0];
}

CZecGlobalItems MakeDEGlobal(const CBuildDEItems& opts, const CTransItems& trans, const CRichFontTable& fonts)
{
    CZecGlobalItems g;
    g.m_iMode = ZEC_MODE_DATA_ENTRY;
    g.m_iPlatform = DETargetPlatform(opts);
    // Texts 17 to 19 are the same ids AddSpecials uses to label the three specials. Texts 26 to 28
    // fill the global record's too-big, too-small and read messages.
    g.m_strDontKnow = trans.Text(17);
    g.m_strRefuse = trans.Text(18);
    g.m_strNotApplicable = trans.Text(19);
    g.m_strTooBig = trans.Text(26);
    g.m_strTooSmall = trans.Text(27);
    g.m_strRead = trans.Text(28);
    g.m_bShowAllCodes = opts.m_bAllCodes;
    g.m_bAutoTab = opts.m_bAutoTab;
    g.m_bAskBeforeSave = opts.m_bPromptSave;
    // A key list's index n is key F(n + 1); the stored keys are already that number, 0 for none.
    auto key = [](int n) { return n > 0 ? static_cast<UINT>(n) : 0U; };
    // The five keys are read by position 0 to 4. A zero or negative stored key becomes 0, meaning
    // no key.
    g.m_nDontKnowKey = key(opts.m_arrKeys[0]);
    g.m_nRefuseKey = key(opts.m_arrKeys[1]);
    g.m_nNotApplicableKey = key(opts.m_arrKeys[2]);
    g.m_nCodeListKey = key(opts.m_arrKeys[3]);
    g.m_nCheckMarkKey = key(opts.m_arrKeys[4]);
    g.m_bShowVerifyMessage = opts.m_bVerifyMessage;
    g.m_bMissingInNonIds = opts.m_bAllowMissing;
    g.m_bReplaceWithSkipCode = opts.m_bReplaceWithSkip;
    // Only the first font goes into the record; BuildDE2 passes a table of one font, for the
    // build's language or the default.
    if (fonts.GetSize() > 0 && fonts.GetAt(0) != nullptr)
        g.m_FontTable.Add(*fonts.GetAt(0));
    return g;
}

QString DEFileName(const QString& strTitle, int nPlatform)
{
    QString name;
    // Platforms 0 and 3 keep the whole title: "Health Survey" gives "Health Survey DE.KET".
    if (nPlatform == 0 || nPlatform == 3) {
        name = strTitle + QStringLiteral(" DE");
    } else {
        // Other platforms take the title up to the first blank and append 'D' when that is under 8
        // characters. "Health Survey" gives "HealthD.KET", while "Hospital" gives "Hospital.KET".
        // A longer word is not shortened.
        const qsizetype nBlank = strTitle.indexOf(QLatin1Char(' '));
        name = nBlank >= 0 ? strTitle.left(nBlank) : strTitle;
        if (name.size() < 8)
            name += QLatin1Char('D');
    }
    return name + QStringLiteral(".KET");
}

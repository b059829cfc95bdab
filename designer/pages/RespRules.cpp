// Special-code clashes, code-list digit counts and card item conversion.
#include "designer/pages/RespRules.h"

#include "common/DateItem.h"
#include "designer/model/OptsItems.h"

#include <algorithm>

namespace {

// Limits at or above this are "none", "now" or "today", not values.
constexpr LONG kFirstSpecialLimit = RESP_LIMIT_TOP;

// Turns a day number into its calendar year through CDateItem. Year forms 1 and 2 keep only the
// last two digits, so 1987 gives 87 under them and 1987 under any other form.
int YearOf(LONG lDay, int iYearForm)
{
    CDateItem date;
    date.SetDate(lDay);
    const int nYear = date.GetYear();
    if (iYearForm == 1 || iYearForm == 2)
        return nYear % 100;
    return nYear;
}

} // namespace

bool YesNoClash(LONG lYes, LONG lNo, LONG lCode)
{
    return lCode == lYes || lCode == lNo;
}

// The clash span is the closed range from the smallest to the largest code, found in one pass. A
// code that falls in a gap between list codes still clashes: with codes 1, 3 and 9, the code 5
// clashes.
bool PickOneClash(const std::vector<CCodeItem>& codes, LONG lCode)
{
    if (codes.empty())
        return false;
    const auto [lo, hi] = std::minmax_element(codes.begin(), codes.end(),
        [](const CCodeItem& a, const CCodeItem& b) { return a.m_iCode < b.m_iCode; });
    return lCode >= lo->m_iCode && lCode <= hi->m_iCode;
}

bool CheckClash(UINT nChecked, UINT nNotChecked, LONG lCode)
{
    // With checked 1 and not checked 2, every code up to 2 clashes, including 0 and negative
    // codes, and so does any code equal to either value.
    return lCode == static_cast<LONG>(nChecked) || lCode == static_cast<LONG>(nNotChecked)
        || lCode <= static_cast<LONG>(std::max(nChecked, nNotChecked));
}

LONG CheckSkipCode(UINT nChecked, UINT nNotChecked, const std::array<CSpecialCode, SPECIAL_COUNT>& specials,
    const COptsItems& opts)
{
    // Index 3 is passed as a special index, so StandardCode asks the options for code 4 (index +
    // 1).
    constexpr int kSkipForm = 3;
    // The digit count comes from the larger of the two check values, treated as a one-digit list,
    // with the allowed specials able to raise it.
    const int nDigits = ListDigits(static_cast<int>(std::max(nChecked, nNotChecked)), 1, specials, opts);
    return StandardCode(opts, kSkipForm, nDigits);
}

bool SkipClash(int iSpecial, LONG lSkip, LONG lCode)
{
    // Only exact equality counts, and an SPECIAL_NA special never clashes here, whatever its code.
    return iSpecial != SPECIAL_NA && lCode == lSkip;
}

bool RangeClash(LONG lLow, LONG lHigh, LONG lCode)
{
    return lCode >= lLow && lCode <= lHigh;
}

bool DateClash(LONG lEarliest, LONG lLatest, int iYearForm, LONG lYear)
{
    // Limits at or above kFirstSpecialLimit are markers, not day numbers, so they are never turned
    // into years.
    if (lEarliest >= kFirstSpecialLimit || lLatest >= kFirstSpecialLimit)
        return false;
    return lYear >= YearOf(lEarliest, iYearForm) && lYear <= YearOf(lLatest, iYearForm);
}

bool TimeClash(LONG lEarliest, LONG lLatest, LONG lHour)
{
    if (lEarliest >= kFirstSpecialLimit || lLatest >= kFirstSpecialLimit)
        return false;
    // Integer division floors seconds to whole hours. Earliest 5400 (1:30) and latest 9000 (2:30)
    // give hours 1 to 2, so hour 1 clashes even though the range starts mid-hour.
    return lHour >= lEarliest / 3600 && lHour <= lLatest / 3600;
}

LONG StandardCode(const COptsItems& opts, int iSpecial, int nDigits)
{
    // Special i is asked for as option code i + 1, and the result is narrowed to LONG.
    return static_cast<LONG>(opts.NumericCodeValue(static_cast<UINT>(iSpecial + 1), nDigits));
}

int ListDigits(int nLargest, int nListDigits, const std::array<CSpecialCode, SPECIAL_COUNT>& specials,
    const COptsItems& opts)
{
    // The bound is kept in 64 bits, so neither nLargest + 1 nor the later multiplications by 10
    // can overflow int.
    std::int64_t nBound = static_cast<std::int64_t>(nLargest) + 1;
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        // An allowed special's standard code lowers the bound. With largest 9, one list digit and
        // an allowed special at 9, the bound is min(10, 9) = 9. Since 9 <= 9, the count grows to 2
        // digits and the bound to 90.
        if (specials[static_cast<size_t>(i)].iAllowed != 0)
            nBound = std::min<std::int64_t>(nBound, StandardCode(opts, i, nListDigits));
    }
    // Without this floor, a bound of 0 would stay 0 when multiplied, and the loop would run on to
    // 9 digits.
    nBound = std::max<std::int64_t>(nBound, 1);
    int nDigits = std::max(nListDigits, 1);
    // The digit count never goes past 9, whatever the largest code is.
    while (nBound <= nLargest && nDigits < 9) {
        ++nDigits;
        nBound *= 10;
    }
    return nDigits;
}

bool CodesToChecks(const std::vector<CCodeItem>& codes, std::vector<CCheckItem>& checks)
{
    // With more than 26 items the function fails early and checks is left untouched.
    if (codes.size() > 26)
        return false;
    std::vector<CCheckItem> out;
    for (size_t i = 0; i < codes.size(); ++i) {
        const CCodeItem& code = codes[i];
        CCheckItem check;
        // Suffixes follow position: item 0 gets 'A' and item 25 gets 'Z'.
        check.m_iCode = 'A' + static_cast<int>(i);
        for (const CCodeItem::Lang& lang : code.m_arrLang)
            check.m_arrLang.push_back({ lang.strDescription, lang.strButton, lang.nTextVersion });
        check.m_strAudio = code.m_strAudio;
        check.m_nAudioVersion = code.m_nAudioVersion;
        out.push_back(std::move(check));
    }
    checks = std::move(out);
    return true;
}

void ChecksToCodes(const std::vector<CCheckItem>& checks, std::vector<CCodeItem>& codes)
{
    std::vector<CCodeItem> out;
    for (const CCheckItem& check : checks) {
        CCodeItem code;
        // Only the low 16 bits of the check code are read as the suffix character.
        const int iSuffix = check.m_iCode & 0xFFFF;
        // Suffixes A to W map to 0 to 22. Any other suffix continues from the previous code,
        // starting at 0. For suffixes A, C and Y the codes are 0, 2 and 3.
        if (iSuffix >= 'A' && iSuffix <= 'W')
            code.m_iCode = iSuffix - 'A';
        else
            code.m_iCode = out.empty() ? 0 : out.back().m_iCode + 1;
        for (const CCheckItem::Lang& lang : check.m_arrLang) {
            CCodeItem::Lang l;
            l.strDescription = lang.strDescription;
            l.strButton = lang.strButton;
            l.nTextVersion = lang.nTextVersion;
            code.m_arrLang.push_back(l);
        }
        code.m_strAudio = check.m_strAudio;
        code.m_nAudioVersion = check.m_nAudioVersion;
        out.push_back(std::move(code));
    }
    codes = std::move(out);
}

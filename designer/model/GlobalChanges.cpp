// The standardizing operations of Tools > Global Changes and the pass over the rows.
#include "designer/model/GlobalChanges.h"

#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/TextTools.h"
#include "designer/model/VekDoc.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <algorithm>
#include <memory>

namespace {

constexpr UINT kOptAllowed[SPECIAL_COUNT] = { 105, 110, 115 };
constexpr UINT kOptBranch[SPECIAL_COUNT] = { 109, 114, 119 };
constexpr UINT kOptPattern[SPECIAL_COUNT] = { 106, 111, 116 };
constexpr UINT kOptYear[SPECIAL_COUNT] = { 107, 112, 117 };
constexpr UINT kOptHour[SPECIAL_COUNT] = { 108, 113, 118 };

// Assigns and says whether the value was different.
template <typename T, typename U> bool Set(T& field, const U& value)
{
    // The value is converted to the field's type before the comparison, so a value that converts
    // to the field's current contents counts as no change.
    const T newValue = static_cast<T>(value);
    if (field == newValue)
        return false;
    field = newValue;
    return true;
}

// The class a data element's response record has: a card's is its kind's.
int RecordType(const CDataItems& data)
{
    // This class, not m_iRespType alone, decides which response record type the code below
    // expects.
    return ResponseClassFor(data.m_iRespType, data.m_iCardKind);
}

// Sets the three special codes' allowed switches and values.
bool SetSpecials(
    CRespItems& resp, const COptsItems& opts, const std::array<std::int64_t, SPECIAL_COUNT>& values)
{
    bool bChanged = false;
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        CSpecialCode& s = resp.m_arrSpecial[static_cast<size_t>(i)];
        // Set comes first in each || so it runs on every pass; with bChanged first, a change in an
        // earlier code would skip the later assignments.
        bChanged = Set(s.iAllowed, opts.GetInt(kOptAllowed[i])) || bChanged;
        // A pattern that forms no code outside the answers keeps the code it had.
        if (values[static_cast<size_t>(i)] >= 0)
            bChanged = Set(s.lCode, values[static_cast<size_t>(i)]) || bChanged;
    }
    return bChanged;
}

std::array<std::int64_t, SPECIAL_COUNT> DigitCodes(const COptsItems& opts, int nDigits)
{
    // Codes 1 to 3 are asked of the options at one shared digit count.
    std::array<std::int64_t, SPECIAL_COUNT> values {};
    for (int i = 0; i < SPECIAL_COUNT; ++i)
        values[static_cast<size_t>(i)] = opts.NumericCodeValue(static_cast<UINT>(i + 1), nDigits);
    return values;
}

std::array<std::int64_t, SPECIAL_COUNT> FormedCodes(
    const COptsItems& opts, std::int64_t nMin, std::int64_t nMax, int nDigits)
{
    // Each code is formed from its pattern option at the given range and digit count; a negative
    // result means no code could be formed outside the answers.
    std::array<std::int64_t, SPECIAL_COUNT> values {};
    for (int i = 0; i < SPECIAL_COUNT; ++i)
        values[static_cast<size_t>(i)]
            = FormSpecialValue(opts.GetString(kOptPattern[i]), nMin, nMax, nDigits);
    return values;
}

int SpecialDigits(const std::array<std::int64_t, SPECIAL_COUNT>& v)
{
    // Negative values count as zero here, so a code that could not be formed does not raise the
    // digit count.
    return GetSpecialDigits(
        std::max<std::int64_t>(v[0], 0), std::max<std::int64_t>(v[1], 0), std::max<std::int64_t>(v[2], 0));
}

// A list type's codes: formed at the record's range, then all three at the
// largest digit count of the three.
bool ListSpecials(CRespItems& resp, const COptsItems& opts, std::int64_t nMin, std::int64_t nMax)
{
    // Only the formed codes' digit count is kept: the values set come from DigitCodes at that
    // count, so all three codes share one width.
    const std::array<std::int64_t, SPECIAL_COUNT> formed
        = FormedCodes(opts, nMin, nMax, std::max(1, GetDigits(nMin, nMax)));
    return SetSpecials(resp, opts, DigitCodes(opts, std::max(1, SpecialDigits(formed))));
}

// A type with a width of its own: formed at its range and width. Codes that
// need more digits (a code at the width would fall among the answers, or its
// form is wider) make the width grow to what they need; it never shrinks.
template <typename Width>
bool WideningSpecials(CRespItems& resp, const COptsItems& opts, LONG lMin, LONG lMax, Width& nDigits)
{
    constexpr int kMaxWidth = 18;
    const int nOld = static_cast<int>(nDigits);
    // A width of 0 starts at 1, so when nothing is missing a width of 0 comes back as 1 and the
    // record counts as changed.
    int nWidth = std::max(1, nOld);
    std::array<std::int64_t, SPECIAL_COUNT> values = FormedCodes(opts, lMin, lMax, nWidth);
    const auto anyMissing
        = [&] { return std::any_of(values.begin(), values.end(), [](std::int64_t v) { return v < 0; }); };
    // Each pass widens by at least one digit, or straight to what the formed codes need; for
    // example, width 2 with codes needing 4 goes to 4, then the codes are formed again at 4 and
    // checked anew, up to 18 digits.
    while ((anyMissing() || SpecialDigits(values) > nWidth) && nWidth < kMaxWidth) {
        nWidth = std::max(nWidth + 1, SpecialDigits(values));
        values = FormedCodes(opts, lMin, lMax, nWidth);
    }
    // The codes formed at the old width may still hold negative entries; SetSpecials leaves those
    // codes as they were and updates only the allowed switches and the other codes.
    if (anyMissing()) {
        // No width gives codes outside the answers: the codes and width stay.
        values = FormedCodes(opts, lMin, lMax, nOld);
        nWidth = nOld;
    }
    bool bChanged = false;
    if (nWidth > nOld)
        bChanged = Set(nDigits, nWidth);
    // SetSpecials comes first so the codes are set even when the width already changed.
    return SetSpecials(resp, opts, values) || bChanged;
}

template <typename List> std::pair<std::int64_t, std::int64_t> CodeRange(const List& items)
{
    // An empty list is taken as the range 0 to 0.
    if (items.empty())
        return { 0, 0 };
    // The bounds start from the first code, not from 0, so a list of only large codes keeps its
    // real minimum; for example, codes 3, 1 and 7 give 1 to 7.
    std::int64_t nMin = items.front().m_iCode;
    std::int64_t nMax = nMin;
    for (const auto& item : items) {
        nMin = std::min<std::int64_t>(nMin, item.m_iCode);
        nMax = std::max<std::int64_t>(nMax, item.m_iCode);
    }
    return { nMin, nMax };
}

} // namespace

bool StdVarName(CDataItems& data, const COptsItems& opts)
{
    return Set(data.m_strVarName, opts.GetString(OPT_VARNAME_PATTERN));
}

bool StdInterrupt(CDataItems& data, const COptsItems& opts)
{
    return Set(data.m_iAudioInterrupt, opts.GetInt(OPT_AUDIO_INTERRUPT));
}

bool StdInterrupt(CInfoItems& info, const COptsItems& opts)
{
    return Set(info.m_iAudioInterrupt, opts.GetInt(OPT_AUDIO_INTERRUPT));
}

bool StdInterrupt(CEditItems& edit, const COptsItems& opts)
{
    return Set(edit.m_iAudioInterrupt, opts.GetInt(OPT_AUDIO_INTERRUPT));
}

bool StdBranch(CDataItems& data, const COptsItems& opts)
{
    const int iClass = RecordType(data);
    // A card counts as a choice list when its kind's record class is pick-one or check.
    const bool bCardList = data.m_iRespType == RT_CARD && (iClass == RT_PICKONE || iClass == RT_CHECK);
    const bool bChoice = data.m_iRespType == RT_YESNO || data.m_iRespType == RT_PICKONE
        || data.m_iRespType == RT_CHECK || bCardList;
    const bool bSwitch = data.m_iRespType == RT_MONEY || data.m_iRespType == RT_NUMBER;
    if (!bChoice && !bSwitch)
        return false;
    CRespItems* pResp = data.GetResponseItems();
    if (!pResp)
        return false;
    bool bChanged = false;
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        const int iOption = opts.GetInt(kOptBranch[i]);
        // Money and number answers take only an on/off branch: option 1 stays 1 and any other
        // value becomes 0; for example, option 2 gives 2 on a pick-one but 0 on a number.
        const int iBranch = bSwitch ? (iOption == 1 ? 1 : 0) : iOption;
        bChanged = Set(pResp->m_arrSpecial[static_cast<size_t>(i)].iBranch, iBranch) || bChanged;
    }
    return bChanged;
}

bool StdStyle(CDataItems& data, const COptsItems& opts)
{
    // The options supply the upper 24 bits and the element keeps its own low byte; for example,
    // options 0x12345678 and element 0x000000AB give 0x123456AB.
    return Set(data.m_dwStyle, (opts.GetDword(OPT_STYLE) & 0xFFFFFF00u) | (data.m_dwStyle & 0xFFu));
}

bool StdCalcs(CDataItems& data, const COptsItems& opts)
{
    std::array<CDataItems::Calc, CDataItems::CALC_GROUPS> defaults {};
    bool bDiffer = false;
    // Group g's option ids lie 3*g past the first group's, taken as mode, from and to.
    for (int g = 0; g < CDataItems::CALC_GROUPS; ++g) {
        CDataItems::Calc& d = defaults[static_cast<size_t>(g)];
        d.iMode = opts.GetInt(OPT_CALC1_MODE + 3 * g);
        d.lFrom = opts.GetLong(OPT_CALC1_FROM + 3 * g);
        d.lTo = opts.GetLong(OPT_CALC1_TO + 3 * g);
        const CDataItems::Calc& c = data.m_arrCalcs[static_cast<size_t>(g)];
        // A group's range only counts where its mode uses it.
        if (c.iMode != d.iMode || (d.iMode == 2 && (c.lFrom != d.lFrom || c.lTo != d.lTo)))
            bDiffer = true;
    }
    // When any group differs, every group is replaced, including ranges in groups whose mode
    // ignores them; when none differ nothing is written, even if those unused ranges differ.
    if (!bDiffer)
        return false;
    data.m_arrCalcs = defaults;
    return true;
}

bool StdStds(CDataItems& data, const COptsItems& opts)
{
    CRespItems* pResp = nullptr;
    const int iClass = RecordType(data);
    // Other types leave pResp null, and dynamic_cast of a null pointer is null, so they fall
    // through to return false.
    if (data.m_iRespType == RT_YESNO || data.m_iRespType == RT_GENDER || iClass == RT_CHECK)
        pResp = data.GetResponseItems();
    if (auto* p = dynamic_cast<CRespYesNoItems*>(pResp))
        return Set(p->m_nYes, opts.GetUint(46)) | Set(p->m_nNo, opts.GetUint(47));
    if (auto* p = dynamic_cast<CRespGenderItems*>(pResp))
        return Set(p->m_nMale, opts.GetUint(48)) | Set(p->m_nFemale, opts.GetUint(49));
    if (auto* p = dynamic_cast<CRespCheckItems*>(pResp)) {
        const bool bChanged = Set(p->m_nChecked, opts.GetUint(50)) | Set(p->m_nNotChecked, opts.GetUint(51));
        // The check record's special codes are refreshed only when one of its values changed.
        if (bChanged)
            p->UpdateSpecial();
        return bChanged;
    }
    return false;
}

bool StdButtons(CDataItems& data, const COptsItems& opts)
{
    if (data.m_iRespType != RT_YESNO && data.m_iRespType != RT_GENDER)
        return false;
    const DWORD dwLCID = data.m_arrLCIDs.GetLCID();
    const int nOptLang = opts.m_arrLCIDs.GetCurrentIndex();
    // Buttons are set only when the element's current language is also the options' current
    // language and that language has a settings entry.
    if (dwLCID == 0 || dwLCID != opts.m_arrLCIDs.GetLCID() || nOptLang < 0
        || static_cast<size_t>(nOptLang) >= opts.m_arrLang.size())
        return false;
    const std::array<QString, 4>& files = opts.m_arrLang[static_cast<size_t>(nOptLang)].arrButtonFiles;
    CRespItems* pResp = data.GetResponseItems();
    const auto apply = [&](CArrLCIDs& lcids, std::vector<std::array<QString, 2>>& texts, int nFirst) -> bool {
        // The response record must carry the same language; the index GetCurrentIndex gives after
        // Find selects the text pair.
        if (!lcids.Find(dwLCID))
            return false;
        const size_t n = static_cast<size_t>(lcids.GetCurrentIndex());
        if (n >= texts.size())
            return false;
        return Set(texts[n][0], files[static_cast<size_t>(nFirst)])
            | Set(texts[n][1], files[static_cast<size_t>(nFirst + 1)]);
    };
    if (auto* p = dynamic_cast<CRespYesNoItems*>(pResp))
        return apply(p->m_arrLCIDs, p->m_arrTexts, 0);
    if (auto* p = dynamic_cast<CRespGenderItems*>(pResp))
        return apply(p->m_arrLCIDs, p->m_arrTexts, 2);
    return false;
}

bool StdSpecs(CDataItems& data, const COptsItems& opts)
{
    CRespItems* pResp = data.GetResponseItems();
    if (!pResp)
        return false;
    // The class chosen here fixes which record type pResp is cast to below.
    switch (RecordType(data)) {
    case RT_YESNO:
    case RT_GENDER:
    case RT_CHECK:
        // Two-answer and check records get the options' codes at one digit.
        return SetSpecials(*pResp, opts, DigitCodes(opts, 1));
    case RT_PICKONE: {
        // A pick-one's range runs from the lowest to the highest of its codes.
        const auto [nMin, nMax] = CodeRange(static_cast<CRespPickOneItems*>(pResp)->m_arrCodes);
        return ListSpecials(*pResp, opts, nMin, nMax);
    }
    case RT_SCALE: {
        const auto& points = static_cast<CRespScaleItems*>(pResp)->m_arrPoints;
        std::int64_t nMin = 0;
        std::int64_t nMax = 0;
        // A scale with no points is taken as the range 0 to 0.
        if (!points.empty()) {
            const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                [](const CRespScaleItems::Point& a, const CRespScaleItems::Point& b) {
                    return a.iValue < b.iValue;
                });
            nMin = lo->iValue;
            nMax = hi->iValue;
        }
        return ListSpecials(*pResp, opts, nMin, nMax);
    }
    case RT_RANK: {
        // A rank record with no items is still taken as the range 1 to 1.
        const auto* pRank = static_cast<CRespRankItems*>(pResp);
        // Ranks run from 1 to the number of items.
        return ListSpecials(
            *pResp, opts, 1, std::max<std::int64_t>(1, static_cast<std::int64_t>(pRank->m_arrItems.size())));
    }
    case RT_DATE: {
        // Date and time codes come straight from their options, with no forming at a range.
        std::array<std::int64_t, SPECIAL_COUNT> years {};
        for (int i = 0; i < SPECIAL_COUNT; ++i)
            years[static_cast<size_t>(i)] = opts.GetUint(kOptYear[i]);
        return SetSpecials(*pResp, opts, years);
    }
    case RT_TIME: {
        std::array<std::int64_t, SPECIAL_COUNT> hours {};
        for (int i = 0; i < SPECIAL_COUNT; ++i)
            hours[static_cast<size_t>(i)] = opts.GetUint(kOptHour[i]);
        return SetSpecials(*pResp, opts, hours);
    }
    case RT_SPAN: {
        auto* p = static_cast<CRespSpanItems*>(pResp);
        // Span and number records have a digit width of their own, which may grow to fit the
        // codes.
        return WideningSpecials(*pResp, opts, p->m_lMin, p->m_lMax, p->m_nDigits);
    }
    case RT_MONEY:
    case RT_NUMBER: {
        auto* p = static_cast<CRespNumberItems*>(pResp);
        return WideningSpecials(*pResp, opts, p->m_lMin, p->m_lMax, p->m_nDigits);
    }
    case RT_TEXT:
        // Text answers form no codes: every value is -1, so only the allowed switches change.
        return SetSpecials(*pResp, opts, { -1, -1, -1 });
    default:
        return false;
    }
}

bool StdDate(CDataItems& data, const COptsItems& opts)
{
    if (RecordType(data) != RT_DATE)
        return false;
    auto* p = dynamic_cast<CRespDateItems*>(data.GetResponseItems());
    if (!p)
        return false;
    // All ten fields are assigned, because | does not skip any Set after an earlier change.
    return Set(p->m_iComponents, opts.GetInt(53)) | Set(p->m_iYearFormat, opts.GetInt(54))
        | Set(p->m_nFixedYear, opts.GetUint(55)) | Set(p->m_iMissingDay, opts.GetInt(56))
        | Set(p->m_nDayCode, opts.GetUint(57)) | Set(p->m_iMissingMonth, opts.GetInt(58))
        | Set(p->m_nMonthCode, opts.GetUint(59)) | Set(p->m_lEarliest, opts.GetLong(60))
        | Set(p->m_lLatest, opts.GetLong(61)) | Set(p->m_iKeypad, opts.GetInt(63));
}

bool StdTime(CDataItems& data, const COptsItems& opts)
{
    if (RecordType(data) != RT_TIME)
        return false;
    auto* p = dynamic_cast<CRespTimeItems*>(data.GetResponseItems());
    if (!p)
        return false;
    return Set(p->m_iComponents, opts.GetInt(64)) | Set(p->m_iHourFormat, opts.GetInt(65))
        | Set(p->m_nFixedHour, opts.GetUint(66)) | Set(p->m_iMissingMinutes, opts.GetInt(67))
        | Set(p->m_nMinutesCode, opts.GetUint(68)) | Set(p->m_iMissingSeconds, opts.GetInt(69))
        | Set(p->m_nSecondsCode, opts.GetUint(70)) | Set(p->m_lEarliest, opts.GetLong(71))
        | Set(p->m_lLatest, opts.GetLong(72)) | Set(p->m_iKeypad, opts.GetInt(74));
}

bool StdTest(CDataItems& data, const COptsItems& opts)
{
    // The normalized type indexes the options' per-type test list; types past its end are left
    // alone.
    const int iType = NormalizeResponseType(data.m_iRespType);
    if (iType >= COptsItems::TEST_TYPE_COUNT)
        return false;
    CRespItems* pResp = data.GetResponseItems();
    if (!pResp)
        return false;
    const UINT nType = opts.m_arrTestTypes[static_cast<size_t>(iType)];
    // A test type the record does not accept leaves the record as it is.
    if (!pResp->IsTypeValid(nType, false))
        return false;
    bool bChanged = Set(pResp->m_nTestType, nType);
    if (auto* p = dynamic_cast<CRespPickOneItems*>(pResp))
        bChanged = Set(p->m_lTestValue, p->CalcTestValue(nType)) || bChanged;
    return bChanged;
}

bool StandardizeData(CDataItems& data, COptsItems& opts, DWORD dwChanges, DWORD dwLCID)
{
    bool bChanged = false;
    // Each operation runs only when its bit is set, and the operations run in this fixed order on
    // the same element.
    const auto run = [&](DWORD dwBit, bool (*op)(CDataItems&, const COptsItems&)) {
        if (dwChanges & dwBit)
            bChanged = op(data, opts) || bChanged;
    };
    run(GLOBAL_VARNAME, StdVarName);
    // The cast picks the CDataItems overload of the overloaded StdInterrupt.
    run(GLOBAL_INTERRUPT, static_cast<bool (*)(CDataItems&, const COptsItems&)>(StdInterrupt));
    run(GLOBAL_BRANCH, StdBranch);
    run(GLOBAL_STYLE, StdStyle);
    run(GLOBAL_CALCS, StdCalcs);
    run(GLOBAL_STDS, StdStds);
    run(GLOBAL_BUTTONS, StdButtons);
    run(GLOBAL_SPECS, StdSpecs);
    run(GLOBAL_DATE, StdDate);
    run(GLOBAL_TIME, StdTime);
    if (dwChanges & GLOBAL_TEST) {
        // The options are processed with the document's language just before StdTest reads their
        // test types.
        opts.Process(dwLCID);
        run(GLOBAL_TEST, StdTest);
    }
    return bChanged;
}

CGlobalChanger::Result CGlobalChanger::Run(DWORD dwChanges)
{
    // The count covers only this run and keeps the elements written so far when the run stops
    // early.
    m_nUpdated = 0;
    const UINT nElements = m_doc.GetElementCount();
    m_doc.InitProgress(
        QString::fromLatin1(GLOBAL_PROGRESS_TITLE), QString::fromLatin1(GLOBAL_PROGRESS_MESSAGE), nElements);
    COptsItems& opts = m_doc.GetOptions();
    for (UINT nRow = 0; nRow < nElements; ++nRow) {
        // A cancel stops at this row; elements written earlier stay written.
        if (!m_doc.StepProgress()) {
            m_doc.DoneProgress();
            return Result::Cancelled;
        }
        const UINT nKind = m_doc.GetType(nRow);
        // Info and edit rows are read only when the interrupt change is asked for; other kinds are
        // skipped without being read.
        if (nKind != ITEM_DATA
            && !((nKind == ITEM_INFO || nKind == ITEM_EDIT) && (dwChanges & GLOBAL_INTERRUPT)))
            continue;
        std::unique_ptr<CElementItems> pItems = m_doc.ReadElement(nRow);
        // A row that cannot be read ends the run, and the host, if there is one, is told which
        // row.
        if (!pItems) {
            m_doc.DoneProgress();
            if (m_pHost)
                m_pHost->BadBlock(nRow);
            return Result::BadBlock;
        }
        bool bChanged = false;
        if (auto* pData = dynamic_cast<CDataItems*>(pItems.get()))
            bChanged = StandardizeData(*pData, opts, dwChanges, m_doc.GetLCID());
        else if (auto* pInfo = dynamic_cast<CInfoItems*>(pItems.get()))
            bChanged = StdInterrupt(*pInfo, opts);
        else if (auto* pEdit = dynamic_cast<CEditItems*>(pItems.get()))
            bChanged = StdInterrupt(*pEdit, opts);
        // Unchanged elements are not written, so they do not count as updated.
        if (!bChanged)
            continue;
        // The element written back becomes the current one, and the list's
        // selection goes with it: the next move starts from where the list shows.
        m_doc.SetActiveRow(nRow);
        m_doc.AdjustRange(false);
        bool bWritten = false;
        // A failed write ends the run after closing the progress and showing the write error, as
        // every early return closes the progress first.
        if (!m_doc.WriteElement(pItems.get(), &bWritten)) {
            // The element reads well: it is the disk that failed.
            m_doc.DoneProgress();
            platform::prompt().Show(QString::fromUtf8(VEK_MSG_WRITE_ERROR), platform::Icon::Stop);
            return Result::WriteFailed;
        }
        ++m_nUpdated;
    }
    m_doc.DoneProgress();
    return Result::Done;
}

QString CGlobalChanger::UpdatedText() const
{
    // The message gets the updated count as its one argument.
    return platform::FormatMessage(QString::fromLatin1(GLOBAL_UPDATED), { m_nUpdated });
}

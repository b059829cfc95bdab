// CCodebookBuilder: prologue, element blocks, value lines and summaries of the RTF codebook.
#include "designer/products/Codebook.h"

#include "common/RichFontInfo.h"
#include "common/RichStdioFile.h"
#include "common/TextPrep.h"
#include "common/VekVar.h"
#include "designer/build/SpanUnits.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/PropItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TextTools.h"
#include "designer/model/TreeExpr.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/products/ProductFile.h"
#include "designer/products/ProductStrings.h"
#include "designer/products/RichStyle.h"
#include "platform/File.h"
#include "platform/Locale.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

constexpr char kEnd[] = "\r\n";
// Character-set numbers for which WritePrologue sets m_bRightToLeft.
constexpr UINT kHebrew = 177;
constexpr UINT kArabic = 178;

QString U(long long n)
{
    return QString::number(n);
}

// The colour number of an element kind in the colour table.
int ColorIndex(UINT nKind)
{
    // Numbers 1 to 5 follow the order of the colour table WritePrologue writes after its empty
    // entry 0: data, automatic, info, skip, edit. Every other kind uses 6, the section colour.
    switch (nKind) {
    case ITEM_DATA:
        return 1;
    case ITEM_AUTO:
        return 2;
    case ITEM_INFO:
        return 3;
    case ITEM_SKIP:
        return 4;
    case ITEM_EDIT:
        return 5;
    default:
        return 6;
    }
}

// Empty when the array has no current language, or when its index lies past the texts.
QString LangText(const CArrLCIDs& langs, const std::vector<QString>& texts)
{
    const int i = langs.GetCurrentIndex();
    return i >= 0 && static_cast<size_t>(i) < texts.size() ? texts[static_cast<size_t>(i)] : QString();
}

// The order of the day, month and year in a short date (each part's place, 0
// to 2) and the text between them; the same for hours, minutes and seconds in
// a time.
struct PartOrder
{
    int iFirst = 0; // day or hour
    int iSecond = 1; // month or minutes
    int iThird = 2; // year or seconds
    QString strSep;
};

// The separator is the first character that is not a letter, space or apostrophe, else the
// default. Each part's place is how many of the three letter positions precede it. Example:
// "MM/dd/yyyy" with d, M, y gives positions {3, 0, 6}, so the day is in place 1, the month in 0
// and the year in 2, with separator "/". If any letter is absent, the default order 0, 1, 2 is
// kept. The search is case-sensitive.
PartOrder OrderOf(const QString& strFormat, QChar a, QChar b, QChar c, QChar chDefaultSep)
{
    const qsizetype at[] = { strFormat.indexOf(a), strFormat.indexOf(b), strFormat.indexOf(c) };
    PartOrder order;
    order.strSep = chDefaultSep;
    for (const QChar ch : strFormat) {
        if (!ch.isLetter() && !ch.isSpace() && ch != u'\'') {
            order.strSep = ch;
            break;
        }
    }
    if (at[0] < 0 || at[1] < 0 || at[2] < 0)
        return order;
    // Counts the positions strictly before n. Since the three letters sit at distinct positions,
    // the places are always 0, 1 and 2 in some order.
    const auto rank = [&](qsizetype n) { return static_cast<int>((n > at[0]) + (n > at[1]) + (n > at[2])); };
    order.iFirst = rank(at[0]);
    order.iSecond = rank(at[1]);
    order.iThird = rank(at[2]);
    return order;
}

// A language's short-date order and separator, as the paper questionnaire lays
// out its date boxes.
PartOrder DateOrderOf(DWORD dwLCID)
{
    // Day-month-year keeps 0, 1, 2. Year-month-day puts the year in place 0 and the day in place
    // 2. Any other locale order is treated as month-day-year.
    PartOrder order;
    order.strSep = platform::locale::DateSeparator(dwLCID);
    switch (platform::locale::ShortDateOrder(dwLCID)) {
    case platform::locale::kDayMonthYear:
        order.iFirst = 0, order.iSecond = 1, order.iThird = 2;
        break;
    case platform::locale::kYearMonthDay:
        order.iFirst = 2, order.iSecond = 1, order.iThird = 0;
        break;
    default:
        order.iFirst = 1, order.iSecond = 0, order.iThird = 2;
        break;
    }
    return order;
}

// Hours, minutes and seconds always run in that order; only the separator
// comes from the format.
PartOrder TimeOrderOf(const QString& strTimeFormat)
{
    // Only the separator is taken from the format (':' when it has none); the places are then
    // reset to hours, minutes, seconds.
    PartOrder order = OrderOf(strTimeFormat, u'h', u'm', u's', u':');
    order.iFirst = 0, order.iSecond = 1, order.iThird = 2;
    return order;
}

// Parts placed by their order, the ones left out (empty) dropped, joined by the separator.
QString JoinParts(
    const PartOrder& order, const QString& strFirst, const QString& strSecond, const QString& strThird)
{
    // Needs the three places to be distinct values 0 to 2. Example, month-day-year with "dd",
    // "mm", "yyyy": placed becomes {"mm", "dd", "yyyy"}, joined as "mm/dd/yyyy". With the day
    // empty it gives "mm/yyyy".
    QString placed[3];
    placed[order.iFirst] = strFirst;
    placed[order.iSecond] = strSecond;
    placed[order.iThird] = strThird;
    QStringList parts;
    for (const QString& str : placed) {
        if (!str.isEmpty())
            parts.append(str);
    }
    return parts.join(order.strSep);
}

// n copies of the word's first letter in lower case: ("Year", 4) gives "yyyy". An empty word gives
// an empty part, which JoinParts drops.
QString Letters(const QString& strWord, int n)
{
    return strWord.isEmpty() ? QString() : QString(n, strWord.at(0).toLower());
}

// Pads to at least two digits: 7 gives "07", while 123 keeps all three.
QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Components 0 shows day, month and year; 1 drops the day; 2 leaves the year alone. The year has
// two letters or four.
QString DatePattern(const PartOrder& order, const QString& strYear, const QString& strMonth,
    const QString& strDay, int iComponents, bool bTwoDigitYear)
{
    return JoinParts(order, iComponents == 0 ? Letters(strDay, 2) : QString(),
        iComponents != 2 ? Letters(strMonth, 2) : QString(), Letters(strYear, bTwoDigitYear ? 2 : 4));
}

// Day numbers count from 1899-12-30: lDay 2 is 1900-01-01, written "01/01/1900" in day-month-year,
// or with year "00" when two digits are asked for.
QString DateBound(const PartOrder& order, LONG lDay, int iComponents, bool bTwoDigitYear)
{
    const QDate day = QDate(1899, 12, 30).addDays(lDay);
    const QString strYear = bTwoDigitYear ? TwoDigits(day.year() % 100) : QString::number(day.year());
    return JoinParts(order, iComponents == 0 ? TwoDigits(day.day()) : QString(),
        iComponents != 2 ? TwoDigits(day.month()) : QString(), strYear);
}

// The hour is always shown; components 1 drops the seconds and 2 keeps the hour alone.
QString TimePattern(const PartOrder& order, const QString& strHour, const QString& strMinutes,
    const QString& strSeconds, int iComponents)
{
    return JoinParts(order, Letters(strHour, 2), iComponents != 2 ? Letters(strMinutes, 2) : QString(),
        iComponents == 0 ? Letters(strSeconds, 2) : QString());
}

// Seconds of the day split into parts: 3725 gives 01, 02 and 05, joined as "01:02:05". Hours are
// not reduced modulo 24.
QString TimeBound(const PartOrder& order, LONG lSeconds, int iComponents)
{
    return JoinParts(order, TwoDigits(static_cast<int>(lSeconds / 3600)),
        iComponents != 2 ? TwoDigits(static_cast<int>(lSeconds / 60 % 60)) : QString(),
        iComponents == 0 ? TwoDigits(static_cast<int>(lSeconds % 60)) : QString());
}

} // namespace

// Format-string overloads read the order and separator from the pattern text; the LCID overloads
// take them from the locale instead.
QString CodebookDatePattern(const QString& strYear, const QString& strMonth, const QString& strDay,
    int iComponents, bool bTwoDigitYear, const QString& strShortDateFormat)
{
    return DatePattern(OrderOf(strShortDateFormat, u'd', u'M', u'y', u'/'), strYear, strMonth, strDay,
        iComponents, bTwoDigitYear);
}

QString CodebookDatePattern(const QString& strYear, const QString& strMonth, const QString& strDay,
    int iComponents, bool bTwoDigitYear, DWORD dwLCID)
{
    return DatePattern(DateOrderOf(dwLCID), strYear, strMonth, strDay, iComponents, bTwoDigitYear);
}

QString CodebookDateBound(LONG lDay, int iComponents, bool bTwoDigitYear, const QString& strShortDateFormat)
{
    return DateBound(OrderOf(strShortDateFormat, u'd', u'M', u'y', u'/'), lDay, iComponents, bTwoDigitYear);
}

QString CodebookDateBound(LONG lDay, int iComponents, bool bTwoDigitYear, DWORD dwLCID)
{
    return DateBound(DateOrderOf(dwLCID), lDay, iComponents, bTwoDigitYear);
}

QString CodebookTimePattern(const QString& strHour, const QString& strMinutes, const QString& strSeconds,
    int iComponents, const QString& strShortTimeFormat)
{
    return TimePattern(TimeOrderOf(strShortTimeFormat), strHour, strMinutes, strSeconds, iComponents);
}

QString CodebookTimePattern(const QString& strHour, const QString& strMinutes, const QString& strSeconds,
    int iComponents, DWORD dwLCID)
{
    return CodebookTimePattern(
        strHour, strMinutes, strSeconds, iComponents, platform::locale::TimeFormat(dwLCID));
}

QString CodebookTimeBound(LONG lSeconds, int iComponents, const QString& strShortTimeFormat)
{
    return TimeBound(TimeOrderOf(strShortTimeFormat), lSeconds, iComponents);
}

QString CodebookTimeBound(LONG lSeconds, int iComponents, DWORD dwLCID)
{
    return CodebookTimeBound(lSeconds, iComponents, platform::locale::TimeFormat(dwLCID));
}

// One range per component variable, in the order WriteParts pairs them with the sub variables. The
// marker lambda gives string 137 for the now and today limits. For the none and top limits it
// gives 136 when the bound may be unlimited, else the caller's fallback. Any other value gives an
// empty marker, which means the number itself is shown.
std::vector<CCodebookPartRange> CodebookPartRanges(const CRespItems& resp)
{
    const auto marker = [](LONG l, bool bUnlimited, const QString& strOther) {
        if (l == RESP_LIMIT_NOW || l == RESP_LIMIT_TODAY)
            return prodstr::Get(137);
        if (l == RESP_LIMIT_NONE || l == RESP_LIMIT_TOP)
            return bUnlimited ? prodstr::Get(136) : strOther;
        return QString();
    };
    std::vector<CCodebookPartRange> out;
    switch (resp.GetResponseType()) {
    case RT_DATE: {
        const auto& date = static_cast<const CRespDateItems&>(resp);
        // A year-only date has no component variables, so no ranges.
        if (date.m_iComponents == 2)
            break;
        // Year formats 1 and 2 store two digits; format 3 shows marker 137 at both ends; format 4
        // shows the fixed year at both ends.
        const bool bTwoDigits = date.m_iYearFormat == 1 || date.m_iYearFormat == 2;
        const auto year = [&](LONG lDay) {
            const QString strMarker = marker(lDay, true, QString());
            if (!strMarker.isEmpty())
                return strMarker;
            // lDay 2 gives year 1900, or 0 with two digits.
            const int iYear = QDate(1899, 12, 30).addDays(lDay).year();
            return U(bTwoDigits ? iYear % 100 : iYear);
        };
        CCodebookPartRange y;
        if (date.m_iYearFormat == 3) {
            y.strMin = y.strMax = prodstr::Get(137);
        } else if (date.m_iYearFormat == 4) {
            y.strMin = y.strMax = U(date.m_nFixedYear);
        } else {
            y.strMin = year(date.m_lEarliest);
            y.strMax = year(date.m_lLatest);
        }
        out.push_back(y);
        // The day may be missing when either the day or the month may be missing.
        out.push_back({ QStringLiteral("1"), QStringLiteral("12"), date.m_iMissingMonth != 0 });
        if (date.m_iComponents == 0)
            out.push_back({ QStringLiteral("1"), QStringLiteral("31"),
                date.m_iMissingDay != 0 || date.m_iMissingMonth != 0 });
        break;
    }
    case RT_TIME: {
        const auto& time = static_cast<const CRespTimeItems&>(resp);
        if (time.m_iComponents == 2)
            break;
        // Unlimited bounds fall back to "0" for the earliest hour and "23" for the latest; other
        // bounds are whole hours, so 45000 seconds gives 12.
        const auto hour = [&](LONG lSeconds, const QString& strUnlimited) {
            const QString strMarker = marker(lSeconds, false, strUnlimited);
            return strMarker.isEmpty() ? U(lSeconds / 3600) : strMarker;
        };
        CCodebookPartRange h;
        if (time.m_iHourFormat == 2) {
            h.strMin = h.strMax = U(time.m_nFixedHour);
        } else {
            h.strMin = hour(time.m_lEarliest, QStringLiteral("0"));
            h.strMax = hour(time.m_lLatest, QStringLiteral("23"));
        }
        out.push_back(h);
        out.push_back({ QStringLiteral("0"), QStringLiteral("59"), time.m_iMissingMinutes != 0 });
        if (time.m_iComponents == 0)
            out.push_back({ QStringLiteral("0"), QStringLiteral("59"), time.m_iMissingSeconds != 0 });
        break;
    }
    case RT_SPAN: {
        // Each unit is a three-digit field of its own.
        for (const CSpanUnitInUse& unit : SpanUnitsInUse(static_cast<const CRespSpanItems&>(resp)))
            out.push_back({ QStringLiteral("0"), QStringLiteral("999"), unit.bMissing });
        break;
    }
    default:
        break;
    }
    return out;
}

// Check and rank items give their description in the current language as plain text, without
// speech markup. A date or time gives the standard texts from id 5 or id 11 onward, one for each
// part it keeps. A span gives one unit text for each unit in use, its index clamped to the
// seven-entry table.
std::vector<QString> CodebookPartTexts(CVekDoc& doc, const CRespItems& resp, UINT nCharSet)
{
    std::vector<QString> out;
    const auto items = [&](const std::vector<CCheckItem>& list, const CArrLCIDs& langs) {
        const int iLang = langs.GetCurrentIndex();
        for (const CCheckItem& item : list) {
            const QString strRich = iLang >= 0 && static_cast<size_t>(iLang) < item.m_arrLang.size()
                ? item.m_arrLang[static_cast<size_t>(iLang)].strDescription
                : QString();
            out.push_back(StripSpeechMarkup(PlainText(strRich, nCharSet)));
        }
    };
    // Parts kept by a date's or time's components setting: all three, the
    // first two, or none (the year or hour alone has no parts).
    const auto words = [&](UINT nFirst, int iComponents) {
        const int n = iComponents == 0 ? 3 : iComponents == 1 ? 2 : 0;
        for (int i = 0; i < n; ++i)
            out.push_back(StdText(doc, nFirst + static_cast<UINT>(i)));
    };
    switch (resp.GetResponseType()) {
    case RT_CHECK: {
        const auto& check = static_cast<const CRespCheckItems&>(resp);
        items(check.m_arrItems, check.m_arrLCIDs);
        break;
    }
    case RT_RANK: {
        const auto& rank = static_cast<const CRespRankItems&>(resp);
        items(rank.m_arrItems, rank.m_arrLCIDs);
        break;
    }
    case RT_DATE:
        words(5, static_cast<const CRespDateItems&>(resp).m_iComponents);
        break;
    case RT_TIME:
        words(11, static_cast<const CRespTimeItems&>(resp).m_iComponents);
        break;
    case RT_SPAN: {
        static const UINT units[] = { 8, 9, 57, 10, 14, 15, 16 };
        for (const CSpanUnitInUse& unit : SpanUnitsInUse(static_cast<const CRespSpanItems&>(resp)))
            out.push_back(StdText(doc, units[std::clamp(unit.iUnit, 0, 6)]));
        break;
    }
    default:
        break;
    }
    return out;
}

// lLast is the most items ranked; lFirst is the least when positive, else 1. lItemFirst is 0 when
// not every item must be ranked or a minimum is set, else 1. Example: 5 items, most 5, least 0
// gives count 1 - 5 and item values 1 - 5; with most 3 the item range becomes 0 - 3.
CCodebookRankRange CodebookRankRange(const CRespRankItems& rank)
{
    const LONG nItems = static_cast<LONG>(rank.m_arrItems.size());
    CCodebookRankRange r;
    r.lLast = static_cast<LONG>(rank.MostRanked());
    const LONG lMinimum = static_cast<LONG>(rank.LeastRanked());
    const bool bMinimum = lMinimum > 0;
    r.lFirst = bMinimum ? lMinimum : 1;
    r.lItemFirst = r.lLast < nItems || bMinimum ? 0 : 1;
    return r;
}

// Kind 5 has a fixed range 100 - 99999 with six-digit codes. Any other kind uses the custom text's
// length as both bounds: a 12-character text gives 12 - 12 with three-digit codes, a 6-character
// one two-digit codes.
CCodebookPatternRange CodebookPatternRange(const CRespPatternItems& pattern)
{
    CCodebookPatternRange r;
    if (pattern.m_iKind == 5) {
        r.lMin = 100;
        r.lMax = 99999;
        r.nCodeDigits = 6;
        return r;
    }
    r.lMin = r.lMax = static_cast<LONG>(pattern.m_strCustom.size());
    r.nCodeDigits = r.lMax > 9 ? 3 : 2;
    return r;
}

// The special index is zero-based here, while NumericCodeValue takes it one-based.
LONG CodebookStandardCode(const COptsItems& opts, int iSpecial, int nDigits)
{
    return static_cast<LONG>(opts.NumericCodeValue(static_cast<UINT>(iSpecial + 1), nDigits));
}

// Include slots 0 to 6 stand for notes, components, skips, edits, info, sections and colours, in
// that order.
CCodebookOptions CCodebookOptions::From(const CBuildCodebookItems& items)
{
    CCodebookOptions o;
    o.bDataNotes = items.m_arrIncludes[0] != 0;
    o.bComponents = items.m_arrIncludes[1] != 0;
    o.bSkips = items.m_arrIncludes[2] != 0;
    o.bEdits = items.m_arrIncludes[3] != 0;
    o.bInfo = items.m_arrIncludes[4] != 0;
    o.bSections = items.m_arrIncludes[5] != 0;
    o.bColors = items.m_arrIncludes[6] != 0;
    o.bCards = items.m_bResponseCards != 0;
    return o;
}

CCodebookBuilder::CCodebookBuilder(
    CVekDoc& doc, DWORD dwLCID, const CCodebookOptions& options, const ITwipsMeasurer& measurer)
    : m_doc(doc)
    , m_dwLCID(dwLCID)
    , m_opt(options)
    , m_measurer(measurer)
    , m_walk(doc, dwLCID)
{
}

CCodebookBuilder::~CCodebookBuilder() = default;

// CRLF is replaced before a lone LF, so each CRLF becomes one \line rather than two.
QString CCodebookBuilder::Rich(const QString& strPlain)
{
    QString str = PlainToRich(strPlain);
    str.replace(QLatin1String("\r\n"), QLatin1String("\\line "));
    str.replace(QLatin1Char('\n'), QLatin1String("\\line "));
    str.replace(QLatin1Char('\t'), QLatin1String("\\tab "));
    return str;
}

QString CCodebookBuilder::Std(UINT nId) const
{
    return StdText(m_doc, nId);
}

QString CCodebookBuilder::Subst(const CProductVisit& visit, const QString& strText) const
{
    return SubstVisit(visit, strText);
}

QString CCodebookBuilder::ConditionText(const CExpr& expr) const
{
    return CTreeExpr::Print(expr, m_doc.GetTranslations(), &m_doc.GetDictionary());
}

bool CCodebookBuilder::BuildCBRichText(const QString& strPath)
{
    return WriteProductFile(strPath, m_strError, [this](platform::File& file) { return BuildOn(file); });
}

// A failed walk reports its failed row one-based. The question column is sized from the widest
// column text in bold italic, and the variable column from the width of fourteen M's in the plain
// style.
bool CCodebookBuilder::Prepare()
{
    if (!m_walk.Prepare()) {
        m_strError = prodstr::Get(274).arg(m_walk.FailedRow() + 1);
        return false;
    }
    CRichFontInfo docFont = m_doc.GetDefaultFont();
    CRichStyle question(docFont, m_measurer, 20);
    question.SetBold(true);
    question.SetItalic(true);
    int nWidest = 0;
    for (const QString& str : m_walk.ColumnTexts())
        nWidest = std::max(nWidest, question.GetTextWid(str));
    const CRichStyle variable(docFont, m_measurer, 20);
    m_cols = CCodebookColumns::Make(QuestionColumnWidth(nWidest),
        static_cast<UINT>(variable.GetTextWid(QStringLiteral("MMMMMMMMMMMMMM"))));
    return true;
}

bool CCodebookBuilder::BuildOn(platform::File& file)
{
    // Translations are read first; a failure there keeps its own message and opens no progress.
    if (!ReadProductTranslations(m_doc, m_dwLCID, m_strError))
        return false;
    // Two steps an element: the first pass, then the element pass.
    const UINT nElements = m_doc.GetElementCount();
    // The total is two steps per element: the loop just below takes the first nElements, and the
    // element pass takes the rest.
    m_doc.InitProgress(prodstr::Get(112), prodstr::Get(112), 2 * nElements);
    const bool bPrepared = Prepare();
    bool bGoOn = bPrepared;
    for (UINT i = 0; bGoOn && i < nElements; ++i)
        bGoOn = m_doc.StepProgress();
    // When Prepare failed, its message stands; only a user cancel gets the cancelled message.
    if (!bGoOn) {
        m_doc.DoneProgress();
        if (bPrepared)
            m_strError = QStringLiteral("The codebook was cancelled.");
        return false;
    }
    CRichStdioFile rtf(file);
    // Thousands of small pieces: the file takes them in large writes.
    rtf.SetBuffered(true);
    // m_pRtf points at the stack stream only during the build and is reset on every return below.
    m_pRtf = &rtf;
    m_cardUses.clear();
    m_helper.Clear();
    WritePrologue();
    // UINT(-1) stands for no row yet, so the first visit always steps.
    UINT nLastRow = UINT(-1);
    for (const CProductVisit& visit : m_walk.Visits()) {
        // A table's repeated rows step once, at their first visit.
        if (visit.nCategory <= 1 && visit.nRow != nLastRow && !m_doc.StepProgress()) {
            m_doc.DoneProgress();
            m_pRtf = nullptr;
            m_strError = QStringLiteral("The codebook was cancelled.");
            return false;
        }
        // Updated on every visit, so a row seen again in a later category does not step again.
        nLastRow = visit.nRow;
        WriteElement(visit);
    }
    m_doc.DoneProgress();
    // The summaries follow the progress; the card summary relies on the uses WriteData collected
    // into m_cardUses.
    WriteSummary();
    if (m_opt.bCards)
        WriteCardSummary();
    rtf << "}";
    m_pRtf = nullptr;
    // With buffering on, write errors surface at Flush, which decides the result.
    if (!rtf.Flush()) {
        m_strError = rtf.ErrorString();
        return false;
    }
    return true;
}

// Without a font for the language, font 0 is a default-constructed font, not the document default.
// Its charset drives the plain-text conversions of later lines and the right-to-left layout.
void CCodebookBuilder::WritePrologue()
{
    CRichStdioFile& rtf = *m_pRtf;
    CRichFontInfo langFont;
    if (const CRichFontInfo* pFont = m_doc.GetFontForLng(m_dwLCID))
        langFont = *pFont;
    langFont.m_nFontNumber = 0;
    langFont.m_lSize = 20;
    CRichFontInfo docFont = m_doc.GetDefaultFont();
    docFont.m_nFontNumber = 1;
    docFont.m_lSize = 20;
    m_helper.m_nCharSet = langFont.m_nCharSet;
    m_bRightToLeft = langFont.m_nCharSet == kHebrew || langFont.m_nCharSet == kArabic;
    CRichFontTable fonts;
    fonts.Add(langFont);
    fonts.Add(docFont);

    rtf << "{\\rtf1\\ansi\\deff0\\deflang" << U(m_dwLCID) << kEnd;
    rtf << fonts.GetControlWords().replace(QLatin1Char('\n'), QLatin1String(kEnd));
    // The empty first entry is colour 0; the six kinds follow in the order ColorIndex assumes. The
    // value packs red in its lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    rtf << "{\\colortbl;";
    for (const UINT nKind : { ITEM_DATA, ITEM_AUTO, ITEM_INFO, ITEM_SKIP, ITEM_EDIT, ITEM_SECTION }) {
        const DWORD c = CVekDoc::GetColorForType(nKind);
        rtf << QStringLiteral("\\red%1\\green%2\\blue%3;")
                   .arg(c & 0xFF)
                   .arg((c >> 8) & 0xFF)
                   .arg((c >> 16) & 0xFF);
    }
    rtf << "}" << kEnd;
    rtf << CodebookStyleSheet(m_cols, m_bRightToLeft);

    CPropItems props;
    m_doc.ReadAuxRecord(AUX_PROPERTIES, &props);
    rtf << ProductInfoGroup(m_doc, m_dwLCID, props, &Rich) << kEnd;
    rtf << "\\deftab720\\margl1080\\margr1080\\margt720\\margb720 " << kEnd;
    rtf << "\\sectd\\sbknone\\headery1440\\footery1200\\endnhere" << kEnd;

    CArrLCIDs lang;
    lang.Add(m_dwLCID);
    const QString strLang = Rich(lang.GetLanguage(0));
    // Header tab stops sit at the question column, the end of the variable column, the code
    // column, and right-aligned at the text width. The second header line reads string 185 when
    // the layout is right to left, else 118.
    const QString strTabs = QStringLiteral("\\tx%1\\tx%2\\tx%3\\tqr\\tx%4")
                                .arg(m_cols.Q)
                                .arg(m_cols.Q + m_cols.V)
                                .arg(m_cols.C)
                                .arg(CCodebookColumns::TEXT_WIDTH);
    rtf << "{\\header\\pard\\plain\\s1\\sa240\\sb0\\f1\\fs20\\qc\\b\\i " << prodstr::Get(116) << " - \\f0"
        << strLang << "\\par\\pard\\plain\\s1\\sa240\\sb0\\f1\\fs20" << strTabs << "\\shading500\\b "
        << prodstr::Get(m_bRightToLeft ? 185 : 118) << " \\par }" << kEnd;

    // Same fallback as the footer time of the change history, but only the date is printed.
    QDate date = m_footerDate;
    if (!date.isValid()) {
        const QFileInfo info(m_doc.GetPathName());
        date = info.exists() ? info.lastModified().date() : QDate::currentDate();
    }
    const UINT W = CCodebookColumns::TEXT_WIDTH;
    // A centred tab at half the text width and a right tab at the full width place the title and
    // the page number.
    rtf << "{\\footer\\pard\\plain\\s1\\sa0\\sb240\\f1\\fs20\\tqc\\tx" << U(W / 2) << "\\tqr\\tx" << U(W)
        << "\\i " << Rich(QLatin1Char(' ') + platform::locale::ShortDate(m_dwLCID, date)) << "\\i\\b\\tab "
        << Rich(m_doc.GetFileTitle()) << "\\i0\\b0\\tab " << prodstr::Get(124) << " \\chpgn\\par }" << kEnd;
}

// Only style 1 can be right to left; styles 1 and 3 are set in font 0, the language font, and the
// others in font 1.
void CCodebookBuilder::Para(int nStyle)
{
    *m_pRtf << "\\pard\\plain " << CodebookStyleWords(nStyle, m_cols, m_bRightToLeft && nStyle == 1)
            << "\\fs20" << (nStyle == 1 || nStyle == 3 ? "\\f0 " : "\\f1 ");
}

// Tables, formats, markers, comments and reports write nothing. When skips or edits are on, the
// helper is updated for the row before the kind decides what to write, so value lines asking
// InSkip see this row's state. Automatic variables are always written; data rows are written when
// they apply for the visit's letter; info and sections when they apply with a space letter.
void CCodebookBuilder::WriteElement(const CProductVisit& visit)
{
    const UINT nType = m_doc.GetType(visit.nRow);
    if (nType == ITEM_TABLE || nType == ITEM_FORMAT || nType == ITEM_MARKER || nType == ITEM_COMMENT
        || nType == ITEM_REPORT)
        return;
    if (m_opt.bSkips || m_opt.bEdits)
        m_helper.CheckSkipStatus(visit.nRow);
    CElementItems* pItems = m_walk.Items(visit.nRow);
    if (!pItems)
        return;
    switch (nType) {
    case ITEM_DATA:
        if (m_walk.Applies(visit.nRow, visit.chLetter))
            WriteData(visit, static_cast<CDataItems&>(*pItems));
        break;
    case ITEM_AUTO:
        WriteAuto(visit);
        break;
    case ITEM_INFO:
        if (m_opt.bInfo && m_walk.Applies(visit.nRow, QLatin1Char(' ')))
            WriteInfo(visit, false);
        break;
    case ITEM_SECTION:
        if (m_opt.bSections && m_walk.Applies(visit.nRow, QLatin1Char(' ')))
            WriteInfo(visit, true);
        break;
    case ITEM_SKIP:
        if (m_opt.bSkips)
            WriteSkip(visit);
        break;
    case ITEM_EDIT:
        if (m_opt.bEdits)
            WriteEdit(visit);
        break;
    default:
        break;
    }
}

// The label is bold, coloured by kind when colours are on. If it fits within the question column
// less 60 twips, a tab follows; otherwise two line breaks put the text below it.
void CCodebookBuilder::WriteLabel(const QString& strLabel, UINT nKind)
{
    CRichStdioFile& rtf = *m_pRtf;
    rtf << "{\\b ";
    if (m_opt.bColors)
        rtf << QStringLiteral("\\cf%1 ").arg(ColorIndex(nKind));
    rtf << Rich(strLabel) << "}";
    CRichStyle bold(m_doc.GetDefaultFont(), m_measurer, 20);
    bold.SetBold(true);
    rtf << (bold.GetTextWid(strLabel) < static_cast<int>(m_cols.Q) - 60 ? "\\tab " : "\\line\\line ");
}

// Blank or whitespace-only notes write nothing; otherwise a new paragraph in the given style holds
// string 458 and the notes in italics.
void CCodebookBuilder::WriteNotes(const QString& strNotes, int nStyle)
{
    if (strNotes.trimmed().isEmpty())
        return;
    *m_pRtf << "\\par\\pard\\plain " << CodebookStyleWords(nStyle, m_cols, false) << "\\fs20\\f1 {\\i "
            << prodstr::Get(458) << Rich(strNotes) << "}";
}

// The code goes out as given, only the meaning through Rich; callers pass numbers or already
// formatted bounds.
void CCodebookBuilder::ValueLine(const QString& strCode, const QString& strMeaning)
{
    *m_pRtf << "\\tab\\b " << strCode << "\\tab\\b0 =\\tab " << Rich(strMeaning) << "\n\\par ";
}

// Unlike the stored lCode the specials lambda prints, these codes are recomputed from the options
// with the given digit count. Labels 17 to 19 follow the order of m_arrSpecial.
void CCodebookBuilder::StandardCodeLines(const CRespItems& resp, int nDigits)
{
    static const UINT ids[] = { 17, 18, 19 };
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        if (resp.m_arrSpecial[static_cast<size_t>(i)].iAllowed != 0)
            ValueLine(U(CodebookStandardCode(m_doc.GetOptions(), i, nDigits)), Std(ids[i]));
    }
}

// Writes nothing unless the helper reports a skip in force, skips or edits are included, and the
// variable index is valid. Skip type 0 writes the skip code, 1 the alternate and 2 both. A code
// equal to the allowed not-applicable code is left out, and so is an alternate equal to the skip
// code. With bPartWord, date and time labels get the first part's word in brackets.
void CCodebookBuilder::SkipCodeLines(int iVar, bool bPartWord)
{
    if (!m_helper.InSkip() || !(m_opt.bSkips || m_opt.bEdits) || iVar < 0)
        return;
    const int iType = m_helper.GetSkipType();
    const CVarItems* pItems = m_doc.GetDictionary().GetVar(iVar);
    if (!pItems)
        return;
    const auto* pData = dynamic_cast<CDataItems*>(m_walk.Items(pItems->m_nElem));
    if (!pData)
        return;
    CVekVar var;
    pItems->CopyTo(&var);
    pData->SetVarMgmt(&var, &m_doc.GetOptions(), m_doc.GetTranslations(), m_helper.m_nCharSet);
    QString strLabel = Std(41);
    if (bPartWord && pData->m_iRespType == RT_DATE)
        strLabel += QStringLiteral(" (") + Std(5) + QLatin1Char(')');
    else if (bPartWord && pData->m_iRespType == RT_TIME)
        strLabel += QStringLiteral(" (") + Std(11) + QLatin1Char(')');
    const LONG lNA = pData->GetResponseItems().m_arrSpecial[SPECIAL_NA].iAllowed != 0
        ? pData->GetResponseItems().m_arrSpecial[SPECIAL_NA].lCode
        : -1;
    // The skip code is the single value the variable's if-skipped choice
    // gives; the alternate one is kept apart.
    const LONG lSkip = SkipCodeOf(*pData, var);
    if ((iType == 0 || iType == 2) && lSkip >= 0 && lSkip != lNA)
        ValueLine(U(lSkip), strLabel);
    // A negative m_lSkip2 means there is no alternate code.
    const LONG lAlt = var.m_lSkip2 >= 0 ? var.m_lSkip2 : -1;
    if ((iType == 1 || iType == 2) && lAlt >= 0 && lAlt != lNA && lAlt != lSkip)
        ValueLine(U(lAlt), strLabel);
}

// The question line gives the number with a full stop, in colour 1, then the question text with
// the visit's substitutions. The variable line follows: a name wider than the variable column less
// 360 twips pushes the label to a new line. For a check-all question, the length shown comes from
// CheckAllLength instead of the dictionary width.
void CCodebookBuilder::WriteData(const CProductVisit& visit, CDataItems& data)
{
    CRichStdioFile& rtf = *m_pRtf;
    const int iVar = m_walk.VarIndex(visit.nRow, visit.nCategory);
    const CVarItems* pVar = m_doc.GetDictionary().GetVar(iVar);
    if (!pVar)
        return;
    Para(1);
    rtf << "\\b {\\b\\i ";
    if (m_opt.bColors)
        rtf << "\\cf1 ";
    rtf << Rich(pVar->m_strQNum) << ".}\\tab " << Subst(visit, LangText(data.m_arrLCIDs, data.m_arrTexts))
        << "\\b0";
    rtf << "\\par ";

    // The variable line.
    Para(2);
    CRichStyle name(m_doc.GetDefaultFont(), m_measurer, 20);
    name.SetBold(true);
    name.SetItalic(true);
    const CRespItems& resp = std::as_const(data).GetResponseItems();
    UINT nLength = pVar->m_nWidth;
    if (const auto* pCheck = dynamic_cast<const CRespCheckItems*>(&resp)) {
        const bool bSpecial = std::any_of(resp.m_arrSpecial.begin(), resp.m_arrSpecial.end(),
            [](const CSpecialCode& s) { return s.iAllowed != 0; });
        nLength = CheckAllLength(static_cast<UINT>(pCheck->m_arrItems.size()), bSpecial);
    }
    rtf << QStringLiteral("\\tqr\\tx%1 ").arg(CCodebookColumns::TEXT_WIDTH) << "{\\b\\i "
        << Rich(pVar->m_strName) << "}"
        << (name.GetTextWid(pVar->m_strName) > static_cast<int>(m_cols.V) - 360 ? "\\line " : "\\tab ")
        << Rich(Subst(visit, data.m_strLabel)) << "\\tab " << U(nLength) << "\\par ";

    // Card uses are recorded even when cards are not included; only the card line here depends on
    // bCards. Each use is "number<tab>name", which the card summary prints as it stands.
    if (!data.m_strCard.isEmpty() && data.m_iRespType == RT_CARD) {
        m_cardUses[data.m_strCard] << pVar->m_strQNum + QStringLiteral("\t") + pVar->m_strName;
        if (m_opt.bCards) {
            Para(5);
            rtf << prodstr::Get(656) << "  \\b " << Rich(data.m_strCard) << "\\b0\\par ";
        }
    }
    WriteValues(visit, data, iVar);
    if (m_opt.bDataNotes)
        WriteNotes(data.m_memo.m_strNotes, 5);
    rtf << "\n\\par\\keepn0\\par ";
}

// The variable is rebuilt from its dictionary entry so its codes and labels match the built form.
// Tab stops are right-aligned at C - V/4 and C - V/8 and left-aligned at C: with V 1600 and C
// 4000, that is 3600, 3800 and 4000.
void CCodebookBuilder::WriteValues(const CProductVisit& visit, CDataItems& data, int iVar)
{
    (void)visit;
    CRichStdioFile& rtf = *m_pRtf;
    const CVarItems* pItems = m_doc.GetDictionary().GetVar(iVar);
    CVekVar var;
    pItems->CopyTo(&var);
    data.SetVarMgmt(&var, &m_doc.GetOptions(), m_doc.GetTranslations(), m_helper.m_nCharSet);
    const int V = static_cast<int>(m_cols.V);
    const int C = static_cast<int>(m_cols.C);
    rtf << "\\pard\\plain " << CodebookStyleWords(3, m_cols, false) << "\\fs20\\f0 "
        << QStringLiteral("\\tqr\\tx%1\\tqr\\tx%2\\tx%3 ").arg(C - V / 4).arg(C - V / 8).arg(C);
    const CRespItems& resp = std::as_const(data).GetResponseItems();
    const auto specials = [&](const QString& strAfter) {
        static const UINT ids[] = { 17, 18, 19 };
        for (int i = 0; i < SPECIAL_COUNT; ++i) {
            if (resp.m_arrSpecial[static_cast<size_t>(i)].iAllowed != 0)
                ValueLine(U(resp.m_arrSpecial[static_cast<size_t>(i)].lCode), Std(ids[i]) + strAfter);
        }
    };
    // Each bound prints marker 137 or 136 for the special limits and otherwise its number.
    const auto range = [&](LONG lMin, LONG lMax, const QString& strMeaning) {
        const auto bound = [&](LONG l) {
            if (l == RESP_LIMIT_NOW || l == RESP_LIMIT_TODAY)
                return prodstr::Get(137);
            if (l == RESP_LIMIT_NONE || l == RESP_LIMIT_TOP)
                return prodstr::Get(136);
            return U(l);
        };
        ValueLine(bound(lMin) + QStringLiteral(" - ") + bound(lMax), strMeaning);
    };
    // The class comes from the response type together with the card kind, so a card question lists
    // values by the class it maps to.
    const int iType = ResponseClassFor(data.m_iRespType, data.m_iCardKind);
    switch (iType) {
    case RT_YESNO:
    case RT_GENDER:
    case RT_PICKONE: {
        // The built variable lists the special codes among its codes; they
        // follow the answers in their own lines.
        std::vector<size_t> answers;
        // Walks only as far as the shorter of codes and labels, leaving out the three special
        // indexes.
        for (size_t i = 0; i < var.m_Codes.size() && i < var.m_Labels.size(); ++i) {
            const int n = static_cast<int>(i);
            if (n != var.m_indexDK && n != var.m_indexRef && n != var.m_indexNA)
                answers.push_back(i);
        }
        // The variable holds a yes/no pair smaller value first; the codebook
        // reads No before Yes whatever their values.
        if (const auto* pYesNo = dynamic_cast<const CRespYesNoItems*>(&resp)) {
            // Moves the No code to the front and keeps the others in their order: codes [0, 1]
            // with m_nNo 1 become [1, 0].
            std::stable_partition(
                answers.begin(), answers.end(), [&](size_t i) { return var.m_Codes[i] == pYesNo->m_nNo; });
        }
        for (const size_t i : answers)
            ValueLine(U(var.m_Codes[i]), var.m_Labels[i]);
        specials(QString());
        SkipCodeLines(iVar);
        break;
    }
    case RT_SCALE: {
        // Only the labelled points are stored; the ones between them are
        // points of the scale all the same and are listed as runs.
        const auto& scale = static_cast<const CRespScaleItems&>(resp);
        // The map keeps values sorted. When a value appears more than once, a later label replaces
        // an earlier one, but an empty label never clears one, since try_emplace leaves an
        // existing entry alone.
        const int iLang = scale.m_arrLCIDs.GetCurrentIndex();
        std::map<int, QString> labels;
        for (const CRespScaleItems::Point& point : scale.m_arrPoints) {
            const QString strRich = iLang >= 0 && static_cast<size_t>(iLang) < point.arrLabels.size()
                ? point.arrLabels[static_cast<size_t>(iLang)]
                : QString();
            const QString strLabel = StripSpeechMarkup(PlainText(strRich, m_helper.m_nCharSet)).trimmed();
            if (!strLabel.isEmpty())
                labels[point.iValue] = strLabel;
            else
                labels.try_emplace(point.iValue);
        }
        if (!labels.empty()) {
            const int nLow = labels.begin()->first;
            const int nHigh = labels.rbegin()->first;
            for (int n = nLow; n <= nHigh;) {
                const auto it = labels.find(n);
                if (it != labels.end() && !it->second.isEmpty()) {
                    ValueLine(U(n), it->second);
                    ++n;
                    continue;
                }
                int nLast = n;
                // Grows the run while the next value is absent or unlabelled; an unlabelled
                // highest point ends up inside the run.
                while (nLast < nHigh) {
                    const auto next = labels.find(nLast + 1);
                    if (next != labels.end() && !next->second.isEmpty())
                        break;
                    ++nLast;
                }
                if (nLast == n)
                    ValueLine(U(n), QStringLiteral("unlabeled scale point"));
                else
                    ValueLine(
                        U(n) + QStringLiteral(" - ") + U(nLast), QStringLiteral("unlabeled scale points"));
                n = nLast + 1;
            }
        }
        specials(QString());
        SkipCodeLines(iVar);
        break;
    }
    case RT_CHECK:
    case RT_RANK: {
        const bool bCheck = iType == RT_CHECK;
        const std::vector<CCheckItem>& items = bCheck ? static_cast<const CRespCheckItems&>(resp).m_arrItems
                                                      : static_cast<const CRespRankItems&>(resp).m_arrItems;
        // A check question counts 0 up to its item count; a rank question takes its bounds from
        // CodebookRankRange.
        CCodebookRankRange ranks;
        if (bCheck)
            ranks = { 0, static_cast<LONG>(items.size()), 0 };
        else
            ranks = CodebookRankRange(static_cast<const CRespRankItems&>(resp));
        ValueLine(U(ranks.lFirst) + QStringLiteral(" - ") + U(ranks.lLast),
            bCheck ? QStringLiteral("number of selected items") : QStringLiteral("number of ranked items"));
        specials(QString());
        SkipCodeLines(iVar);
        rtf << "\\par ";
        const std::vector<QString> texts = CodebookPartTexts(m_doc, resp, m_helper.m_nCharSet);
        // Each item's variable name comes from the matching sub variable when the dictionary has
        // it, else the parent name plus the item's suffix.
        for (size_t i = 0; i < items.size(); ++i) {
            const QString strSub = i < pItems->m_arrSubs.size()
                    && m_doc.GetDictionary().GetVar(static_cast<int>(pItems->m_arrSubs[i]))
                ? m_doc.GetDictionary().GetVar(static_cast<int>(pItems->m_arrSubs[i]))->m_strName
                : pItems->m_strName + items[i].GetSuffix();
            Para(2);
            rtf << "{\\b\\i " << Rich(strSub) << "}\\tab "
                << Rich(QString(items[i].GetSuffix()) + QStringLiteral(": ")
                       + (i < texts.size() ? texts[i] : QString()))
                << "\\par ";
            rtf << "\\pard\\plain " << CodebookStyleWords(3, m_cols, false) << "\\fs20\\f0 "
                << QStringLiteral("\\tqr\\tx%1\\tqr\\tx%2\\tx%3 ").arg(C - V / 4).arg(C - V / 8).arg(C);
            if (bCheck) {
                const auto& check = static_cast<const CRespCheckItems&>(resp);
                ValueLine(U(check.m_nNotChecked), Std(2));
                ValueLine(U(check.m_nChecked), Std(1));
                // A check item holds one character: its special codes are
                // their last digit.
                static const UINT ids[] = { 17, 18, 19 };
                // Example: a special code 98 prints as 8.
                for (int k = 0; k < SPECIAL_COUNT; ++k) {
                    if (resp.m_arrSpecial[static_cast<size_t>(k)].iAllowed != 0)
                        ValueLine(U(resp.m_arrSpecial[static_cast<size_t>(k)].lCode % 10), Std(ids[k]));
                }
            } else {
                // For a rank question, every item repeats the item range together with its
                // specials and skip lines.
                ValueLine(U(ranks.lItemFirst) + QStringLiteral(" - ") + U(ranks.lLast), prodstr::Get(613));
                specials(QString());
                SkipCodeLines(iVar);
            }
        }
        break;
    }
    case RT_DATE: {
        const auto& date = static_cast<const CRespDateItems&>(resp);
        // Year formats 1 and 2 print two-digit years, as in CodebookPartRanges.
        const bool bTwoDigits = date.m_iYearFormat == 1 || date.m_iYearFormat == 2;
        const auto bound = [&](LONG l) {
            if (l == RESP_LIMIT_NOW || l == RESP_LIMIT_TODAY)
                return prodstr::Get(137);
            if (l == RESP_LIMIT_NONE || l == RESP_LIMIT_TOP)
                return prodstr::Get(136);
            return CodebookDateBound(l, date.m_iComponents, bTwoDigits, m_dwLCID);
        };
        // A single line gives the range, with the date pattern of the language as its meaning. The
        // special codes carry the first date word in brackets.
        ValueLine(bound(date.m_lEarliest) + QStringLiteral(" - ") + bound(date.m_lLatest),
            CodebookDatePattern(Std(5), Std(6), Std(7), date.m_iComponents, bTwoDigits, m_dwLCID));
        specials(QStringLiteral(" (") + Std(5) + QLatin1Char(')'));
        SkipCodeLines(iVar);
        break;
    }
    case RT_TIME: {
        const auto& time = static_cast<const CRespTimeItems&>(resp);
        const auto bound = [&](LONG l) {
            if (l == RESP_LIMIT_NOW || l == RESP_LIMIT_TODAY)
                return prodstr::Get(137);
            if (l == RESP_LIMIT_NONE || l == RESP_LIMIT_TOP)
                return prodstr::Get(136);
            return CodebookTimeBound(l, time.m_iComponents, m_dwLCID);
        };
        ValueLine(bound(time.m_lEarliest) + QStringLiteral(" - ") + bound(time.m_lLatest),
            CodebookTimePattern(Std(11), Std(12), Std(13), time.m_iComponents, m_dwLCID));
        specials(QStringLiteral(" (") + Std(11) + QLatin1Char(')'));
        SkipCodeLines(iVar);
        break;
    }
    case RT_SPAN: {
        const auto& span = static_cast<const CRespSpanItems&>(resp);
        static const UINT units[] = { 8, 9, 57, 10, 14, 15, 16 };
        // The unit index is clamped into the seven-entry table, as in CodebookPartTexts.
        range(span.m_lMin, span.m_lMax, Std(units[std::clamp(span.m_iUnit, 0, 6)]));
        specials(QString());
        SkipCodeLines(iVar);
        break;
    }
    case RT_MONEY:
    case RT_NUMBER: {
        const auto& number = static_cast<const CRespNumberItems&>(resp);
        // The meaning is the number's tag in the current language, or string 613 when it has none.
        const QString strTag = LangText(number.m_arrLCIDs, number.m_arrTags);
        range(number.m_lMin, number.m_lMax,
            strTag.isEmpty() ? prodstr::Get(613) : PlainText(strTag, m_helper.m_nCharSet));
        specials(QString());
        SkipCodeLines(iVar);
        break;
    }
    case RT_TEXT: {
        const auto& text = static_cast<const CRespTextItems&>(resp);
        ValueLine(QStringLiteral("0 - ") + U(text.m_nMaxLength), QStringLiteral("length of response"));
        // A text's special codes take as many digits as its length allows, up to four.
        StandardCodeLines(resp, std::clamp(static_cast<int>(U(text.m_nMaxLength).size()), 1, 4));
        SkipCodeLines(iVar);
        break;
    }
    case RT_PATTERN: {
        const CCodebookPatternRange range = CodebookPatternRange(static_cast<const CRespPatternItems&>(resp));
        ValueLine(U(range.lMin) + QStringLiteral(" - ") + U(range.lMax), prodstr::Get(613));
        StandardCodeLines(resp, range.nCodeDigits);
        SkipCodeLines(iVar);
        break;
    }
    default:
        break;
    }
    // Component variables of dates, times and spans.
    if (m_opt.bComponents && (iType == RT_DATE || iType == RT_TIME || iType == RT_SPAN))
        WriteParts(resp, *pItems, iVar);
}

// Sub variables, ranges and texts are paired by index, up to the shorter of the subs and the
// ranges. A sub missing from the dictionary is skipped, but the index still advances, so the texts
// stay aligned. The range's meaning is 614 when its part may be missing, else 613.
void CCodebookBuilder::WriteParts(const CRespItems& resp, const CVarItems& var, int iVar)
{
    CRichStdioFile& rtf = *m_pRtf;
    const int V = static_cast<int>(m_cols.V);
    const int C = static_cast<int>(m_cols.C);
    const std::vector<CCodebookPartRange> ranges = CodebookPartRanges(resp);
    const std::vector<QString> texts = CodebookPartTexts(m_doc, resp, m_helper.m_nCharSet);
    for (size_t i = 0; i < var.m_arrSubs.size() && i < ranges.size(); ++i) {
        const CVarItems* pSub = m_doc.GetDictionary().GetVar(static_cast<int>(var.m_arrSubs[i]));
        if (!pSub)
            continue;
        Para(2);
        rtf << QStringLiteral("\\tqr\\tx%1 ").arg(CCodebookColumns::TEXT_WIDTH) << "{\\b\\i "
            << Rich(pSub->m_strName) << "}\\tab " << Rich(i < texts.size() ? texts[i] : QString()) << "\\tab "
            << U(pSub->m_nWidth) << "\\par ";
        rtf << "\\pard\\plain " << CodebookStyleWords(3, m_cols, false) << "\\fs20\\f0 "
            << QStringLiteral("\\tqr\\tx%1\\tqr\\tx%2\\tx%3 ").arg(C - V / 4).arg(C - V / 8).arg(C);
        ValueLine(ranges[i].strMin + QStringLiteral(" - ") + ranges[i].strMax,
            prodstr::Get(ranges[i].bMissingAllowed ? 614 : 613));
        // The special and skip codes of a date or time are codes of its
        // year or hour, and a span's of its first unit: they belong to the
        // first component, under their own labels. A later part left empty
        // takes its missing code, a value inside its range.
        if (i == 0) {
            static const UINT ids[] = { 17, 18, 19 };
            for (int k = 0; k < SPECIAL_COUNT; ++k) {
                if (resp.m_arrSpecial[static_cast<size_t>(k)].iAllowed != 0)
                    ValueLine(U(resp.m_arrSpecial[static_cast<size_t>(k)].lCode), Std(ids[k]));
            }
            // The first component is itself the part, so its skip label has no part word.
            SkipCodeLines(iVar, false);
        }
    }
}

// The name comes from the dictionary, else from the element's own name, trimmed and upper-cased,
// with width 0. The heading is string 130, in colour 2 when colours are on, followed by 140 for a
// variable that is not exported. Kinds 6 to 9 follow AutoKind: 6 prints the literal in the current
// language, 7 and 8 the calculation text, 9 string 453. Kinds 0 to 5 use the fixed names, and any
// other kind the calculation text.
void CCodebookBuilder::WriteAuto(const CProductVisit& visit)
{
    CRichStdioFile& rtf = *m_pRtf;
    const auto& autoItems = static_cast<const CAutoItems&>(*m_walk.Items(visit.nRow));
    const CVarItems* pVar = m_doc.GetDictionary().GetVar(m_walk.VarIndex(visit.nRow, 0));
    const QString strName = pVar ? pVar->m_strName : autoItems.m_strVarName.trimmed().toUpper();
    Para(1);
    rtf << "\\b ";
    if (m_opt.bColors)
        rtf << "{\\cf2 " << prodstr::Get(130) << "}";
    else
        rtf << prodstr::Get(130);
    if (autoItems.m_iNoExport != 0)
        rtf << " " << prodstr::Get(140);
    rtf << "\\b0\\par ";
    Para(2);
    rtf << QStringLiteral("\\tqr\\tx%1 ").arg(CCodebookColumns::TEXT_WIDTH) << "{\\b\\i " << Rich(strName)
        << "}\\tab " << Rich(autoItems.m_strLabel) << "\\tab " << U(pVar ? pVar->m_nWidth : 0) << "\\par ";
    Para(3);
    rtf << "\\tab " << Rich(strName) << " = ";
    static const char* const fixed[] = { "Today's date", "Current time", "Elapsed time", "Interview language",
        "Mode of administration", "Data file name" };
    switch (autoItems.m_iAutoKind) {
    case 6:
        rtf << "\\f0 " << Rich(LangText(autoItems.m_arrLCIDs, autoItems.m_arrStrings));
        break;
    case 7:
    case 8:
        rtf << "\\f0 " << Rich(autoItems.m_strCalc);
        break;
    case 9:
        rtf << prodstr::Get(453);
        break;
    default:
        if (autoItems.m_iAutoKind >= 0 && autoItems.m_iAutoKind < 6)
            rtf << fixed[autoItems.m_iAutoKind];
        else
            rtf << "\\f0 " << Rich(autoItems.m_strCalc);
        break;
    }
    rtf << "\\par ";
    if (m_opt.bDataNotes)
        WriteNotes(autoItems.m_memo.m_strNotes, 5);
    rtf << "\n\\par\\keepn0\\par ";
}

// A section with a page break starts on a new page before its label. An info element addressed to
// someone gets string 491 in font 1, then returns to font 0 for its text.
void CCodebookBuilder::WriteInfo(const CProductVisit& visit, bool bSection)
{
    CRichStdioFile& rtf = *m_pRtf;
    if (bSection) {
        const auto& sect = static_cast<const CSectItems&>(*m_walk.Items(visit.nRow));
        if (sect.m_iPageBreak != 0)
            rtf << "\\page";
        Para(1);
        WriteLabel(m_walk.Label(visit.nRow), ITEM_SECTION);
        rtf << "{\\b " << Subst(visit, LangText(sect.m_arrLCIDs, sect.m_arrHeadings)) << "}";
        WriteNotes(sect.m_memo.m_strNotes, 5);
    } else {
        const auto& info = static_cast<const CInfoItems&>(*m_walk.Items(visit.nRow));
        Para(1);
        WriteLabel(m_walk.Label(visit.nRow), ITEM_INFO);
        if (info.m_iToWhom != 0)
            rtf << QStringLiteral("\\f1 %1 \\f0").arg(prodstr::Get(491));
        rtf << "{\\b " << Subst(visit, LangText(info.m_arrLCIDs, info.m_arrTexts)) << "}";
        WriteNotes(info.m_memo.m_strNotes, 5);
    }
    rtf << "\n\\par\\keepn0\\par ";
}

// With bLower, the lead-in is lower-cased so it reads mid-sentence, as edits use it; the target
// name is bold.
QString CCodebookBuilder::TargetSentence(const CBranchTarget& t, bool bLower) const
{
    const auto lower = [bLower](const QString& s) { return bLower ? s.toLower() : s; };
    switch (t.eKind) {
    case CBranchTarget::End:
        return lower(prodstr::Get(461));
    case CBranchTarget::Data:
        return lower(prodstr::Get(463)) + QStringLiteral("{\\b ") + Rich(t.strName) + QLatin1Char('}');
    case CBranchTarget::Label:
        return lower(prodstr::Get(464)) + QStringLiteral("{\\b ") + Rich(t.strName) + QLatin1Char('}');
    case CBranchTarget::Auto:
        return lower(prodstr::Get(473)) + QStringLiteral("{\\b ") + Rich(t.strName) + QLatin1Char('}');
    case CBranchTarget::NextCategory:
        return lower(Rich(Std(59)));
    default:
        return QString();
    }
}

// The condition sentence fills the %s of string 460 with the printed condition. Ending the
// interview prints 461; a skip lists the skipped names, or 476 when there are none; any other mode
// prints the target sentence. The helper then records the source row, target row, fill flag and
// replace flag for the SkipCodeLines calls that follow.
void CCodebookBuilder::WriteSkip(const CProductVisit& visit)
{
    CRichStdioFile& rtf = *m_pRtf;
    const auto& skip = static_cast<const CSkipItems&>(*m_walk.Items(visit.nRow));
    const CBranchTarget t = m_walk.Target(
        visit, skip.m_iBranchMode, static_cast<int>(skip.m_nBranchCount), skip.m_strMarker, m_opt.Kinds());
    Para(4);
    WriteLabel(m_walk.Label(visit.nRow, visit.nCategory), ITEM_SKIP);
    if (!skip.m_exprCondition.m_Tokens.isEmpty())
        rtf << prodstr::Get(460).replace(QLatin1String("%s"), Rich(ConditionText(skip.m_exprCondition)));
    if (t.eKind == CBranchTarget::End) {
        rtf << prodstr::Get(461);
    } else if (skip.m_iBranchMode == BRANCH_SKIP) {
        const QStringList names = m_walk.SkippedNames(visit, t.nRow, m_opt.Kinds());
        if (names.isEmpty())
            rtf << prodstr::Get(476);
        else
            rtf << prodstr::Get(462) << " {\\b " << Rich(names.join(QStringLiteral(", "))) << "}";
    } else {
        rtf << TargetSentence(t, false);
    }
    if (skip.m_iFillWith != 0)
        rtf << prodstr::Get(465);
    WriteNotes(skip.m_memo.m_strNotes, 4);
    rtf << "\n\\par\\keepn0\\par ";
    m_helper.SetSkip(visit.nRow, t.nRow, skip.m_iFillWith != 0 ? 1 : 0, skip.m_iReplaceWithSkip != 0);
}

// Modes 1 and 2 act as skips, so their condition uses string 459 instead of 460 and they record a
// skip in the helper, with fill 0 and replace set. Mode 0 prints 470, mode 5 prints 461 followed
// by 468, and mode 6 prints 471 followed by the external text in the current language.
void CCodebookBuilder::WriteEdit(const CProductVisit& visit)
{
    CRichStdioFile& rtf = *m_pRtf;
    const auto& edit = static_cast<const CEditItems&>(*m_walk.Items(visit.nRow));
    const int iMode = edit.m_iBranchMode;
    const bool bSkipAction = iMode == 1 || iMode == 2;
    Para(4);
    WriteLabel(m_walk.Label(visit.nRow), ITEM_EDIT);
    if (!edit.m_exprCondition.m_Tokens.isEmpty())
        rtf << prodstr::Get(bSkipAction ? 459 : 460)
                   .replace(QLatin1String("%s"), Rich(ConditionText(edit.m_exprCondition)));
    CBranchTarget t;
    switch (iMode) {
    case 0:
        rtf << prodstr::Get(470);
        break;
    case 6:
        rtf << prodstr::Get(471) << "{\\f0\\fs20 " << Rich(LangText(edit.m_arrLCIDs, edit.m_arrExternal))
            << "}";
        break;
    case 5:
        rtf << prodstr::Get(461) << prodstr::Get(468);
        break;
    case 1:
    case 2:
        t = m_walk.Target(visit, iMode == 1 ? BRANCH_SKIP : BRANCH_MARKER,
            static_cast<int>(edit.m_nBranchCount), edit.m_strMarker, m_opt.Kinds());
        rtf << TargetSentence(t, true);
        m_helper.SetSkip(visit.nRow, t.nRow, 0, true);
        break;
    case 3:
    case 4: {
        // A go-to marker named LASTQUES (trimmed, any case) prints string 488 instead of a target.
        if (iMode == 4
            && edit.m_strMarker.trimmed().compare(QLatin1String("LASTQUES"), Qt::CaseInsensitive) == 0) {
            rtf << prodstr::Get(488);
            break;
        }
        // Mode 3 counts back by negating the branch count; mode 4 goes to the marker. The lead-in
        // is 466 for a data target, 467 for an automatic one and 475 for any other.
        t = iMode == 3 ? m_walk.Target(
                visit, BRANCH_SKIP, -static_cast<int>(edit.m_nBranchCount), QString(), m_opt.Kinds())
                       : m_walk.Target(visit, BRANCH_MARKER, 0, edit.m_strMarker, m_opt.Kinds());
        const UINT nId = t.eKind == CBranchTarget::Data ? 466 : t.eKind == CBranchTarget::Auto ? 467 : 475;
        rtf << prodstr::Get(nId) << "{\\b " << Rich(t.strName) << "}";
        break;
    }
    default:
        break;
    }
    // The message prints only when it is non-empty and not suppressed, with the visit's
    // substitutions.
    const QString strMessage = LangText(edit.m_arrLCIDs, edit.m_arrMessages);
    if (!strMessage.isEmpty() && edit.m_iNoMessage == 0) {
        rtf << "\\par\\pard\\plain " << CodebookStyleWords(5, m_cols, false) << "\\fs20\\f1 "
            << prodstr::Get(469) << "{\\f0\\fs20 " << Subst(visit, strMessage) << "}";
    }
    WriteNotes(edit.m_memo.m_strNotes, 4);
    rtf << "\n\\par\\keepn0\\par ";
}

// A boxed, shaded block gives the variable count, then the site, subject and other id variables.
// Site and subject appear only when their index is set; a variable missing from the dictionary
// prints an empty name.
void CCodebookBuilder::WriteSummary()
{
    CRichStdioFile& rtf = *m_pRtf;
    const CVarDict& dict = m_doc.GetDictionary();
    rtf << "\\par\\pard\\plain\\s0\\f1\\fs20\\qc\\shading500\\box\\brdrdot\\keep\\keepn ";
    rtf << QStringLiteral("\\b %1\\b0\\tab %2").arg(prodstr::Get(477)).arg(dict.GetSize()) << "\\par ";
    rtf << "\\b\\ul " << prodstr::Get(478) << "\\b0\\ul0\\par ";
    const auto name = [&](int i) {
        const CVarItems* p = dict.GetVar(i);
        return p ? Rich(p->m_strName) : QString();
    };
    if (m_doc.m_nSiteVar >= 0)
        rtf << prodstr::Get(479) << "\\tab " << name(m_doc.m_nSiteVar) << "\\par ";
    if (m_doc.m_nSubjectVar >= 0)
        rtf << prodstr::Get(480) << "\\tab " << name(m_doc.m_nSubjectVar) << "\\par ";
    QStringList others;
    for (const UINT n : m_doc.m_arrIdVars)
        others << name(static_cast<int>(n));
    if (!others.isEmpty())
        rtf << prodstr::Get(481) << "\\tab " << others.join(QStringLiteral(", ")) << "\\par ";
}

// Documents without cards get no card section. Otherwise a new section starts on a new page, with
// its own header repeating the language line above string 655.
void CCodebookBuilder::WriteCardSummary()
{
    if (!m_doc.AnyCards())
        return;
    CRichStdioFile& rtf = *m_pRtf;
    CArrLCIDs lang;
    lang.Add(m_dwLCID);
    rtf << "\\par\\sect\\sbkpage{\\header\\pard\\plain\\s1\\sa240\\sb0\\f1\\fs20\\qc\\b\\i "
        << prodstr::Get(116) << " - \\f0" << Rich(lang.GetLanguage(0))
        << "\\par\\pard\\plain\\s1\\sa240\\sb0\\f1\\fs20\\tx1440\\shading500\\b " << prodstr::Get(655)
        << " \\par }" << kEnd;
    std::vector<QString> names;
    for (const auto& [strName, pCard] : m_doc.GetCardMap())
        names.push_back(strName);
    // Cards are listed by name regardless of case; the count replaces the %u of string 654.
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    rtf << "\\pard\\plain\\f1\\fs20\\b\\ul "
        << QString(prodstr::Get(654)).replace(QLatin1String("%u"), U(static_cast<long long>(names.size())))
        << "\\b0\\ul0\\par ";
    static const UINT kinds[] = { 657, 658, 659, 660 };
    for (const QString& strName : names) {
        std::unique_ptr<CCardItems> pCard = m_doc.GetCard(strName);
        if (!pCard)
            continue;
        pCard->Process(m_dwLCID);
        // A name longer than 13 characters pushes the description to the next line. The card kind
        // is clamped into strings 657 to 660, and a physical card adds 653. Each recorded use
        // follows a tab at the 5400 stop.
        rtf << "\\pard\\plain\\f1\\fs20\\tx1440 \\b " << Rich(strName) << "\\b0"
            << (strName.size() > 13 ? "\\line " : "\\tab ") << Rich(pCard->m_strDescription) << "\\par ";
        rtf << "Card type:\\tab " << prodstr::Get(kinds[std::clamp(pCard->m_iKind, 0, 3)]);
        if (pCard->m_iPhysical != 0)
            rtf << " " << prodstr::Get(653);
        rtf << "\\par ";
        const auto it = m_cardUses.find(strName);
        if (it == m_cardUses.end() || it->second.isEmpty()) {
            rtf << "Not referenced by any data element\\par ";
        } else {
            rtf << "\\tx5400 Used by:";
            for (const QString& str : it->second)
                rtf << "\\tab " << Rich(str) << "\\line ";
            rtf << "\\par ";
        }
    }
}

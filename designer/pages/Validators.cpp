// The field validators of the designer's pages.
#include "designer/pages/Validators.h"

#include "common/DateItem.h"
#include "common/Expr.h"
#include "designer/model/Parser.h"
#include "designer/model/SubstToken.h"
#include "designer/model/TextTools.h"
#include "designer/pages/PageStrings.h"
#include "designer/shell/VekDialogs.h"
#include "designer/shell/VekStrings.h"
#include "platform/Strings.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// A refusal 309 whose table text is formatted with the offending form, such as "&" plus the token
// typed, so the message names it; the help id stays 309.
CDdvError Fail309(const QString& strForm)
{
    CDdvError e = DdvFail(309);
    e.strText = platform::FormatMessage(pagestr::Get(309), { strForm });
    return e;
}

// Only ASCII '0' to '9' count; QChar::isDigit would also accept the digits of other scripts.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Makes "&c" into "&C" at every "&" of the text; false when an "&" is last or is
// followed by anything else.
bool OnlyCatTokens(QString& strText)
{
    for (int i = 0; i < strText.size(); ++i) {
        if (strText[i] != QLatin1Char('&'))
            continue;
        if (i + 1 >= strText.size())
            return false;
        // A lower-case c is upper-cased in place before the test, so "&c" passes and is kept as
        // "&C"; any upper-casing done before a later "&" fails stays in the caller's text.
        if (strText[i + 1] == QLatin1Char('c'))
            strText[i + 1] = QLatin1Char('C');
        if (strText[i + 1] != QLatin1Char('C'))
            return false;
    }
    return true;
}

// The day number CDateItem gives the clock's today, the same scale DDV_Date compares against.
LONG TodayNumber()
{
    CDateItem today;
    today.Today();
    return today.GetDate();
}

// The day number of a calendar date, used as the first and last day of a year range.
LONG DayOf(int nYear, int nMonth, int nDay)
{
    CDateItem d;
    d.SetDate(nYear, nMonth, nDay);
    return d.GetDate();
}

// A whole-number text (optional sign, digits), within 32 bits.
bool ParseLong(const QString& strText, LONG& lValue)
{
    // The pattern takes only an optional sign and digits, so "1.5", "1e3" or " 7" are refused
    // before any conversion.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    if (!re.match(strText).hasMatch())
        return false;
    bool ok = false;
    // Converted in 64 bits so "3000000000" is read in full and then refused by the LONG range test
    // rather than wrapping.
    const qlonglong v = strText.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<LONG>::min() || v > std::numeric_limits<LONG>::max())
        return false;
    lValue = static_cast<LONG>(v);
    return true;
}

enum class DdvExprKind { Math, String, Logical };

// Trims the text in place, parses it with the parser entry point of kind and on success replaces
// *pExpr whole with the new parse, text included. On failure math and string expressions are left
// empty, while a logical one keeps its old parse only when the text is unchanged.
CDdvError CheckExpr(QString& strText, CExpr* pExpr, bool bRequired, DdvExprKind kind)
{
    strText = strText.trimmed();
    // Empty and optional: a logical expression is cleared, math and string ones are left as they
    // were.
    if (strText.isEmpty()) {
        if (bRequired)
            return DdvFail(pagestr::IDS_REQUIRED);
        if (kind == DdvExprKind::Logical)
            *pExpr = CExpr();
        return {};
    }
    // An unchanged logical text is not parsed again, so the stored tokens and element numbers stay
    // as they are.
    if (kind == DdvExprKind::Logical && strText == pExpr->m_strText)
        return {};
    if (kind != DdvExprKind::Logical)
        *pExpr = CExpr();
    // Parsed into a separate CExpr so *pExpr is only written whole, after the outcome is known.
    CExpr parsed;
    CParser parser(&parsed.m_Tokens, &parsed.m_VarNames, &parsed.m_StrConsts, &parsed.m_NumConsts);
    bool ok = false;
    switch (kind) {
    case DdvExprKind::Math:
        ok = parser.ParseMath(strText);
        break;
    case DdvExprKind::String:
        ok = parser.ParseString(strText);
        break;
    case DdvExprKind::Logical:
        ok = parser.ParseLogical(strText);
        break;
    }
    if (!ok) {
        if (kind == DdvExprKind::Logical)
            *pExpr = CExpr();
        // The refusal is message 368 with the parser's own error text appended, and the parser's
        // error code as help id.
        CDdvError e;
        e.nId = 368;
        e.strText = pagestr::Get(368) + parser.GetErrorString();
        e.nHelp = parser.GetErrorCode();
        return e;
    }
    parsed.m_strText = strText;
    if (kind == DdvExprKind::Logical)
        parsed.m_ElemNums = QList<DWORD>(parsed.m_VarNames.size(), 0);
    *pExpr = parsed;
    return {};
}

// A variable name inside a substitution form: not empty, no "&", a good form.
CDdvError CheckSubstName(QString strName, const QString& strForm, bool bAllowTokens)
{
    // An empty name or one holding "&" is refused as a bad form (309) before its variable form is
    // checked.
    if (strName.isEmpty() || strName.contains(QLatin1Char('&')))
        return Fail309(strForm);
    const UINT nVar = VarForm(strName, bAllowTokens);
    // A non-zero result of VarForm is the id of the form fault; it becomes refusal 319 naming the
    // variable and that fault, with the fault id as help id.
    if (nVar != 0) {
        CDdvError e = DdvFail(319, nVar);
        e.strText = platform::FormatMessage(pagestr::Get(319), { strName, VarFormMessage(nVar) });
        return e;
    }
    return {};
}

// Writes the token's characters back in upper case.
void UpperToken(QString& strText, const CSubstToken& tok)
{
    // tok.arrPos holds the positions of the token's characters in strText; only letters are
    // upper-cased, so digits and brackets stay as typed.
    for (size_t i = 0; i < tok.arrPos.size(); ++i) {
        const int nPos = tok.arrPos[i];
        if (strText[nPos].isLetter())
            strText[nPos] = strText[nPos].toUpper();
    }
}

} // namespace

CDdvError DdvFail(UINT nId, UINT nHelp)
{
    // Each refusal built here carries the page string table's text for nId; callers may replace
    // strText with a formatted one.
    CDdvError e;
    e.nId = nId;
    e.nHelp = nHelp;
    e.strText = pagestr::Get(nId);
    return e;
}

CDdvError DDV_Prefix(QString& strText, bool bRequired)
{
    // Every validator trims the caller's text in place, so the trimmed form is what gets stored.
    strText = strText.trimmed();
    if (strText.isEmpty())
        return bRequired ? DdvFail(pagestr::IDS_REQUIRED) : CDdvError {};
    // At most three characters, the last not a digit, no "&": "AB1" is refused with 248, "ABCD"
    // with 266.
    if (strText.size() > 3)
        return DdvFail(266);
    if (IsDigit(strText.back()))
        return DdvFail(248);
    if (strText.contains(QLatin1Char('&')))
        return DdvFail(359);
    return {};
}

CDdvError DDV_Suffix(QString& strText, bool bRequired)
{
    strText = strText.trimmed();
    if (strText.isEmpty())
        return bRequired ? DdvFail(pagestr::IDS_REQUIRED) : CDdvError {};
    // The first character may not be a digit; of the "&"s only the first is looked at, and it must
    // be followed by c or C, with c upper-cased in place.
    if (IsDigit(strText.front()))
        return DdvFail(257);
    const int nAmp = static_cast<int>(strText.indexOf(QLatin1Char('&')));
    if (nAmp >= 0) {
        if (nAmp + 1 < strText.size() && strText[nAmp + 1] == QLatin1Char('c'))
            strText[nAmp + 1] = QLatin1Char('C');
        if (nAmp + 1 >= strText.size() || strText[nAmp + 1] != QLatin1Char('C'))
            return DdvFail(360);
    }
    return {};
}

CDdvError DDV_CatAppl(QString& strText, bool bRequired)
{
    strText = strText.trimmed();
    // An optional field passes whatever it holds once trimmed.
    if (!bRequired)
        return {};
    if (strText.isEmpty())
        return DdvFail(pagestr::IDS_REQUIRED);
    // Allowed are ASCII letters and digits, commas and spaces. Two commas with only spaces between
    // fail with 329: "A,,B" and "A, ,B" are refused, while a single leading or trailing comma
    // passes. Any other character is refused with 328, its text showing that character.
    bool bSinceComma = true; // a letter or digit since the last comma
    bool bAfterComma = false;
    for (const QChar c : strText) {
        if (c.isLetterOrNumber() && c.unicode() < 128) {
            bSinceComma = true;
        } else if (c == QLatin1Char(',')) {
            if (bAfterComma && !bSinceComma)
                return DdvFail(329);
            bAfterComma = true;
            bSinceComma = false;
        } else if (c != QLatin1Char(' ')) {
            CDdvError e = DdvFail(328, 329);
            e.strText = pagestr::Get(328).replace(QLatin1String("%c"), QString(c));
            return e;
        }
    }
    return {};
}

CDdvError DDV_Marker(QString& strText, bool bRequired, bool bDef)
{
    strText = strText.trimmed();
    if (strText.isEmpty())
        return bRequired ? DdvFail(pagestr::IDS_REQUIRED) : CDdvError {};
    // Up to 32 characters; in a definition NEXTCAT and LASTQUES, in any case, are refused.
    if (strText.size() > 32)
        return DdvFail(258);
    if (bDef && strText.compare(QLatin1String("NEXTCAT"), Qt::CaseInsensitive) == 0)
        return DdvFail(272);
    if (bDef && strText.compare(QLatin1String("LASTQUES"), Qt::CaseInsensitive) == 0)
        return DdvFail(3120);
    return {};
}

CDdvError DDV_CodeForm(QString& strText)
{
    strText = strText.trimmed();
    if (strText.isEmpty())
        return DdvFail(289);
    // A single digit passes at once; any other single character fails in the loop below.
    if (strText.size() == 1 && IsDigit(strText[0]))
        return {};
    // From the end: digits, at most one "..", and the text may not begin with it.
    bool bRepeat = false;
    // Scanning from the end, digits pass and one ".." may appear, as long as it does not begin the
    // text. "12..5" and "12.." pass, while "..5", "1.2" and "1..2..3" fail with 290.
    for (int i = static_cast<int>(strText.size()) - 1; i >= 0; --i) {
        if (IsDigit(strText[i]))
            continue;
        if (strText[i] == QLatin1Char('.') && i > 0 && strText[i - 1] == QLatin1Char('.') && !bRepeat
            && i - 1 > 0) {
            bRepeat = true;
            --i;
            continue;
        }
        return DdvFail(290);
    }
    return {};
}

CDdvError DDV_VNForm(QString& strText, bool bAllowTokens)
{
    // VarForm returns 0 for a good name or the id of the fault, used as message and help id; the
    // text is not trimmed here.
    const UINT nId = VarForm(strText, bAllowTokens);
    if (nId == 0)
        return {};
    CDdvError e;
    e.nId = nId;
    e.nHelp = nId;
    e.strText = VarFormMessage(nId);
    return e;
}

CDdvError DDV_CatSuffix(QString& strText)
{
    strText = strText.trimmed();
    // Exactly one upper-case ASCII letter; a lower-case letter is refused, not upper-cased.
    if (strText.size() != 1 || strText[0] < QLatin1Char('A') || strText[0] > QLatin1Char('Z'))
        return DdvFail(320);
    return {};
}

CDdvError DDV_FileName(QString& strText, bool bRequired)
{
    strText = strText.trimmed();
    if (strText.isEmpty())
        return bRequired ? DdvFail(pagestr::IDS_REQUIRED) : CDdvError {};
    // Either spelling of "no audio", in any case, is stored as the long table text and skips the
    // file-name checks.
    if (strText.compare(pagestr::Get(pagestr::IDS_NO_AUDIO), Qt::CaseInsensitive) == 0
        || strText.compare(pagestr::Get(pagestr::IDS_NOAUDIO_SHORT), Qt::CaseInsensitive) == 0) {
        strText = pagestr::Get(pagestr::IDS_NO_AUDIO);
        return {};
    }
    CValidateFileName check(strText);
    if (!check.IsOK()) {
        CDdvError e;
        e.nId = check.GetErrorId();
        e.strText = check.GetErrorMessage();
        return e;
    }
    // A name holding "&" must be at most nine characters, and each "&" must be followed by c or C.
    // Because of the short-circuit, a longer name is refused without its "&c" being upper-cased.
    if (strText.contains(QLatin1Char('&')) && (strText.size() > 9 || !OnlyCatTokens(strText)))
        return DdvFail(354);
    return {};
}

CDdvError DDV_CardName(QString& strText)
{
    strText = strText.trimmed();
    if (strText.isEmpty())
        return DdvFail(pagestr::IDS_REQUIRED);
    // Checked after trimming, so only inner spaces are refused along with "&", path separators and
    // wildcard characters.
    static const QString kBad = QStringLiteral("&\\/:*?\"<>| ");
    for (const QChar c : strText) {
        if (kBad.contains(c))
            return DdvFail(354);
    }
    return {};
}

CDdvError DDV_Exclusive(LONG lCode1, LONG lCode2)
{
    // The two exclusive codes may not be equal.
    return lCode1 == lCode2 ? DdvFail(283) : CDdvError {};
}

CDdvError DDV_Date(QString& strText, LONG& lDate, int iYearForm, int nFixedYear, bool bRequired, LONG nToday)
{
    // Zeroed first, so any refusal leaves lDate 0.
    lDate = 0;
    strText = strText.trimmed();
    if (strText.isEmpty()) {
        if (bRequired)
            return DdvFail(pagestr::IDS_REQUIRED);
        // An empty optional date stores the no-limit marker, and the current-day text of the table
        // stores DDV_TODAY; neither is a real day number.
        lDate = DDV_NO_LIMIT;
        return {};
    }
    if (strText.compare(pagestr::Get(pagestr::IDS_CURRENT), Qt::CaseInsensitive) == 0) {
        lDate = DDV_TODAY;
        return {};
    }
    // For the 19XX and 20XX forms the century is handed to the parser, presumably for two-digit
    // years; other forms pass 0.
    const int nCentury = iYearForm == YEAR_19XX ? 1900 : iYearForm == YEAR_20XX ? 2000 : 0;
    CDateItem date;
    if (!date.SetDate(strText, nCentury) || !date.IsValid())
        return DdvFail(256);
    const int nYear = date.GetYear();
    int nFirst = 0, nLast = 0;
    // The allowed years per form: 1900-1999, 2000-2099, today's year Y to Y+50, only nFixedYear,
    // or for four digits the date's own year, which always passes the range test below.
    switch (iYearForm) {
    case YEAR_19XX:
        nFirst = 1900, nLast = 1999;
        break;
    case YEAR_20XX:
        nFirst = 2000, nLast = 2099;
        break;
    case YEAR_CURRENT: {
        CDateItem today;
        today.SetDate(nToday >= 0 ? nToday : TodayNumber());
        nFirst = today.GetYear(), nLast = today.GetYear() + 50;
        break;
    }
    case YEAR_FIXED:
        nFirst = nLast = nFixedYear;
        break;
    default:
        nFirst = nLast = nYear;
        break;
    }
    // Compared as day numbers from 1 January of the first year to 31 December of the last.
    if (date.GetDate() < DayOf(nFirst, 1, 1) || date.GetDate() > DayOf(nLast, 12, 31))
        return DdvFail(295);
    lDate = date.GetDate();
    return {};
}

CDdvError DDV_Time(QString& strText, LONG& lTime, bool bRequired)
{
    strText = strText.trimmed();
    if (strText.isEmpty()) {
        if (bRequired)
            return DdvFail(pagestr::IDS_REQUIRED);
        lTime = DDV_NO_LIMIT;
        return {};
    }
    if (strText.compare(pagestr::Get(pagestr::IDS_CURRENT), Qt::CaseInsensitive) == 0) {
        lTime = DDV_NOW;
        return {};
    }
    // hh:mm[:ss] with an optional AM or PM.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?$"));
    const QRegularExpressionMatch m = re.match(strText);
    if (!m.hasMatch())
        return DdvFail(268);
    int nHour = m.captured(1).toInt();
    const int nMinute = m.captured(2).toInt();
    const int nSecond = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString strHalf = m.captured(4).toUpper();
    // With AM or PM the hour must be 1 to 12, and 12 maps to 0 before PM adds 12: "12:05 AM" gives
    // hour 0, "1:30 PM" gives hour 13.
    if (!strHalf.isEmpty()) {
        if (nHour < 1 || nHour > 12)
            return DdvFail(268);
        nHour = (nHour % 12) + (strHalf == QLatin1String("PM") ? 12 : 0);
    }
    if (nHour > 23 || nMinute > 59 || nSecond > 59)
        return DdvFail(268);
    // Seconds since midnight: "1:30 PM" gives 13*3600 + 30*60 = 48600.
    lTime = nHour * 3600 + nMinute * 60 + nSecond;
    return {};
}

CDdvError DDV_DateRange(LONG lEarliest, LONG lLatest, LONG nToday)
{
    // No order check when either end is open or the latest is today; an earliest of today is
    // compared as today's day number.
    if (lEarliest == DDV_NO_LIMIT || lLatest == DDV_NO_LIMIT || lLatest == DDV_TODAY)
        return {};
    if (lEarliest == DDV_TODAY)
        lEarliest = nToday >= 0 ? nToday : TodayNumber();
    // The earliest must be strictly before the latest; equal dates are refused with 269.
    return lEarliest < lLatest ? CDdvError {} : DdvFail(269);
}

CDdvError DDV_TimeRange(LONG lEarliest, LONG lLatest)
{
    // Either end open or "now" skips the check; otherwise the earliest time must be strictly
    // earlier, and equal times are refused.
    if (lEarliest == DDV_NO_LIMIT || lLatest == DDV_NO_LIMIT || lEarliest == DDV_NOW || lLatest == DDV_NOW)
        return {};
    return lEarliest < lLatest ? CDdvError {} : DdvFail(270);
}

CDdvError DDV_SpanComponents(const std::array<bool, 7>& checked, UINT& nCount)
{
    nCount = 0;
    // Counts the checked boxes. The fourth one checked fails with 294 and the focus on that box's
    // index, nCount then being 4. With none checked the refusal is 284 on box 0.
    for (int i = 0; i < 7; ++i) {
        if (!checked[static_cast<size_t>(i)])
            continue;
        if (++nCount > 3) {
            CDdvError e = DdvFail(294);
            e.iFocus = i;
            return e;
        }
    }
    if (nCount == 0) {
        CDdvError e = DdvFail(284);
        e.iFocus = 0;
        return e;
    }
    return {};
}

CDdvError DDV_SpanUnits(int iUnit, LONG lMin, LONG lMax, int iShortest, int iLongest)
{
    // Units are indexed with the longer ones first, so iUnit must lie between iLongest and
    // iShortest; outside that the unit box (0) takes the focus.
    if (iUnit < iLongest || iUnit > iShortest) {
        CDdvError e = DdvFail(286);
        e.iFocus = 0;
        return e;
    }
    // A unit longer than the shortest shown field allows no minimum above 0.
    if (iUnit < iShortest && lMin > 0) {
        CDdvError e = DdvFail(287);
        e.iFocus = 1;
        return e;
    }
    if (iUnit > iLongest) {
        // The factor is the product of kSteps from iLongest up to iUnit. With iLongest 1 and iUnit
        // 3 it is 4*7 = 28, and an lMax below 28 is refused on the maximum box. The i < 6 bound
        // keeps the index inside the table.
        static constexpr LONG kSteps[6] = { 12, 4, 7, 24, 60, 60 };
        long long nFactor = 1;
        for (int i = iLongest; i < iUnit && i < 6; ++i)
            nFactor *= kSteps[i];
        if (lMax < nFactor) {
            CDdvError e = DdvFail(288);
            e.iFocus = 2;
            return e;
        }
    }
    return {};
}

CDdvError DDV_MExpr(QString& strText, CExpr* pExpr, bool bRequired)
{
    return CheckExpr(strText, pExpr, bRequired, DdvExprKind::Math);
}

CDdvError DDV_SExpr(QString& strText, CExpr* pExpr, bool bRequired)
{
    return CheckExpr(strText, pExpr, bRequired, DdvExprKind::String);
}

// Unlike the math and string forms, an empty optional logical expression is cleared and an
// unchanged one is not parsed again.
CDdvError DDV_LExpr(QString& strText, CExpr* pExpr, bool bRequired)
{
    return CheckExpr(strText, pExpr, bRequired, DdvExprKind::Logical);
}

CDdvError DDV_TextSubs(QString& strText, DWORD dwFlags, UINT nCharSet)
{
    strText = strText.trimmed();
    // Empty passes only with TS_OPTIONAL; texts over 32767 characters are refused with 306.
    if (strText.isEmpty())
        return (dwFlags & TS_OPTIONAL) ? CDdvError {} : DdvFail(pagestr::IDS_REQUIRED);
    if (strText.size() > 32767)
        return DdvFail(306);
    const bool bRich = (dwFlags & TS_RICH) != 0;
    const QString strAmp = QStringLiteral("&");
    for (int i = NextAmpersand(strText, 0, bRich); i >= 0; i = NextAmpersand(strText, i, bRich)) {
        const CSubstToken tok = ScanSubstToken(strText, i, bRich, nCharSet);
        // The index is moved past the scanned token, at least one character, so the loop always
        // moves forward even on an empty token.
        i = std::max(tok.nEnd, i + 1);
        if (tok.bLiteral)
            continue;
        const QString& t = tok.strText;
        if (t.isEmpty())
            return Fail309(strAmp);
        if (tok.bFormatted) {
            CDdvError e = DdvFail(310);
            e.strText = platform::FormatMessage(pagestr::Get(310), { strAmp + t });
            return e;
        }
        // A "[name]" token is a variable. It is refused outright under TS_NO_VARIABLES, and its
        // name is checked with tokens allowed.
        if (t.startsWith(QLatin1Char('['))) {
            if (!t.endsWith(QLatin1Char(']')) || t.size() < 2)
                return Fail309(strAmp + t);
            const QString strName = t.mid(1, t.size() - 2);
            if (strName.isEmpty() || strName.contains(QLatin1Char('&')))
                return Fail309(strAmp + t);
            if (dwFlags & TS_NO_VARIABLES)
                return DdvFail(317);
            if (CDdvError e = CheckSubstName(strName, strAmp + t, true))
                return e;
            continue;
        }
        // In report texts only "{name}", "?name" and "*name", whose names are checked without
        // tokens, and on page parts FLN, FLP, PGN and PGT pass. Any other token, TXT included, is
        // refused.
        if (dwFlags & (TS_REPORT_BODY | TS_REPORT_PAGE)) {
            const QChar c0 = t[0];
            if (c0 == QLatin1Char('{') || c0 == QLatin1Char('?') || c0 == QLatin1Char('*')) {
                QString strName = t.mid(1);
                if (c0 == QLatin1Char('{')) {
                    if (!t.endsWith(QLatin1Char('}')) || t.size() < 2)
                        return Fail309(strAmp + t);
                    strName = t.mid(1, t.size() - 2);
                }
                if (CDdvError e = CheckSubstName(strName, strAmp + t, false))
                    return e;
                continue;
            }
            const QString strUpper = t.toUpper();
            if ((dwFlags & TS_REPORT_PAGE)
                && (strUpper == QLatin1String("FLN") || strUpper == QLatin1String("FLP")
                    || strUpper == QLatin1String("PGN") || strUpper == QLatin1String("PGT"))) {
                UpperToken(strText, tok);
                continue;
            }
            return Fail309(strAmp + strUpper);
        }
        // Outside reports only TXT, ALT and LBL pass, and they are upper-cased in the text, so
        // "&txt" is kept as "&TXT".
        const QString strUpper = t.toUpper();
        if (strUpper == QLatin1String("TXT") || strUpper == QLatin1String("ALT")
            || strUpper == QLatin1String("LBL")) {
            UpperToken(strText, tok);
            continue;
        }
        return Fail309(strAmp + strUpper);
    }
    return {};
}

CDdvError DDV_CalcMax(QString& strText, LONG& lMax, LONG lMin)
{
    strText = strText.trimmed();
    if (strText.isEmpty()) {
        // An empty maximum means to the top and stores DDV_TO_TOP; otherwise a whole number not
        // below lMin is required, or 374 is returned.
        lMax = DDV_TO_TOP;
        return {};
    }
    LONG lValue = 0;
    if (!ParseLong(strText, lValue))
        return DdvFail(pagestr::IDS_PARSE_INT);
    if (lValue < lMin)
        return DdvFail(374);
    lMax = lValue;
    return {};
}

CDdvError DDV_ItemName(QString& strText, bool bAllowCatToken)
{
    strText = strText.trimmed();
    // With a category token allowed, at most one "&" may appear and it must be "&c" or "&C",
    // stored as "&C"; a second one is refused with 571. Without it any "&" gives 572.
    if (bAllowCatToken) {
        int nTokens = 0;
        for (int i = 0; i < strText.size(); ++i) {
            if (strText[i] != QLatin1Char('&'))
                continue;
            if (i + 1 >= strText.size()
                || (strText[i + 1] != QLatin1Char('c') && strText[i + 1] != QLatin1Char('C')))
                return DdvFail(568, 0);
            if (++nTokens == 1)
                strText[i + 1] = QLatin1Char('C');
            else
                return DdvFail(571, 0);
        }
    } else if (strText.contains(QLatin1Char('&'))) {
        return DdvFail(572, 0);
    }
    for (const QChar c : strText) {
        if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('\\') || c == QLatin1Char(','))
            return DdvFail(573, 0);
    }
    // A name made of the first five letters of one of these table labels, in any case, followed
    // only by digits is refused with 577. The five letters alone pass, since size <= 5 skips the
    // test.
    for (const UINT nLabel : { 482u, 492u, 472u, 473u }) {
        const QString strHead = pagestr::Get(nLabel).left(5);
        if (strText.size() <= 5 || strText.left(5).compare(strHead, Qt::CaseInsensitive) != 0)
            continue;
        const QString strRest = strText.mid(5);
        if (std::all_of(strRest.begin(), strRest.end(), IsDigit))
            return DdvFail(577, 0);
    }
    return {};
}

CDdvError DDV_MinMaxLong(const QString& strText, LONG& lValue, LONG lMin, LONG lMax)
{
    LONG v = 0;
    if (!ParseLong(strText.trimmed(), v))
        return DdvFail(pagestr::IDS_PARSE_INT);
    // The range message is formatted with both bounds; lValue is written only when the number is
    // accepted.
    if (v < lMin || v > lMax) {
        CDdvError e = DdvFail(vekstr::IDS_RANGE);
        e.strText = platform::FormatMessage(
            vekstr::Get(vekstr::IDS_RANGE), { QString::number(lMin), QString::number(lMax) });
        return e;
    }
    lValue = v;
    return {};
}
